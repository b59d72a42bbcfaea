/*
 * Holds MemoryImage's drawing to exact pixel values in three ways. Tables give small drawings with
 * the words they must leave; vector row loops run beside their scalar counterparts on the same
 * random input; and whole blits are compared with a result built pixel by pixel in the test.
 * Random data comes from fixed seeds, so a failure repeats. The switches for 256-bit rows outlive
 * a test, so the old value they return is needed to restore them. One long mixed sequence is
 * pinned by a checksum and ties the operations together.
 */
#include "engine/graphics/AdditiveBlend.h"
#include "engine/graphics/BlendRows.h"
#include "engine/graphics/PixelBlend.h"
#include "tests/engine/graphics/GraphicsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace Kesto {
namespace {

using namespace GraphicsTesting;

// One-pixel cases: a source pixel blitted onto a destination pixel.
struct BlitCase
{
    const char* name;
    uint32_t dest;
    bool destFlaggedAlpha; // force the destination's flags to record alpha
    uint32_t source;
    // Scales the source before it is blended; white leaves an opaque source as it is.
    ColorRgba color;
    int mode;
    uint32_t expected;
};

TEST(MemoryImage, BlitPixelTable)
{
    const ColorRgba white = ColorRgba::White;
    // Products are divided by 256 and rounded down: white at alpha 128 over black gives 255 * 128
    // / 256 = 127, or 0x7F. The additive row with partial alpha adds 127 to red 0x10 for 0x8F and
    // 64 to green 0x20 for 0x60, and keeps the destination's alpha. For half alpha over half alpha
    // the source supplies 128 of the resulting 191, about two thirds, hence channels of 0xA9. A
    // colour channel of 255 is not neutral once the colour is not white: red 200 comes out as 198,
    // or 0xC6.
    const BlitCase cases[] = {
        {"opaque source onto opaque destination is copied", 0xFF000000, false, 0xFF123456, white, 0,
         0xFF123456},
        {"transparent source changes nothing", 0xFF010203, false, 0x00FFFFFF, white, 0, 0xFF010203},
        {"half alpha onto opaque black", 0xFF000000, false, 0x80FFFFFF, white, 0, 0xFF7F7F7F},
        // The general path weighs a source that alone makes the pixel 255 out of 256: 255 gives 254.
        {"general path: opaque white over black", 0xFF000000, true, 0xFFFFFFFF, white, 0, 0xFFFEFEFE},
        {"general path: over transparent", 0x00000000, true, 0x80FFFFFF, white, 0, 0x80FEFEFE},
        {"general path: half alpha over half alpha", 0x80000000, true, 0x80FFFFFF, white, 0, 0xBFA9A9A9},
        {"general path: transparent source", 0x12345678, true, 0x00FFFFFF, white, 0, 0x12345678},
        {"grey colour", 0xFF000000, false, 0xFFC86432, ColorRgba(128, 128, 128), 0, 0xFF633118},
        {"per-channel colour", 0xFF000000, false, 0xFFC86432, ColorRgba(255, 128, 0), 0, 0xFFC63100},
        {"colour alpha 0 draws nothing", 0xFF000000, false, 0xFFFFFFFF, ColorRgba(255, 0, 0, 0), 0,
         0xFF000000},
        {"additive white onto white keeps alpha", 0x80FFFFFF, true, 0xFFFFFFFF, white, 1, 0x80FFFFFF},
        {"additive saturates", 0xFFF0F0F0, false, 0xFF202020, white, 1, 0xFFFFFFFF},
        {"additive weighted by partial alpha", 0x10102030, true, 0x80FF8000, white, 1, 0x108F6030},
        {"additive coloured", 0xFF000000, false, 0xFF808080, ColorRgba(255, 0, 255, 255), 1, 0xFF7F007F},
        {"other modes draw nothing", 0xFF000000, false, 0xFFFFFFFF, white, 2, 0xFF000000},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage dest = MakeImage(1, 1, c.dest);
        // An opaque pixel would otherwise take the path for opaque destinations; the forced flags
        // send the same pixel through the general one.
        if (c.destFlaggedAlpha) {
            dest.ForceTransparencyFlags(false, true);
        }
        MemoryImage source = MakeImage(1, 1, c.source);
        dest.Blit(&source, 0, 0, IntRect(0, 0, 1, 1), c.color, c.mode);
        EXPECT_EQ(PixelAt(dest, 0, 0), c.expected) << std::hex << PixelAt(dest, 0, 0);
        // The source is marked as drawn even by the rows that change no pixel, such as colour
        // alpha 0 or mode 2.
        EXPECT_TRUE(source.mDrawn);
    }
}

TEST(MemoryImage, BlitFromPaletteFormMatchesPixelForm)
{
    std::mt19937 random(7);
    std::vector<uint32_t> colors;
    for (int i = 0; i < 40; ++i) {
        // A quarter of the colours are transparent, a quarter opaque and the rest of any alpha.
        // Forty colours are few enough for Palettize to succeed below.
        const uint32_t alpha = i % 4 == 0 ? 0 : i % 4 == 1 ? 255 : random() & 0xFF;
        colors.push_back((alpha << 24) | (random() & 0xFFFFFF));
    }
    std::vector<uint32_t> sprite(24 * 16);
    for (uint32_t& p : sprite) {
        p = colors[random() % colors.size()];
    }
    struct Case
    {
        ColorRgba color;
        int mode;
        bool opaqueDest;
    };
    const Case cases[] = {{ColorRgba::White, 0, true},
                          {ColorRgba::White, 0, false},
                          {ColorRgba(200, 100, 50, 180), 0, false},
                          {ColorRgba(90, 90, 90), 0, true},
                          {ColorRgba::White, 1, true},
                          {ColorRgba(10, 200, 30, 128), 1, false}};
    for (const Case& c : cases) {
        MemoryImage direct;
        direct.SetPixels(sprite.data(), 24, 16, true);
        // Both forms start from the same pixels, so a difference between the two canvases comes
        // from the way the source is stored.
        MemoryImage palettized(direct);
        ASSERT_TRUE(palettized.Palettize());
        const uint32_t background = c.opaqueDest ? 0xFF203040 : 0x80203040;
        MemoryImage a = MakeImage(30, 20, background);
        MemoryImage b = MakeImage(30, 20, background);
        // The source rectangle leaves out a border of one pixel, so a lookup that ignored the
        // rectangle's origin would show up as a difference.
        a.Blit(&direct, 3, 2, IntRect(1, 1, 22, 14), c.color, c.mode);
        b.Blit(&palettized, 3, 2, IntRect(1, 1, 22, 14), c.color, c.mode);
        EXPECT_EQ(Checksum(a), Checksum(b)) << "mode " << c.mode;
        // The blit has to read through the palette. Had it expanded the source to pixels, the
        // comparison would not have covered the palette form.
        EXPECT_TRUE(palettized.HasPalette());
    }
}

TEST(MemoryImage, BlitOfANonMemoryImageIsIgnored)
{
    MemoryImage dest = MakeImage(2, 2, 0xFF000000);
    Image plain;
    plain.mWidth = plain.mHeight = 2;
    dest.Blit(&plain, 0, 0, IntRect(0, 0, 2, 2), ColorRgba::White, 0);
    dest.Blit(nullptr, 0, 0, IntRect(0, 0, 2, 2), ColorRgba::White, 0);
    // The plain image counts as drawn although nothing of it reaches the destination; the null
    // source is passed over.
    EXPECT_TRUE(plain.mDrawn);
    EXPECT_EQ(PixelAt(dest, 1, 1), 0xFF000000u);
}

TEST(MemoryImage, VectorAdditiveRowMatchesScalar)
{
    std::mt19937 random(11);
    const uint8_t* clamp = StandardAddClampTable();
    for (bool hasAlpha : {false, true}) {
        // Small counts stay below or just reach a group of four. 257 leaves one pixel after 32
        // groups of eight, and 300 leaves four after 37, so leftovers are tried behind long
        // stretches too.
        for (int count : {0, 1, 3, 4, 7, 64, 257, 300}) {
            // Short runs reach the four-pixel loops, long ones the eight-pixel loops (and whole
            // groups of eight opaque or transparent pixels).
            const int runLength = count == 300 ? 21 : 4;
            std::vector<uint32_t> src(static_cast<size_t>(count));
            std::vector<uint32_t> dst(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                // Runs of opaque and of transparent pixels take their own vector paths.
                const uint32_t kind = uint32_t(i / runLength) % 3;
                const uint32_t pick = random() % 4;
                // Alpha 1 and 254 lie right beside the transparent and opaque cases, where a wrong
                // test for either would show, so they are picked far more often than chance would.
                const uint32_t partial = pick == 0   ? 0x01000000u
                                         : pick == 1 ? 0xFE000000u
                                                     : random() & 0xFF000000u;
                const uint32_t alpha = kind == 0 ? 0xFF000000u : kind == 1 ? 0u : partial;
                src[size_t(i)] = alpha | (random() & 0xFFFFFF);
                if (kind == 0 && i % 5 == 0) {
                    // Channels 0 and 255 in opaque groups, which take a subtraction.
                    src[size_t(i)] = i % 2 ? 0xFF00FF00u : 0xFFFF00FFu;
                }
                dst[size_t(i)] = random();
            }
            // Both copies are taken before AddRow, which writes dst in place: all variants must
            // start from the same destination.
            std::vector<uint32_t> reference = dst;
            std::vector<uint32_t> byRuns = dst;
            AddRow(dst.data(), src.data(), count, hasAlpha, clamp);
            AddRowScalar(reference.data(), src.data(), count, hasAlpha, clamp);
            EXPECT_EQ(dst, reference) << count << (hasAlpha ? " with alpha" : "");
            // The row by runs is guided by a MemoryImage's alpha run lengths, so it is compared
            // just with the scalar result that honours alpha.
            if (hasAlpha && count > 0) {
                MemoryImage source;
                // A one-row image as wide as the row makes the run lengths line up with src pixel
                // for pixel.
                source.SetPixels(src.data(), count, 1, true);
                for (bool wide : {true, false}) {
                    const bool previous = EnableWideAddRows(wide);
                    // Taken afresh for each width, so the 128-bit pass does not add on top of what
                    // the 256-bit pass wrote.
                    std::vector<uint32_t> out = byRuns;
                    AddRowByRuns(out.data(), src.data(), source.GetRunLengthAlpha(), count, clamp);
                    // Put back before the next pass, so the switch does not carry over into other
                    // tests.
                    EnableWideAddRows(previous);
                    EXPECT_EQ(out, reference) << count << " by runs" << (wide ? ", 256-bit" : ", 128-bit");
                }
            }
        }
    }
}

// An additive blit of a part of a larger source with soft alpha draws the whole rectangle in one
// call: each row must start at its own source row and column, and the last pixels of a row
// short of a group of eight are added one by one.
TEST(MemoryImage, AdditiveBlitOfASourcePartMatchesThePixelFormula)
{
    std::mt19937 random(5);
    // 41 is no multiple of eight, nor of the fifteen pixels after which the pattern of runs
    // repeats, so the runs fall differently on each row.
    constexpr int kSourceW = 41;
    constexpr int kSourceH = 9;
    std::vector<uint32_t> pixels(size_t(kSourceW) * kSourceH);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Runs of opaque, transparent and partial pixels, as a soft-edged sprite has.
        const uint32_t kind = uint32_t(i / 5) % 3;
        const uint32_t alpha = kind == 0 ? 255u : kind == 1 ? 0u : random() % 256;
        pixels[i] = (alpha << 24) | (random() & 0xFFFFFF);
    }
    MemoryImage source;
    source.SetPixels(pixels.data(), kSourceW, kSourceH, true);
    const uint8_t* clamp = StandardAddClampTable();
    for (bool wide : {true, false}) {
        for (int width : {1, 7, 8, 9, 16, 17, 33}) {
            // The part ends one column short of the source's right edge and leaves out rows above
            // and below: for width 8 it starts at column 41 - 8 - 1 = 32 and covers rows 2 to 7 of
            // 0 to 8.
            const IntRect part(kSourceW - width - 1, 2, width, 6);
            std::vector<uint32_t> screen(size_t(50) * 12);
            for (uint32_t& p : screen) {
                p = random();
            }
            MemoryImage dest;
            dest.SetPixels(screen.data(), 50, 12, true);
            const bool previous = EnableWideAddRows(wide);
            dest.Blit(&source, 3, 4, part, ColorRgba::White, 1);
            // Restored before the checks, because a failing ASSERT returns from the test at once
            // and would leave the switch changed.
            EnableWideAddRows(previous);
            for (int y = 0; y < 12; ++y) {
                for (int x = 0; x < 50; ++x) {
                    // Outside the blitted rectangle the pixel must still be the one the screen
                    // began with, so a write past the end of a row fails too.
                    uint32_t expected = screen[size_t(y) * 50 + size_t(x)];
                    if (x >= 3 && x < 3 + width && y >= 4 && y < 10) {
                        // For width 8, destination (5, 6) reads source column 32 + 2 = 34 and row
                        // 2 + 2 = 4, which is index 4 * 41 + 34 = 198.
                        const uint32_t s =
                            pixels[size_t(part.mY + y - 4) * kSourceW + size_t(part.mX + x - 3)];
                        expected = AddPixel(expected, s, true, clamp);
                    }
                    ASSERT_EQ(PixelAt(dest, x, y), expected)
                        << "width " << width << " at " << x << "," << y << (wide ? " wide" : "");
                }
            }
        }
    }
}

