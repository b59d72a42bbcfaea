// Pictures drawn with cairo from pictures/*.txt, and one labelled contact sheet per file for
// review (review/NAME.png, outside the archives).
//
//   picture PATH WIDTH HEIGHT          starts a picture written to PATH in the output tree
//   atlas BASE ... endatlas            the pictures between are packed into the atlas pack BASE
//                                      (BASE_00.png... and BASE_atlaspack.xml) instead
//   clear COLOR
//   rect X Y W H COLOR [line=WIDTH:COLOR]
//   round X Y W H RADIUS COLOR [line=WIDTH:COLOR]
//   ellipse CX CY RX RY COLOR [line=WIDTH:COLOR]
//   vgradient X Y W H TOP BOTTOM [radius=R]
//   poly COLOR X Y X Y ... (at least three points)
//   line WIDTH COLOR X Y X Y ...
//   text X Y SIZE COLOR FACE "TEXT" [align=left|center|right] [bold=1] [line=WIDTH:COLOR]
// Colours are #rrggbb or #rrggbbaa.
#include "tools/mkdata/AtlasPacker.h"
#include "tools/mkdata/CairoPictures.h"
#include "tools/mkdata/Families.h"
#include "tools/mkdata/PngWriter.h"
#include "tools/mkdata/RecipeFile.h"

#include <algorithm>
#include <cairo.h>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>

namespace Mkdata {

namespace fs = std::filesystem;

namespace {

// Channels run from 0 to 1 and are not premultiplied, which is the form cairo_set_source_rgba
// takes.
struct Colour
{
    double r, g, b, a;
};

Colour ParseColour(const RecipeLine& line, const std::string& text)
{
    // Length and digits are checked first, so the conversion below sees two hex digits per channel
    // and std::stoi cannot throw.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        line.Fail("not a colour (#rrggbb or #rrggbbaa): '" + text + "'");
    // Reads two hex digits at the given position. For #ff800080 that gives red 1, green 128/255 or
    // about 0.502, blue 0 and alpha about 0.502; without the last pair alpha is 1.
    auto channel = [&](size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0; };
    return {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0};
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using CairoPtr = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

} // namespace

// Copies an ARGB32 image surface into a Picture, undoing cairo's premultiplied alpha. The surface
// is only read and stays with the caller.
Picture FromSurface(cairo_surface_t* surface)
{
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A pixel is one 32-bit value in the machine's byte order with alpha in the top byte.
            // The stride counts bytes and may exceed width * 4, so the row is found before the
            // cast.
            const uint32_t p = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
            const uint32_t a = p >> 24;
            Rgba& out = picture.At(x, y);
            out.a = static_cast<uint8_t>(a);
            // A fully transparent pixel has no colour to recover, and the divisions below would
            // divide by zero.
            if (a == 0)
                continue;
            // cairo keeps premultiplied colour; pictures are stored straight.
            out.r = static_cast<uint8_t>(std::min<uint32_t>(255, (((p >> 16) & 255) * 255 + a / 2) / a));
            // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (64 * 255 + 64) / 128
            // = 128. The cap keeps a channel larger than its alpha from wrapping in eight bits.
            out.g = static_cast<uint8_t>(std::min<uint32_t>(255, (((p >> 8) & 255) * 255 + a / 2) / a));
            out.b = static_cast<uint8_t>(std::min<uint32_t>(255, ((p & 255) * 255 + a / 2) / a));
        }
    return picture;
}

namespace {

// One picture being drawn: a cairo surface and the context that draws on it. Draw runs one recipe
// line at a time on the same context, so later lines paint over earlier ones, and each command
// leaves the path empty for the next.
class Painter
{
public:
    // A new ARGB32 surface starts fully transparent. If cairo cannot create it, it hands back an
    // object in an error state rather than null, which the status check at the end of Draw picks
    // up.
    Painter(int width, int height)
        : mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy),
          mCairo(cairo_create(mSurface.get()), cairo_destroy)
    {}

    cairo_t* Cr() { return mCairo.get(); }
    cairo_surface_t* Surface() { return mSurface.get(); }

