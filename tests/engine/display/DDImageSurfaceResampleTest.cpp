// Stretched, mirrored and rotated drawing into a plain surface buffer in 565, 555 and 888,
// checked pixel by pixel against values worked out by hand from the blend formulas.
#include "engine/display/DDImageSurfaceResample.h"

#include "engine/display/NativeDisplay.h"
#include "tests/engine/display/DisplayTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace Kesto {
namespace {

struct Layout
{
    const char* name;
    int bitCount;
    uint32_t red, green, blue;
};

const Layout k565{"565", 16, 0xF800, 0x07E0, 0x001F};
const Layout k555{"555", 16, 0x7C00, 0x03E0, 0x001F};
const Layout k888{"888", 32, 0xFF0000, 0x00FF00, 0x0000FF};

// A w by h surface in one layout, filled with one pixel value.
struct Surface
{
    NativeDisplay display;
    std::vector<uint8_t> bytes;
    int width, height, pitch;
    ResampleTarget target;

    Surface(const Layout& l, int w, int h, uint32_t fill) : width(w), height(h)
    {
        display.SetPixelFormat(l.bitCount, l.red, l.green, l.blue);
        pitch = w * l.bitCount / 8 + 4; // a pitch wider than the row, as surfaces have
        bytes.assign(size_t(pitch) * h, 0);
        target = ResampleTarget::From(bytes.data(), pitch, l.bitCount, l.red, l.green, l.blue, display);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Set(x, y, fill);
            }
        }
    }
    uint32_t At(int x, int y) const
    {
        const uint8_t* row = bytes.data() + size_t(y) * pitch;
        return target.bitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                     : reinterpret_cast<const uint32_t*>(row)[x];
    }
    void Set(int x, int y, uint32_t v)
    {
        uint8_t* row = bytes.data() + size_t(y) * pitch;
        if (target.bitCount == 16) {
            reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
        } else {
            reinterpret_cast<uint32_t*>(row)[x] = v;
        }
    }
    // An opaque colour in this surface's format.
    uint32_t Pack(int r, int g, int b) const
    {
        return (uint32_t(r) >> (8 - display.mRedBits) << display.mRedShift) |
               (uint32_t(g) >> (8 - display.mGreenBits) << display.mGreenShift) |
               (uint32_t(b) >> (8 - display.mBlueBits) << display.mBlueShift);
    }
    // What an opaque stretch writes for a native word: its low 16 bits on a 16-bit surface.
    uint32_t Written(uint32_t v) const { return target.bitCount == 16 ? (v & 0xFFFF) : v; }
    // A native source word: premultiplied by alpha, packed, alpha on top.
    uint32_t Native(int a, int r, int g, int b) const
    {
        return (uint32_t(a) << 24) | Pack(r * a / 255, g * a / 255, b * a / 255);
    }
};

// A source whose pixel (x, y) has a distinct opaque colour.
std::vector<uint32_t> Gradient(const Surface& s, int w, int h)
{
    std::vector<uint32_t> words;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            words.push_back(s.Native(255, x * 12, y * 12, 200));
        }
    }
    return words;
}

class DDImageSurfaceResample : public ::testing::TestWithParam<Layout>
{};

INSTANTIATE_TEST_SUITE_P(Formats, DDImageSurfaceResample, ::testing::Values(k565, k555, k888),
                         [](const auto& info) { return std::string("Rgb") + info.param.name; });

TEST_P(DDImageSurfaceResample, StretchEnlargesEachPixelToABlockAndShrinksByEveryOther)
{
    Surface s(GetParam(), 24, 24, 0);
    const std::vector<uint32_t> big = Gradient(s, 10, 10);
    StretchOnSurface(s.target, {big.data(), nullptr, 10}, RealRect(0, 0, 10, 10), IntRect(2, 3, 20, 20),
                     ColorRgba::White, 0, false);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(s.At(2 + x, 3 + y), s.Written(big[size_t(y / 2) * 10 + x / 2])) << x << "," << y;
        }
    }
    EXPECT_EQ(s.At(1, 3), 0u);
    EXPECT_EQ(s.At(22, 3), 0u);
    EXPECT_EQ(s.At(2, 23), 0u);

    Surface t(GetParam(), 10, 10, 0);
    const std::vector<uint32_t> src = Gradient(t, 20, 20);
    StretchOnSurface(t.target, {src.data(), nullptr, 20}, RealRect(0, 0, 20, 20), IntRect(0, 0, 10, 10),
                     ColorRgba::White, 0, false);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            ASSERT_EQ(t.At(x, y), t.Written(t.Native(255, 2 * x * 12, 2 * y * 12, 200))) << x << "," << y;
        }
    }
}