// The opaque fill stores whole vectors, covering a row's ends and short rows by overlapping
// stores: every width, on rows starting at several places before a 32-byte boundary, writes
// exactly its rectangle.
TEST(MemoryImage, OpaqueFillWritesExactlyTheRectangle)
{
    for (bool wide : {true, false}) {
        const bool previous = BlendRows::EnableWideRows(wide);
        // The widths lie on and beside 4, 8 and 16 and go past 32. The largest, 42 from column 3,
        // ends exactly at the image's right edge at 45.
        for (int width : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 42}) {
            // A row of 45 pixels takes 180 bytes, 20 more than a multiple of 32, so the three
            // filled rows each start at a different distance from a 32-byte boundary.
            MemoryImage image = MakeImage(45, 5, 0x12345678);
            image.FillRect(IntRect(3, 1, width, 3), ColorRgba(1, 2, 3), 0);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 45; ++x) {
                    const bool inside = x >= 3 && x < 3 + width && y >= 1 && y < 4;
                    ASSERT_EQ(PixelAt(image, x, y), inside ? 0xFF010203u : 0x12345678u)
                        << "width " << width << " at " << x << "," << y << (wide ? " wide" : "");
                }
            }
        }
        BlendRows::EnableWideRows(previous);
    }
}

TEST(MemoryImage, FillRectBlends)
{
    struct Case
    {
        const char* name;
        uint32_t dest;
        ColorRgba color;
        uint32_t expected;
    };
    // Over a transparent pixel the fill's alpha is kept as it is and the channels lose a step to
    // rounding: 200 * 255 / 256 = 199, or 0xC7.
    const Case cases[] = {
        {"opaque colour is stored", 0x00000000, ColorRgba(1, 2, 3), 0xFF010203},
        {"half over transparent", 0x00000000, ColorRgba(200, 100, 50, 128), 0x80C76331},
        {"half white over opaque black", 0xFF000000, ColorRgba(255, 255, 255, 128), 0xFF7F7F7F},
        {"alpha 0 changes nothing", 0x12345678, ColorRgba(255, 255, 255, 0), 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image = MakeImage(3, 3, c.dest);
        // Mode 1 does not make a fill additive: the opaque colour over a transparent pixel must
        // end with alpha 255, where an additive draw would keep the destination's 0.
        image.FillRect(IntRect(1, 1, 2, 1), c.color, 1);
        EXPECT_EQ(PixelAt(image, 1, 1), c.expected) << std::hex << PixelAt(image, 1, 1);
        EXPECT_EQ(PixelAt(image, 2, 1), c.expected);
        // The rectangle covers (1, 1) and (2, 1) alone, so the neighbours to the left and below
        // must keep the background.
        EXPECT_EQ(PixelAt(image, 0, 1), c.dest);
        EXPECT_EQ(PixelAt(image, 1, 2), c.dest);
    }
}

// Goes through the rows from the top and each row from the left, which fixes the order of the
// result. A draw that stores the background's own value does not show up here.
std::vector<std::pair<int, int>> ChangedPixels(MemoryImage& image, uint32_t background)
{
    std::vector<std::pair<int, int>> changed;
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            if (PixelAt(image, x, y) != background) {
                changed.emplace_back(x, y);
            }
        }
    }
    return changed;
}

