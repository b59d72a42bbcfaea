// The cafe floor's sprites: clip files "anm\NAME.anm" and the pictures their frames are cut
// from, drawn with cairo from sprites/*.txt, with a contact sheet per file in review/.
//
//   palette NAME ROLE=#rrggbb...     colours of a skin (a cafe's furniture, a customer look, a
//                                    cook, a product); a sheet draws with the palette named
//                                    like the skin, or "default" for the empty skin
//   sheet ANM KEY=VALUE...           one clip file:
//       kind=K                       what is drawn (see Draw below)
//       size=WxH                     the frame size
//       skins=S,S... orients=O,O...  the skins and facings it has clips for ("-" for none)
//       clips=NAME:FRAMES[:MODE[:RATE]],...   clip names (empty for the base clip), frames,
//                                    mode loop|once, frames per second
//       images=sheet|clip            one picture per skin and facing (images\floor\...png), or
//                                    one per clip named tex\CLIP without extension
//       variants=N                   each clip also as CLIP01..CLIPnn (numbered variants)
//
// Every picture is tight: each frame is cut to its visible pixels (its draw offset keeps it in
// place on the canvas), frames with the same pixels share one copy, and the copies are packed.
// A clip is named ANM + skin + facing + clip ("checkmark" leaves out the facing).
#include "tools/anm/AnmWriter.h"
#include "tools/mkdata/CairoPictures.h"
#include "tools/mkdata/Families.h"
#include "tools/mkdata/FramePacker.h"
#include "tools/mkdata/RecipeFile.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Mkdata {

