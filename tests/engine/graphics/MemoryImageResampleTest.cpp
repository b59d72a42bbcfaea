#include "engine/graphics/BlendRows.h"
#include "tests/engine/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace Kesto {
namespace {

using namespace GraphicsTesting;

const IntRect kWholeClip(0, 0, 100, 100);

TEST(MemoryImage, BlitAtFloatAtAnIntegerPosition)
{
    MemoryImage dest = MakeImage(10, 10, 0xFF000000);
    MemoryImage source = MakeImage(5, 4, 0xFFFFFFFF);
    dest.BlitAtFloat(&source, 2.0f, 3.0f, IntRect(0, 0, 5, 4), kWholeClip, ColorRgba::White, 0);
    EXPECT_TRUE(source.mDrawn);
    // The top-left sample has coverage 254, so 255 becomes 253; the first and last source
    // columns and the last source row are left out.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x <= 5 && y >= 3 && y <= 5;
            EXPECT_EQ(PixelAt(dest, x, y), inside ? 0xFFFDFDFD : 0xFF000000) << x << "," << y;
        }
    }
}

TEST(MemoryImage, RotatedBlitModes)
{
    struct Case
    {
        const char* name;
        uint32_t dest;
        uint32_t source;
        ColorRgba color;
        int mode;
        uint32_t expected;
    };
    const Case cases[] = {
        {"additive keeps destination alpha", 0x80101010, 0xFFFFFFFF, ColorRgba::White, 1, 0x80FFFFFF},
        {"any mode but 0 adds", 0xFF000000, 0xFF808080, ColorRgba::White, 7, 0xFF7F7F7F},
        {"coloured normal", 0xFF000000, 0xFFFFFFFF, ColorRgba(255, 0, 127), 0, 0xFFFC007E},
        // Coverage 254 scaled by alpha 128 is 127: blended with the opaque destination.
        {"translucent colour blends", 0xFF000000, 0xFFFFFFFF, ColorRgba(255, 255, 255, 128), 0, 0xFF7E7E7E},
        {"coloured additive", 0xFF000000, 0xFFFFFFFF, ColorRgba(255, 0, 0, 128), 1, 0xFF7E0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage dest = MakeImage(6, 6, c.dest);
        MemoryImage source = MakeImage(4, 4, c.source);
        dest.BlitRotated(&source, 1.0f, 1.0f, IntRect(0, 0, 4, 4), kWholeClip, c.color, c.mode, 0.0, 0.0f,
                         0.0f);
        EXPECT_EQ(PixelAt(dest, 2, 2), c.expected) << std::hex << PixelAt(dest, 2, 2);
        EXPECT_EQ(PixelAt(dest, 1, 1), c.dest);
    }
}

TEST(MemoryImage, PositiveAngleTurnsCounterClockwise)
{
    // A bar red on the left, blue on the right, turned by a quarter about its middle.
    std::vector<uint32_t> bar(20 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 20; ++x) {
            bar[size_t(y * 20 + x)] = x < 10 ? 0xFFFF0000 : 0xFF0000FF;
        }
    }
    MemoryImage source;
    source.SetPixels(bar.data(), 20, 4, true);
    MemoryImage dest = MakeImage(60, 60, 0xFF000000);
    dest.BlitRotated(&source, 20.0f, 28.0f, IntRect(0, 0, 20, 4), kWholeClip, ColorRgba::White, 0,
                     std::numbers::pi / 2, 10.0f, 2.0f);
    // The right end now points up the screen.
    EXPECT_EQ(PixelAt(dest, 30, 24) & 0xFF, 0xFDu);
    EXPECT_EQ(PixelAt(dest, 30, 36) >> 16 & 0xFF, 0xFDu);
    EXPECT_EQ(PixelAt(dest, 36, 30), 0xFF000000u);
}