TEST(MemoryImage, DrawLinePixels)
{
    using Pixels = std::vector<std::pair<int, int>>;
    struct Case
    {
        const char* name;
        double x1, y1, x2, y2;
        int mode;
        ColorRgba color;
        uint32_t background;
        Pixels pixels;
        uint32_t value;
    };
    // Additive red 100 on 0x80 gives 128 + 100 = 228, or 0xE4. The shallow line passes y = 0.5 at
    // x = 1 and y = 1.5 at x = 3, and both pixels go to the upper row, though the line is given
    // from its lower end. The opaque vertical line stores its colour unchanged, while the white
    // diagonal loses one step and ends at 254.
    const Case cases[] = {
        {"white line stores 254",
         0,
         0,
         3,
         3,
         0,
         ColorRgba::White,
         0xFF000000,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
         0xFFFEFEFE},
        {"shallow line, drawn from either end",
         4,
         2,
         0,
         0,
         0,
         ColorRgba::White,
         0xFF000000,
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}},
         0xFFFEFEFE},
        {"translucent normal line",
         0,
         0,
         3,
         3,
         0,
         ColorRgba(255, 255, 255, 128),
         0xFF000000,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
         0xFF7F7F7F},
        {"additive line",
         0,
         3,
         3,
         0,
         1,
         ColorRgba(100, 0, 0),
         0xFF800000,
         {{3, 0}, {2, 1}, {1, 2}, {0, 3}},
         0xFFE40000},
        {"additive horizontal line blends normally",
         0,
         0,
         3,
         0,
         1,
         ColorRgba(255, 0, 0, 128),
         0xFF000000,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
         0xFF7F0000},
        {"vertical line",
         2,
         3,
         2,
         1,
         0,
         ColorRgba(9, 9, 9),
         0x00000000,
         {{2, 1}, {2, 2}, {2, 3}},
         0xFF090909},
        {"other modes draw nothing", 0, 0, 3, 3, 5, ColorRgba::White, 0xFF000000, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image = MakeImage(6, 6, c.background);
        image.DrawLine(c.x1, c.y1, c.x2, c.y2, c.color, c.mode);
        const Pixels changed = ChangedPixels(image, c.background);
        Pixels expected = c.pixels;
        // ChangedPixels reports row by row, so the expected pairs are ordered by y first. The
        // default order of pairs compares x first and would put (0, 3) before (3, 0).
        std::sort(expected.begin(), expected.end(),
                  [](auto a, auto b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
        EXPECT_EQ(changed, expected);
        for (const auto& [x, y] : c.pixels) {
            EXPECT_EQ(PixelAt(image, x, y), c.value) << x << "," << y;
        }
    }
}

TEST(MemoryImage, AntiAliasedLineWeights)
{
    MemoryImage image = MakeImage(6, 4, 0x00000000);
    // The line drops half a row per column. At x = 1 it is midway between rows 0 and 1, and the
    // weights 127 and 128 add up to 255; at x = 2 it lies on row 1, which takes the full weight.
    image.DrawLineAntiAliased(0, 0, 4, 2, ColorRgba::White, 0);
    // Weights 255 at the start, 127/128 pairs where the line lies between rows, 127 at the end.
    const uint32_t expected[4][6] = {
        {0xFFFEFEFE, 0x7FFEFEFE, 0, 0, 0, 0},
        {0, 0x80FEFEFE, 0xFFFEFEFE, 0x7FFEFEFE, 0, 0},
        {0, 0, 0, 0x80FEFEFE, 0x7FFEFEFE, 0},
        {0, 0, 0, 0, 0, 0},
    };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(PixelAt(image, x, y), expected[y][x]) << x << "," << y;
        }
    }
    MemoryImage untouched = MakeImage(6, 4, 0x00000000);
    // With mode 1 this method draws nothing, so the image must match a blank one of the same size.
    untouched.DrawLineAntiAliased(0, 0, 4, 2, ColorRgba::White, 1);
    EXPECT_EQ(Checksum(untouched), Checksum(*std::make_unique<MemoryImage>(MakeImage(6, 4, 0))));
}

