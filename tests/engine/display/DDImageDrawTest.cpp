// Pixel tables of the software drawing into 5-6-5, 5-5-5 and 8-8-8 surfaces.
#include "DisplayTestSupport.h"
#include "tests/engine/graphics/GraphicsTestSupport.h"
#include "engine/graphics/BlendRows.h"

#include <algorithm>
#include <random>

namespace Kesto {
namespace {

using DisplayTest::Format;
using DisplayTest::FormatName;
using DisplayTest::Sprite;
using DisplayTest::SurfacePixel;
using DisplayTest::TestDisplay;

// The destination starts as one native value, then the drawing runs; the pixel at (1, 1) is
// compared (only the low 24 bits in 32-bit surfaces: the top byte is not part of the picture).
struct PixelCase
{
    const char* name;
    Format format;
    // A native value of the surface format, written unconverted with SetPixel.
    uint32_t before;
    ColorRgba color;
    // 0 blends by the colour's alpha, 1 adds with clamping, and 2 is used to show that another
    // mode leaves the surface alone.
    int mode;
    // A native value too, but without the top byte for 32-bit surfaces, because it is compared
    // after Picture.
    uint32_t after;
};

// 16-bit values pass through whole; for 32-bit ones 0xFF336699 and 0x00336699 count as the same
// picture.
uint32_t Picture(Format format, uint32_t value)
{
    return format == Format::Xrgb8888 ? value & 0xFFFFFF : value;
}

TEST(DDImageSurfaceDraw, FillRectPixels)
{
    // Opaque white stops at 0xFE per channel in 8-8-8 when blended, while adding can reach 0xFF.
    // In "888 add per channel" red 240 + 100 and green 240 + 50 clamp to 255 and blue becomes 240
    // + 10 = 0xFA. In "565 add small red" 16 >> 3 = 2 lands in the top five bits: 2 << 11 =
    // 0x1000.
    const PixelCase cases[] = {
        {"565 opaque white", Format::Rgb565, 0, ColorRgba(255, 255, 255), 0, 0xFFFF},
        {"565 opaque red", Format::Rgb565, 0, ColorRgba(255, 0, 0), 0, 0xF800},
        {"565 opaque black", Format::Rgb565, 0xFFFF, ColorRgba(0, 0, 0), 0, 0},
        {"565 white half over black", Format::Rgb565, 0, ColorRgba(255, 255, 255, 128), 0, 0x7BEF},
        {"565 black half over white", Format::Rgb565, 0xFFFF, ColorRgba(0, 0, 0, 128), 0, 0x7BEF},
        {"555 opaque white", Format::Rgb555, 0, ColorRgba(255, 255, 255), 0, 0x7FFF},
        {"555 opaque green", Format::Rgb555, 0, ColorRgba(0, 255, 0), 0, 0x03E0},
        {"888 opaque white", Format::Xrgb8888, 0, ColorRgba(255, 255, 255), 0, 0xFEFEFE},
        {"888 white half over black", Format::Xrgb8888, 0, ColorRgba(255, 255, 255, 128), 0, 0x7F7F7F},
        {"888 black half over white", Format::Xrgb8888, 0xFFFFFF, ColorRgba(0, 0, 0, 128), 0, 0x7F7F7F},
        {"565 add white saturates", Format::Rgb565, 0x1234, ColorRgba(255, 255, 255), 1, 0xFFFF},
        {"565 add alpha 0 keeps", Format::Rgb565, 0x1234, ColorRgba(255, 255, 255, 0), 1, 0x1234},
        {"565 add small red", Format::Rgb565, 0, ColorRgba(16, 0, 0), 1, 0x1000},
        {"555 add white saturates", Format::Rgb555, 0x0421, ColorRgba(255, 255, 255), 1, 0x7FFF},
        {"888 add per channel", Format::Xrgb8888, 0xF0F0F0, ColorRgba(100, 50, 10), 1, 0xFFFFFA},
        {"888 add alpha 0 keeps", Format::Xrgb8888, 0x123456, ColorRgba(255, 255, 255, 0), 1, 0x123456},
        {"888 other modes draw nothing", Format::Xrgb8888, 0x123456, ColorRgba(255, 255, 255), 2, 0x123456},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDisplay t(c.format);
        DDImage& screen = *t.display->GetScreenImage();
        // Six by five pixels cover the rectangle and a border around it, which is all that the
        // checks below read.
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                screen.GetSurface()->SetPixel(x, y, c.before);
            }
        }
        // Covers columns 1 to 3 and rows 1 to 2, so (3, 2) is its last pixel, (4, 1) lies just
        // right of it and (1, 3) just below.
        screen.FillRect(IntRect(1, 1, 3, 2), c.color, c.mode);
        EXPECT_EQ(Picture(c.format, SurfacePixel(screen, 1, 1)), c.after);
        EXPECT_EQ(Picture(c.format, SurfacePixel(screen, 3, 2)), c.after);
        // Outside the rectangle nothing changes.
        EXPECT_EQ(SurfacePixel(screen, 0, 0), c.before);
        EXPECT_EQ(SurfacePixel(screen, 4, 1), c.before);
        EXPECT_EQ(SurfacePixel(screen, 1, 3), c.before);
    }
}