    void Source(const Colour& c) { cairo_set_source_rgba(Cr(), c.r, c.g, c.b, c.a); }

    // Fills the current path, then strokes it when the line option asks for it.
    void FillAndLine(const RecipeLine& line, const Colour& fill, size_t optionsFrom)
    {
        Source(fill);
        // The path is kept because the outline follows the same shape. A stroke is centred on the
        // edge, so a line of width 4 covers 2 pixels of the fill and 2 outside it.
        cairo_fill_preserve(Cr());
        for (const auto& [key, value] : line.Options(optionsFrom)) {
            if (key != "line")
                line.Fail("unknown option '" + key + "'");
            const size_t colon = value.find(':');
            if (colon == std::string::npos)
                line.Fail("line= takes WIDTH:COLOR");
            cairo_set_line_width(Cr(), line.OptionNumber("line width", value.substr(0, colon)));
            Source(ParseColour(line, value.substr(colon + 1)));
            cairo_stroke_preserve(Cr());
        }
        // The preserving calls leave the path in place; if it stayed, the next shape would be
        // added to this one.
        cairo_new_path(Cr());
    }

    void RoundedRect(double x, double y, double w, double h, double r)
    {
        // Limits the radius to half the shorter side so that the corners cannot overlap. A 100 x
        // 20 box with radius 30 gets radius 10, which makes its ends half circles.
        r = std::min({r, w / 2, h / 2});
        // Starts without a current point, otherwise cairo would draw a line from the old point to
        // the first arc. The arcs go clockwise from the top right, and cairo joins each to the one
        // before with a straight line, which forms the sides.
        cairo_new_sub_path(Cr());
        cairo_arc(Cr(), x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(Cr(), x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(Cr(), x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(Cr(), x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(Cr());
    }

    // Turns one recipe line into cairo calls, choosing by its first word. Coordinates are pixels
    // from the top left corner with y growing downwards. The number passed to Options is the index
    // of the first word after the fixed arguments.
    void Draw(const RecipeLine& line)
    {
        const std::string& command = line.words[0];
        cairo_t* cr = Cr();
        if (command == "clear") {
            Source(ParseColour(line, line.Word(1, "colour")));
            // SOURCE replaces the pixels, alpha included, so a transparent colour really erases;
            // with OVER it would change nothing. OVER is put back because later commands share the
            // context and need to blend.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        } else if (command == "rect") {
            cairo_rectangle(cr, line.Number(1, "x"), line.Number(2, "y"), line.Number(3, "width"),
                            line.Number(4, "height"));
            FillAndLine(line, ParseColour(line, line.Word(5, "colour")), 6);
        } else if (command == "round") {
            RoundedRect(line.Number(1, "x"), line.Number(2, "y"), line.Number(3, "width"),
                        line.Number(4, "height"), line.Number(5, "radius"));
            FillAndLine(line, ParseColour(line, line.Word(6, "colour")), 7);
        } else if (command == "ellipse") {
            const double rx = line.Number(3, "x radius");
            const double ry = line.Number(4, "y radius");
            // A scale of zero cannot be inverted and would put the context into an error state.
            if (rx <= 0 || ry <= 0)
                line.Fail("an ellipse needs radii above 0");
            // The ellipse is a unit circle drawn under a scale. The scale is undone before the
            // outline is stroked, so the line keeps an even width; the path already added keeps
            // its stretched shape.
            cairo_save(cr);
            cairo_translate(cr, line.Number(1, "centre x"), line.Number(2, "centre y"));
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            FillAndLine(line, ParseColour(line, line.Word(5, "colour")), 6);
        } else if (command == "vgradient") {
            const double x = line.Number(1, "x");
            const double y = line.Number(2, "y");
            const double w = line.Number(3, "width");
            const double h = line.Number(4, "height");
            const Colour top = ParseColour(line, line.Word(5, "top colour"));
            const Colour bottom = ParseColour(line, line.Word(6, "bottom colour"));
            double radius = 0;
            for (const auto& [key, value] : line.Options(7)) {
                if (key != "radius")
                    line.Fail("unknown option '" + key + "'");
                radius = line.OptionNumber(key, value);
            }
            // The pattern is made only after all words have been read, since it is a raw pointer
            // released by hand below. Both ends have the same x, so the colour changes only from y
            // down to y + h.
            cairo_pattern_t* pattern = cairo_pattern_create_linear(0, y, 0, y + h);
            cairo_pattern_add_color_stop_rgba(pattern, 0, top.r, top.g, top.b, top.a);
            cairo_pattern_add_color_stop_rgba(pattern, 1, bottom.r, bottom.g, bottom.b, bottom.a);
            if (radius > 0)
                RoundedRect(x, y, w, h, radius);
            else
                cairo_rectangle(cr, x, y, w, h);
            cairo_set_source(cr, pattern);
            cairo_fill(cr);
            // Drops only this function's reference; the context holds its own while the pattern is
            // its source.
            cairo_pattern_destroy(pattern);
        } else if (command == "poly") {
            const Colour fill = ParseColour(line, line.Word(1, "colour"));
            // Eight words are the command, the colour and three x y pairs. The remainder test
            // refuses an x without its y.
            if (line.words.size() < 8 || (line.words.size() - 2) % 2 != 0)
                line.Fail("poly takes a colour and at least three x y points");
            // The path is empty here, so the first cairo_line_to acts as a move to the first
            // point.
            for (size_t i = 2; i + 1 < line.words.size(); i += 2)
                cairo_line_to(cr, line.Number(i, "x"), line.Number(i + 1, "y"));
            cairo_close_path(cr);
            Source(fill);
            cairo_fill(cr);
        } else if (command == "line") {
            const double width = line.Number(1, "width");
            const Colour colour = ParseColour(line, line.Word(2, "colour"));
            // Seven words are the command, the width, the colour and two x y pairs.
            if (line.words.size() < 7 || (line.words.size() - 3) % 2 != 0)
                line.Fail("line takes a width, a colour and at least two x y points");
            for (size_t i = 3; i + 1 < line.words.size(); i += 2)
                cairo_line_to(cr, line.Number(i, "x"), line.Number(i + 1, "y"));
            cairo_set_line_width(cr, width);
            // Round caps reach half the width beyond the first and last points, so a line of width
            // 6 is 3 pixels longer at each end.
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            Source(colour);
            cairo_stroke(cr);
        } else if (command == "text") {
            const double x = line.Number(1, "x");
            const double y = line.Number(2, "y");
            const double size = line.Number(3, "size");
            const Colour colour = ParseColour(line, line.Word(4, "colour"));
            const std::string& face = line.Word(5, "face");
            const std::string& text = line.Word(6, "text");
            std::string align = "left";
            bool bold = false;
            std::string outline;
            for (const auto& [key, value] : line.Options(7)) {
                if (key == "align")
                    align = value;
                else if (key == "bold")
                    bold = value == "1";
                else if (key == "line")
                    outline = value;
                else
                    line.Fail("unknown option '" + key + "'");
            }
            cairo_select_font_face(cr, face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                                   bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_size(cr, size);
            cairo_text_extents_t extents;
            // Has to follow the choice of face, weight and size, as the measurements depend on
            // them.
            cairo_text_extents(cr, text.c_str(), &extents);
            // Alignment uses the advance width, not the inked width. With x = 100 and an advance
            // of 40, center starts at 80 and right at 60. The y value is the baseline, not the top
            // of the letters.
            double left = x;
            if (align == "center")
                left = x - extents.x_advance / 2;
            else if (align == "right")
                left = x - extents.x_advance;
            else if (align != "left")
                line.Fail("align is left, center or right");
            cairo_move_to(cr, left, y);
            cairo_text_path(cr, text.c_str());
            if (!outline.empty()) {
                const size_t colon = outline.find(':');
                if (colon == std::string::npos)
                    line.Fail("line= takes WIDTH:COLOR");
                // Half of the stroke lies inside the letters and the fill painted afterwards
                // covers it with an opaque colour. Doubling the width therefore leaves the
                // requested width visible outside: line=2 strokes 4 pixels and shows 2.
                cairo_set_line_width(cr, line.OptionNumber("line width", outline.substr(0, colon)) * 2);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                Source(ParseColour(line, outline.substr(colon + 1)));
                cairo_stroke_preserve(cr);
            }
            // The fill comes last here, unlike in FillAndLine, so the outline does not eat into
            // thin letters.
            Source(colour);
            cairo_fill(cr);
        } else {
            line.Fail("unknown command '" + command + "'");
        }
        // A cairo context keeps its first error and ignores later drawing, so one check at the end
        // covers every call made for this line.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            line.Fail(std::string("cairo: ") + cairo_status_to_string(cairo_status(cr)));
    }

private:
    // The surface must be declared before the context: the constructor creates the context from
    // it, and members are destroyed in reverse order.
    SurfacePtr mSurface;
    CairoPtr mCairo;
};

} // namespace

// A grid of every picture of one file, each scaled into a 160 x 160 box and labelled.
Picture ContactSheet(const std::vector<Made>& made)
{
    constexpr int box = 160;
    constexpr int label = 28;
    // One to six columns; the lower limit keeps an empty list from dividing by zero in the next
    // line.
    const int columns = std::max(1, std::min<int>(6, static_cast<int>(made.size())));
    // Rounds up: 14 pictures in 6 columns give (14 + 5) / 6 = 3 rows.
    const int rows = (static_cast<int>(made.size()) + columns - 1) / columns;
    Painter painter(columns * box, std::max(1, rows) * (box + label));
    cairo_t* cr = painter.Cr();
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.55);
    cairo_paint(cr);
    for (size_t i = 0; i < made.size(); ++i) {
        const int cx = static_cast<int>(i % columns) * box;
        const int cy = static_cast<int>(i / columns) * (box + label);
        // A checker behind shows transparency.
        for (int y = 0; y < box; y += 10)
            for (int x = 0; x < box; x += 10) {
                const double shade = ((x + y) / 10) % 2 ? 0.75 : 0.85;
                cairo_set_source_rgb(cr, shade, shade, shade);
                cairo_rectangle(cr, cx + x, cy + y, 10, 10);
                cairo_fill(cr);
            }
        const Picture& picture = made[i].picture;
        // Fits the picture into 152 pixels, leaving at least 4 on each side, and never enlarges
        // it. A 304 x 100 picture gets scale 0.5, becomes 152 x 50 and is placed 4 from the left
        // and 55 from the top of its box.
        const double scale =
            std::min(1.0, std::min(double(box - 8) / picture.width, double(box - 8) / picture.height));
        cairo_surface_t* image =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const Rgba& p = picture.At(x, y);
                // The reverse of FromSurface: cairo expects colour already multiplied by alpha.
                // The division rounds down, so 200 at alpha 128 becomes 100.
                const uint32_t premultiplied = (uint32_t(p.a) << 24) | (uint32_t(p.r * p.a / 255) << 16) |
                                               (uint32_t(p.g * p.a / 255) << 8) | uint32_t(p.b * p.a / 255);
                reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] = premultiplied;
            }
        // The pixels were written without cairo's knowledge, so it has to be told before it uses
        // the surface.
        cairo_surface_mark_dirty(image);
        // Save and restore keep the shift and scale of this picture away from its label and from
        // the next cell.
        cairo_save(cr);
        cairo_translate(cr, cx + (box - picture.width * scale) / 2, cy + (box - picture.height * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
        std::string name = fs::path(made[i].path).filename().string();
        const std::string size = std::to_string(picture.width) + "x" + std::to_string(picture.height);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 10);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The two baselines, 11 and 23 pixels below the box, put the file name and the size inside
        // the 28 pixel label strip.
        cairo_move_to(cr, cx + 4, cy + box + 11);
        cairo_show_text(cr, name.c_str());
        cairo_move_to(cr, cx + 4, cy + box + 23);
        cairo_show_text(cr, size.c_str());
    }
    return FromSurface(painter.Surface());
}

// Reads each recipe file from top to bottom with at most one picture open. A picture ends only
// when the next picture, atlas or endatlas line or the end of the file calls finish. The drawing
// state is local to the loop, so nothing carries over from one file to the next.
void MakePictures(Context& context)
{
    for (const RecipeSource& source : ListRecipeFiles(context.sources, "pictures")) {
        const std::string& shown = source.shown;
        std::vector<Made> made;
        std::unique_ptr<Painter> painter;
        std::string path;
        std::string atlas; // the base of the atlas being filled, empty outside one
        std::vector<NamedPicture> atlasPictures;
        // Closes the open picture, if there is one, and either writes it or adds it to the current
        // atlas. It uses path and atlas as they stand, so it must run before either changes. A
        // second call in a row does nothing.
        auto finish = [&] {
            if (painter) {
                made.push_back({path, FromSurface(painter->Surface())});
                if (atlas.empty()) {
                    context.out.Write(path, EncodePng(made.back().picture));
                } else {
                    // Looked up by the path below the archive, lower case with '/'.
                    std::string name = path.substr(path.find('/') + 1);
                    // For example data/Gui/Star.png is entered as gui/star.png. The unsigned char
                    // parameter matters because std::tolower is undefined for negative values.
                    std::transform(name.begin(), name.end(), name.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                    atlasPictures.push_back({name, made.back().picture});
                }
                painter.reset();
            }
        };
        for (const RecipeLine& line : ReadRecipeFile(source.path, shown)) {
            if (line.words[0] == "atlas") {
                // Comes before atlas is set, otherwise the picture preceding the atlas would be
                // packed into it instead of being written on its own.
                finish();
                if (!atlas.empty())
                    line.Fail("atlas inside atlas " + atlas);
                atlas = line.Word(1, "atlas base");
                if (atlas.rfind("data/", 0) != 0 && atlas.rfind("loc/", 0) != 0)
                    line.Fail("an atlas lies below data/ or loc/");
            } else if (line.words[0] == "endatlas") {
                // The last picture of the atlas is still open and has to join atlasPictures before
                // the pack is written.
                finish();
                if (atlas.empty())
                    line.Fail("endatlas without atlas");
                WriteAtlasPack(atlas, atlasPictures, context.out);
                // An empty base marks that no atlas is open, so both are reset and later pictures
                // are written as single files again.
                atlas.clear();
                atlasPictures.clear();
            } else if (line.words[0] == "picture") {
                finish();
                path = line.Word(1, "path");
                if (path.rfind("data/", 0) != 0 && path.rfind("loc/", 0) != 0 && path.rfind("mod/", 0) != 0)
                    line.Fail("a picture lies below data/, loc/ or mod/");
                // The comparison is case sensitive, so .PNG is refused.
                if (fs::path(path).extension() != ".png")
                    line.Fail("pictures are written as .png");
                const int width = line.Int(2, "width");
                const int height = line.Int(3, "height");
                // Checked before the surface is created, so a mistyped size does not ask for a
                // huge image.
                if (width < 1 || height < 1 || width > 4096 || height > 4096)
                    line.Fail("a picture is 1 to 4096 pixels wide and high");
                painter = std::make_unique<Painter>(width, height);
            } else {
                // The painter is also empty straight after atlas and endatlas, so drawing there
                // needs a new picture line first.
                if (!painter)
                    line.Fail("'" + line.words[0] + "' before the first picture");
                painter->Draw(line);
            }
        }
        // No command follows the last picture, so it is closed here, before the check for an open
        // atlas and before the contact sheet is drawn from made.
        finish();
        if (!atlas.empty())
            throw SourceError(shown, 0, "atlas " + atlas + " without endatlas");
        // Pictures packed into an atlas appear on the sheet too, since finish adds them to made
        // either way. A file without pictures gets no sheet.
        if (!made.empty())
            context.out.Write("review/" + fs::path(source.path).stem().string() + ".png",
                              EncodePng(ContactSheet(made)));
    }
}

} // namespace Mkdata