TEST(MemoryImage, CoverageSpansUseTheirOwnColumns)
{
    MemoryImage image = MakeImage(8, 3, 0x00000000);
    std::vector<uint8_t> map(8 * 3, 0);
    // Row 1 of the map: full coverage at columns 2 and 4, none at 3 and 5.
    map[8 + 2] = 255;
    map[8 + 4] = 255;
    // Row 1, first column 2, four pixels, so columns 2 to 5. If coverage were read from the start
    // of the map's row instead, the third pixel would meet the 255 of map column 2 and column 4
    // alone would change.
    const ScanSpan span{1, 2, 4};
    image.FillScanLinesWithCoverage(&span, 1, ColorRgba(255, 0, 0), 0, map.data(), 0, 0, 8, 0);
    EXPECT_EQ(ChangedPixels(image, 0), (std::vector<std::pair<int, int>>{{2, 1}, {4, 1}}));
    EXPECT_EQ(PixelAt(image, 2, 1), 0xFFFE0000u);

    // A map whose origin lies elsewhere is addressed relative to it.
    MemoryImage shifted = MakeImage(8, 3, 0x00000000);
    const uint8_t small[2] = {0, 255};
    const ScanSpan one{2, 5, 2};
    // The map begins at column 5 of row 2 and is two wide, so column 5 reads 0 and stays, while
    // column 6 reads small[1], which is 255, and is drawn.
    shifted.FillScanLinesWithCoverage(&one, 1, ColorRgba(0, 0, 255), 0, small, 5, 2, 2, 0);
    EXPECT_EQ(ChangedPixels(shifted, 0), (std::vector<std::pair<int, int>>{{6, 2}}));
}