// Opaque fills store whole vectors, the row's ends by stores overlapping the aligned middle
// ones, and short rows by two stores from both ends: every start column (either parity, any
// place before a 32-byte boundary) and width, short and long, fills exactly its rectangle, with
// and without the wide unit.
TEST(DDImageSurfaceDraw, OpaqueFillCoversExactlyItsRectangle)
{
    for (bool wide : {true, false}) {
        // The switch is shared by all drawing in the process, so its former value is kept and put
        // back after the formats have run.
        const bool previous = BlendRows::EnableWideRows(wide);
        for (Format format : {Format::Rgb565, Format::Rgb555, Format::Xrgb8888}) {
            SCOPED_TRACE(FormatName(format));
            TestDisplay t(format);
            DDImage& screen = *t.display->GetScreenImage();
            const int width = screen.GetWidth();
            // The farthest fill starts at 14 and is 48 wide, so it ends at column 61.
            for (int x : {0, 1, 2, 3, 5, 7, 11, 14}) {
                // Widths on both sides of 8, 16 and 32 pixels reach the short-row path, the exact
                // vector sizes and the leftovers after them.
                for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 31, 33, 40, 48}) {
                    const uint32_t before = format == Format::Xrgb8888 ? 0x123456u : 0x1234u;
                    // The rows are written again for every width, or pixels left red by the
                    // previous fill would hide one that this fill misses.
                    for (int y = 0; y < 5; ++y) {
                        for (int i = 0; i < width; ++i) {
                            screen.GetSurface()->SetPixel(i, y, before);
                        }
                    }
                    screen.FillRect(IntRect(x, 1, w, 3), ColorRgba(255, 0, 0), 0);
                    // The top of each format's red field: 31 << 11, 31 << 10, and 0xFE for the
                    // 8-bit channel as in the table of single fills.
                    const uint32_t red = format == Format::Rgb565   ? 0xF800u
                                         : format == Format::Rgb555 ? 0x7C00u
                                                                    : 0xFE0000u;
                    for (int y = 0; y < 5; ++y) {
                        for (int i = 0; i < width; ++i) {
                            // Rows 1 to 3 belong to the rectangle; rows 0 and 4 and the columns on
                            // both sides must keep the old value.
                            const bool inside = y >= 1 && y <= 3 && i >= x && i < x + w;
                            ASSERT_EQ(Picture(format, SurfacePixel(screen, i, y)),
                                      inside ? red : Picture(format, before))
                                << "fill at " << x << " width " << w << ", pixel " << i << "," << y
                                << (wide ? ", wide" : "");
                        }
                    }
                }
            }
        }
        BlendRows::EnableWideRows(previous);
    }
}

TEST(DDImageSurfaceDraw, SteppedLineWritesOnePixelPerRow)
{
    for (Format format : {Format::Rgb565, Format::Xrgb8888}) {
        SCOPED_TRACE(FormatName(format));
        TestDisplay t(format);
        DDImage& screen = *t.display->GetScreenImage();
        // Rises by one column per row from x = 0.5, so it touches (0, 0), (1, 1), (2, 2) and (3,
        // 3), with the last row included.
        screen.DrawLine(0.5, 0, 3.5, 3, ColorRgba(255, 255, 255), 0);
        // A line's opaque colour scales each channel by 255/256 and rounds by half the mask.
        const uint32_t white = format == Format::Rgb565 ? 0xF7DE : 0xFEFEFE;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool on = x == y && y <= 3;
                EXPECT_EQ(Picture(format, SurfacePixel(screen, x, y)), on ? white : 0u) << x << "," << y;
            }
        }
    }
}

TEST(DDImageSurfaceDraw, SteppedLineBlendsAndAdds)
{
    TestDisplay t(Format::Xrgb8888);
    DDImage& screen = *t.display->GetScreenImage();
    screen.FillRect(IntRect(0, 0, 10, 10), ColorRgba(0, 0, 0), 0);
    // Half white over black gives 0x7F, the value that the additive line then builds on; the order
    // of the two lines matters.
    screen.DrawLine(0, 0, 3, 6, ColorRgba(255, 255, 255, 128), 0);
    EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 0, 0)), 0x7F7F7Fu);
    screen.DrawLine(0, 0, 3, 6, ColorRgba(255, 255, 255, 128), 1);
    // 0x7F + (255 * 128 / 255 = 128), clamped.
    EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 0, 0)), 0xFFFFFFu);
}

// Horizontal and vertical lines take the fill's colours, not the stepped line's: white is 0xFFFF
// here, where a stepped line gives 0xF7DE.
TEST(DDImageSurfaceDraw, AxisAlignedLinesBecomeFills)
{
    TestDisplay t(Format::Rgb565);
    DDImage& screen = *t.display->GetScreenImage();
    // Drawn right to left with fractional ends: 10.7 and 3.2 are cut to 10 and 3, and both end
    // columns are included.
    screen.DrawLine(10.7, 5, 3.2, 5, ColorRgba(255, 255, 255), 0);
    for (int x = 0; x < 14; ++x) {
        EXPECT_EQ(SurfacePixel(screen, x, 5), x >= 3 && x <= 10 ? 0xFFFFu : 0u) << x;
    }
    // The same upwards: rows 9 down to 2 are filled, each end cut to its whole row.
    screen.DrawLine(20, 9.5, 20, 2.2, ColorRgba(255, 0, 0), 0);
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(SurfacePixel(screen, 20, y), y >= 2 && y <= 9 ? 0xF800u : 0u) << y;
    }
}

TEST(DDImageSurfaceDraw, AntiAliasedLineInsideOnePixelWritesOnlyThatPixel)
{
    TestDisplay t(Format::Xrgb8888);
    DDImage& screen = *t.display->GetScreenImage();
    screen.FillRect(IntRect(0, 0, 10, 10), ColorRgba(0, 0, 0), 0);
    // Both ends lie in pixel (5, 5), so the two end weights fall on one pixel and are blended one
    // after the other.
    screen.DrawLineAntiAliased(5.2, 5.1, 5.7, 5.6, ColorRgba(255, 255, 255), 0);
    // Two pixels around the line on every side, so weight spilling into a neighbour would show.
    for (int y = 3; y < 8; ++y) {
        for (int x = 3; x < 8; ++x) {
            // Weight 250 twice: 254 * 250 >> 8 = 248, then (254 * 250 + 248 * 6) >> 8 = 253.
            EXPECT_EQ(SurfacePixel(screen, x, y), x == 5 && y == 5 ? 0xFDFDFDu : 0u) << x << "," << y;
        }
    }
}

