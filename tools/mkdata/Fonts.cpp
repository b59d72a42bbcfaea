// The image fonts: every character the texts use (and printable ASCII) drawn through the
// platform's FreeType faces into a glyph picture, optionally a stroke picture (the glyphs grown
// by a disc), and a UTF-16LE descriptor with a face layer, a stroke layer and a shadow layer.
// A halo font's face layer is the grown glyphs themselves, drawn in the text's colour: it goes
// under a text of the same face and size as its outline (the floor's cash pop-ups). A capital
// whose accent the face flattens to a stub at the font's size takes the small letter's accent.
//
// fonts/fonts.txt:
//   font NAME face=FACE size=PIXELS [bold=1] [stroke=RADIUS] [shadow=DISTANCE] [halo=1]
//        [also=FIRST-LAST,...]
// also= adds runs of characters (hexadecimal code points) that no text uses but that the font
// must draw: the letters of players' names.
#include "platform/fonts/FontFace.h"
#include "tools/mkdata/Documents.h"
#include "tools/mkdata/Families.h"
#include "tools/mkdata/PngWriter.h"
#include "tools/mkdata/RecipeFile.h"
#include "tools/mkdata/Utf.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>

namespace Mkdata {

namespace fs = std::filesystem;

namespace {

constexpr int kAtlasWidth = 1024;

struct FontRecipe
{
    RecipeLine where;
    std::string name;
    std::string face;
    int size = 0;
    bool bold = false;
    int stroke = 0;
    int shadow = 0;
    bool halo = false;
    std::u16string also; // characters beyond those of the texts
};

void CollectCharacters(const pugi::xml_node& node, std::set<char16_t>& chars)
{
    for (const pugi::xml_attribute& attribute : node.attributes())
        for (char16_t c : Utf8To16(attribute.value()))
            chars.insert(c);
    if (node.type() == pugi::node_pcdata)
        for (char16_t c : Utf8To16(node.value()))
            chars.insert(c);
    for (const pugi::xml_node& child : node.children())
        CollectCharacters(child, chars);
}

// Printable ASCII and every character of the localised documents.
std::u16string TextCharacters(const std::string& sources)
{
    std::set<char16_t> chars;
    for (char16_t c = u' '; c <= u'~'; ++c)
        chars.insert(c);
    const fs::path loc = fs::path(sources) / "documents" / "loc";
    if (fs::is_directory(loc)) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(loc))
            if (entry.is_regular_file() && entry.path().extension() == ".xml")
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            pugi::xml_document document;
            LoadExpandedDocument(file.string(), file.string(), document);
            CollectCharacters(document, chars);
        }
    }
    std::u16string result;
    for (char16_t c : chars)
        if (c >= u' ' && !(c >= 0xD800 && c < 0xE000))
            result += c;
    return result;
}

// "00A1-017F,2010-2011": the characters of each run, first to last. Throws a SourceError naming
// the option when a run does not read.
std::u16string ReadRuns(const RecipeLine& line, const std::string& value)
{
    std::u16string chars;
    size_t from = 0;
    while (from <= value.size()) {
        const size_t comma = std::min(value.find(',', from), value.size());
        const std::string run = value.substr(from, comma - from);
        const size_t dash = run.find('-');
        auto code = [&](const std::string& text) {
            size_t used = 0;
            unsigned long n = 0;
            try {
                n = std::stoul(text, &used, 16);
            } catch (const std::exception&) {
                used = 0;
            }
            if (text.empty() || used != text.size() || n < 0x20 || n > 0xFFFF || (n >= 0xD800 && n < 0xE000))
                line.Fail("also= wants runs of hexadecimal characters FIRST-LAST from 0020 to FFFF: '" +
                          value + "'");
            return static_cast<char16_t>(n);
        };
        const char16_t first = code(run.substr(0, dash));
        const char16_t last = dash == std::string::npos ? first : code(run.substr(dash + 1));
        if (last < first)
            line.Fail("also= has a run that ends before it starts: '" + run + "'");
        for (char32_t c = first; c <= last; ++c)
            chars += static_cast<char16_t>(c);
        from = comma + 1;
    }
    return chars;
}

// The character as a descriptor token.
std::u16string Quoted(char16_t c)
{
    if (c == u'\'')
        return u"\"'\"";
    if (c == u'\\')
        return u"'\\\\'";
    return std::u16string(u"'") + c + u"'";
}