TEST(MemoryImage, ClearRectAndClearAll)
{
    MemoryImage image = MakeImage(4, 4, 0xFFFFFFFF);
    image.ClearRect(IntRect(1, 1, 2, 2));
    // Clearing stores 0 in all four channels, alpha included, instead of blending a colour.
    EXPECT_EQ(PixelAt(image, 1, 1), 0u);
    EXPECT_EQ(PixelAt(image, 3, 3), 0xFFFFFFFFu);
    image.ClearAll();
    EXPECT_EQ(PixelAt(image, 3, 3), 0u);
}

// A long seeded sequence of every drawing operation, pinned to one checksum: faster paths
// written later must give exactly today's pixels.
TEST(MemoryImage, RandomDrawingSequenceIsPinned)
{
    // The C++ standard fixes what mt19937 yields for a seed, and the pinned checksum relies on
    // that. A random draw added, removed or moved changes the numbers after it and with them the
    // checksum.
    std::mt19937 random(20261214);
    auto below = [&](int n) { return int(random() % uint32_t(n)); };
    // Every draw is taken in a named variable: the order in which function arguments are
    // evaluated differs between compilers.
    auto randomColor = [&] {
        // One colour in four is white, taken without further draws; one in four is opaque, and the
        // rest have any alpha from 0 to 255.
        const int pick = below(4);
        if (pick == 0) {
            return ColorRgba::White;
        }
        const int alpha = pick == 1 ? 255 : below(256);
        const int red = below(256);
        const int green = below(256);
        const int blue = below(256);
        return ColorRgba(red, green, blue, alpha);
    };

    std::vector<std::unique_ptr<MemoryImage>> sprites;
    for (int i = 0; i < 4; ++i) {
        // Sides run from 8 to 31 pixels. The positions used for the plain blit below depend on
        // that upper limit.
        const int w = 8 + below(24);
        const int h = 8 + below(24);
        std::vector<uint32_t> pixels(size_t(w * h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Soft-edged disc over a pattern.
                const double dx = x - w / 2.0, dy = y - h / 2.0;
                const double r = std::sqrt(dx * dx + dy * dy) / (std::min(w, h) / 2.0);
                // Opaque within 0.7 of the radius, then falling to 0 at the edge: r = 0.85 gives
                // 0.15 / 0.3 * 255 = 127.5, stored as 127.
                const uint32_t alpha = r >= 1 ? 0 : r < 0.7 ? 255 : uint32_t((1 - r) / 0.3 * 255);
                pixels[size_t(y * w + x)] =
                    (alpha << 24) | (uint32_t(x * 9) << 16) | (uint32_t(y * 7) << 8) | 0x40;
            }
        }
        auto sprite = std::make_unique<MemoryImage>();
        sprite->SetPixels(pixels.data(), w, h, true);
        if (i == 3) {
            sprite->Palettize();
        }
        sprites.push_back(std::move(sprite));
    }

    MemoryImage canvas = MakeImage(96, 80, 0xFF102030);
    for (int step = 0; step < 400; ++step) {
        if (step == 200) {
            canvas.ForceTransparencyFlags(false, true); // leave the opaque fast path
        }
        // All values are drawn before the switch, whether or not the chosen operation uses them,
        // so a change in what one case does with them does not shift the numbers of later steps.
        const int op = below(8);
        const ColorRgba color = randomColor();
        const int mode = below(2);
        MemoryImage& sprite = *sprites[size_t(below(4))];
        const int x = below(60);
        const int y = below(50);
        const int a = below(96);
        const int b = below(80);
        switch (op) {
        case 0:
            // The divisions can give 0, so empty rectangles occur. The largest ends at 59 + 31 =
            // 90 across and 49 + 26 = 75 down, inside the canvas.
            canvas.FillRect(IntRect(x, y, a / 3, b / 3), color, mode);
            break;
        case 1:
        case 2:
            // This call takes no clip rectangle, and the ranges keep it inside: a sprite ends at
            // most at 59 + 31 = 90 across and 49 + 31 = 80 down, on a canvas of 96 by 80. Larger
            // sprites or positions would break that.
            canvas.Blit(&sprite, x, y, IntRect(0, 0, sprite.mWidth, sprite.mHeight), color, mode);
            break;
        case 3:
            canvas.DrawLine(x, y, a, b, color, mode);
            break;
        case 4:
            // The mode is fixed at 0 because this method draws nothing with mode 1. The halves and
            // quarters added to the start put it between pixels.
            canvas.DrawLineAntiAliased(x + 0.5, y + 0.25, a, b, color, 0);
            break;
        case 5:
            // a * 80 + b gives each pair its own number from 0 to 7679. Divided by 1223 it becomes
            // an angle from 0 to just under 6.28, nearly a full turn in radians. The last two
            // values are the sprite's middle.
            canvas.BlitRotated(&sprite, float(x), float(y), IntRect(0, 0, sprite.mWidth, sprite.mHeight),
                               IntRect(0, 0, 96, 80), color, mode, (a * 80 + b) / 1223.0,
                               sprite.mWidth / 2.0f, sprite.mHeight / 2.0f);
            break;
        case 6:
        case 7:
            // The destination may begin 10 pixels left of the canvas and 5 above it; the clip
            // rectangle keeps the drawing 4 pixels inside each edge. The source leaves out the
            // sprite's outermost pixels. Cases 6 and 7 differ in the last flag alone.
            canvas.BlitStretched(&sprite, IntRect(x - 10, y - 5, 5 + a / 2, 5 + b / 2),
                                 IntRect(1, 1, sprite.mWidth - 2, sprite.mHeight - 2), IntRect(4, 4, 88, 72),
                                 color, mode, op == 6);
            break;
        }
    }
    // Hashes the whole canvas after the last step. A mismatch says that some operation changed,
    // not which one; the tests above are the place to narrow it down.
    EXPECT_EQ(Checksum(canvas), 1048081297322317059ull);
}

} // namespace
} // namespace Kesto