TEST(DDImageSurfaceDraw, AntiAliasedLineSharesCoverageWithTheNeighbour)
{
    TestDisplay t(Format::Rgb565);
    DDImage& screen = *t.display->GetScreenImage();
    screen.FillRect(IntRect(0, 0, 20, 20), ColorRgba(0, 0, 0), 0);
    // Falls half a pixel per column. At the start the packed white's channels 30, 62 and 30 become
    // 29, 60 and 29 after the 31/32 blend, which pack to 0xEF9D.
    screen.DrawLineAntiAliased(0, 0, 10, 5, ColorRgba(255, 255, 255), 0);
    // Every column between the ends has a main pixel and the pixel below sharing its weight.
    for (int x = 1; x < 10; ++x) {
        // Counts non-black pixels in the column: one where the line meets a row exactly, two where
        // its weight is shared.
        int lit = 0;
        for (int y = 0; y < 8; ++y) {
            lit += SurfacePixel(screen, x, y) != 0 ? 1 : 0;
        }
        EXPECT_GE(lit, 1) << x;
        EXPECT_LE(lit, 2) << x;
    }
    // Full weight is 31/32 of the packed colour 0xF7DE in the 5-bit blend.
    EXPECT_EQ(SurfacePixel(screen, 0, 0), 0xEF9Du);
    // The additive anti-aliased line draws nothing.
    screen.DrawLineAntiAliased(0, 10, 10, 15, ColorRgba(255, 255, 255), 1);
    // The start of the additive line, where an ordinary one would have full weight, is still
    // black.
    EXPECT_EQ(SurfacePixel(screen, 0, 10), 0u);
}

struct BlitCase
{
    const char* name;
    Format format;
    uint32_t before;
    // A 32-bit word with alpha in the top byte, then red, green and blue, whatever the surface
    // format.
    uint32_t source;
    // Multiplies the source per channel, alpha included; white changes nothing.
    ColorRgba color;
    int mode;
    uint32_t after;
};

TEST(DDImageSurfaceDraw, BlitPixels)
{
    const ColorRgba white = ColorRgba::White;
    // An opaque copy keeps the source exactly in 8-8-8. For 5-6-5, 0x336699 becomes 6, 25 and 19,
    // which pack to 0x3333; for 5-5-5 it is 6, 12 and 19, or 0x1993. In "888 add with colour" the
    // alpha of 128 takes 0x80 down to 0x40, and 0x10 + 0x40 = 0x50.
    const BlitCase cases[] = {
        {"888 opaque copy", Format::Xrgb8888, 0x123456, 0xFF336699, white, 0, 0x336699},
        {"565 opaque copy", Format::Rgb565, 0x1234, 0xFF336699, white, 0, 0x3333},
        {"555 opaque copy", Format::Rgb555, 0x1234, 0xFF336699, white, 0, 0x1993},
        {"888 half red over white", Format::Xrgb8888, 0xFFFFFF, 0x80FF0000, white, 0, 0xFF7F7F},
        {"565 half red over white", Format::Rgb565, 0xFFFF, 0x80FF0000, white, 0, 0xFBEF},
        {"888 grey colour halves", Format::Xrgb8888, 0, 0xFFFF8040, ColorRgba(128, 128, 128), 0, 0x7F4020},
        {"565 grey colour halves", Format::Rgb565, 0, 0xFFFFFFFF, ColorRgba(128, 128, 128), 0, 0x7BEF},
        {"888 red colour keeps red", Format::Xrgb8888, 0, 0xFFFFFFFF, ColorRgba(255, 0, 0), 0, 0xFE0000},
        {"888 colour alpha blends", Format::Xrgb8888, 0, 0xFFFFFFFF, ColorRgba(255, 0, 255, 128), 0,
         0x7F007F},
        {"888 add white", Format::Xrgb8888, 0xA0A0A0, 0xFF808080, white, 1, 0xFFFFFF},
        {"888 add with colour", Format::Xrgb8888, 0x101010, 0xFF808080, ColorRgba(255, 255, 255, 128), 1,
         0x505050},
        {"565 add white", Format::Rgb565, 0x8410, 0xFF808080, white, 1, 0xFFFF},
        {"888 add black draws nothing", Format::Xrgb8888, 0x102030, 0xFF000000, white, 1, 0x102030},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDisplay t(c.format);
        DDImage& screen = *t.display->GetScreenImage();
        // Only the target pixel is prepared, because only it is compared.
        screen.GetSurface()->SetPixel(2, 3, c.before);
        auto sprite = Sprite(1, 1, {c.source});
        screen.Blit(sprite.get(), 2, 3, IntRect(0, 0, 1, 1), c.color, c.mode);
        EXPECT_EQ(Picture(c.format, SurfacePixel(screen, 2, 3)), c.after);
        // The blit marks its source as drawn even when, as in the black additive case, no pixel
        // changes.
        EXPECT_TRUE(sprite->mDrawn);
    }
}

TEST(DDImageSurfaceDraw, RunLengthBlitSkipsTransparentRunsAndStopsAtTheRowEnd)
{
    TestDisplay t(Format::Xrgb8888);
    DDImage& screen = *t.display->GetScreenImage();
    // White as a blended fill is 0xFEFEFE, the value the untouched pixels are compared with below.
    screen.FillRect(IntRect(0, 0, 64, 48), ColorRgba(255, 255, 255), 0);
    // A transparent run, a half-transparent run, then an opaque run; two rows.
    std::vector<uint32_t> words;
    // Both rows have the same runs: columns 0 to 4 transparent, 5 to 9 half red, 10 to 19 opaque
    // blue.
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 20; ++i) {
            words.push_back(i < 5 ? 0x00000000 : i < 10 ? 0x80FF0000 : 0xFF0000FF);
        }
    }
    auto sprite = Sprite(20, 2, words);
    // Only columns 3 to 14 of the sprite are drawn: runs are cut at the rectangle's edge.
    screen.Blit(sprite.get(), 10, 10, IntRect(3, 0, 12, 2), ColorRgba::White, 0);
    // Sprite column c lands at 10 + (c - 3). Transparent columns 3 and 4 are at 10 and 11, half
    // red at 12 to 16, blue from 17 to 21. Column 22 is the first beyond the cut and stays
    // background, though the blue run goes on in the sprite.
    for (int row = 10; row < 12; ++row) {
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 10, row)), 0xFEFEFEu);
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 11, row)), 0xFEFEFEu);
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 12, row)), 0xFF7F7Fu);
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 16, row)), 0xFF7F7Fu);
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 17, row)), 0x0000FFu);
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 21, row)), 0x0000FFu);
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 22, row)), 0xFEFEFEu);
    }
    // The sprite has two rows, so row 12 is untouched under an opaque part.
    EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 17, 12)), 0xFEFEFEu);
}