namespace {

// Channels run from 0 to 1, as cairo takes them. A palette also stores the plain numbers "size"
// and "girth" in this type, with the number in r.
struct SpriteColour
{
    double r = 0, g = 0, b = 0, a = 1;
};

SpriteColour ParseHex(const RecipeLine& line, const std::string& text)
{
    // The digits are checked before std::stoi sees them, since it would accept a sign or stop
    // quietly at a bad character. The length test also guarantees that the substr positions below
    // exist.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        line.Fail("not a colour (#rrggbb or #rrggbbaa): '" + text + "'");
    // Two hex digits become 0..1: "#ff8000" gives r = 255/255 = 1, g = 128/255, about 0.5, b = 0,
    // and an alpha of 1 because there is no fourth pair.
    auto channel = [&](size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0; };
    return {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0};
}

SpriteColour Shade(SpriteColour c, double factor)
{
    // Below 1 the factor scales towards black, above 1 it covers that share of the way to white. A
    // channel of 0.6 becomes 0.45 at 0.75 and 0.6 + 0.4 * 0.25 = 0.7 at 1.25. Factors from 0 to 2
    // keep the result in 0..1; alpha is left alone.
    auto f = [&](double v) { return factor < 1 ? v * factor : v + (1 - v) * (factor - 1); };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

using Palette = std::map<std::string, SpriteColour>;

// One entry of a sheet's clips= list. A mode of 0 loops and 1 plays once, and an empty name is the
// base clip.
struct ClipSpec
{
    std::string name;
    int frames = 1;
    int mode = 0;
    int rate = 8;
};

// One parsed sheet line. Skins and orients start with a single empty entry rather than none, so
// the loops over them in MakeSprites still run once for a sheet that names neither.
struct Sheet
{
    RecipeLine line;
    std::string anm;
    std::string kind;
    int width = 0;
    int height = 0;
    std::vector<std::string> skins{""};
    std::vector<std::string> orients{""};
    std::vector<ClipSpec> clips;
    bool perClip = false;
    int variants = 0;
};

std::vector<std::string> SplitComma(const std::string& text)
{
    // The result has at least one item: empty text gives one empty string, and "-,tr" gives "" and
    // "tr". Only an item that is exactly "-" becomes empty, so "-:4" stays as it is.
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // Without a further comma the count npos - start is larger than what is left, and substr
        // stops at the end of the text.
        std::string item = text.substr(start, comma - start);
        items.push_back(item == "-" ? "" : item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

// The facing as a unit vector on screen (y down).
void FacingVector(const std::string& orient, double& dx, double& dy)
{
    // A facing outside the table, the empty one included, counts as "b", towards the viewer. The
    // diagonals use 0.7, so their length is about 0.99; tests on dx such as > 0.9 tell a pure side
    // view from a diagonal.
    static const std::map<std::string, std::pair<double, double>> facings = {
        {"t", {0, -1}}, {"tr", {0.7, -0.7}}, {"r", {1, 0}},  {"br", {0.7, 0.7}},
        {"b", {0, 1}},  {"bl", {-0.7, 0.7}}, {"l", {-1, 0}}, {"tl", {-0.7, -0.7}}};
    const auto found = facings.find(orient);
    dx = found == facings.end() ? 0 : found->second.first;
    dy = found == facings.end() ? 1 : found->second.second;
}

// Draws shapes on a borrowed cairo context. The palettes are held by reference and have to outlive
// the drawer. The path methods Round and Ellipse add to the current path, and Shape paints and
// then clears it, so a drawing is a sequence of path calls each closed by Shape or a fill.
// SetShapes has to come before Product, otherwise products fall back to a plain round.
class Drawer
{
public:
    Drawer(cairo_t* cr, const Palette& palette, const std::map<std::string, Palette>& palettes)
        : cr(cr), mPalette(palette), mPalettes(palettes)
    {}

    SpriteColour Role(const std::string& role, SpriteColour fallback = {0.8, 0.8, 0.8, 1}) const
    {
        // A role missing from the palette is no error: the fallback is used, which lets a sheet be
        // drawn with an empty palette.
        const auto found = mPalette.find(role);
        return found == mPalette.end() ? fallback : found->second;
    }

    // The extra alpha multiplies the colour's own alpha instead of replacing it.
    void Set(const SpriteColour& c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha); }

    // Fill with the base, a soft highlight at the top left, and a dark outline of the same hue.
    void Shape(const SpriteColour& base, double line = 2)
    {
        // Works on whatever path is current. The preserving variants of fill and clip keep that
        // path alive for the extents and for the final stroke, which consumes it.
        Set(base);
        cairo_fill_preserve(cr);
        // The clip confines the light to the shape and has to end before the outline, or the outer
        // half of the line would be cut off. The path is not part of what cairo saves, so it is
        // still there after the restore.
        cairo_save(cr);
        cairo_clip_preserve(cr);
        double x1, y1, x2, y2;
        cairo_path_extents(cr, &x1, &y1, &x2, &y2);
        // The light sits 30% across and 25% down the path's box, with a radius of 0.6 times the
        // longer side. Both circles share that centre, so the gradient is a plain round glow.
        cairo_pattern_t* light =
            cairo_pattern_create_radial(x1 + (x2 - x1) * 0.3, y1 + (y2 - y1) * 0.25, 0, x1 + (x2 - x1) * 0.3,
                                        y1 + (y2 - y1) * 0.25, std::max(x2 - x1, y2 - y1) * 0.6);
        const SpriteColour hi = Shade(base, 1.25);
        const SpriteColour lo = Shade(base, 0.75);
        cairo_pattern_add_color_stop_rgba(light, 0, hi.r, hi.g, hi.b, 0.7);
        // Zero alpha here lets the flat base colour show between the highlight and the shaded rim.
        // Beyond the radius cairo repeats the last stop, so far corners keep the half-strength
        // shade.
        cairo_pattern_add_color_stop_rgba(light, 0.6, base.r, base.g, base.b, 0);
        cairo_pattern_add_color_stop_rgba(light, 1, lo.r, lo.g, lo.b, 0.5);
        cairo_set_source(cr, light);
        cairo_paint(cr);
        cairo_pattern_destroy(light);
        cairo_restore(cr);
        const SpriteColour outline = Shade(base, 0.3);
        // The line is centred on the path, so half its width lies outside the shape. Drawings near
        // the edge of a frame leave a margin of a pixel or more for it.
        cairo_set_line_width(cr, line);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        Set(outline);
        cairo_stroke(cr);
    }

    void Round(double x, double y, double w, double h, double r)
    {
        // A radius above half a side would make the corner arcs overlap, so it is cut down: r = 14
        // on a box 20 high becomes 10, which gives round ends.
        r = std::min({r, w / 2, h / 2});
        // Starting a new sub-path stops cairo from drawing a line from the previous point to the
        // first arc. The four arcs then run clockwise from the top right, and cairo joins them
        // with the straight sides.
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
        cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }

    void Ellipse(double cx, double cy, double rx, double ry)
    {
        // A unit circle is drawn under a scaled matrix. The matrix is restored before anything is
        // stroked, so the outline keeps an even width instead of being stretched with the shape.
        // Both radii have to be non-zero, because cairo goes into an error state on a scale of 0.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    }

    // A product icon centred on cx, cy within a box of size s; code "0600", a combined code
    // draws both products.
    void Product(const std::string& code, double cx, double cy, double s)
    {
        if (code == "super") {
            // The dish every waiting customer takes: a golden star.
            const double outer = s * 0.45;
            // Ten points, 36 degrees apart and starting straight up, alternate between the outer
            // radius and 0.45 of it, which gives five tips. The first line_to acts as a move_to,
            // since no path is current at this point.
            for (int i = 0; i < 10; ++i) {
                const double radius = i % 2 ? outer * 0.45 : outer;
                const double angle = -M_PI / 2 + i * M_PI / 5;
                cairo_line_to(cr, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
            }
            cairo_close_path(cr);
            Shape(SpriteColour{0.98, 0.8, 0.22, 1}, 1.5);
            return;
        }
        // For "0607" this draws "0600" up and to the left, then "0700" down and to the right and
        // partly over it, each at 0.7 of the size. Both halves end in "00", so the recursion goes
        // one level deep.
        if (code.size() == 4 && code.substr(2) != "00") {
            Product(code.substr(0, 2) + "00", cx - s * 0.2, cy - s * 0.12, s * 0.7);
            Product(code.substr(2) + "00", cx + s * 0.2, cy + s * 0.12, s * 0.7);
            return;
        }
        // Colours come from the product's own palette, "p06" for code "0600", and not from the
        // palette of the skin being drawn. Without such a palette the shape stays empty too, and
        // the last branch draws a round in the fallback colour.
        const auto found = mPalettes.find("p" + code.substr(0, 2));
        const Palette none;
        const Palette& p = found == mPalettes.end() ? none : found->second;
        auto role = [&](const char* name) {
            const auto c = p.find(name);
            return c == p.end() ? SpriteColour{0.8, 0.5, 0.3, 1} : c->second;
        };
        const std::string shape = found == mPalettes.end() ? "" : ShapeOf(code.substr(0, 2));
        // Half the box, so that the factors below are offsets from the centre, with 1 at the edge
        // of the box.
        const double h = s / 2;
        if (shape == "cup") {
            Round(cx - h * 0.6, cy - h * 0.5, h * 1.2, h * 1.2, h * 0.25);
            Shape(role("main"), 1.5);
            Ellipse(cx, cy - h * 0.45, h * 0.55, h * 0.15);
            Shape(role("second"), 1.5);
        } else if (shape == "bottle") {
            Round(cx - h * 0.35, cy - h * 0.5, h * 0.7, h * 1.3, h * 0.2);
            Shape(role("main"), 1.5);
            cairo_rectangle(cr, cx - h * 0.15, cy - h * 0.85, h * 0.3, h * 0.4);
            Shape(role("second"), 1.5);
        } else if (shape == "candy") {
            Ellipse(cx, cy, h * 0.5, h * 0.35);
            Shape(role("main"), 1.5);
            // The two wrapper ends are separate sub-paths of one path, so a single Shape call
            // shades them together, with one highlight placed across both.
            cairo_move_to(cr, cx - h * 0.5, cy);
            cairo_line_to(cr, cx - h * 0.9, cy - h * 0.3);
            cairo_line_to(cr, cx - h * 0.9, cy + h * 0.3);
            cairo_close_path(cr);
            cairo_move_to(cr, cx + h * 0.5, cy);
            cairo_line_to(cr, cx + h * 0.9, cy - h * 0.3);
            cairo_line_to(cr, cx + h * 0.9, cy + h * 0.3);
            cairo_close_path(cr);
            Shape(role("second"), 1.5);
        } else if (shape == "croissant") {
            // The outer arc runs over the top from left to right and the inner one runs back,
            // which closes a crescent. With y pointing down, angles between pi and 2 pi lie above
            // the centre.
            cairo_arc(cr, cx, cy + h * 0.3, h * 0.8, M_PI * 1.1, M_PI * 1.9);
            cairo_arc_negative(cr, cx, cy + h * 0.3, h * 0.35, M_PI * 1.9, M_PI * 1.1);
            cairo_close_path(cr);
            Shape(role("main"), 1.5);
        } else if (shape == "cone") {
            cairo_move_to(cr, cx - h * 0.4, cy - h * 0.1);
            cairo_line_to(cr, cx + h * 0.4, cy - h * 0.1);
            cairo_line_to(cr, cx, cy + h * 0.9);
            cairo_close_path(cr);
            Shape(role("second"), 1.5);
            // The scoop is drawn after the cone so that it covers the cone's upper edge.
            Ellipse(cx, cy - h * 0.3, h * 0.45, h * 0.4);
            Shape(role("main"), 1.5);
        } else if (shape == "sandwich") {
            cairo_move_to(cr, cx - h * 0.8, cy + h * 0.5);
            cairo_line_to(cr, cx + h * 0.8, cy + h * 0.5);
            cairo_line_to(cr, cx, cy - h * 0.7);
            cairo_close_path(cr);
            Shape(role("main"), 1.5);
            cairo_rectangle(cr, cx - h * 0.55, cy + h * 0.05, h * 1.1, h * 0.15);
            Shape(role("second"), 1);
        } else if (shape == "bowl" || shape == "soup") {
            // Going from pi down to 0 passes through pi / 2, which points down on screen, so this
            // is the lower half of the circle. The contents are drawn afterwards as a flat ellipse
            // over its straight upper edge.
            cairo_arc_negative(cr, cx, cy - h * 0.1, h * 0.8, M_PI, 0);
            cairo_close_path(cr);
            Shape(role("second"), 1.5);
            Ellipse(cx, cy - h * 0.1, h * 0.75, h * 0.2);
            Shape(role("main"), 1.5);
            if (shape == "soup") {
                // Soup is a bowl with three wisps of steam; the two control points pull to
                // opposite sides, which gives each wisp its S shape.
                cairo_set_line_width(cr, 1.5);
                Set(SpriteColour{1, 1, 1, 0.8});
                for (int i = -1; i <= 1; ++i) {
                    cairo_move_to(cr, cx + i * h * 0.3, cy - h * 0.35);
                    cairo_curve_to(cr, cx + i * h * 0.3 + h * 0.15, cy - h * 0.55,
                                   cx + i * h * 0.3 - h * 0.15, cy - h * 0.7, cx + i * h * 0.3, cy - h * 0.9);
                    cairo_stroke(cr);
                }
            }
        } else if (shape == "pizza") {
            cairo_move_to(cr, cx, cy + h * 0.9);
            cairo_line_to(cr, cx - h * 0.75, cy - h * 0.6);
            cairo_curve_to(cr, cx - h * 0.3, cy - h * 0.85, cx + h * 0.3, cy - h * 0.85, cx + h * 0.75,
                           cy - h * 0.6);
            cairo_close_path(cr);
            Shape(role("main"), 1.5);
            for (auto [ox, oy] : {std::pair{-0.25, -0.3}, std::pair{0.2, -0.35}, std::pair{0.0, 0.2}}) {
                Ellipse(cx + ox * h, cy + oy * h, h * 0.13, h * 0.13);
                Shape(role("second"), 1);
            }
        } else if (shape == "cake") {
            cairo_move_to(cr, cx - h * 0.8, cy + h * 0.5);
            cairo_line_to(cr, cx + h * 0.8, cy + h * 0.5);
            cairo_line_to(cr, cx + h * 0.8, cy - h * 0.2);
            cairo_line_to(cr, cx - h * 0.8, cy - h * 0.5);
            cairo_close_path(cr);
            Shape(role("main"), 1.5);
            Ellipse(cx + h * 0.2, cy - h * 0.55, h * 0.18, h * 0.18);
            Shape(role("second"), 1);
        } else if (shape == "pasta") {
            Ellipse(cx, cy + h * 0.3, h * 0.85, h * 0.3);
            // The plate has a fixed near-white colour; the palette colours the food on it.
            Shape(SpriteColour{0.97, 0.97, 0.95, 1}, 1.5);
            Ellipse(cx, cy + h * 0.05, h * 0.55, h * 0.4);
            Shape(role("main"), 1.5);
            Ellipse(cx + h * 0.1, cy - h * 0.1, h * 0.15, h * 0.12);
            Shape(role("second"), 1);
        } else {
            // Reached by an unknown shape word as well as by a product without one.
            Ellipse(cx, cy, h * 0.7, h * 0.7);
            Shape(role("main"), 1.5);
        }
    }

    std::string ShapeOf(const std::string& number) const
    {
        const auto found = mShapes.find(number);
        return found == mShapes.end() ? "" : found->second;
    }
    void SetShapes(const std::map<std::string, std::string>& shapes) { mShapes = shapes; }

    cairo_t* cr;

private:
    const Palette& mPalette;
    const std::map<std::string, Palette>& mPalettes;
    std::map<std::string, std::string> mShapes;
};

// How far a cloth lifts in frame f of a "pack" clip: up, higher, down, at rest.
double PackLift(int frame)
{
    // The list covers four frames and then repeats. A clip ends at rest when its frame count is a
    // multiple of four: frame 3 of a four-frame clip has lift 0, while a three-frame clip would
    // stop at lift 2.
    static const double lifts[] = {3, 5, 2, 0};
    return lifts[frame % 4];
}

// Draws frame f of a clip into the box w x h at the origin (the cairo state is translated).
void Draw(Drawer& d, const Sheet& sheet, const std::string& skin, const std::string& orient,
          const std::string& clip, int frame)
{
    // Each branch paints one kind, with positions mostly given as shares of the frame size so that
    // a sheet may choose its own size. The clip name selects the pose and the frame number moves
    // it. A kind without a branch leaves the cell transparent. The callers clip to the cell and
    // restore the cairo state, so line width, caps and colour may be left changed.
    cairo_t* cr = d.cr;
    const double w = sheet.width;
    const double h = sheet.height;
    const std::string& kind = sheet.kind;
    const double phase = sheet.clips.empty() ? 0 : frame;
    if (kind == "floor") {
        // Back wall, wainscot, then a tiled floor whose middle aisle is lighter.
        d.Set(d.Role("wall"));
        cairo_rectangle(cr, 0, 0, w, 200);
        cairo_fill(cr);
        // Stripes are 32 wide at a step of 64, so half of the wall keeps the base colour painted
        // above.
        for (int x = 0; x < w; x += 64) {
            d.Set(d.Role("wall2"));
            cairo_rectangle(cr, x, 0, 32, 200);
            cairo_fill(cr);
        }
        d.Set(d.Role("trim"));
        cairo_rectangle(cr, 0, 188, w, 14);
        cairo_fill(cr);
        for (int y = 202; y < h; y += 48)
            for (int x = 0; x < w; x += 48) {
                // A step of one tile in either direction raises (x + y) / 48 by one and so swaps
                // the colour. At x = 0, y = 202 it is 202 / 48 = 4, even, for "floor2"; at x = 48
                // it is 250 / 48 = 5, odd, for "floor".
                d.Set(((x + y) / 48) % 2 ? d.Role("floor") : d.Role("floor2"));
                cairo_rectangle(cr, x, y, 48, 48);
                cairo_fill(cr);
            }
        // The aisle is laid over the tiles at 0.55 of its alpha, so they show through. Its second
        // part starts at y = 428, where the first ends (372 + 56); an overlap would show as a
        // stronger patch.
        d.Set(d.Role("aisle"), 0.55);
        cairo_rectangle(cr, 0, 372, w, 56);
        cairo_fill(cr);
        cairo_rectangle(cr, 700, 428, 60, 260);
        cairo_fill(cr);
        // Windows on the wall.
        for (int x : {140, 820}) {
            d.Round(x, 40, 120, 110, 10);
            d.Shape(d.Role("window"));
        }
    } else if (kind == "counter" || kind == "table") {
        // A work table or the bar: top face and front face.
        const double top = kind == "table" ? h * 0.45 : h * 0.5;
        d.Round(2, 2, w - 4, top, 6);
        d.Shape(d.Role("top"));
        cairo_rectangle(cr, 4, top, w - 8, h - top - 4);
        d.Shape(d.Role("wood"));
    } else if (kind == "roundtable") {
        // "pack": the cloth is shaken straight as a guest arrives; its last frame is the table
        // at rest.
        const double lift = clip == "pack" ? PackLift(frame) : 0;
        cairo_rectangle(cr, w / 2 - 8, h * 0.45, 16, h * 0.5);
        d.Shape(d.Role("wood2"));
        // The lift moves the cloth up and takes the same amount off each side, so at lift 5 it is
        // 5 higher and 10 narrower. The leg is drawn first and disappears under it.
        d.Ellipse(w / 2, h * 0.4 - lift, w / 2 - 4 - lift, h * 0.35);
        d.Shape(d.Role("cloth"));
    } else if (kind == "plant") {
        d.Round(w * 0.25, h * 0.65, w * 0.5, h * 0.33, 6);
        d.Shape(d.Role("trim"));
        for (int i = 0; i < 5; ++i) {
            // The five leaves fan out around straight up in steps of 0.45 radians, from -0.9 to
            // 0.9. Later leaves overlap earlier ones.
            const double a = -M_PI / 2 + (i - 2) * 0.45;
            d.Ellipse(w / 2 + std::cos(a) * w * 0.22, h * 0.45 + std::sin(a) * h * 0.25, w * 0.2, h * 0.18);
            d.Shape(d.Role("leaf"));
        }
    } else if (kind == "sink") {
        cairo_rectangle(cr, 6, h * 0.35, w - 12, h * 0.63);
        d.Shape(d.Role("metal", {0.8, 0.82, 0.85, 1}));
        d.Ellipse(w / 2, h * 0.35, w / 2 - 6, h * 0.1);
        d.Shape(SpriteColour{0.55, 0.75, 0.9, 1});
        cairo_rectangle(cr, w * 0.6, h * 0.05, 6, h * 0.3);
        d.Shape(SpriteColour{0.6, 0.62, 0.65, 1});
        // The brush.
        d.Round(w * 0.15, h * 0.12, w * 0.25, h * 0.1, 4);
        d.Shape(SpriteColour{0.85, 0.55, 0.25, 1});
    } else if (kind == "bin") {
        // Frame 0 leaves the lid closed, since sin(0) is 0, and frame 1 raises it by sin(1.2) * 6,
        // about 5.6 pixels. The lid is drawn after the body to cover its rim.
        const double lift = clip == "activation" ? std::sin(phase * 1.2) * 6 : 0;
        cairo_move_to(cr, w * 0.15, h * 0.25);
        cairo_line_to(cr, w * 0.85, h * 0.25);
        cairo_line_to(cr, w * 0.78, h - 2);
        cairo_line_to(cr, w * 0.22, h - 2);
        cairo_close_path(cr);
        d.Shape(SpriteColour{0.45, 0.62, 0.5, 1});
        d.Round(w * 0.08, h * 0.12 - lift, w * 0.84, h * 0.14, 4);
        d.Shape(SpriteColour{0.35, 0.5, 0.4, 1});
    } else if (kind == "store") {
        cairo_move_to(cr, 4, h * 0.4);
        cairo_line_to(cr, w - 4, h * 0.4);
        cairo_line_to(cr, w - 10, h - 2);
        cairo_line_to(cr, 10, h - 2);
        cairo_close_path(cr);
        d.Shape(d.Role("basket", {0.8, 0.6, 0.35, 1}));
        // The sine is negated because y grows downwards: frame 1 lifts the product by about 4
        // pixels. The sheet's skin is the product code here.
        const double bounce = clip == "activation" ? -std::sin(phase * 1.5) * 4 : 0;
        d.Product(d.Role("code").a > 0 ? skin : skin, w / 2, h * 0.35 + bounce, w * 0.6);
    } else if (kind == "machine") {
        d.Round(4, 4, w - 8, h - 8, 8);
        d.Shape(d.Role("machine", {0.8, 0.3, 0.3, 1}));
        d.Round(w * 0.2, h * 0.12, w * 0.6, h * 0.25, 4);
        // While the machine is being used, its first frame still shows the dark display; the light
        // and the product appear from the second frame on. The product is chosen by the clip
        // file's name, with "0300" for names other than the two tested.
        const bool ready = clip == "ready" || (clip == "activation" && frame > 0);
        d.Shape(ready ? SpriteColour{0.55, 0.95, 0.5, 1} : SpriteColour{0.3, 0.35, 0.4, 1});
        if (ready)
            d.Product(sheet.anm == "coffeemachine" ? "0100"
                      : sheet.anm == "colamachine" ? "0200"
                                                   : "0300",
                      w / 2, h * 0.68, w * 0.55);
    } else if (kind == "shadow") {
        // Filled directly rather than through Shape, which would add a highlight and an outline.
        d.Ellipse(w / 2, h / 2, w / 2 - 1, h / 2 - 1);
        d.Set(SpriteColour{0, 0, 0, 0.22});
        cairo_fill(cr);
    } else if (kind == "mat") {
        // "pack" as on the tables: the mat is shaken straight and comes to rest.
        const double lift = clip == "pack" ? PackLift(frame) : 0;
        // The mat moves up by the lift and loses that much on both sides, so it stays centred.
        d.Round(4 + lift, h * 0.3 - lift, w - 8 - 2 * lift, h * 0.5, 6);
        d.Shape(d.Role("cloth"));
    } else if (kind == "soil") {
        for (int i = 0; i < 6; ++i) {
            // The spots are scattered by arithmetic instead of random numbers, so a rebuild gives
            // the same picture. (i * 7) % 3 runs 0, 1, 2, 0, 1, 2 and puts the spots at 0.3, 0.475
            // and 0.65 of the height.
            d.Ellipse(w * (0.15 + 0.14 * i), h * (0.3 + 0.35 * ((i * 7) % 3) / 2.0), w * 0.07, h * 0.12);
            d.Set(SpriteColour{0.45, 0.3, 0.15, 0.55});
            cairo_fill(cr);
        }
    } else if (kind == "sparkle") {
        // The sparkles of a table just scrubbed twinkle and go: the clip plays once and holds
        // its last frame, which is empty, so the table does not glitter on for the rest of the day.
        int frames = 1;
        // Draw receives the clip by name, so its length has to be looked up in the sheet. With
        // four frames, 0 to 2 are drawn and 3 stays empty; a one-frame clip is empty throughout.
        for (const ClipSpec& spec : sheet.clips)
            if (spec.name == clip)
                frames = spec.frames;
        if (clip == "activation" && frame < frames - 1)
            for (int i = 0; i < 5; ++i) {
                const double x = w * (0.15 + 0.17 * i);
                // Adding the frame to the index moves every sparkle one step along a cycle of four
                // heights, while its size flips between 6 and 9, so neighbours are out of step.
                const double y = h * (0.7 - 0.12 * ((i + frame) % 4));
                const double s = 6 + 3 * ((i + frame) % 2);
                cairo_move_to(cr, x, y - s);
                cairo_line_to(cr, x + s * 0.3, y);
                cairo_line_to(cr, x, y + s);
                cairo_line_to(cr, x - s * 0.3, y);
                cairo_close_path(cr);
                d.Shape(SpriteColour{0.7, 0.95, 1, 1}, 1);
            }
    } else if (kind == "check") {
        cairo_move_to(cr, w * 0.15, h * 0.55);
        cairo_line_to(cr, w * 0.4, h * 0.8);
        cairo_line_to(cr, w * 0.88, h * 0.2);
        // The same path is stroked twice, dark at 7 and light at 4, which leaves a dark rim of 1.5
        // on either side.
        cairo_set_line_width(cr, 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        d.Set(SpriteColour{0.1, 0.35, 0.1, 1});
        cairo_stroke_preserve(cr);
        cairo_set_line_width(cr, 4);
        d.Set(SpriteColour{0.45, 0.9, 0.35, 1});
        cairo_stroke(cr);
    } else if (kind == "coin") {
        // The paid coin spins as it rises inside its box and fades out; the clip ends on an
        // empty frame, so nothing stays on the place once it has played.
        if (clip == "activation") {
            int frames = 1;
            for (const ClipSpec& spec : sheet.clips)
                if (spec.name == clip)
                    frames = spec.frames;
            // The last frame stays empty, so the movement is spread over the ones before it. With
            // five frames, t takes the values 0, 1/3, 2/3 and 1. With two frames just one is
            // drawn, and t is set to 0 to avoid dividing by zero.
            const int last = frames - 1;
            if (frame < last) {
                const double t = last > 1 ? double(frame) / (last - 1) : 0;
                const double r = std::min(w, h) * 0.3;
                // At t = 0 the coin's centre is r + 2 above the bottom and at t = 1 it is r + 2
                // below the top, so the outline stays inside the frame. Its colour's alpha falls
                // from 1 to 0.25 along the way.
                const double y = h - r - 2 - t * (h - 2 * r - 4);
                const SpriteColour gold{0.95, 0.78, 0.25, 1 - 0.75 * t};
                // Odd frames are narrowed to 65% of the width, which reads as spinning.
                d.Ellipse(w / 2, y, r * (1 - 0.35 * (frame % 2)), r);
                d.Shape(gold, 1.5);
            }
        }
    } else if (kind == "bubble") {
        SpriteColour edge = clip.find("aggro") != std::string::npos    ? SpriteColour{0.85, 0.2, 0.15, 1}
                      : clip.find("broken") != std::string::npos ? SpriteColour{0.5, 0.5, 0.5, 1}
                                                                 : SpriteColour{0.25, 0.25, 0.3, 1};
        // Tested after the state colours, so an active bubble has the active edge even when its
        // name also says "aggro" or "broken".
        if (clip.find("_active") != std::string::npos)
            edge = SpriteColour{0.9, 0.65, 0.1, 1};
        d.Round(3, 3, w - 6, h * 0.78, 14);
        // The tail is an open sub-path: filling closes it, while the stroke leaves the side
        // towards the bubble without a line.
        cairo_move_to(cr, w * 0.2, h * 0.75);
        cairo_line_to(cr, w * 0.1, h - 2);
        cairo_line_to(cr, w * 0.38, h * 0.78);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, clip.find("_active") != std::string::npos ? 4 : 2.5);
        d.Set(edge);
        cairo_stroke(cr);
        if (clip.find("multi") != std::string::npos) {
            d.Ellipse(w - 12, 12, 7, 7);
            d.Shape(SpriteColour{0.4, 0.6, 0.95, 1}, 1);
        }
    } else if (kind == "icon") {
        // These names are states and get a sign. Whatever else the sheet lists is taken as a
        // product code and handed to Product.
        if (clip == "ready" || clip == "think" || clip == "scandal" || clip == "broken" ||
            clip == "working") {
            const char* text = clip == "ready"     ? "!"
                               : clip == "think"   ? "?"
                               : clip == "scandal" ? "#!"
                               : clip == "broken"  ? "x"
                                                   : "...";
            cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr, h * 0.7);
            cairo_text_extents_t e;
            cairo_text_extents(cr, text, &e);
            // The text is centred by its advance width and placed on a baseline at 0.75 of the
            // height. It is added as a path, not shown as text, so that Shape can shade and
            // outline it.
            cairo_move_to(cr, w / 2 - e.x_advance / 2, h * 0.75);
            cairo_text_path(cr, text);
            d.Shape(clip == "scandal" || clip == "broken" ? SpriteColour{0.85, 0.2, 0.15, 1}
                                                          : SpriteColour{0.2, 0.45, 0.85, 1},
                    1.5);
        } else {
            d.Product(clip, w / 2, h / 2, std::min(w, h) * 0.95);
        }
    } else if (kind == "meterback") {
        d.Round(1, 1, w - 2, h - 2, h / 2);
        d.Shape(SpriteColour{0.25, 0.22, 0.2, 0.85}, 1.5);
    } else if (kind == "meter") {
        // "pointNNidle": NN points out of the meter's segments, white: the part's tint colours it.
        int points = 0;
        int segments = 6;
        // The length test keeps substr(5, 2) from starting past the end of a short name.
        // "point03idle" gives "03" and so 3 filled segments; a shorter name gives an empty meter.
        if (clip.size() >= 7)
            points = std::atoi(clip.substr(5, 2).c_str());
        segments = sheet.anm == "status_hp_worker" ? 12 : 6;
        // A margin of 3 on either side is taken off first. A meter 66 wide with 6 segments has 10
        // per segment, of which 8 are painted and 2 remain as the gap.
        const double seg = (w - 6) / segments;
        for (int i = 0; i < points; ++i) {
            d.Round(3 + i * seg + 1, 3, seg - 2, h - 6, 2);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill(cr);
        }
    } else if (kind == "smile") {
        // The first colour word found in the clip name decides; a name with none of the three
        // gives the blue face.
        SpriteColour face = clip.find("green") != std::string::npos    ? SpriteColour{0.45, 0.85, 0.3, 1}
                      : clip.find("yellow") != std::string::npos ? SpriteColour{0.98, 0.9, 0.3, 1}
                      : clip.find("red") != std::string::npos    ? SpriteColour{0.95, 0.3, 0.25, 1}
                                                                 : SpriteColour{0.45, 0.8, 1, 1};
        d.Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2);
        d.Shape(face, 1.5);
        d.Set(SpriteColour{0.15, 0.1, 0.1, 1});
        d.Ellipse(w * 0.36, h * 0.42, 1.8, 2.2);
        cairo_fill(cr);
        d.Ellipse(w * 0.64, h * 0.42, 1.8, 2.2);
        cairo_fill(cr);
        // With y pointing down, 1 pulls the middle of the mouth below its ends, a smile, and -1
        // pulls it above them, a frown. Yellow and blue keep a straight mouth.
        const double curve = clip.find("green") != std::string::npos ? 1
                             : clip.find("red") != std::string::npos ? -1
                                                                     : 0;
        cairo_move_to(cr, w * 0.32, h * 0.65);
        cairo_curve_to(cr, w * 0.42, h * (0.65 + 0.1 * curve), w * 0.58, h * (0.65 + 0.1 * curve), w * 0.68,
                       h * 0.65);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // rfind with position 0 is a prefix test, so names starting with "vip" get a crown on top
        // of the face.
        if (clip.rfind("vip", 0) == 0) {
            cairo_move_to(cr, w * 0.3, h * 0.15);
            cairo_line_to(cr, w * 0.4, 2);
            cairo_line_to(cr, w * 0.5, h * 0.12);
            cairo_line_to(cr, w * 0.6, 2);
            cairo_line_to(cr, w * 0.7, h * 0.15);
            cairo_close_path(cr);
            d.Shape(SpriteColour{0.95, 0.78, 0.2, 1}, 1);
        }
    } else if (kind == "badge") {
        d.Ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 2);
        d.Shape(sheet.anm == "worker_upgrade_1" ? SpriteColour{0.35, 0.65, 0.95, 1} : SpriteColour{0.5, 0.85, 0.55, 1},
                1.5);
    } else if (kind == "cook") {
        // A cook seen over the table: body, apron, head with a tall hat; arms follow the work.
        const bool broken = clip == "idle_broken_workplace" || clip == "switch_idle";
        const bool working = clip.rfind("cooking", 0) == 0 || clip == "switch_work";
        // Work uses a faster and larger sway than standing. The bob is added to the body, head and
        // arms alike, so the figure moves as one piece.
        const double bob = working ? std::sin(phase * 1.6) * 3 : std::sin(phase * 0.8) * 1.5;
        d.Round(w * 0.2, h * 0.45 + bob, w * 0.6, h * 0.55, 14);
        d.Shape(SpriteColour{0.96, 0.96, 0.94, 1});
        d.Round(w * 0.32, h * 0.55 + bob, w * 0.36, h * 0.4, 6);
        d.Shape(d.Role("apron", {0.8, 0.3, 0.3, 1}));
        d.Ellipse(w / 2, h * 0.34 + bob, w * 0.18, h * 0.12);
        d.Shape(d.Role("skin", {0.95, 0.78, 0.62, 1}));
        d.Round(w * 0.34, h * 0.06 + bob, w * 0.32, h * 0.18, 8);
        d.Shape(SpriteColour{1, 1, 1, 1});
        d.Set(SpriteColour{0.15, 0.1, 0.1, 1});
        d.Ellipse(w * 0.45, h * 0.33 + bob, 2, broken ? 1 : 2.5);
        cairo_fill(cr);
        d.Ellipse(w * 0.55, h * 0.33 + bob, 2, broken ? 1 : 2.5);
        cairo_fill(cr);
        // The arm offset is multiplied by the side, so one hand goes down as the other goes up.
        // For "direct_character" the fixed -14 lowers the left hand and raises the right one, as y
        // grows downwards.
        const double arm = working ? std::sin(phase * 2.1) * 10 : (clip == "direct_character" ? -14 : 0);
        for (int side : {-1, 1}) {
            cairo_move_to(cr, w / 2 + side * w * 0.27, h * 0.55 + bob);
            cairo_line_to(cr, w / 2 + side * w * 0.38, h * 0.78 + bob + side * arm);
            cairo_set_line_width(cr, 7);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            // Each arm is one line stroked dark and wide, then light and narrow, which gives the
            // same outlined look that Shape gives filled areas.
            d.Set(Shade(SpriteColour{0.96, 0.96, 0.94, 1}, 0.3));
            cairo_stroke_preserve(cr);
            cairo_set_line_width(cr, 4);
            d.Set(SpriteColour{0.96, 0.96, 0.94, 1});
            cairo_stroke(cr);
        }
        if (clip.rfind("ready", 0) == 0)
            d.Product(d.Role("code").a > 0 ? "" : "", w / 2, h * 0.85, w * 0.4);
        if (broken) {
            cairo_move_to(cr, w * 0.7, h * 0.1);
            cairo_line_to(cr, w * 0.82, h * 0.2);
            cairo_set_line_width(cr, 3);
            d.Set(SpriteColour{0.4, 0.4, 0.45, 1});
            cairo_stroke(cr);
        }
    } else if (kind == "person_down" || kind == "person_up" || kind == "person_head" || kind == "seat_down" ||
               kind == "seat_up" || kind == "seat_head") {
        // The cells stay transparent, but MakeSprites still writes clips for this skin, so their
        // names exist. The return comes before the group is pushed, which keeps push and pop
        // balanced.
        if (skin == "empty")
            return;
        const bool seated = kind.rfind("seat", 0) == 0;
        // The palette stores size and girth as numbers in r, which is why a colour is read here
        // and a single channel used.
        const double size = d.Role("size", {1, 1, 1, 1}).r; // 1 tall, smaller for children
        const bool leaving = clip.rfind("go_", 0) == 0;
        const double bob = std::sin(phase * (clip == "scandal" ? 3.0 : 0.9)) * (clip == "scandal" ? 3 : 1.2);
        // A leaving guest fades by 0.2 per frame: 1, 0.8, 0.6, 0.4, and then 0.2 from frame 4 on.
        const double fade = leaving ? std::max(0.2, 1 - frame * 0.2) : 1;
        // The parts are painted into a group so that the fade is applied to the finished figure.
        // Fading them one by one would let the body show through wherever they overlap.
        cairo_push_group(cr);
        if (kind == "person_down" || kind == "seat_down") {
            if (seated) {
                d.Round(w * 0.1, h * 0.45, w * 0.8, h * 0.45, 5);
                d.Shape(d.Role("chair", {0.6, 0.4, 0.25, 1}));
            }
            for (int side : {-1, 1}) {
                // Seated legs begin lower and are shorter than standing ones, and the chair
                // painted before them stays visible around them.
                d.Round(w / 2 + side * w * 0.14 - w * 0.1, seated ? h * 0.15 : h * 0.05, w * 0.2,
                        seated ? h * 0.4 : h * 0.85 * size, 5);
                d.Shape(d.Role("legs", {0.25, 0.3, 0.45, 1}));
            }
        } else if (kind == "person_up" || kind == "seat_up") {
            const double bw = d.Role("girth", {0.7, 0, 0, 1}).r;
            // A smaller size lowers the shoulders and takes the same amount off the height, so the
            // lower edge stays put. With h = 100 and size 0.7 the top moves from 10 to 19 and the
            // height from 90 to 81, both ending at 100 before the bob.
            d.Round(w * (0.5 - bw / 2), h * 0.1 + bob + (1 - size) * h * 0.3, w * bw,
                    h * 0.9 - (1 - size) * h * 0.3, 12);
            d.Shape(d.Role("shirt", {0.3, 0.5, 0.8, 1}));
            // Eating: a fork goes up and down over a plain plate; the dish itself stays on the
            // table, so the clip fits whatever the guest ordered.
            if (clip == "eating_process") {
                d.Ellipse(w / 2, h * 0.5 + bob, w * 0.24, h * 0.08);
                d.Shape(SpriteColour{0.97, 0.97, 0.95, 1}, 1);
                // The fork rises by 0, 0.08 and 0.16 of the height and then drops back, so a clip
                // length divisible by three loops evenly.
                const double lift = (frame % 3) * h * 0.08;
                d.Round(w * 0.62, h * 0.18 + bob - lift, w * 0.05, h * 0.3, 1);
                d.Shape(SpriteColour{0.75, 0.76, 0.8, 1}, 1);
            }
        } else {
            // The head sinks with the body of a smaller guest: with h = 100 and size 0.7 its
            // centre moves from 55 to 67. Hair, eyes, mouth and crown are placed from cy and
            // follow it.
            const double cy = h * 0.55 + bob + (1 - size) * h * 0.4;
            d.Ellipse(w / 2, cy, w * 0.36, h * 0.36);
            d.Shape(d.Role("skin", {0.95, 0.78, 0.62, 1}));
            d.Ellipse(w / 2 - w * 0.08, cy - h * 0.2, w * 0.34, h * 0.18);
            d.Shape(d.Role("hair", {0.35, 0.22, 0.12, 1}));
            const double eye = clip == "idle_thinking" ? 1 : 2.5;
            d.Set(SpriteColour{0.1, 0.08, 0.08, 1});
            d.Ellipse(w * 0.4 - 3, cy + 2, 2.5, eye);
            cairo_fill(cr);
            d.Ellipse(w * 0.6 - 3, cy + 2, 2.5, eye);
            cairo_fill(cr);
            const bool unhappy = clip == "discontent" || clip == "scandal" || clip == "go_unhappy";
            // The ends of the mouth lie at 0.14 of the height below the head's centre. Control
            // points at 0.08 are above them and bend it into a frown; at 0.22 they are below and
            // give a smile.
            cairo_move_to(cr, w * 0.38 - 3, cy + h * 0.14);
            cairo_curve_to(cr, w * 0.45, cy + h * (unhappy ? 0.08 : 0.22), w * 0.55,
                           cy + h * (unhappy ? 0.08 : 0.22), w * 0.62 - 3, cy + h * 0.14);
            cairo_set_line_width(cr, 1.6);
            cairo_stroke(cr);
            if (skin == "vip") {
                cairo_move_to(cr, w * 0.3, cy - h * 0.3);
                cairo_line_to(cr, w * 0.38, cy - h * 0.5);
                cairo_line_to(cr, w * 0.5, cy - h * 0.36);
                cairo_line_to(cr, w * 0.62, cy - h * 0.5);
                cairo_line_to(cr, w * 0.7, cy - h * 0.3);
                cairo_close_path(cr);
                d.Shape(SpriteColour{0.95, 0.78, 0.2, 1}, 1.2);
            }
        }
        // Takes the group pushed above as the source and paints it once with the fade. Both calls
        // have to run on every way out of this branch.
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, fade);
    } else if (kind == "heroine") {
        double dx = 0, dy = 1;
        FacingVector(orient, dx, dy);
        const bool moving = clip.find("move") != std::string::npos;
        // Frames 0 to 3 give 0, 1, 0, -1, so a walk repeats every four frames. Legs use side *
        // step and move against each other.
        const double step = moving ? std::sin(phase * M_PI / 2) : 0;
        // The absolute value makes the body rise on both steps of the walk, twice per cycle.
        const double bob = moving ? std::fabs(step) * 3 : std::sin(phase * 0.7) * 1;
        // Legs.
        for (int side : {-1, 1}) {
            d.Round(w / 2 + side * 9 - 6, h * 0.66 - bob + side * step * 4, 12, h * 0.32, 5);
            d.Shape(SpriteColour{0.25, 0.22, 0.35, 1});
        }
        // Dress in the cafe's terracotta, apron in cream.
        cairo_move_to(cr, w * 0.28, h * 0.72 - bob);
        cairo_line_to(cr, w * 0.72, h * 0.72 - bob);
        cairo_line_to(cr, w * 0.62, h * 0.36 - bob);
        cairo_line_to(cr, w * 0.38, h * 0.36 - bob);
        cairo_close_path(cr);
        d.Shape(SpriteColour{0.78, 0.39, 0.24, 1});
        // The apron is at the front, so it is left out for the three facings that point away (t,
        // tr, tl); the pure side views still show it.
        if (dy >= 0) {
            d.Round(w * 0.4, h * 0.45 - bob, w * 0.2, h * 0.25, 4);
            d.Shape(SpriteColour{0.98, 0.95, 0.88, 1});
        }
        // Head and hair; the face shows where she looks.
        const double hx = w / 2 + dx * 3;
        const double hy = h * 0.24 - bob;
        d.Ellipse(hx, hy, 15, 16);
        d.Shape(SpriteColour{0.96, 0.8, 0.66, 1});
        // The hair is pushed opposite to the look, to the back of the head. Seen from behind it is
        // taller and sits lower, 2 above the head's centre instead of 8, and so covers most of the
        // face area.
        d.Ellipse(hx - dx * 6, hy - 8 - (dy < 0 ? -6 : 0), 16, dy < 0 ? 14 : 9);
        d.Shape(SpriteColour{0.45, 0.25, 0.12, 1});
        // Side views have dy = 0 and pass; the facings that point away have -0.7 or -1 and get no
        // eyes.
        if (dy >= -0.1) {
            d.Set(SpriteColour{0.1, 0.08, 0.08, 1});
            for (int side : {-1, 1}) {
                // In a pure side view just the eye on the side she looks to is drawn. The
                // diagonals, with 0.7, keep both.
                if (std::fabs(dx) > 0.9 && side != (dx > 0 ? 1 : -1))
                    continue;
                d.Ellipse(hx + dx * 6 + side * 5, hy + 2, 2.2, 3);
                cairo_fill(cr);
            }
        }
        // Arms; a full hand is held forward.
        for (int side : {-1, 1}) {
            // "full" in the clip name loads the left hand and "second" the right one. A loaded arm
            // ends higher and further out, 20 from the middle, which is also where the "held"
            // branch puts the item.
            const bool full = (side < 0 && clip.find("full") != std::string::npos) ||
                              (side > 0 && clip.find("second") != std::string::npos);
            cairo_move_to(cr, w / 2 + side * 12, h * 0.4 - bob);
            // The arm swings with the opposite sign to the leg on the same side, as in a natural
            // walk.
            cairo_line_to(cr, w / 2 + side * (full ? 20 : 17),
                          h * (full ? 0.5 : 0.6) - bob - side * step * 3);
            cairo_set_line_width(cr, 6);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            d.Set(SpriteColour{0.3, 0.15, 0.1, 1});
            cairo_stroke_preserve(cr);
            cairo_set_line_width(cr, 3.5);
            d.Set(SpriteColour{0.96, 0.8, 0.66, 1});
            cairo_stroke(cr);
        }
    } else if (kind == "held") {
        // What she carries, at the hand of the clip's side: the first hand left, the second right.
        const size_t suffix = clip.find("boss_");
        // The name is a code followed by a pose: "0600boss_second" splits into "0600" and
        // "boss_second". Without "boss_" the find result is npos, and the whole name is the code.
        const std::string code = clip.substr(0, suffix);
        const std::string pose = suffix == std::string::npos ? "" : clip.substr(suffix);
        const bool second = pose.find("second") != std::string::npos;
        const double bob =
            pose.find("move") != std::string::npos ? std::fabs(std::sin(phase * M_PI / 2)) * 3 : 0;
        const double x = second ? w / 2 + 20 : w / 2 - 20;
        const double y = h * 0.48 - bob;
        if (code == "0000") {
            d.Ellipse(x, y + 6, 13, 4);
            d.Shape(SpriteColour{0.9, 0.9, 0.92, 1}, 1.2);
        } else if (code == "wash") {
            d.Round(x - 10, y - 6, 20, 10, 3);
            d.Shape(SpriteColour{0.85, 0.55, 0.25, 1}, 1.2);
            cairo_rectangle(cr, x - 2, y - 20, 4, 14);
            d.Shape(SpriteColour{0.6, 0.4, 0.2, 1}, 1);
        } else {
            d.Product(code, x, y - 4, 26);
        }
    } else if (kind == "blank") {
        // Text parts: nothing of their own.
    }
}

// What the palette lines of all the recipe files add up to. It is filled completely before the
// first sheet is drawn, so a palette may stand after, or in another file than, the sheet that uses
// it.
struct Context2
{
    std::map<std::string, Palette> palettes;
    std::map<std::string, std::string> shapes; // product number -> shape
};

} // namespace