namespace Kesto {
namespace {

// Runs the body once with the 256-bit row loops (where the processor has them) and once with
// the 128-bit ones only, so both are held against the scalar references.
template <typename Body> void ForBothVectorWidths(Body body)
{
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "256-bit rows" : "128-bit rows");
        const bool previous = BlendRows::EnableWideRows(wide);
        body();
        // Reached even when an ASSERT fails in the body, since that returns from the body alone.
        BlendRows::EnableWideRows(previous);
    }
}

// The vector row loops must give exactly the words of their scalar references.
TEST(MemoryImage, VectorBlendRowsMatchScalar)
{
    ForBothVectorWidths([] {
        // Seeded inside the body, which runs twice, so both vector widths are tried on the same
        // data.
        std::mt19937 random(5);
        auto pixel = [&] {
            const uint32_t pick = random() % 6;
            // The alphas 0, 255, 1 and 254 each come up at least one time in six, because the
            // special cases begin and end there.
            const uint32_t alpha = pick == 0   ? 0
                                   : pick == 1 ? 255
                                   : pick == 2 ? 1
                                   : pick == 3 ? 254
                                               : random() & 0xFF;
            return (alpha << 24) | (random() & 0xFFFFFF);
        };
        for (int count : {0, 1, 3, 4, 5, 8, 9, 15, 63, 130}) {
            std::vector<uint32_t> src(static_cast<size_t>(count));
            std::vector<uint32_t> dst(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                src[size_t(i)] = pixel();
                dst[size_t(i)] = pixel();
            }
            std::vector<uint32_t> opaque = dst;
            // OverOpaque and CopyOrOverOpaque are meant for destinations of alpha 255, so the
            // random alphas are raised to that first.
            for (uint32_t& p : opaque) {
                p |= 0xFF000000;
            }
            // The loops write in place, so each comparison needs two fresh copies of one
            // destination.
            auto a = opaque, b = opaque;
            BlendRows::OverOpaque(a.data(), src.data(), count);
            BlendRows::OverOpaqueScalar(b.data(), src.data(), count);
            EXPECT_EQ(a, b) << "over opaque, " << count;
            a = opaque;
            b = opaque;
            BlendRows::CopyOrOverOpaque(a.data(), src.data(), count);
            BlendRows::CopyOrOverOpaqueScalar(b.data(), src.data(), count);
            EXPECT_EQ(a, b) << "copy or over opaque, " << count;
            // Over is tried on destinations of mixed alpha and on opaque ones.
            for (const auto* background : {&dst, &opaque}) {
                a = *background;
                b = *background;
                BlendRows::Over(a.data(), src.data(), count);
                BlendRows::OverScalar(b.data(), src.data(), count);
                EXPECT_EQ(a, b) << "over, " << count;
                // Translucent fills, including the smallest and the largest alpha short of 0 and
                // 255.
                for (uint32_t alpha : {1u, 128u, 254u}) {
                    const uint32_t color = (alpha << 24) | (random() & 0xFFFFFF);
                    a = *background;
                    b = *background;
                    BlendRows::Fill(a.data(), count, color);
                    BlendRows::FillScalar(b.data(), count, color);
                    EXPECT_EQ(a, b) << "fill, " << count;
                }
            }
        }
    });
}