TEST(DDImageSurfaceDraw, KeyedSourcePixelsAreSkipped)
{
    TestDisplay t(Format::Rgb565);
    DDImage& screen = *t.display->GetScreenImage();
    screen.FillRect(IntRect(0, 0, 64, 48), ColorRgba(0, 255, 0), 0);
    // Alpha alone decides: the first pixel has red in it but alpha 0, and is skipped like the
    // empty third one.
    auto sprite = Sprite(3, 1, {0x00FF0000, 0xFF0000FF, 0x00000000});
    screen.Blit(sprite.get(), 0, 0, IntRect(0, 0, 3, 1), ColorRgba::White, 0);
    EXPECT_EQ(SurfacePixel(screen, 0, 0), 0x07E0u);
    EXPECT_EQ(SurfacePixel(screen, 1, 0), 0x001Fu);
    EXPECT_EQ(SurfacePixel(screen, 2, 0), 0x07E0u);
}

TEST(DDImageSurfaceDraw, VolatileSourceBlendsEveryPixel)
{
    // Half red over white leaves red full and halves the others: 31, 31 and 15 pack to 0xFBEF in
    // 5-6-5, and 31, 15 and 15 to 0x7DEF in 5-5-5.
    const struct
    {
        Format format;
        uint32_t before;
        uint32_t after;
    } cases[] = {
        {Format::Xrgb8888, 0xFFFFFF, 0xFF7F7F},
        {Format::Rgb565, 0xFFFF, 0xFBEF},
        {Format::Rgb555, 0x7FFF, 0x7DEF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        TestDisplay t(c.format);
        DDImage& screen = *t.display->GetScreenImage();
        screen.GetSurface()->SetPixel(0, 0, c.before);
        screen.GetSurface()->SetPixel(1, 0, c.before);
        auto sprite = Sprite(2, 1, {0x80FF0000, 0x00000000});
        // Has to be set before the blit, as it selects how the source is read.
        sprite->SetVolatile(true);
        screen.Blit(sprite.get(), 0, 0, IntRect(0, 0, 2, 1), ColorRgba::White, 0);
        EXPECT_EQ(Picture(c.format, SurfacePixel(screen, 0, 0)), c.after);
        // Blending with alpha 0 must return the old value exactly, without a rounding loss.
        EXPECT_EQ(Picture(c.format, SurfacePixel(screen, 1, 0)), c.before);
    }
}

TEST(DDImageSurfaceDraw, MirroredBlitWritesRowsRightToLeft)
{
    // Over black, blending an opaque pixel and adding it give the same result, so one set of
    // expected values serves both modes.
    for (int mode : {0, 1}) {
        TestDisplay t(Format::Xrgb8888);
        DDImage& screen = *t.display->GetScreenImage();
        screen.FillRect(IntRect(0, 0, 64, 48), ColorRgba(0, 0, 0), 0);
        auto sprite = Sprite(3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
        // The destination still starts at column 10; only the order inside it turns round, so the
        // first source pixel ends at column 12.
        screen.BlitMirrored(sprite.get(), 10, 0, IntRect(0, 0, 3, 1), ColorRgba::White, mode);
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 12, 0)), 0xFF0000u) << mode;
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 11, 0)), 0x00FF00u) << mode;
        EXPECT_EQ(Picture(Format::Xrgb8888, SurfacePixel(screen, 10, 0)), 0x0000FFu) << mode;
        EXPECT_EQ(SurfacePixel(screen, 13, 0), 0u) << mode;
    }
}

TEST(DDImageSurfaceDraw, CoverageSpansBlendByCoverage)
{
    TestDisplay t(Format::Xrgb8888);
    DDImage& screen = *t.display->GetScreenImage();
    screen.FillRect(IntRect(0, 0, 64, 48), ColorRgba(0, 0, 0), 0);
    // One value per pixel of the span: nothing, about half, full, full.
    const uint8_t coverage[] = {0, 127, 255, 255};
    // Row 5, starting at column 10, four pixels long: columns 10 to 13.
    const ScanSpan spans[] = {{5, 10, 4}};
    screen.FillScanLinesWithCoverage(spans, 1, ColorRgba(255, 255, 255), 0, coverage, 10, 5, 4, 0);
    EXPECT_EQ(SurfacePixel(screen, 10, 5), 0u);
    // Weight (128 * 255) >> 8 = 127 of 254.
    EXPECT_EQ(SurfacePixel(screen, 11, 5), 0x7E7E7Eu);
    // Full coverage still scales the colour: (254 * 255) >> 8 = 253 = 0xFD.
    EXPECT_EQ(SurfacePixel(screen, 12, 5), 0xFDFDFDu);
    // The first column after the span stays black.
    EXPECT_EQ(SurfacePixel(screen, 14, 5), 0u);
}