TEST_P(DDImageSurfaceResample, StretchBlendsFollowTheFormulas)
{
    const Layout l = GetParam();
    struct Case
    {
        const char* what;
        uint32_t dest;  // destination pixel before
        int a, r, g, b; // source pixel
        ColorRgba color;
        int mode;
        uint32_t want565, want555, want888;
    };
    const ColorRgba halfGrey(128, 128, 128, 255);
    const Case cases[] = {
        {"transparent leaves", 0xFFFF, 0, 255, 0, 0, ColorRgba::White, 0, 0xFFFF, 0xFFFF, 0xFFFF},
        // On 32 bits the source's alpha byte lands in the ignored top byte.
        {"opaque replaces", 0x1234, 255, 255, 0, 0, ColorRgba::White, 0, 0xF800, 0x7C00, 0xFFFF0000},
        // Half red over white: destination scaled by 128/256 per channel, then the premultiplied
        // source added.
        {"half alpha", 0xFFFFFFFF, 128, 255, 0, 0, ColorRgba::White, 0, 0xFBEF, 0x7DEF, 0x80FF7F7F},
        // A colour of alpha 0 makes every weight 0: skipped.
        {"colour alpha 0 skips", 0x0421, 255, 255, 255, 255, ColorRgba(255, 0, 0, 0), 0, 0x0421, 0x0421,
         0x0421},
        // Source alpha 1 with colour alpha 254: 1 * 254 / 255 = 0, skipped.
        {"weight below one skips", 0x0421, 1, 255, 255, 255, ColorRgba(10, 20, 30, 254), 0, 0x0421, 0x0421,
         0x0421},
        // Opaque white modulated by (128, 128, 128): each channel of the source times 128 >> 8.
        {"colour modulates", 0, 255, 255, 255, 255, halfGrey, 0, 0x7BEF, 0x3DEF, 0x7F7F7F},
        // Additive red onto full red saturates red and keeps green and blue.
        {"additive saturates", 0xF800 | 0x0100 | 0x0003, 255, 255, 0, 0, ColorRgba::White, 1, 0xF903, 0x7D03,
         0xFFF903},
        {"additive black skips", 0x0421, 0, 0, 0, 0, ColorRgba::White, 1, 0x0421, 0x0421, 0x0421},
        // Additive with half grey: each source channel times 128 >> 8 added to the destination.
        {"additive colour", 0x0841, 255, 255, 255, 255, halfGrey, 1, 0x8430, 0x4630, 0x7F87C0},
    };
    for (const Case& c : cases) {
        const uint32_t want = l.bitCount == 32 ? c.want888 : l.green == 0x7E0 ? c.want565 : c.want555;
        const uint32_t dest = l.bitCount == 16 ? (c.dest & 0xFFFF) : c.dest;
        Surface s(l, 3, 1, dest);
        const uint32_t v = s.Native(c.a, c.r, c.g, c.b);
        StretchOnSurface(s.target, {&v, nullptr, 1}, RealRect(0, 0, 1, 1), IntRect(1, 0, 1, 1), c.color,
                         c.mode, false);
        EXPECT_EQ(s.At(1, 0), want) << c.what << " in " << l.name;
        EXPECT_EQ(s.At(0, 0), dest) << c.what;
        EXPECT_EQ(s.At(2, 0), dest) << c.what;
    }
}

TEST_P(DDImageSurfaceResample, AdditiveStretchSaturatesEachChannelAlone)
{
    Surface s(GetParam(), 1, 1, 0);
    const uint32_t dest = s.Pack(255, 64, 8);
    s.Set(0, 0, dest);
    const uint32_t v = s.Native(255, 255, 0, 0);
    StretchOnSurface(s.target, {&v, nullptr, 1}, RealRect(0, 0, 1, 1), IntRect(0, 0, 1, 1), ColorRgba::White,
                     1, false);
    EXPECT_EQ(s.At(0, 0), dest);
    const uint32_t green = s.Native(255, 0, 255, 0);
    StretchOnSurface(s.target, {&green, nullptr, 1}, RealRect(0, 0, 1, 1), IntRect(0, 0, 1, 1),
                     ColorRgba::White, 1, false);
    EXPECT_EQ(s.At(0, 0), s.Pack(255, 255, 8));
}