// The opaque-destination blit (long runs skipped or copied whole, the rest through the row loop)
// against the plain per-pixel rule: alpha 0 leaves the pixel, 255 copies it, any other alpha
// blends. Sprites hold runs of every class and length (some long enough to be skipped or
// copied whole), alphas 0, 1, 254, 255 and between; blits are clipped at odd offsets and widths.
TEST(MemoryImage, OpaqueDestinationBlitMatchesPerPixelRule)
{
    ForBothVectorWidths([] {
        std::mt19937 random(41);
        const int width = 301;
        const int height = 9;
        std::vector<uint32_t> sprite(size_t(width) * height);
        for (int y = 0; y < height; ++y) {
            int x = 0;
            while (x < width) {
                // Runs are 1 to 70 pixels long, and the last one is cut at the row's end.
                const int run = 1 + int(random() % 70);
                const uint32_t kind = random() % 6;
                for (int i = 0; i < run && x < width; ++i, ++x) {
                    // Kinds 0 to 3 give the whole run one alpha. Kinds 4 and 5 draw a new one for
                    // each pixel, from 1 to 254, so such a run holds no fully transparent or
                    // opaque pixel.
                    const uint32_t alpha = kind == 0   ? 0
                                           : kind == 1 ? 255
                                           : kind == 2 ? 1
                                           : kind == 3 ? 254
                                                       : 1 + random() % 254;
                    sprite[size_t(y) * width + size_t(x)] = (alpha << 24) | (random() & 0xFFFFFF);
                }
            }
        }
        MemoryImage source;
        source.SetPixels(sprite.data(), width, height, true);
        struct Clip
        {
            IntRect from;
            int x, y;
        };
        // The rectangles lie inside the sprite and their targets inside the 320 by 16 destination,
        // which matters because the expected image is built without any clipping. The fourth ends
        // at the sprite's right edge, 250 + 51 = 301, and at its last row; the second reaches
        // destination column 5 + 299 = 304.
        const Clip clips[] = {{{0, 0, width, height}, 0, 0},
                              {{1, 2, 299, 7}, 5, 1},
                              {{37, 0, 33, 9}, 3, 0},
                              {{250, 4, 51, 5}, 11, 3},
                              {{100, 1, 7, 1}, 2, 2}};
        for (const Clip& c : clips) {
            SCOPED_TRACE(c.from.mX);
            std::vector<uint32_t> background(size_t(320) * 16);
            for (uint32_t& p : background) {
                // The alpha is forced to 255, as the path for opaque destinations needs.
                p = 0xFF000000 | (random() & 0xFFFFFF);
            }
            MemoryImage dest;
            dest.SetPixels(background.data(), 320, 16, true);
            std::vector<uint32_t> expected = background;
            for (int j = 0; j < c.from.mHeight; ++j) {
                for (int i = 0; i < c.from.mWidth; ++i) {
                    const uint32_t s = sprite[size_t(c.from.mY + j) * width + size_t(c.from.mX + i)];
                    uint32_t& d = expected[size_t(c.y + j) * 320 + size_t(c.x + i)];
                    const uint32_t a = s >> 24;
                    // Both ends are decided before the blend, so BlendOpaque is called with alphas
                    // from 1 to 254.
                    d = a == 255 ? s : a == 0 ? d : PixelBlend::BlendOpaque(d, s, a);
                }
            }
            dest.Blit(&source, c.x, c.y, c.from, ColorRgba::White, 0);
            const uint32_t* out = dest.GetPixels();
            // Reports just whether the 320 * 16 words match. The trace tells which clip failed,
            // since the five start at different source columns.
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out));
        }
    });
}