TEST(DDImageSurfaceDraw, StretchedBlitOnTheSurfaceWritesOpaqueSourcePixels)
{
    TestDisplay t(Format::Xrgb8888);
    DDImage& screen = *t.display->GetScreenImage();
    auto sprite = Sprite(2, 1, {0xFFFF0000, 0xFF0000FF});
    const IntRect clip(0, 0, 64, 48);
    // The surface is not cleared first, so its present content is recorded rather than assumed.
    // The range is the 4 by 2 destination with one pixel around it.
    std::vector<uint32_t> before;
    for (int y = 3; y < 7; ++y) {
        for (int x = 3; x < 9; ++x) {
            before.push_back(SurfacePixel(screen, x, y) & 0xFFFFFF);
        }
    }
    // The last argument picks the nearest-pixel stretch; the filtered one would mix red and blue
    // in the middle.
    screen.BlitStretched(sprite.get(), IntRect(4, 4, 4, 2), IntRect(0, 0, 2, 1), clip, ColorRgba::White, 0,
                         true);
    // The nearest-pixel stretch doubles each source pixel; opaque pixels replace the surface
    // exactly, and nothing outside the destination rectangle changes.
    size_t i = 0;
    for (int y = 3; y < 7; ++y) {
        for (int x = 3; x < 9; ++x, ++i) {
            const bool inside = x >= 4 && x < 8 && y >= 4 && y < 6;
            // Two source pixels over four columns: 4 and 5 show the first, 6 and 7 the second.
            const uint32_t expected = !inside ? before[i] : (x < 6 ? 0xFF0000u : 0x0000FFu);
            EXPECT_EQ(SurfacePixel(screen, x, y) & 0xFFFFFF, expected) << x << "," << y;
        }
    }
    // Keeps the mirrored comparison below from passing on a blank or single-coloured picture.
    EXPECT_NE(SurfacePixel(screen, 4, 4), 0u);
    EXPECT_NE(SurfacePixel(screen, 4, 4), SurfacePixel(screen, 7, 5));
    // Mirrored: the blue column comes first.
    screen.BlitStretchedMirrored(sprite.get(), IntRect(4, 10, 4, 1), IntRect(0, 0, 2, 1), clip,
                                 ColorRgba::White, 0, true);
    // Compares with the plain stretch: the mirrored row's left end equals the other's right end.
    EXPECT_EQ(SurfacePixel(screen, 4, 10), SurfacePixel(screen, 7, 4));
    EXPECT_EQ(SurfacePixel(screen, 7, 10), SurfacePixel(screen, 4, 4));
    // The screen keeps its surface.
    EXPECT_EQ(screen.GetSurface(), t.display->GetDrawSurface());
}

TEST(DDImageSurfaceDraw, StretchBltMirrorClipTakesTheCutFromTheLeftOfTheSource)
{
    RealRect source;
    IntRect dest;
    // The arguments are source, clip and destination. The destination is 200 wide and the clip
    // 150, so 50 columns are lost on the right. At a scale of 2 that is 25 source columns, and
    // mirroring shows the source's left side there, so columns 25 to 99 remain.
    ASSERT_TRUE(DDImage::StretchBltMirrorClip(IntRect(0, 0, 100, 50), IntRect(0, 0, 150, 100),
                                              IntRect(0, 0, 200, 100), source, dest));
    EXPECT_EQ(dest, IntRect(0, 0, 150, 100));
    EXPECT_EQ(source, RealRect(25, 0, 75, 50));
    // A clip starting at column 300 misses the destination, and the result is false.
    EXPECT_FALSE(DDImage::StretchBltMirrorClip(IntRect(0, 0, 100, 50), IntRect(300, 0, 10, 10),
                                               IntRect(0, 0, 200, 100), source, dest));
}

} // namespace
} // namespace Kesto

namespace Kesto {
namespace {

// A palettised source reads its native words through its indices: every route must draw
// exactly what the same picture draws as plain pixels.
TEST(DDImageSurfaceDraw, PalettisedSourcesDrawLikeTheirPixels)
{
    // Each row steers the drawing down another path by its transparency, colour, mode and
    // direction; the picture's colours are the same for all.
    const struct
    {
        const char* name;
        bool alpha;
        ColorRgba color;
        int mode;
        bool mirrored;
    } routes[] = {
        {"opaque copy", false, ColorRgba::White, 0, false},
        {"keyed copy", true, ColorRgba::White, 0, false},
        {"run-length blend", true, ColorRgba::White, 0, false},
        {"coloured", true, ColorRgba(200, 100, 50, 180), 0, false},
        {"additive", true, ColorRgba::White, 1, false},
        {"mirrored", true, ColorRgba::White, 0, true},
    };
    for (Format format : {Format::Rgb565, Format::Xrgb8888}) {
        for (const auto& r : routes) {
            SCOPED_TRACE(std::string(FormatName(format)) + " " + r.name);
            // Forty words for a sprite of 8 by 5.
            std::vector<uint32_t> words;
            for (int i = 0; i < 40; ++i) {
                // With alpha, each group of five pixels has one transparent, one half-transparent
                // and three opaque, so every row mixes them.
                const uint32_t alpha = !r.alpha ? 0xFF : i % 5 == 0 ? 0 : i % 5 == 1 ? 0x80 : 0xFF;
                // The largest red is 39 * 6 = 234, so no channel overflows into the next. At most
                // 40 different words come out, few enough for a 256-entry palette.
                words.push_back(alpha << 24 | uint32_t(i * 6) << 16 | uint32_t(255 - i * 6) << 8 |
                                uint32_t(i * 3));
            }
            // A keyed copy needs alpha that is either nothing or full, so half-transparent pixels
            // are made opaque. This has to happen before the sprites take their words.
            if (std::string(r.name) == "keyed copy") {
                for (uint32_t& w : words) {
                    w = (w >> 24) == 0x80 ? w | 0xFF000000 : w;
                }
            }
            auto plain = Sprite(8, 5, words);
            auto palettised = Sprite(8, 5, words);
            // Without this the comparison could pass with two plain sprites and show nothing about
            // palettes.
            ASSERT_TRUE(palettised->Palettize());
            TestDisplay a(format);
            TestDisplay b(format);
            for (TestDisplay* t : {&a, &b}) {
                DDImage& screen = *t->display->GetScreenImage();
                screen.FillRect(IntRect(0, 0, 64, 48), ColorRgba(30, 60, 90), 0);
                Image* source = t == &a ? static_cast<Image*>(plain.get()) : palettised.get();
                if (r.mirrored) {
                    // The part starts at (1, 1), so the reading of indices has to begin inside a
                    // row and below the first one.
                    screen.BlitMirrored(source, 3, 4, IntRect(1, 1, 6, 4), r.color, r.mode);
                } else {
                    screen.Blit(source, 3, 4, IntRect(1, 1, 6, 4), r.color, r.mode);
                }
            }
            // The drawn area is columns 3 to 8 and rows 4 to 7; the range also takes in pixels
            // around it.
            for (int y = 3; y < 10; ++y) {
                for (int x = 2; x < 11; ++x) {
                    ASSERT_EQ(SurfacePixel(*a.display->GetScreenImage(), x, y),
                              SurfacePixel(*b.display->GetScreenImage(), x, y))
                        << x << "," << y;
                }
            }
        }
    }
}

// An opaque sprite's rows are copied many pixels at a time: every width gives the pixels that
// copying each pixel alone gives, in every surface format, and nothing beside the rows changes.
TEST(DDImageSurfaceDraw, OpaqueCopyOfWideRowsMatchesPixelByPixel)
{
    // A fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (Format format : {Format::Rgb565, Format::Rgb555, Format::Xrgb8888}) {
        // Chosen around 8, 16 and 32 pixels, where a copy in blocks changes from whole blocks to a
        // remainder.
        for (int width : {1, 7, 8, 9, 16, 17, 33}) {
            SCOPED_TRACE(std::string(FormatName(format)) + " width " + std::to_string(width));
            std::vector<uint32_t> words(size_t(width) * 2);
            for (uint32_t& w : words) {
                w = 0xFF000000u | (random() & 0xFFFFFF);
            }
            auto sprite = Sprite(width, 2, words);
            TestDisplay whole(format);
            TestDisplay single(format);
            for (TestDisplay* t : {&whole, &single}) {
                // Both surfaces get the same background, so a stray write beside the rows differs
                // from it.
                t->display->GetScreenImage()->FillRect(IntRect(0, 0, 64, 48), ColorRgba(30, 60, 90), 0);
            }
            whole.display->GetScreenImage()->Blit(sprite.get(), 5, 4, IntRect(0, 0, width, 2),
                                                  ColorRgba::White, 0);
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < width; ++i) {
                    // One-pixel blits never reach a block copy, which makes this surface the
                    // reference.
                    single.display->GetScreenImage()->Blit(sprite.get(), 5 + i, 4 + j, IntRect(i, j, 1, 1),
                                                           ColorRgba::White, 0);
                }
            }
            DDImage& a = *whole.display->GetScreenImage();
            DDImage& b = *single.display->GetScreenImage();
            // The whole screen is compared, not just the sprite's place, to catch writes past a
            // row's end.
            for (int y = 0; y < 48; ++y) {
                for (int x = 0; x < 64; ++x) {
                    ASSERT_EQ(SurfacePixel(a, x, y), SurfacePixel(b, x, y)) << x << "," << y;
                }
            }
        }
    }
}