TEST(MemoryImage, ResamplingOutsideTheClipOrFromABadSourceDrawsNothing)
{
    MemoryImage source = MakeImage(4, 4, 0xFFFFFFFF);
    struct Case
    {
        const char* name;
        IntRect sourceRect;
        IntRect clip;
        IntRect dest;
    };
    const Case cases[] = {
        {"clip elsewhere", {0, 0, 4, 4}, {50, 50, 10, 10}, {0, 0, 8, 8}},
        {"negative source position", {-1, 0, 4, 4}, kWholeClip, {0, 0, 8, 8}},
        {"source past the edge", {1, 1, 4, 4}, kWholeClip, {0, 0, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage dest = MakeImage(20, 20, 0xFF000000);
        const uint64_t before = Checksum(dest);
        dest.BlitRotated(&source, 2.0f, 2.0f, c.sourceRect, c.clip, ColorRgba::White, 0, 0.3, 1.0f, 1.0f);
        dest.BlitStretched(&source, c.dest, c.sourceRect, c.clip, ColorRgba::White, 0, true);
        dest.BlitStretched(&source, c.dest, c.sourceRect, c.clip, ColorRgba::White, 0, false);
        EXPECT_EQ(Checksum(dest), before);
    }
    MemoryImage dest = MakeImage(20, 20, 0xFF000000);
    const uint64_t before = Checksum(dest);
    dest.BlitStretched(&source, IntRect(0, 0, 0, 8), IntRect(0, 0, 4, 4), kWholeClip, ColorRgba::White, 0,
                       false);
    dest.BlitStretched(&source, IntRect(0, 0, 8, 0), IntRect(0, 0, 4, 4), kWholeClip, ColorRgba::White, 0,
                       true);
    EXPECT_EQ(Checksum(dest), before);
}

TEST(MemoryImage, NearestStretchRepeatsColumns)
{
    const uint32_t row[4] = {0xFF000011, 0xFF000022, 0xFF000033, 0xFF000044};
    MemoryImage source;
    source.SetPixels(row, 4, 1, true);
    MemoryImage dest = MakeImage(8, 1, 0xFF000000);
    dest.BlitStretched(&source, IntRect(0, 0, 8, 1), IntRect(0, 0, 4, 1), kWholeClip, ColorRgba::White, 0,
                       true);
    for (int x = 0; x < 8; ++x) {
        // An opaque pixel through the general blend keeps (value * 255) >> 8.
        const uint32_t value = (row[x / 2] & 0xFF) * 255 >> 8;
        EXPECT_EQ(PixelAt(dest, x, 0), 0xFF000000 | value) << x;
    }

    // A colour modulates the nearest stretch as it does a plain blit.
    MemoryImage colored = MakeImage(8, 1, 0xFF000000);
    MemoryImage reference = MakeImage(1, 1, 0xFF000000);
    colored.BlitStretched(&source, IntRect(0, 0, 8, 1), IntRect(0, 0, 4, 1), kWholeClip,
                          ColorRgba(255, 0, 0, 200), 0, true);
    reference.Blit(&source, 0, 0, IntRect(3, 0, 1, 1), ColorRgba(255, 0, 0, 200), 0);
    EXPECT_EQ(PixelAt(colored, 7, 0), PixelAt(reference, 0, 0));
}

TEST(MemoryImage, FilteredStretch)
{
    // Halving a uniform image keeps it uniform: full weights sum to 255 exactly.
    MemoryImage white = MakeImage(8, 8, 0xFFFFFFFF);
    MemoryImage halved = MakeImage(4, 4, 0xFF000000);
    halved.BlitStretched(&white, IntRect(0, 0, 4, 4), IntRect(0, 0, 8, 8), kWholeClip, ColorRgba::White, 0,
                         false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(PixelAt(halved, x, y), 0xFFFEFEFEu) << x << "," << y;
        }
    }

    // Enlarging reaches the source's last column without reading past it.
    std::vector<uint32_t> pixels(9, 0xFFFF0000);
    for (int y = 0; y < 3; ++y) {
        pixels[size_t(y * 3 + 2)] = 0xFF0000FF;
    }
    MemoryImage source;
    source.SetPixels(pixels.data(), 3, 3, true);
    MemoryImage enlarged = MakeImage(7, 7, 0xFF000000);
    enlarged.BlitStretched(&source, IntRect(0, 0, 7, 7), IntRect(0, 0, 3, 3), kWholeClip, ColorRgba::White, 0,
                           false);
    EXPECT_EQ(PixelAt(enlarged, 6, 3), 0xFF0000FEu);
    EXPECT_EQ(PixelAt(enlarged, 0, 3), 0xFFFE0000u);

    // The filtered stretch ignores the colour.
    MemoryImage tinted = MakeImage(7, 7, 0xFF000000);
    tinted.BlitStretched(&source, IntRect(0, 0, 7, 7), IntRect(0, 0, 3, 3), kWholeClip, ColorRgba(9, 9, 9, 9),
                         1, false);
    EXPECT_EQ(Checksum(tinted), Checksum(enlarged));
}

// A pixel-form source takes the vector passes (the vertical pass first when shrinking in height);
// the palette form of the same picture takes the plain horizontal-first one. Both must give the
// same pixels, at the image's edges and for sizes met again from other source areas.
TEST(MemoryImage, FilteredStretchFromPaletteFormMatchesPixelForm)
{
    std::mt19937 random(29);
    std::vector<uint32_t> colors;
    for (int i = 0; i < 48; ++i) {
        const uint32_t alpha = i % 4 == 0 ? 0 : i % 4 == 1 ? 255 : random() & 0xFF;
        colors.push_back((alpha << 24) | (random() & 0xFFFFFF));
    }
    std::vector<uint32_t> sprite(19 * 13);
    for (uint32_t& p : sprite) {
        p = colors[random() % colors.size()];
    }
    struct Case
    {
        IntRect dest;
        IntRect source;
    };
    const Case cases[] = {
        {IntRect(2, 3, 40, 30), IntRect(0, 0, 19, 13)},   // enlarged both ways
        {IntRect(1, 1, 57, 9), IntRect(3, 2, 16, 11)},    // wider, reaching the last column
        {IntRect(0, 0, 7, 26), IntRect(1, 0, 17, 13)},    // narrower, taller
        {IntRect(5, 4, 20, 20), IntRect(0, 0, 19, 13)},   // barely wider
        {IntRect(-6, -3, 50, 40), IntRect(2, 1, 15, 10)}, // clipped at the top left
        {IntRect(3, 2, 9, 5), IntRect(0, 0, 19, 13)},     // shrunk both ways
        {IntRect(1, 1, 9, 5), IntRect(2, 1, 15, 10)},     // the same size from another area
        {IntRect(0, 7, 30, 6), IntRect(0, 0, 19, 13)},    // wider and shorter
        {IntRect(-2, -1, 9, 5), IntRect(1, 2, 17, 11)},   // shrunk, clipped at the top left
        {IntRect(58, 44, 9, 7), IntRect(0, 0, 19, 13)},   // shrunk, clipped at the bottom right
        {IntRect(4, 4, 1, 1), IntRect(0, 0, 19, 13)},     // to one pixel
        {IntRect(9, 9, 18, 12), IntRect(0, 0, 19, 13)},   // one column and row fewer
        {IntRect(3, 2, 9, 5), IntRect(0, 0, 19, 13)},     // the first shrink again
    };
    for (const Case& c : cases) {
        MemoryImage direct;
        direct.SetPixels(sprite.data(), 19, 13, true);
        MemoryImage palettized(direct);
        ASSERT_TRUE(palettized.Palettize());
        for (uint32_t background : {0xFF203040u, 0x60203040u}) {
            MemoryImage a = MakeImage(64, 48, background);
            MemoryImage b = MakeImage(64, 48, background);
            MemoryImage untouched = MakeImage(64, 48, background);
            a.BlitStretched(&direct, c.dest, c.source, IntRect(0, 0, 64, 48), ColorRgba::White, 0, false);
            b.BlitStretched(&palettized, c.dest, c.source, IntRect(0, 0, 64, 48), ColorRgba::White, 0, false);
            EXPECT_EQ(Checksum(a), Checksum(b)) << c.dest.mWidth << "x" << c.dest.mHeight;
            EXPECT_NE(Checksum(a), Checksum(untouched));
        }
    }
}

// A filtered stretch that keeps the size blends the source rows straight in: the same pixels
// as the filter, from pixel and palette sources, over opaque and translucent destinations,
// with clips and positions cutting every edge, on the 256-bit and the 128-bit loops.
TEST(MemoryImage, UnscaledFilteredStretchMatchesTheFilter)
{
    std::mt19937 random(41);
    const uint32_t alphas[] = {0, 1, 2, 127, 128, 254, 255};
    // Alphas come in runs (clear, opaque and between, as sprites have them) of 1 to 19 pixels.
    auto randomSprite = [&](int width, int height, bool fewColours) {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        uint32_t alpha = 0;
        int run = 0;
        for (uint32_t& p : pixels) {
            if (run-- == 0) {
                run = int(random() % 19);
                alpha = alphas[random() % std::size(alphas)];
            }
            // Palette sources keep to a few colours so they fit in one.
            const uint32_t a = !fewColours && alpha == 128 && random() % 2 == 0 ? random() & 0xFF : alpha;
            p = (a << 24) | (random() & (fewColours ? 0x808080 : 0xFFFFFF));
        }
        return pixels;
    };
    struct Case
    {
        IntRect dest;
        IntRect source;
        IntRect clip;
    };
    const Case cases[] = {
        {IntRect(3, 2, 23, 17), IntRect(0, 0, 23, 17), IntRect(0, 0, 40, 30)},   // whole sprite
        {IntRect(5, 4, 9, 6), IntRect(7, 5, 9, 6), IntRect(0, 0, 40, 30)},       // a part of it
        {IntRect(-4, -3, 23, 17), IntRect(0, 0, 23, 17), IntRect(0, 0, 40, 30)}, // off the top left
        {IntRect(30, 20, 23, 17), IntRect(0, 0, 23, 17), IntRect(0, 0, 40, 30)}, // off the bottom right
        {IntRect(3, 2, 23, 17), IntRect(0, 0, 23, 17), IntRect(6, 5, 11, 7)},    // clip inside
        {IntRect(3, 2, 23, 17), IntRect(0, 0, 23, 17), IntRect(-5, -5, 100, 9)}, // clip past the image
        {IntRect(1, 1, 1, 1), IntRect(22, 16, 1, 1), IntRect(0, 0, 40, 30)},     // one pixel
        {IntRect(2, 9, 17, 1), IntRect(3, 4, 17, 1), IntRect(0, 0, 40, 30)},     // one odd row
        {IntRect(2, 9, 1, 13), IntRect(3, 4, 1, 13), IntRect(0, 0, 40, 30)},     // one column
        {IntRect(0, 0, 23, 17), IntRect(0, 0, 23, 17), IntRect(50, 50, 10, 10)}, // clipped away
    };
    for (bool palette : {false, true}) {
        const std::vector<uint32_t> sprite = randomSprite(23, 17, palette);
        MemoryImage source;
        source.SetPixels(sprite.data(), 23, 17, true);
        if (palette) {
            ASSERT_TRUE(source.Palettize());
        }
        for (bool wide : {true, false}) {
            const bool previousWide = BlendRows::EnableWideRows(wide);
            for (const Case& c : cases) {
                for (bool translucent : {false, true}) {
                    std::vector<uint32_t> background = randomSprite(40, 30, false);
                    if (!translucent) {
                        for (uint32_t& p : background) {
                            p |= 0xFF000000u;
                        }
                    }
                    MemoryImage filtered;
                    filtered.SetPixels(background.data(), 40, 30, true);
                    MemoryImage shortcut(filtered);
                    const bool previous = MemoryImage::EnableUnscaledStretch(false);
                    filtered.BlitStretched(&source, c.dest, c.source, c.clip, ColorRgba::White, 0, false);
                    MemoryImage::EnableUnscaledStretch(true);
                    shortcut.BlitStretched(&source, c.dest, c.source, c.clip, ColorRgba::White, 0, false);
                    MemoryImage::EnableUnscaledStretch(previous);
                    for (int i = 0; i < 40 * 30; ++i) {
                        ASSERT_EQ(shortcut.GetPixels()[i], filtered.GetPixels()[i])
                            << "pixel " << i % 40 << "," << i / 40 << " of " << c.dest.mX << "," << c.dest.mY
                            << (palette ? " palette" : "") << (wide ? " wide" : "")
                            << (translucent ? " translucent" : "");
                    }
                }
            }
            BlendRows::EnableWideRows(previousWide);
        }
    }
}

// The clips a drawing of `drawn` is cut by in the tables below: its edges, one-pixel strips,
// odd offsets inside, clips reaching past the image and a few seeded ones.
std::vector<IntRect> ClipsAcross(const IntRect& drawn, int width, int height, uint32_t seed)
{
    const int x = drawn.mX, y = drawn.mY, w = drawn.mWidth, h = drawn.mHeight;
    std::vector<IntRect> clips = {
        IntRect(x, y, 1, h),                     // the first column
        IntRect(x + w - 1, y, 1, h),             // the last column
        IntRect(x, y, w, 1),                     // the first row
        IntRect(x, y + h - 1, w, 1),             // the last row
        IntRect(x + 3, y + 2, 5, 7),             // odd offsets inside
        IntRect(x + 1, y + 1, w / 2, h / 3),     // the top left part
        IntRect(x + w / 2, y + h / 2, w, h),     // the bottom right part and on
        IntRect(x + w / 2, y + h / 2, 1, 1),     // one pixel in the middle
        IntRect(-7, y + h / 3, width + 14, 2),   // a strip across, past the image
        IntRect(x + w / 3, -5, 3, height + 10),  // a strip down, past the image
        IntRect(x - 2, y - 2, 3, 3),             // the top-left corner
        IntRect(x + w - 2, y + h - 2, 5, 5),     // the bottom-right corner
    };
    std::mt19937 random(seed);
    for (int i = 0; i < 12; ++i) {
        const int cx = int(random() % uint32_t(width)) - 2;
        const int cy = int(random() % uint32_t(height)) - 2;
        clips.push_back(IntRect(cx, cy, 1 + int(random() % 17), 1 + int(random() % 13)));
    }
    return clips;
}

// Compares a drawing clipped to `clip` with the same drawing made whole: inside the clip every
// pixel the same, outside it the background untouched.
void ExpectClippedPartOfWhole(MemoryImage& part, MemoryImage& whole, uint32_t background, const IntRect& clip,
                              const std::string& what)
{
    const std::vector<uint32_t> untouched(size_t(part.mWidth) * size_t(part.mHeight), background);
    EXPECT_TRUE(ClippedPartOfWhole(PixelsOf(part), PixelsOf(whole), untouched,
                                   clip.Intersection(IntRect(0, 0, part.mWidth, part.mHeight)), part.mWidth))
        << what;
}

// A stretch drawn clipped writes exactly the pixels the whole stretch writes inside the clip
// (a partial repaint paints a screen in parts): filtered and nearest, larger and smaller, from
// pixel and palette sources, coloured and not, on the wide and the narrow loops.
TEST(MemoryImage, ClippedStretchWritesThePixelsOfTheWholeStretch)
{
    std::mt19937 random(73);
    std::vector<uint32_t> sprite(23 * 17);
    for (uint32_t& p : sprite) {
        // Few colours, so that the palette form can hold them.
        const uint32_t alphas[] = {0, 255, 255, 128, 37};
        p = (alphas[random() % 5] << 24) | (random() & 0x80C0C0);
    }
    MemoryImage direct;
    direct.SetPixels(sprite.data(), 23, 17, true);
    MemoryImage palettized(direct);
    ASSERT_TRUE(palettized.Palettize());
    struct Case
    {
        const char* what;
        IntRect dest;
        IntRect source;
    };
    const Case cases[] = {
        {"enlarged", IntRect(3, 2, 47, 37), IntRect(0, 0, 23, 17)},
        {"enlarged by a little", IntRect(5, 4, 26, 19), IntRect(0, 0, 23, 17)},
        {"shrunk", IntRect(4, 3, 13, 9), IntRect(0, 0, 23, 17)},
        {"shrunk by a little", IntRect(2, 1, 21, 16), IntRect(0, 0, 23, 17)},
        {"wider and shorter", IntRect(1, 6, 53, 7), IntRect(2, 3, 19, 11)},
        {"narrower and taller", IntRect(9, 0, 6, 44), IntRect(1, 1, 21, 15)},
        {"a part, odd sizes", IntRect(7, 5, 31, 29), IntRect(3, 2, 11, 13)},
        {"past the top left", IntRect(-9, -5, 41, 33), IntRect(0, 0, 23, 17)},
        {"past the bottom right", IntRect(40, 30, 37, 29), IntRect(0, 0, 23, 17)},
        {"unscaled", IntRect(6, 5, 23, 17), IntRect(0, 0, 23, 17)},
    };
    struct Look
    {
        bool fast;
        ColorRgba color;
    };
    const Look looks[] = {
        {false, ColorRgba::White},
        {true, ColorRgba::White},
        {true, ColorRgba(200, 100, 50, 180)},
        {true, ColorRgba(90, 90, 90, 255)},
    };
    const bool previousWide = BlendRows::EnableWideRows(true);
    for (bool wide : {true, false}) {
        BlendRows::EnableWideRows(wide);
        for (const Case& c : cases) {
            for (const Look& look : looks) {
                for (MemoryImage* source : {&direct, &palettized}) {
                    for (uint32_t background : {0xFF203040u, 0x60406080u}) {
                        const std::string what = std::string(c.what) + (look.fast ? " nearest" : " filtered") +
                                                 (source == &palettized ? " palette" : "") +
                                                 (wide ? " wide" : "") +
                                                 (background >> 24 == 0xFF ? "" : " translucent");
                        MemoryImage whole = MakeImage(64, 48, background);
                        whole.BlitStretched(source, c.dest, c.source, IntRect(0, 0, 64, 48), look.color, 0,
                                            look.fast);
                        for (const IntRect& clip : ClipsAcross(c.dest, 64, 48, 5)) {
                            MemoryImage part = MakeImage(64, 48, background);
                            part.BlitStretched(source, c.dest, c.source, clip, look.color, 0, look.fast);
                            ExpectClippedPartOfWhole(part, whole, background, clip, what);
                        }
                    }
                }
            }
        }
    }
    BlendRows::EnableWideRows(previousWide);
}

// The same for the rotated blit and the blit at a fractional position.
TEST(MemoryImage, ClippedRotatedBlitWritesThePixelsOfTheWholeBlit)
{
    std::mt19937 random(79);
    std::vector<uint32_t> sprite(21 * 15);
    for (uint32_t& p : sprite) {
        const uint32_t alpha = random() % 3 == 0 ? 0 : random() % 2 == 0 ? 255 : random() & 0xFF;
        p = (alpha << 24) | (random() & 0xFFFFFF);
    }
    MemoryImage source;
    source.SetPixels(sprite.data(), 21, 15, true);
    struct Case
    {
        const char* what;
        float x, y;
        IntRect source;
        double angle;
        float centerX, centerY;
    };
    const Case cases[] = {
        {"fractional position", 7.375f, 5.625f, IntRect(0, 0, 21, 15), 0.0, 0.0f, 0.0f},
        {"whole position", 9.0f, 4.0f, IntRect(2, 1, 17, 12), 0.0, 0.0f, 0.0f},
        {"a small turn", 15.25f, 10.5f, IntRect(0, 0, 21, 15), 0.3, 10.5f, 7.5f},
        {"a quarter turn", 20.0f, 12.0f, IntRect(0, 0, 21, 15), std::numbers::pi / 2, 10.0f, 7.0f},
        {"turned back", 18.7f, 9.1f, IntRect(1, 2, 19, 11), -1.1, 4.0f, 3.0f},
        {"past the top left", -6.5f, -4.25f, IntRect(0, 0, 21, 15), 0.2, 10.5f, 7.5f},
        {"past the bottom right", 52.5f, 38.5f, IntRect(0, 0, 21, 15), -0.4, 10.5f, 7.5f},
    };
    struct Look
    {
        ColorRgba color;
        int mode;
    };
    const Look looks[] = {{ColorRgba::White, 0}, {ColorRgba(255, 128, 0, 160), 0}, {ColorRgba::White, 1}};
    for (const Case& c : cases) {
        for (const Look& look : looks) {
            const std::string what = std::string(c.what) + " mode " + std::to_string(look.mode) +
                                      (look.color == ColorRgba::White ? "" : " coloured");
            const uint32_t background = 0xC0304050;
            MemoryImage whole = MakeImage(64, 48, background);
            whole.BlitRotated(&source, c.x, c.y, c.source, IntRect(0, 0, 64, 48), look.color, look.mode, c.angle,
                              c.centerX, c.centerY);
            const IntRect drawn(int(c.x) - 6, int(c.y) - 6, c.source.mWidth + 6, c.source.mHeight + 6);
            for (const IntRect& clip : ClipsAcross(drawn, 64, 48, 11)) {
                MemoryImage part = MakeImage(64, 48, background);
                part.BlitRotated(&source, c.x, c.y, c.source, clip, look.color, look.mode, c.angle, c.centerX,
                                 c.centerY);
                ExpectClippedPartOfWhole(part, whole, background, clip, what);
            }
        }
    }
}

TEST(MemoryImage, ClipStretchMapsTheClippedDestinationBack)
{
    RealRect area;
    IntRect dest;
    ASSERT_TRUE(MemoryImage::ClipStretch(IntRect(10, 0, 20, 10), IntRect(5, 0, 100, 100),
                                         IntRect(0, 0, 40, 20), area, dest));
    EXPECT_EQ(dest, IntRect(5, 0, 35, 20));
    EXPECT_DOUBLE_EQ(area.mX, 12.5);
    EXPECT_DOUBLE_EQ(area.mWidth, 17.5);
    EXPECT_DOUBLE_EQ(area.mHeight, 10.0);
    EXPECT_FALSE(MemoryImage::ClipStretch(IntRect(0, 0, 4, 4), IntRect(50, 50, 5, 5), IntRect(0, 0, 8, 8),
                                          area, dest));
}

} // namespace
} // namespace Kesto