TEST_P(DDImageSurfaceResample, MirroredStretchFlipsLeftToRightAndPalettesReadTheirEntries)
{
    Surface s(GetParam(), 4, 2, 0);
    const uint32_t palette[2] = {s.Native(255, 255, 0, 0), s.Native(255, 0, 0, 255)};
    const uint8_t indices[2] = {0, 1}; // red left, blue right
    StretchOnSurface(s.target, {palette, indices, 2}, RealRect(0, 0, 2, 1), IntRect(0, 0, 4, 2),
                     ColorRgba::White, 0, true);
    const uint32_t red = s.Written(palette[0]);
    const uint32_t blue = s.Written(palette[1]);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(s.At(0, y), blue);
        EXPECT_EQ(s.At(1, y), blue);
        EXPECT_EQ(s.At(2, y), red);
        EXPECT_EQ(s.At(3, y), red);
    }
}

TEST_P(DDImageSurfaceResample, OtherDrawModesDrawNothing)
{
    Surface s(GetParam(), 2, 2, 0x0421);
    const std::vector<uint32_t> src = Gradient(s, 2, 2);
    StretchOnSurface(s.target, {src.data(), nullptr, 2}, RealRect(0, 0, 2, 2), IntRect(0, 0, 2, 2),
                     ColorRgba::White, 2, false);
    const uint32_t argb[9] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                              0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    RotateOnSurface(s.target, {argb, nullptr, 3, 3, 3}, 0, 0, RealRect(0, 0, 2, 2), 0.0, 0, 0,
                    ColorRgba::White, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.At(i % 2, i / 2), 0x0421u);
    }
}

// Angle 0 at a whole-pixel position: the column limits drop the source's first and last
// columns and rows reaching its last row; each drawn pixel takes its own source pixel with
// coverage 254 of 256.
TEST_P(DDImageSurfaceResample, RotateAtAngleZeroDrawsTheInnerColumnsWithCoverage254)
{
    const Layout l = GetParam();
    const uint32_t marker = l.bitCount == 16 ? 0x0841 : 0x102030;
    Surface s(l, 8, 8, marker);
    std::vector<uint32_t> argb(16);
    for (int i = 0; i < 16; ++i) {
        argb[size_t(i)] = 0xFF000000 | uint32_t(i * 16) << 16 | 0xFF00 | uint32_t(255 - i * 16);
    }
    RotateOnSurface(s.target, {argb.data(), nullptr, 4, 4, 4}, 2, 3, RealRect(2, 3, 4, 4), 0.0, 0, 0,
                    ColorRgba::White, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int sx = x - 2, sy = y - 3;
            const bool drawn = sx >= 1 && sx <= 2 && sy >= 0 && sy <= 2;
            uint32_t want = marker;
            if (drawn) {
                const uint32_t p = argb[size_t(sy) * 4 + size_t(sx)];
                uint32_t r = 0;
                const int* shift = s.target.shift;
                const int* n = s.target.n;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t ch = (p >> (16 - 8 * c)) & 0xFF;
                    const uint32_t dc = (marker & s.target.mask[c]) >> shift[c];
                    // 565 and 555 scale the destination by (2 >> 3) = 0; other layouts by 2 / 256.
                    const uint32_t keep = l.bitCount == 16 ? 0 : (dc * 2) >> 8;
                    r += (((ch * 254) >> (16 - n[c])) + keep) << shift[c];
                }
                want = r;
            }
            ASSERT_EQ(s.At(x, y), want) << x << "," << y << " in " << l.name;
        }
    }
    if (l.bitCount == 32) {
        EXPECT_EQ(s.At(3, 3), 0x0FFDEDu); // full channels come out at 253
    }
}