// A sprite without transparency is copied from its own 16-bit words into 16-bit surfaces: the
// pixels equal those of the word-by-word keyed copy (which writes every word whose alpha is not
// 0), for odd widths, source parts and positions at every screen edge; a changed or
// dropped picture is never copied from stale words.
TEST(DDImageSurfaceDraw, SixteenBitCopyMatchesTheWordByWordCopy)
{
    std::mt19937 random(23);
    // A screen position and the part of the sprite that is drawn there.
    struct Placement
    {
        int x, y;
        IntRect part;
    };
    // Source parts as the clip leaves them when the sprite crosses each screen edge.
    const Placement placements[] = {
        {5, 4, IntRect(0, 0, 13, 9)},   {0, 0, IntRect(3, 2, 10, 7)},  {51, 39, IntRect(0, 0, 13, 9)},
        {55, 41, IntRect(0, 0, 9, 7)},  {20, 7, IntRect(3, 2, 7, 5)},  {0, 40, IntRect(1, 1, 11, 8)},
        {63, 47, IntRect(12, 8, 1, 1)}, {10, 10, IntRect(2, 0, 1, 9)},
    };
    for (Format format : {Format::Rgb565, Format::Rgb555, Format::Xrgb8888}) {
        std::vector<uint32_t> words(13 * 9);
        for (uint32_t& w : words) {
            // Every alpha but 0 (the keyed copy skips those): 1, 254, 255 and between.
            const uint32_t alphas[] = {1, 254, 255, 128, 255};
            w = (alphas[random() % 5] << 24) | (random() & 0xFFFFFF);
        }
        auto plain = Sprite(13, 9, words);
        auto keyed = Sprite(13, 9, words);
        // Same words, different flags: declared free of transparency, this sprite is copied
        // without looking at alpha, while the other one tests each word. As no alpha is 0, both
        // must write every pixel.
        plain->ForceTransparencyFlags(false, false);
        keyed->ForceTransparencyFlags(true, false);
        // Round 0 draws the first picture, round 1 a changed one, and round 2 the same picture
        // after its converted words were dropped and have to be made again.
        for (int round = 0; round < 3; ++round) {
            if (round == 1) {
                // New pixels: the copy must follow them.
                for (uint32_t& w : words) {
                    // Changes the colour bits only; the top byte of the mask is 0, so no alpha can
                    // turn into the skipped value 0.
                    w ^= 0x00A5C3E1u;
                }
                for (MemoryImage* image : {plain.get(), keyed.get()}) {
                    std::copy(words.begin(), words.end(), image->GetPixels());
                    // Writing through GetPixels alone does not announce the change; without this
                    // call, words converted in round 0 could be copied again.
                    image->MarkBitsChanged();
                }
            } else if (round == 2) {
                plain->DropNativeData();
                keyed->DropNativeData();
            }
            for (const Placement& at : placements) {
                SCOPED_TRACE(std::string(FormatName(format)) + " round " + std::to_string(round) + " at " +
                             std::to_string(at.x) + "," + std::to_string(at.y));
                // New displays for every placement, so a pixel missed now cannot be covered by an
                // earlier draw.
                TestDisplay fast(format);
                TestDisplay reference(format);
                for (TestDisplay* t : {&fast, &reference}) {
                    t->display->GetScreenImage()->FillRect(IntRect(0, 0, 64, 48), ColorRgba(30, 60, 90), 0);
                }
                fast.display->GetScreenImage()->Blit(plain.get(), at.x, at.y, at.part, ColorRgba::White, 0);
                reference.display->GetScreenImage()->Blit(keyed.get(), at.x, at.y, at.part, ColorRgba::White,
                                                          0);
                DDImage& a = *fast.display->GetScreenImage();
                DDImage& b = *reference.display->GetScreenImage();
                for (int y = 0; y < 48; ++y) {
                    for (int x = 0; x < 64; ++x) {
                        ASSERT_EQ(SurfacePixel(a, x, y), SurfacePixel(b, x, y)) << x << "," << y;
                    }
                }
            }
        }
    }
}