// Sprites come in runs: whole groups of transparent source pixels, opaque or partly covered
// destinations, and run edges that split a group, each take their own vector path.
TEST(MemoryImage, VectorOverMatchesScalarOnRuns)
{
    std::mt19937 random(17);
    for (int runLength : {3, 8, 9, 21}) {
        for (int count : {7, 8, 16, 33, 300}) {
            std::vector<uint32_t> src(static_cast<size_t>(count));
            std::vector<uint32_t> dst(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                // Transparent pixels still carry random colours, so a loop that let them into the
                // result would differ from the scalar one.
                const uint32_t kind = uint32_t(i / runLength) % 3;
                const uint32_t alpha = kind == 0 ? 0u : kind == 1 ? 0xFF000000u : random() & 0xFF000000u;
                src[size_t(i)] = alpha | (random() & 0xFFFFFF);
                // The destination's runs are offset from the source's.
                const uint32_t destKind = uint32_t((i + 5) / (runLength + 2)) % 3;
                const uint32_t destAlpha = destKind == 0   ? 0xFF000000u
                                           : destKind == 1 ? 0u
                                                           : random() & 0xFF000000u;
                dst[size_t(i)] = destAlpha | (random() & 0xFFFFFF);
            }
            auto a = dst, b = dst;
            BlendRows::Over(a.data(), src.data(), count);
            BlendRows::OverScalar(b.data(), src.data(), count);
            EXPECT_EQ(a, b) << "runs of " << runLength << ", " << count;
        }
    }
}

// The soft rim of a stretched sprite: runs of pixels whose alpha sum stays below one step (so
// the pixel stays) beside covered runs, cut at every offset against the vector groups.
TEST(MemoryImage, VectorFilteredBlendMatchesScalarOnRuns)
{
    std::mt19937 random(23);
    for (int runLength : {1, 4, 5, 9}) {
        // 41 pixels leave one over after groups of four or eight, and runs of 5 and 9 drift
        // against those groups.
        const int count = 41;
        // Four sums to a pixel, the fourth being alpha. They carry 16 fraction bits, so 65536
        // stands for one step of a channel.
        std::vector<float> sums(size_t(count) * 4);
        for (int i = 0; i < count; ++i) {
            const bool uncovered = (i / runLength) % 2 == 0;
            for (int c = 0; c < 4; ++c) {
                // The alpha sum of an uncovered pixel is at most 65535, just short of one step,
                // while its colour sums stay random. No sum reaches 256 * 65536 = 2^24, and a
                // float holds whole numbers up to there exactly, so the cast loses nothing.
                const uint32_t value = c == 3 && uncovered ? random() % 65536u : random() % (256u << 16);
                sums[size_t(i) * 4 + size_t(c)] = float(value);
            }
        }
        std::vector<uint32_t> a(static_cast<size_t>(count));
        for (uint32_t& p : a) {
            p = random();
        }
        std::vector<uint32_t> b = a;
        BlendRows::Filtered(a.data(), sums.data(), count);
        BlendRows::FilteredScalar(b.data(), sums.data(), count);
        EXPECT_EQ(a, b) << "runs of " << runLength;
    }
}

TEST(MemoryImage, VectorFilteredBlendMatchesScalar)
{
    std::mt19937 random(3);
    // A count of 0 leaves the vectors empty, and the loops must not read them. 1 to 3 stay below a
    // group of four, and 17 is one more than four such groups.
    for (int count : {0, 1, 2, 3, 17, 64}) {
        std::vector<float> sums(size_t(count) * 4);
        for (size_t i = 0; i < sums.size(); ++i) {
            // Whole sums whose top 16 bits run over 0..255, with exact zeros for some alphas.
            const uint32_t value = random() % 4 == 0 ? 0 : random() % (256u << 16);
            sums[i] = float(value);
        }
        std::vector<uint32_t> a(static_cast<size_t>(count));
        for (uint32_t& p : a) {
            p = random();
        }
        std::vector<uint32_t> b = a;
        BlendRows::Filtered(a.data(), sums.data(), count);
        BlendRows::FilteredScalar(b.data(), sums.data(), count);
        EXPECT_EQ(a, b) << count;
    }
}

} // namespace
} // namespace Kesto