std::u16string Number(int value)
{
    return Utf8To16(std::to_string(value));
}

std::vector<uint8_t> Utf16Bytes(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// A capital that carries its accent above it: its small letter and its plain capital.
struct AccentedCapital
{
    char16_t small = 0;
    char16_t base = 0;
};

// The small and the plain letter of a capital with an accent above it (Latin-1 and Latin
// Extended-A), or zeros. Letters whose small form has ink of its own above the x-height (i and
// j, with their dots; h and l, with their ascenders), whose small form carries its accent beside
// it (ď, ť) or whose accent sits below or across (Ç, Ą, Đ, Ģ) are left as the face draws them.
AccentedCapital FindAccentedCapital(char16_t c)
{
    // Capitals first..last, every step-th code; the small letter lies `toSmall` codes on.
    static constexpr struct
    {
        char16_t first, last;
        int step, toSmall;
        char16_t base;
    } kRuns[] = {
        // Latin-1: the small letters 0x20 on.
        {0xC0, 0xC5, 1, 0x20, u'A'},
        {0xC8, 0xCB, 1, 0x20, u'E'},
        {0xD1, 0xD1, 1, 0x20, u'N'},
        {0xD2, 0xD6, 1, 0x20, u'O'},
        {0xD9, 0xDC, 1, 0x20, u'U'},
        {0xDD, 0xDD, 1, 0x20, u'Y'},
        // Latin Extended-A: each capital followed by its small letter.
        {0x100, 0x102, 2, 1, u'A'},
        {0x106, 0x10C, 2, 1, u'C'},
        {0x112, 0x116, 2, 1, u'E'},
        {0x11A, 0x11A, 2, 1, u'E'},
        {0x11C, 0x120, 2, 1, u'G'},
        {0x143, 0x143, 2, 1, u'N'},
        {0x147, 0x147, 2, 1, u'N'},
        {0x14C, 0x150, 2, 1, u'O'},
        {0x154, 0x154, 2, 1, u'R'},
        {0x158, 0x158, 2, 1, u'R'},
        {0x15A, 0x15C, 2, 1, u'S'},
        {0x160, 0x160, 2, 1, u'S'},
        {0x168, 0x170, 2, 1, u'U'},
        {0x174, 0x174, 2, 1, u'W'},
        {0x176, 0x176, 2, 1, u'Y'},
        {0x178, 0x178, 1, 0xFF - 0x178, u'Y'}, // Ÿ, whose small letter ÿ is Latin-1's
        {0x179, 0x17D, 2, 1, u'Z'},
    };
    for (const auto& run : kRuns)
        if (c >= run.first && c <= run.last && (c - run.first) % run.step == 0)
            return {static_cast<char16_t>(c + run.toSmall), run.base};
    return {};
}

// One character's coverage in a cell-sized map, drawn at the cell's origin.
Kesto::Platform::CoverageMap RenderCell(Kesto::Platform::FontFace& face, char16_t c, int width, int height,
                                        int x, int y)
{
    Kesto::Platform::CoverageMap map;
    map.mWidth = width;
    map.mHeight = height;
    map.mCoverage.assign(static_cast<size_t>(width) * height, 0);
    face.Render(std::u16string(1, c), x, y, map);
    return map;
}

constexpr uint8_t kInk = 32;

// The first row with ink, or the map's height when there is none.
int InkTop(const Kesto::Platform::CoverageMap& map)
{
    for (int y = 0; y < map.mHeight; ++y)
        for (int x = 0; x < map.mWidth; ++x)
            if (map.mCoverage[static_cast<size_t>(y) * map.mWidth + x] >= kInk)
                return y;
    return map.mHeight;
}

// The middle of the ink's columns, in half pixels.
int InkMiddle2(const Kesto::Platform::CoverageMap& map)
{
    int left = map.mWidth;
    int right = -1;
    for (int y = 0; y < map.mHeight; ++y)
        for (int x = 0; x < map.mWidth; ++x)
            if (map.mCoverage[static_cast<size_t>(y) * map.mWidth + x] >= kInk) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? map.mWidth : left + right;
}

// The rows of an accented letter's ink that lie above its plain letter's ink top, less the
// clear rows between them: [top, bottom), and the clear rows under it.
struct AccentRows
{
    int top = 0, bottom = 0, gap = 0;
    int Height() const { return bottom - top; }
};

AccentRows FindAccent(const Kesto::Platform::CoverageMap& accented, const Kesto::Platform::CoverageMap& plain)
{
    AccentRows rows;
    const int plainTop = InkTop(plain);
    rows.top = InkTop(accented);
    rows.bottom = rows.top;
    while (rows.bottom < plainTop) {
        bool ink = false;
        for (int x = 0; x < accented.mWidth; ++x)
            ink = ink || accented.mCoverage[static_cast<size_t>(rows.bottom) * accented.mWidth + x] >= kInk;
        if (!ink)
            break;
        ++rows.bottom;
    }
    rows.gap = std::max(0, plainTop - rows.bottom);
    return rows;
}

// A capital with an accent above (É): small faces flatten a capital's accent to fit their
// ascent, and at the sizes of the game's texts that leaves a stub of a pixel or two. Where the
// face's own accent is shorter than the small letter's, the capital is drawn from its plain
// letter with the small letter's accent put over it, as far above it as the small letter has it
// and over the middle of its ink. Returns the row of the accent's top (above the cell when
// negative) and, when `map` is given and the accent fits, draws the glyph into it; INT_MAX when
// the face's own glyph stands.
int ComposeAccentedCapital(Kesto::Platform::FontFace& face, char16_t c, int x, int y, int width, int height,
                           Kesto::Platform::CoverageMap* map)
{
    const auto [small, base] = FindAccentedCapital(c);
    if (base == 0)
        return INT_MAX;
    const char16_t smallBase = static_cast<char16_t>(base + 0x20);
    // Wide enough for the small letter drawn anywhere on the capital's cell.
    const int wide = width + face.MeasureWidth(std::u16string(1, small));
    const auto own = RenderCell(face, c, wide, height, x, y);
    const auto capital = RenderCell(face, base, wide, height, x, y);
    const auto smallAccented = RenderCell(face, small, wide, height, x, y);
    const auto smallPlain = RenderCell(face, smallBase, wide, height, x, y);
    const AccentRows ownAccent = FindAccent(own, capital);
    const AccentRows smallAccent = FindAccent(smallAccented, smallPlain);
    if (smallAccent.Height() <= ownAccent.Height())
        return INT_MAX;
    const int shiftY = InkTop(capital) - smallAccent.gap - smallAccent.bottom;
    const int shiftX2 = InkMiddle2(capital) - InkMiddle2(smallPlain);
    const int shiftX = shiftX2 >= 0 ? shiftX2 / 2 : -((1 - shiftX2) / 2);
    const int top = smallAccent.top + shiftY;
    if (!map || top < 0)
        return top;
    std::vector<uint8_t> coverage = capital.mCoverage;
    for (int row = smallAccent.top; row < smallAccent.bottom; ++row)
        for (int column = 0; column < wide; ++column) {
            const int tx = column + shiftX;
            if (tx < 0 || tx >= wide)
                continue;
            uint8_t& to = coverage[static_cast<size_t>(row + shiftY) * wide + tx];
            to = std::max(to, smallAccented.mCoverage[static_cast<size_t>(row) * wide + column]);
        }
    for (int row = 0; row < map->mHeight; ++row)
        for (int column = 0; column < map->mWidth; ++column)
            map->mCoverage[static_cast<size_t>(row) * map->mWidth + column] =
                coverage[static_cast<size_t>(row) * wide + column];
    return top;
}

// textChars: the characters of the texts; the recipe's also= characters join them.
void MakeFont(const FontRecipe& recipe, const std::u16string& textChars, Context& context)
{
    std::set<char16_t> all(textChars.begin(), textChars.end());
    all.insert(recipe.also.begin(), recipe.also.end());
    const std::u16string chars(all.begin(), all.end());
    Kesto::Platform::FontFaceRequest request;
    request.mFaceName = recipe.face;
    request.mPixelHeight = recipe.size;
    request.mBold = recipe.bold;
    auto face = Kesto::Platform::FontFace::Open(request);
    if (!face)
        recipe.where.Fail("no face '" + recipe.face + "'");
    const int pad = recipe.stroke + 1;
    // Room above the padding for accents put over capitals; the descriptor's offset takes it
    // back, so lines and baselines stay where the face puts them.
    auto roomFor = [&](const std::u16string& capitals) {
        int room = 0;
        for (char16_t c : capitals) {
            const int width = face->MeasureWidth(std::u16string(1, c)) + 2 * pad;
            const int accentTop =
                ComposeAccentedCapital(*face, c, pad, pad, width, face->GetHeight() + 2 * pad, nullptr);
            if (accentTop != INT_MAX)
                room = std::max(room, -accentTop);
        }
        return room;
    };
    const int room = roomFor(chars);
    const int top = pad + room;
    const int cellHeight = face->GetHeight() + 2 * pad + room;
    // The line height is the cell's with the room the texts' own capitals take: the characters
    // only names use may reach higher in their cells, but they move no line of the texts.
    const int lineHeight =
        recipe.also.empty() ? cellHeight : face->GetHeight() + 2 * pad + roomFor(textChars);

    // Lay the cells out in rows.
    struct Cell
    {
        int x, y, width, advance;
    };
    std::vector<Cell> cells;
    int x = 0;
    int y = 0;
    for (char16_t c : chars) {
        const int advance = face->MeasureWidth(std::u16string(1, c));
        const int width = advance + 2 * pad;
        if (x + width > kAtlasWidth) {
            x = 0;
            y += cellHeight;
        }
        cells.push_back({x, y, width, advance});
        x += width;
    }
    const int atlasHeight = y + cellHeight;
    Picture glyphs(kAtlasWidth, atlasHeight);
    Picture stroke(kAtlasWidth, atlasHeight);
    for (size_t i = 0; i < chars.size(); ++i) {
        const Cell& cell = cells[i];
        Kesto::Platform::CoverageMap map;
        map.mWidth = cell.width;
        map.mHeight = cellHeight;
        map.mCoverage.assign(static_cast<size_t>(map.mWidth) * map.mHeight, 0);
        if (ComposeAccentedCapital(*face, chars[i], pad, top, cell.width, cellHeight, &map) == INT_MAX)
            face->Render(std::u16string(1, chars[i]), pad, top, map);
        for (int cy = 0; cy < cellHeight; ++cy)
            for (int cx = 0; cx < cell.width; ++cx) {
                const uint8_t coverage = map.mCoverage[static_cast<size_t>(cy) * map.mWidth + cx];
                glyphs.At(cell.x + cx, cell.y + cy) = {255, 255, 255, coverage};
                if (recipe.stroke > 0) {
                    // The largest coverage within the stroke radius.
                    int grown = 0;
                    const int r = recipe.stroke;
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dx = -r; dx <= r; ++dx) {
                            const int sx = cx + dx;
                            const int sy = cy + dy;
                            if (sx < 0 || sy < 0 || sx >= cell.width || sy >= cellHeight ||
                                dx * dx + dy * dy > r * r + r)
                                continue;
                            grown = std::max<int>(grown,
                                                  map.mCoverage[static_cast<size_t>(sy) * map.mWidth + sx]);
                        }
                    stroke.At(cell.x + cx, cell.y + cy) = {255, 255, 255, static_cast<uint8_t>(grown)};
                }
            }
    }
    const std::string folder = "data/fonts/";
    const bool strokeLayer = recipe.stroke > 0 && !recipe.halo;
    context.out.Write(folder + recipe.name + ".png", EncodePng(recipe.halo ? stroke : glyphs));
    if (strokeLayer)
        context.out.Write(folder + recipe.name + "_stroke.png", EncodePng(stroke));

    std::u16string list;
    std::u16string widths;
    std::u16string rects;
    for (size_t i = 0; i < chars.size(); ++i) {
        const std::u16string space = i == 0 ? u"" : u" ";
        list += space + Quoted(chars[i]);
        widths += space + Number(cells[i].advance);
        rects += space + u"(" + Number(cells[i].x) + u" " + Number(cells[i].y) + u" " +
                 Number(cells[i].width) + u" " + Number(cellHeight) + u")";
    }
    const std::u16string name = Utf8To16(recipe.name);
    const std::u16string size = Number(recipe.size);
    const std::u16string offset = u"(" + Number(-pad) + u" " + Number(-top) + u")";
    std::u16string text;
    text += u"# " + Utf8To16(recipe.face) + u" " + size + u" px" + (recipe.bold ? u" bold" : u"") +
            u", drawn white; made by mkdata from fonts/fonts.txt.\n";
    text += u"Define Chars (" + list + u");\n";
    text += u"Define Widths (" + widths + u");\n";
    text += u"Define Cells (" + rects + u");\n";
    text += u"SetDefaultPointSize " + size + u";\n\n";
    auto layer = [&](const std::u16string& layerName, const std::u16string& image) {
        text += u"CreateLayer " + layerName + u";\n";
        text += u"LayerSetImage " + layerName + u" '" + image + u"';\n";
        text += u"LayerSetPointSize " + layerName + u" " + size + u";\n";
        text += u"LayerSetAscent " + layerName + u" " + Number(face->GetAscent()) + u";\n";
        if (lineHeight != cellHeight)
            text += u"LayerSetHeight " + layerName + u" " + Number(lineHeight) + u";\n";
        text += u"LayerSetImageMap " + layerName + u" Chars Cells;\n";
        text += u"LayerSetCharWidths " + layerName + u" Chars Widths;\n";
        text += u"LayerSetOffset " + layerName + u" " + offset + u";\n";
    };
    layer(u"Main", name + u".png");
    if (strokeLayer) {
        text += u"\n";
        layer(u"Stroke", name + u"_stroke.png");
        text += u"LayerExcludeTags Stroke ('nostroke');\n";
        text += u"LayerSetColorMult Stroke (0 0 0 1);\n";
        text += u"LayerSetBaseOrder Stroke -1;\n";
    }
    if (recipe.shadow > 0) {
        text += u"\nCreateLayerFrom Shadow Main;\n";
        text += u"LayerExcludeTags Shadow ('noshadow');\n";
        text += u"LayerSetOffset Shadow (" + Number(recipe.shadow - pad) + u" " +
                Number(recipe.shadow - top) + u");\n";
        text += u"LayerSetColorMult Shadow (0 0 0 0.6);\n";
        text += u"LayerSetBaseOrder Shadow -2;\n";
    }
    context.out.Write(folder + recipe.name + ".txt", Utf16Bytes(text));
}

} // namespace