// A filtered stretch that keeps the size, plain or mirrored, gives a surface the same pixels
// whether the filter runs or the source rows are blended straight in, in every surface format,
// with clips and positions cutting every edge.
TEST(DDImageSurfaceDraw, UnscaledFilteredStretchMatchesTheFilter)
{
    std::mt19937 random(53);
    std::vector<uint32_t> words(size_t(21) * 15);
    // The alpha is held for a run of pixels, which gives the row blending transparent, mixed and
    // opaque stretches instead of a new case at each pixel.
    uint32_t alpha = 0;
    int run = 0;
    for (uint32_t& w : words) {
        // run counts the pixels still to come with this alpha. Starting at 0 makes the first pixel
        // choose one, and a drawn value of 0 to 12 gives runs of 1 to 13 pixels, which may
        // continue into the next row.
        if (run-- == 0) {
            run = int(random() % 13);
            // 255 is listed twice so that opaque runs come up more often.
            const uint32_t alphas[] = {0, 1, 128, 254, 255, 255};
            alpha = alphas[random() % std::size(alphas)];
        }
        w = alpha << 24 | (random() & 0xFFFFFF);
    }
    auto sprite = Sprite(21, 15, words);
    struct Case
    {
        IntRect dest;
        IntRect source;
        IntRect clip;
    };
    // Destination and source sizes are equal in every row, the condition for leaving the filter
    // out. The second case starts beyond the top left, the third reaches column 76 and row 55 on a
    // 64 by 48 screen, and the fourth has a clip inside the sprite.
    const Case cases[] = {
        {IntRect(5, 6, 21, 15), IntRect(0, 0, 21, 15), IntRect(0, 0, 64, 48)},
        {IntRect(-3, -2, 12, 9), IntRect(4, 3, 12, 9), IntRect(0, 0, 64, 48)},
        {IntRect(55, 40, 21, 15), IntRect(0, 0, 21, 15), IntRect(0, 0, 64, 48)},
        {IntRect(5, 6, 21, 15), IntRect(0, 0, 21, 15), IntRect(9, 8, 7, 5)},
    };
    for (Format format : {Format::Rgb565, Format::Rgb555, Format::Xrgb8888}) {
        for (bool mirrored : {false, true}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(FormatName(format)) + (mirrored ? " mirrored" : ""));
                TestDisplay filtered(format);
                TestDisplay shortcut(format);
                for (TestDisplay* t : {&filtered, &shortcut}) {
                    DDImage& screen = *t->display->GetScreenImage();
                    // Seeded anew for each display, so both get the same 16 bands of three rows; a
                    // varied background shows blending errors a flat one could hide.
                    std::mt19937 shade(7);
                    for (int y = 0; y < 48; y += 3) {
                        screen.FillRect(
                            IntRect(0, y, 64, 3),
                            ColorRgba(int(shade() & 0xFF), int(shade() & 0xFF), int(shade() & 0xFF)), 0);
                    }
                    // Off for the filtered display and on for the other. The switch is global, so
                    // it is put back right after the one draw it is meant for.
                    const bool previous = MemoryImage::EnableUnscaledStretch(t == &shortcut);
                    if (mirrored) {
                        // The final false asks for the filtered stretch; the nearest-pixel route
                        // would bypass the comparison.
                        screen.BlitStretchedMirrored(sprite.get(), c.dest, c.source, c.clip, ColorRgba::White,
                                                     0, false);
                    } else {
                        screen.BlitStretched(sprite.get(), c.dest, c.source, c.clip, ColorRgba::White, 0,
                                             false);
                    }
                    MemoryImage::EnableUnscaledStretch(previous);
                }
                DDImage& a = *filtered.display->GetScreenImage();
                DDImage& b = *shortcut.display->GetScreenImage();
                for (int y = 0; y < 48; ++y) {
                    for (int x = 0; x < 64; ++x) {
                        ASSERT_EQ(SurfacePixel(b, x, y), SurfacePixel(a, x, y)) << x << "," << y;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace Kesto

namespace Kesto {
namespace {

// A drawing into the screen surface clipped to any rectangle writes exactly the pixels the
// same drawing writes whole inside it and nothing outside (a partial repaint paints the screen
// in parts): stretches on every route (the surfaces' own stretch of an opaque surface image,
// the nearest-pixel software stretch, the filtered stretch through memory, mirrored) and the
// rotated blit, scaled up and down, in 16 and 32 bits.
TEST(DDImageSurfaceDraw, ClippedDrawingWritesThePixelsOfTheWholeDrawing)
{
    // Selects which drawing call of the screen a route uses.
    enum class Draw
    {
        Stretch,
        Mirrored,
        Rotated,
    };
    struct Route
    {
        const char* name;
        bool surfaceSource; // an opaque image in a surface (the surfaces' own stretch)
        // Passed on as the last argument of the stretches: true for nearest-pixel, false for
        // filtered. The rotated routes do not use it.
        bool fast;
        ColorRgba color;
        int mode;
        Draw draw;
    };
    const Route routes[] = {
        {"surface stretch", true, true, ColorRgba::White, 0, Draw::Stretch},
        {"software stretch", false, true, ColorRgba::White, 0, Draw::Stretch},
        {"coloured stretch", false, true, ColorRgba(200, 100, 50, 180), 0, Draw::Stretch},
        {"additive stretch", false, true, ColorRgba::White, 1, Draw::Stretch},
        {"filtered stretch", false, false, ColorRgba::White, 0, Draw::Stretch},
        {"mirrored stretch", false, true, ColorRgba::White, 0, Draw::Mirrored},
        {"rotated", false, true, ColorRgba::White, 0, Draw::Rotated},
        {"rotated additive", false, true, ColorRgba(255, 128, 0), 1, Draw::Rotated},
    };
    struct Geometry
    {
        const char* name;
        IntRect dest;
        IntRect source;
    };
    // The last two go beyond the screen: one starts at (-7, -5), the other reaches column 73 and
    // row 53. There the screen's edge and the clip cut the same drawing.
    const Geometry geometries[] = {
        {"enlarged", IntRect(3, 2, 43, 31), IntRect(0, 0, 19, 13)},
        {"shrunk", IntRect(5, 4, 11, 7), IntRect(0, 0, 19, 13)},
        {"wider, shorter", IntRect(1, 9, 57, 10), IntRect(1, 1, 17, 11)},
        {"past the top left", IntRect(-7, -5, 37, 27), IntRect(0, 0, 19, 13)},
        {"past the bottom right", IntRect(40, 30, 33, 23), IntRect(0, 0, 19, 13)},
    };
    std::mt19937 random(83);
    std::vector<uint32_t> opaque(19 * 13);
    std::vector<uint32_t> sprite(19 * 13);
    for (size_t i = 0; i < sprite.size(); ++i) {
        opaque[i] = 0xFF000000 | (random() & 0xFFFFFF);
        const uint32_t pick = random() % 3;
        // About a third of the pixels are transparent, a third opaque and a third of random alpha,
        // so skipping, copying and blending all occur.
        sprite[i] = (pick == 0 ? 0u : pick == 1 ? 0xFF000000 : (random() & 0xFF) << 24) | (random() & 0xFFFFFF);
    }
    // Builds clips from the destination itself: its four edges one pixel thick, an inner piece,
    // its lower right part, bands crossing the whole screen and a single pixel. Those are where a
    // stretch that starts at the clip instead of its own edge would step wrongly.
    auto clipsAcross = [&](const IntRect& d) {
        std::vector<IntRect> clips = {
            IntRect(d.mX, d.mY, 1, d.mHeight),           IntRect(d.mX + d.mWidth - 1, d.mY, 1, d.mHeight),
            IntRect(d.mX, d.mY, d.mWidth, 1),            IntRect(d.mX, d.mY + d.mHeight - 1, d.mWidth, 1),
            IntRect(d.mX + 3, d.mY + 2, 5, 7),           IntRect(d.mX + d.mWidth / 2, d.mY + d.mHeight / 2, 64, 48),
            IntRect(0, d.mY + d.mHeight / 3, 64, 2),     IntRect(d.mX + d.mWidth / 3, 0, 3, 48),
            IntRect(d.mX + d.mWidth / 2, d.mY + 1, 1, 1)};
        // Seeded on each call, so every route and geometry gets the same eight further clips.
        std::mt19937 pick(7);
        for (int i = 0; i < 8; ++i) {
            const int x = int(pick() % 60);
            const int y = int(pick() % 44);
            // A clip may start at column 59 and be 15 wide, reaching 74, so it is cut to the
            // screen.
            clips.push_back(IntRect(x, y, 1 + int(pick() % 15), 1 + int(pick() % 11))
                                .Intersection(IntRect(0, 0, 64, 48)));
        }
        return clips;
    };
    for (Format format : {Format::Rgb565, Format::Xrgb8888}) {
        TestDisplay t(format);
        DDImage& screen = *t.display->GetScreenImage();
        // Made from this display and declared after it, so it is released first.
        auto surfaceSource = t.SurfaceImage(19, 13, opaque);
        auto spriteSource = Sprite(19, 13, sprite);
        for (const Route& r : routes) {
            for (const Geometry& g : geometries) {
                const std::string what = std::string(FormatName(format)) + " " + r.name + ", " + g.name;
                Image* source = r.surfaceSource ? static_cast<Image*>(surfaceSource.get()) : spriteSource.get();
                // Draws once under the given clip and returns all 64 * 48 pixels row by row. The
                // fill at its start makes each call independent of the one before, so results of
                // different clips can be compared.
                auto draw = [&](const IntRect& clip) {
                    screen.FillRect(IntRect(0, 0, 64, 48), ColorRgba(30, 60, 90), 0);
                    switch (r.draw) {
                    case Draw::Stretch:
                        screen.BlitStretched(source, g.dest, g.source, clip, r.color, r.mode, r.fast);
                        break;
                    case Draw::Mirrored:
                        screen.BlitStretchedMirrored(source, g.dest, g.source, clip, r.color, r.mode, r.fast);
                        break;
                    case Draw::Rotated:
                        // Only the destination's corner is used, so the rotated drawing keeps its
                        // size. The fractions put it between whole pixels, and 9.5 and 6.5 are
                        // half of the 19 by 13 sprite.
                        screen.BlitRotated(source, float(g.dest.mX) + 0.375f, float(g.dest.mY) + 0.625f,
                                           g.source, clip, r.color, r.mode, 0.35, 9.5f, 6.5f);
                        break;
                    }
                    std::vector<uint32_t> pixels;
                    for (int y = 0; y < 48; ++y) {
                        for (int x = 0; x < 64; ++x) {
                            pixels.push_back(SurfacePixel(screen, x, y));
                        }
                    }
                    return pixels;
                };
                const std::vector<uint32_t> whole = draw(IntRect(0, 0, 64, 48));
                // An empty clip draws nothing, which leaves the background that pixels outside any
                // clip must show.
                const std::vector<uint32_t> untouched = draw(IntRect(0, 0, 0, 0));
                // If the drawing left no trace, every clip would match trivially.
                ASSERT_NE(whole, untouched) << what;
                for (const IntRect& clip : clipsAcross(g.dest)) {
                    // Inside the clip a pixel must equal the whole drawing, outside it the
                    // background; 64 is the row length of the pixel lists.
                    ASSERT_TRUE(GraphicsTesting::ClippedPartOfWhole(draw(clip), whole, untouched, clip, 64)) << what;
                }
            }
        }
    }
}

} // namespace
} // namespace Kesto