TEST_P(DDImageSurfaceResample, RotateColourAndAdditiveBlends)
{
    const Layout l = GetParam();
    const uint32_t argb[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const uint8_t indices[4] = {0, 0, 0, 0};
    struct Case
    {
        ColorRgba color;
        int mode;
        bool palette;
    };
    for (const Case& c : {Case{ColorRgba(255, 128, 0, 255), 0, false}, Case{ColorRgba::White, 1, true},
                          Case{ColorRgba(255, 255, 255, 128), 1, false}}) {
        Surface s(l, 4, 4, 0);
        const ArgbSource src =
            c.palette ? ArgbSource{argb, indices, 2, 2, 2} : ArgbSource{argb, nullptr, 2, 2, 2};
        // Half a pixel off the grid, only destination (1, 1) has all four neighbours inside.
        RotateOnSurface(s.target, src, 0.5f, 0.5f, RealRect(0, 0, 4, 4), 0.0, 0, 0, c.color, c.mode);
        // Its source position is (0x8000, 0x8000), so fx = fy = 0x8001.
        const uint32_t fx = 0x8001;
        const uint32_t area[4] = {((0x10000 - fx) * (0x10000 - fx)) >> 16, (fx * (0x10000 - fx)) >> 16,
                                  ((0x10000 - fx) * fx) >> 16, (fx * fx) >> 16};
        uint32_t want = 0;
        uint32_t sum = 0;
        for (uint32_t a : area) {
            uint32_t w = (a * 255) >> 16;
            if (c.mode == 0) {
                w = (w * uint32_t(c.color.mAlpha)) >> 8;
            }
            sum += w;
        }
        const uint32_t S = 255 * sum;
        const int* n = s.target.n;
        for (int ch = 0; ch < 3; ++ch) {
            const uint32_t col = uint32_t(ch == 0 ? c.color.mRed : ch == 1 ? c.color.mGreen : c.color.mBlue);
            uint32_t term;
            if (c.mode == 0) {
                term = ch < 2 ? (S * (col + 1)) >> (24 - n[ch]) : ((S >> 8) * (col + 1)) >> (16 - n[ch]);
            } else {
                const uint32_t m = col * uint32_t(c.color.mAlpha) / 255;
                term = ch == 0 ? ((S >> (16 - n[0])) * m) >> 8 : (S * m) >> (24 - n[ch]);
                term = std::min(term, (1u << n[ch]) - 1);
            }
            want |= term << s.target.shift[ch];
        }
        EXPECT_EQ(s.At(1, 1), want) << l.name << " mode " << c.mode;
        EXPECT_EQ(s.At(0, 0), 0u);
        EXPECT_EQ(s.At(2, 1), 0u);
        EXPECT_EQ(s.At(1, 2), 0u);
    }
}

// A quarter turn counter-clockwise: the source's top row becomes the left column read
// bottom to top.
TEST_P(DDImageSurfaceResample, RotateQuarterTurnIsCounterClockwise)
{
    Surface s(GetParam(), 16, 16, 0);
    std::vector<uint32_t> argb(25, 0xFF000000);
    argb[1 * 5 + 1] = 0xFFFF0000; // row 1, column 1: red
    argb[3 * 5 + 1] = 0xFF0000FF; // row 3, column 1: blue
    const double quarter = std::acos(-1.0) / 2;
    // Turn about the centre (2.5, 2.5), which lands on (7.5, 7.5).
    RotateOnSurface(s.target, {argb.data(), nullptr, 5, 5, 5}, 5, 5, RealRect(5, 5, 5, 5), quarter, 2.5f,
                    2.5f, ColorRgba::White, 0);
    // Counter-clockwise on screen, the left of the picture goes to the bottom: source (1, 1)
    // lands on (6, 9) and source (1, 3) on (8, 9).
    int redX = -1, redY = -1, blueX = -1, blueY = -1;
    uint32_t bestRed = 0, bestBlue = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint32_t v = s.At(x, y);
            const uint32_t r = (v & s.target.mask[0]) >> s.target.shift[0];
            const uint32_t b = (v & s.target.mask[2]) >> s.target.shift[2];
            if (r > bestRed) {
                bestRed = r, redX = x, redY = y;
            }
            if (b > bestBlue) {
                bestBlue = b, blueX = x, blueY = y;
            }
        }
    }
    EXPECT_EQ(redX, 6);
    EXPECT_EQ(redY, 9);
    EXPECT_EQ(blueX, 8);
    EXPECT_EQ(blueY, 9);
}