void MakeFonts(Context& context)
{
    const fs::path recipes = fs::path(context.sources) / "fonts" / "fonts.txt";
    if (!fs::exists(recipes))
        return;
    const std::string shown = (fs::path(context.sources).filename() / "fonts" / "fonts.txt").generic_string();
    const std::u16string chars = TextCharacters(context.sources);
    std::set<std::string> names;
    for (const RecipeLine& line : ReadRecipeFile(recipes.string(), shown)) {
        if (line.words[0] != "font")
            line.Fail("unknown command '" + line.words[0] + "'");
        FontRecipe recipe;
        recipe.where = line;
        recipe.name = line.Word(1, "font name");
        if (!names.insert(recipe.name).second)
            line.Fail("font '" + recipe.name + "' made twice");
        for (const auto& [key, value] : line.Options(2)) {
            // Named captures: clang 14 takes no structured binding into a lambda.
            auto number = [&line, &key = key, &value = value] {
                try {
                    size_t used = 0;
                    const int n = std::stoi(value, &used);
                    if (used == value.size() && n >= 0 && n <= 200)
                        return n;
                } catch (const std::exception&) {
                }
                line.Fail(key + " is not a number from 0 to 200: '" + value + "'");
            };
            if (key == "face")
                recipe.face = value;
            else if (key == "size")
                recipe.size = number();
            else if (key == "bold")
                recipe.bold = number() != 0;
            else if (key == "stroke")
                recipe.stroke = number();
            else if (key == "shadow")
                recipe.shadow = number();
            else if (key == "halo")
                recipe.halo = number() != 0;
            else if (key == "also")
                recipe.also = ReadRuns(line, value);
            else
                line.Fail("unknown option '" + key + "'");
        }
        if (recipe.face.empty() || recipe.size < 4)
            line.Fail("a font needs face= and a size= of at least 4");
        if (recipe.stroke > 8)
            line.Fail("stroke is at most 8");
        if (recipe.halo && recipe.stroke < 1)
            line.Fail("a halo font needs a stroke= radius");
        MakeFont(recipe, chars, context);
    }
}

} // namespace Mkdata