void MakeSprites(Context& context)
{
    const std::vector<RecipeSource> sources = ListRecipeFiles(context.sources, "sprites");
    Context2 shared;
    std::vector<Sheet> sheets;
    for (const RecipeSource& source : sources)
        for (const RecipeLine& line : ReadRecipeFile(source.path, source.shown)) {
            if (line.words[0] == "palette") {
                // Looking up the name creates the palette or continues an existing one, so a
                // second line with the same name adds roles and replaces those it repeats.
                Palette& palette = shared.palettes[line.Word(1, "palette name")];
                for (const auto& [key, value] : line.Options(2)) {
                    // A shape belongs to a product palette: "p06" without its first letter gives
                    // the number "06", the key that ShapeOf is asked for.
                    if (key == "shape")
                        shared.shapes[line.words[1].substr(1)] = value;
                    else if (key == "size" || key == "girth")
                        palette[key] = SpriteColour{line.OptionNumber(key, value), 0, 0, 1};
                    else
                        palette[key] = ParseHex(line, value);
                }
            } else if (line.words[0] == "sheet") {
                Sheet sheet{line, line.Word(1, "clip file name"), "", 0, 0, {""}, {""}, {}, false, 0};
                for (const auto& [key, value] : line.Options(2)) {
                    if (key == "kind") {
                        sheet.kind = value;
                    } else if (key == "size") {
                        // "64x96" splits at position 2 into 64 and 96. The substr calls depend on
                        // x being found, so Fail must not return.
                        const size_t x = value.find('x');
                        if (x == std::string::npos)
                            line.Fail("size takes WxH");
                        sheet.width = static_cast<int>(line.OptionNumber("width", value.substr(0, x)));
                        sheet.height = static_cast<int>(line.OptionNumber("height", value.substr(x + 1)));
                    } else if (key == "skins") {
                        sheet.skins = SplitComma(value);
                    } else if (key == "orients") {
                        sheet.orients = SplitComma(value);
                    } else if (key == "clips") {
                        // An entry such as "idle:4:once:12" is split at its colons; missing
                        // trailing fields keep the ClipSpec defaults of one frame, looping, at
                        // rate 8. The base clip with several frames is written with an empty name,
                        // as in ":4", because "-" is translated only when it is the whole entry.
                        for (const std::string& entry : SplitComma(value)) {
                            ClipSpec clip;
                            std::vector<std::string> fields;
                            size_t start = 0;
                            for (;;) {
                                const size_t colon = entry.find(':', start);
                                fields.push_back(entry.substr(start, colon - start));
                                if (colon == std::string::npos)
                                    break;
                                start = colon + 1;
                            }
                            clip.name = fields[0];
                            if (fields.size() > 1)
                                clip.frames = static_cast<int>(line.OptionNumber("frames", fields[1]));
                            // Any word other than "once" means loop.
                            if (fields.size() > 2)
                                clip.mode = fields[2] == "once" ? 1 : 0;
                            if (fields.size() > 3)
                                clip.rate = static_cast<int>(line.OptionNumber("rate", fields[3]));
                            if (clip.frames < 1 || clip.frames > 16)
                                line.Fail("a clip has 1 to 16 frames");
                            sheet.clips.push_back(clip);
                        }
                    } else if (key == "images") {
                        sheet.perClip = value == "clip";
                    } else if (key == "variants") {
                        sheet.variants = static_cast<int>(line.OptionNumber(key, value));
                    } else {
                        line.Fail("unknown key '" + key + "'");
                    }
                }
                // Checked after the whole line is read, so the keys may come in any order. The
                // drawing below relies on it for a non-empty surface.
                if (sheet.kind.empty() || sheet.width < 1 || sheet.height < 1 || sheet.clips.empty())
                    line.Fail("a sheet needs kind, size and clips");
                sheets.push_back(std::move(sheet));
            } else {
                line.Fail("unknown command '" + line.words[0] + "'");
            }
        }

    // Drawing starts once the recipes have been read, so a fault found in any of these lines stops
    // the run before the first sprite is written.
    for (const Sheet& sheet : sheets) {
        AnmWriter::Description description;
        std::vector<Made> made;
        if (sheet.kind == "held") {
            // What she carries does not turn with her: one picture holds a cell per clip, and the
            // clips of every facing point at it.
            const int columns = 16;
            // Rounds up, so 16 clips fit in one row and 17 need two.
            const int rows = (static_cast<int>(sheet.clips.size()) + columns - 1) / columns;
            cairo_surface_t* surface =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns * sheet.width, rows * sheet.height);
            cairo_t* cr = cairo_create(surface);
            // The drawer keeps a reference to this palette, hence a named object rather than a
            // temporary. Products take their colours from the shared palettes, so nothing is lost
            // by its being empty.
            static const Palette empty;
            Drawer drawer(cr, empty, shared.palettes);
            drawer.SetShapes(shared.shapes);
            for (size_t i = 0; i < sheet.clips.size(); ++i) {
                const int x = static_cast<int>(i % columns) * sheet.width;
                const int y = static_cast<int>(i / columns) * sheet.height;
                cairo_save(cr);
                // The clip keeps lines that overrun a cell out of its neighbour, and the
                // translation lets Draw work from the origin. Save and restore undo both for the
                // next cell.
                cairo_rectangle(cr, x, y, sheet.width, sheet.height);
                cairo_clip(cr);
                cairo_translate(cr, x, y);
                Draw(drawer, sheet, "", "", sheet.clips[i].name, 0);
                cairo_restore(cr);
            }
            cairo_destroy(cr);
            Picture picture = FromSurface(surface);
            cairo_surface_destroy(surface);
            const std::string file = "images\\floor\\" + sheet.anm + ".png";
            for (const std::string& orient : sheet.orients)
                for (size_t i = 0; i < sheet.clips.size(); ++i) {
                    AnmWriter::Clip clip;
                    clip.name = sheet.anm + orient + sheet.clips[i].name;
                    clip.image = file;
                    clip.canvasWidth = sheet.width;
                    clip.mode = sheet.clips[i].mode;
                    clip.rate = sheet.clips[i].rate;
                    // The cell follows from the clip's index exactly as in the drawing loop above:
                    // index 17 is column 1, row 1. Clips of different facings get equal
                    // rectangles, so the picture holds the item once. One frame is stored whatever
                    // frame count the recipe gives.
                    clip.frames.push_back({static_cast<int>(i % columns) * sheet.width,
                                           static_cast<int>(i / columns) * sheet.height, sheet.width,
                                           sheet.height, 0, 0});
                    description.clips.push_back(clip);
                }
            // PackFrames gets pointers to the frames so that it can adjust them in place. They are
            // gathered after the last clip is added, because a push_back could move the clips and
            // leave the pointers dangling.
            std::vector<AnmWriter::Frame*> cells;
            for (AnmWriter::Clip& clip : description.clips)
                for (AnmWriter::Frame& frame : clip.frames)
                    cells.push_back(&frame);
            context.out.Write("data/images/floor/" + sheet.anm + ".png",
                              EncodePng(PackFrames(picture, cells)));
            made.push_back({sheet.anm, std::move(picture)});
            // Written after the packing, so that the clip file holds the packed positions and
            // offsets instead of the grid cells.
            context.out.Write("data/anm/" + sheet.anm + ".anm", AnmWriter::Write(description));
            context.out.Write("review/sprites_" + sheet.anm + ".png", EncodePng(ContactSheet(made)));
            continue;
        }
        for (const std::string& skin : sheet.skins) {
            // A skin without a palette is drawn from the fallback colours of the roles rather than
            // refused. That also covers skins that are not palettes, such as product codes.
            const auto found = shared.palettes.find(skin.empty() ? "default" : skin);
            static const Palette empty;
            const Palette& palette = found == shared.palettes.end() ? empty : found->second;
            for (const std::string& orient : sheet.orients) {
                const std::string facing = sheet.anm == "checkmark" ? "" : orient;
                // The clips with their variants, each with its frames.
                std::vector<std::pair<std::string, const ClipSpec*>> clips;
                // Each variant becomes an entry of its own that points to the same ClipSpec. The
                // pointers stay valid because the sheets no longer change.
                for (const ClipSpec& clip : sheet.clips) {
                    if (sheet.variants > 0) {
                        for (int v = 1; v <= sheet.variants; ++v) {
                            char suffix[16];
                            std::snprintf(suffix, sizeof suffix, "%02d", v);
                            clips.emplace_back(clip.name + suffix, &clip);
                        }
                    } else {
                        clips.emplace_back(clip.name, &clip);
                    }
                }
                // Paints a grid with one row per list entry and one column per frame. Rows shorter
                // than the grid leave their remaining cells transparent. Columns have to be at
                // least the longest entry's frame count.
                auto drawInto =
                    [&](int columns, int rows,
                        const std::vector<std::pair<std::string, const ClipSpec*>>& list) -> Picture {
                    cairo_surface_t* surface = cairo_image_surface_create(
                        CAIRO_FORMAT_ARGB32, columns * sheet.width, rows * sheet.height);
                    cairo_t* cr = cairo_create(surface);
                    Drawer drawer(cr, palette, shared.palettes);
                    drawer.SetShapes(shared.shapes);
                    for (size_t row = 0; row < list.size(); ++row) {
                        std::string clipName = list[row].first;
                        // Removes the two-digit suffix again, so that Draw sees the plain clip
                        // name its branches compare with. This holds for up to 99 variants, as a
                        // third digit would not be removed.
                        if (sheet.variants > 0)
                            clipName.resize(clipName.size() - 2);
                        for (int f = 0; f < list[row].second->frames; ++f) {
                            cairo_save(cr);
                            cairo_rectangle(cr, f * sheet.width, row * sheet.height, sheet.width,
                                            sheet.height);
                            cairo_clip(cr);
                            cairo_translate(cr, f * sheet.width, row * sheet.height);
                            // With variants the row is added to the frame, so the numbered clips
                            // of a shared picture do not move in step: row 2 begins with the pose
                            // of frame 2.
                            Draw(drawer, sheet, skin, orient, clipName,
                                 f + (sheet.variants > 0 ? int(row) : 0));
                            cairo_restore(cr);
                        }
                    }
                    cairo_destroy(cr);
                    Picture picture = FromSurface(surface);
                    cairo_surface_destroy(surface);
                    return picture;
                };
                // Describes the frames at the grid positions used by drawInto, so the row has to
                // be the entry's index in the list that was drawn.
                auto addClip = [&](const std::string& clipName, const ClipSpec& spec,
                                   const std::string& image, int row) {
                    AnmWriter::Clip clip;
                    clip.name = sheet.anm + skin + facing + clipName;
                    clip.image = image;
                    clip.canvasWidth = sheet.width;
                    clip.mode = spec.mode;
                    clip.rate = spec.rate;
                    for (int f = 0; f < spec.frames; ++f)
                        clip.frames.push_back(
                            {f * sheet.width, row * sheet.height, sheet.width, sheet.height, 0, 0});
                    description.clips.push_back(clip);
                };
                if (sheet.perClip) {
                    for (const auto& entry : clips) {
                        const std::string full = sheet.anm + skin + facing + entry.first;
                        Picture picture = drawInto(entry.second->frames, 1, {entry});
                        // The clip refers to its picture without folder data/ and extension, while
                        // the file itself is written with both.
                        addClip(entry.first, *entry.second, "tex\\" + full, 0);
                        // Each picture holds one clip here, so the frames of the clip just added
                        // are the complete set to pack.
                        std::vector<AnmWriter::Frame*> cells;
                        for (AnmWriter::Frame& frame : description.clips.back().frames)
                            cells.push_back(&frame);
                        context.out.Write("data/tex/" + full + ".png", EncodePng(PackFrames(picture, cells)));
                        // Limits the contact sheet to 48 pictures. Further ones are still written
                        // as output and are just not shown for review. The picture is moved away
                        // last, after the packing has used it.
                        if (made.size() < 48)
                            made.push_back({full, std::move(picture)});
                    }
                } else {
                    int columns = 1;
                    // The longest clip sets the grid's width. Clips of 2, 4 and 3 frames give 4
                    // columns and 3 rows.
                    for (const auto& entry : clips)
                        columns = std::max(columns, entry.second->frames);
                    Picture picture = drawInto(columns, static_cast<int>(clips.size()), clips);
                    const std::string file = "images\\floor\\" + sheet.anm + skin + facing + ".png";
                    // The description collects clips across skins and facings, each set with its
                    // own picture. Remembering where this set starts keeps the earlier frames,
                    // already packed against other pictures, out of this packing.
                    const size_t first = description.clips.size();
                    for (size_t row = 0; row < clips.size(); ++row)
                        addClip(clips[row].first, *clips[row].second, file, static_cast<int>(row));
                    // Gathered after the addClip loop for the same reason as above: growing the
                    // clip list could move the frames.
                    std::vector<AnmWriter::Frame*> cells;
                    for (size_t i = first; i < description.clips.size(); ++i)
                        for (AnmWriter::Frame& frame : description.clips[i].frames)
                            cells.push_back(&frame);
                    context.out.Write("data/images/floor/" + sheet.anm + skin + facing + ".png",
                                      EncodePng(PackFrames(picture, cells)));
                    if (made.size() < 48)
                        made.push_back({sheet.anm + skin + facing, std::move(picture)});
                }
            }
        }
        // One clip file covers all skins and facings of the sheet, so it is written after the last
        // of them has been drawn and packed.
        context.out.Write("data/anm/" + sheet.anm + ".anm", AnmWriter::Write(description));
        context.out.Write("review/sprites_" + sheet.anm + ".png", EncodePng(ContactSheet(made)));
    }
}

} // namespace Mkdata