// The routes on a real surface image: the stretch and the mirrored stretch draw the clipped
// part into the screen surface; a rotated source rectangle outside its image draws nothing.
TEST(DDImageSurfaceResampleRoutes, StretchMirrorAndRotateOnTheScreenImage)
{
    using namespace DisplayTest;
    for (Format format : {Format::Rgb565, Format::Rgb555, Format::Xrgb8888}) {
        SCOPED_TRACE(FormatName(format));
        TestDisplay t(format);
        DDImage& screen = *t.display->GetScreenImage();
        screen.FillRect(IntRect(0, 0, 64, 48), ColorRgba(0, 0, 0), 0);
        auto sprite = Sprite(2, 1, {0xFFFF0000, 0xFF0000FF});
        ASSERT_TRUE(StretchOntoSurfaceImage(screen, sprite.get(), IntRect(4, 4, 4, 2), IntRect(0, 0, 2, 1),
                                            IntRect(0, 0, 7, 48), ColorRgba::White, 0, true));
        const uint32_t red = SurfacePixel(screen, 4, 4);
        const uint32_t blue = SurfacePixel(screen, 6, 5);
        EXPECT_NE(red, blue);
        EXPECT_EQ(SurfacePixel(screen, 5, 5), red);
        EXPECT_EQ(SurfacePixel(screen, 7, 4), SurfacePixel(screen, 0, 0)); // clipped at x = 7
        EXPECT_FALSE(StretchOntoSurfaceImage(screen, sprite.get(), IntRect(4, 4, 4, 2), IntRect(0, 0, 2, 1),
                                             IntRect(0, 0, 64, 48), ColorRgba::White, 0, false));

        StretchMirroredOntoSurfaceImage(screen, sprite.get(), IntRect(10, 10, 4, 1), IntRect(0, 0, 2, 1),
                                        IntRect(0, 0, 64, 48), ColorRgba::White, 0);
        EXPECT_EQ(SurfacePixel(screen, 10, 10), blue);
        EXPECT_EQ(SurfacePixel(screen, 13, 10), red);

        StretchMirroredOntoSurfaceImage(screen, sprite.get(), IntRect(20, 30, 4, 1), IntRect(0, 0, 3, 1),
                                        IntRect(0, 0, 64, 48), ColorRgba::White, 0);
        EXPECT_EQ(SurfacePixel(screen, 20, 30), SurfacePixel(screen, 0, 0)); // source rectangle too wide

        const uint32_t before = SurfacePixel(screen, 21, 20);
        RotateOntoSurfaceImage(screen, sprite.get(), 20, 20, IntRect(1, 0, 4, 3), IntRect(0, 0, 64, 48),
                               ColorRgba::White, 0, 0.0, 0, 0);
        EXPECT_EQ(SurfacePixel(screen, 21, 20), before);
    }
}

// A plain fast stretch between two surface images is one surface blit; on a locked
// destination the lock is given up for the blit and taken again.
TEST(DDImageSurfaceResampleRoutes, PlainStretchOfASurfaceImageUsesTheSurfaceBlit)
{
    using namespace DisplayTest;
    TestDisplay t(Format::Rgb565);
    DDImage& screen = *t.display->GetScreenImage();
    screen.FillRect(IntRect(0, 0, 64, 48), ColorRgba(0, 0, 0), 0);
    auto sprite = t.SurfaceImage(2, 1, {0xFFFF0000, 0xFF0000FF});
    ASSERT_TRUE(screen.LockSurface());
    ASSERT_TRUE(StretchOntoSurfaceImage(screen, sprite.get(), IntRect(30, 40, 4, 1), IntRect(0, 0, 2, 1),
                                        IntRect(0, 0, 64, 48), ColorRgba::White, 0, true));
    EXPECT_EQ(screen.GetLockCount(), 1);
    EXPECT_NE(screen.GetLockedSurface().bits, nullptr);
    EXPECT_TRUE(screen.UnlockSurface());
    EXPECT_EQ(SurfacePixel(screen, 30, 40), 0xF800u);
    EXPECT_EQ(SurfacePixel(screen, 31, 40), 0xF800u);
    EXPECT_EQ(SurfacePixel(screen, 32, 40), 0x001Fu);
    EXPECT_EQ(SurfacePixel(screen, 33, 40), 0x001Fu);
    EXPECT_EQ(SurfacePixel(screen, 34, 40), 0u);
}

} // namespace
} // namespace Kesto
