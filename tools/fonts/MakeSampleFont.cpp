// make_sample_font FOLDER [FACE] [POINTS]
// Draws the printable ASCII characters of a system face (DejaVu Sans 12 by default) in white
// into FOLDER/sample.png, one cell per character, and writes FOLDER/sample.txt: an image font
// descriptor with a face layer and a black shadow layer one pixel right and down.
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace Kesto;

namespace {

// The character as a quoted descriptor token.
std::string Quoted(char c)
{
    // A single quote cannot stand inside single quotes, so it alone is wrapped in double ones. A
    // backslash is doubled, and the rest, the double quote included, go between single quotes as
    // they are.
    if (c == '\'')
        return "\"'\"";
    if (c == '\\')
        return "'\\\\'";
    return std::string("'") + c + "'";
}

// Widens each byte to a little-endian 16-bit unit by adding a zero byte, so 'A' becomes 41 00.
// That holds only for text with one character per byte, such as ASCII. No byte order mark is
// written.
bool WriteUtf16(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    for (unsigned char c : text)
    {
        const unsigned char bytes[2] = {c, 0};
        std::fwrite(bytes, 1, 2, file);
    }
    // Closing flushes what is still buffered, so a failure of that last flush is returned as
    // false.
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: make_sample_font FOLDER [FACE] [POINTS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string face = argc > 2 ? argv[2] : "DejaVu Sans";
    const int points = argc > 3 ? std::atoi(argv[3]) : 12;

    SysFont font(face, points);
    // The height is the only test of whether the face can be used; a height of zero would also
    // leave no strip to draw on.
    if (font.GetHeight() <= 0)
    {
        std::fprintf(stderr, "no face \"%s\"\n", face.c_str());
        return 1;
    }
    std::string chars;
    // Runs from code 32 to 126, 95 characters. This order also fixes the order of the widths, the
    // cells and the descriptor's character list.
    for (char c = ' '; c <= '~'; ++c)
        chars += c;

    // Widths are summed before drawing because the strip needs its full size when it is created.
    int stripWidth = 0;
    std::string widths;
    for (char c : chars)
    {
        const int width = font.CharWidth(char16_t(c));
        stripWidth += width;
        widths += (widths.empty() ? "" : " ") + std::to_string(width);
    }
    MemoryImage strip;
    strip.Create(stripWidth, font.GetHeight());
    Graphics g(&strip);
    int x = 0;
    for (char c : chars)
    {
        font.DrawString(&g, x, font.GetAscent(), std::u16string(1, char16_t(c)), ColorRgba::White, IntRect());
        // Advances by the same width that was measured above, so each cell starts at the sum of
        // the widths before it: widths 4, 5 and 6 put cells at 0, 4 and 9.
        x += font.CharWidth(char16_t(c));
    }
    ImageLib::Image png;
    png.Allocate(strip.GetWidth(), strip.GetHeight());
    // The image was allocated at the strip's size just above, so one pixel count fits both
    // buffers.
    std::copy(strip.GetPixels(), strip.GetPixels() + png.PixelCount(), png.GetBits());
    if (!ImageLib::WritePng(folder + "/sample.png", png))
    {
        std::fprintf(stderr, "cannot write %s/sample.png\n", folder.c_str());
        return 1;
    }

    std::string list;
    for (char c : chars)
        list += (list.empty() ? "" : " ") + Quoted(c);
    const std::string height = std::to_string(font.GetHeight());
    std::string text;
    text += "# The sample image font: " + face + " " + std::to_string(points) + " pt drawn white, with a shadow.\n";
    text += "Define Chars (" + list + ");\n";
    text += "Define Widths (" + widths + ");\n";
    // Cells are described through Widths instead of being listed, so the widths written here must
    // be the ones the strip was drawn with.
    text += "CreateHorzSpanRectList Cells (0 0 0 " + height + ") Widths;\n";
    text += "SetDefaultPointSize " + std::to_string(points) + ";\n\n";
    text += "CreateLayer Main;\n";
    text += "LayerSetImage Main 'sample.png';\n";
    text += "LayerSetPointSize Main " + std::to_string(points) + ";\n";
    text += "LayerSetAscent Main " + std::to_string(font.GetAscent()) + ";\n";
    text += "LayerSetImageMap Main Chars Cells;\n";
    text += "LayerSetCharWidths Main Chars Widths;\n\n";
    // Shadow is made from Main, so this follows the lines that set Main up; the lines after it
    // name Shadow alone.
    text += "CreateLayerFrom Shadow Main;\n";
    text += "LayerExcludeTags Shadow ('noshadow');\n";
    text += "LayerSetOffset Shadow (1 1);\n";
    text += "LayerSetColorMult Shadow (0 0 0 0.6);\n";
    text += "LayerSetBaseOrder Shadow -1;\n";
    if (!WriteUtf16(folder + "/sample.txt", text))
    {
        std::fprintf(stderr, "cannot write %s/sample.txt\n", folder.c_str());
        return 1;
    }
    std::printf("%s: %zu glyphs, strip %d x %d\n", folder.c_str(), chars.size(), stripWidth, font.GetHeight());
    return 0;
}
