/*
 * Checks the members that draw without a texture, by slot and through DrawTriangleStrip. The table
 * tests give the three corners one alpha and colour, so a single pixel shows whether the member
 * skipped, blended or wrote opaque, and a pixel count shows that the rest of the triangle was
 * drawn. The two front-end tests pass strips through clipping, tinting and the choice of member,
 * and compare the drawn pixels with a known colour or with each other.
 */
#include "engine/core/ColorRgba.h"
#include "engine/core/Rect.h"
#include "engine/graphics/TriVertex.h"
#include "engine/raster/TriRasterTable.h"
#include "engine/raster/TriangleRaster.h"
#include "tests/engine/raster/RasterTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace Kesto;
using namespace RasterTest;

namespace {

// These bare values address the ARGB group; the tests add 0x20 for 888, 0x40 for 565 and 0x60 for
// 555.
constexpr int kShaded = 4;       // untextured, vertex colours
constexpr int kShadedTinted = 6; // untextured, vertex colours, tint

// Every vertex with the same 16.16 alpha and colour, so every covered pixel gets exactly
// that colour: the value at a pixel shows the member's decision and write.
struct UntexturedCase
{
    const char* name;
    int slot;
    int32_t alpha; // 16.16
    uint32_t rgb;  // 0xRRGGBB
    TriConstColor color;
    uint32_t destination;
    uint32_t expected;
    int32_t fraction = 0; // added to every colour channel, in 65536ths
};

// Sets the 16.16 channels directly instead of passing a packed colour, which has whole numbers
// alone. This is how a case gets an alpha just above 8.0 or a colour with half a unit more.
TriVertexFixed ShadedVertex(double x, double y, const UntexturedCase& c)
{
    TriVertexFixed v = Vertex(x, y);
    v.alpha = c.alpha;
    v.red = int32_t(((c.rgb >> 16) & 0xFF) << 16) + c.fraction;
    v.green = int32_t(((c.rgb >> 8) & 0xFF) << 16) + c.fraction;
    v.blue = int32_t((c.rgb & 0xFF) << 16) + c.fraction;
    return v;
}

template <typename Pixel> void RunUntexturedCases(const std::vector<UntexturedCase>& cases)
{
    for (const UntexturedCase& c : cases) {
        // Destination and expected values are cast to Pixel, so one case type serves 32-bit and
        // 16-bit surfaces.
        GuardedSurface<Pixel> surface(8, 8, Pixel(c.destination));
        Draw(c.slot, ShadedVertex(0, 0, c), ShadedVertex(8, 0, c), ShadedVertex(0, 8, c), surface, nullptr,
             c.color);
        const Pixel got = surface.At(1, 1);
        EXPECT_EQ(got, Pixel(c.expected))
            << c.name << std::hex << ": got 0x" << uint32_t(got) << ", expected 0x" << c.expected;
        // A skipped triangle leaves nothing to count. Otherwise rows 0 to 7 hold 8, 7, ... 1
        // pixels, 36 in all, and a different count means that some pixels took another branch or
        // that coverage changed.
        if (c.expected != c.destination) {
            EXPECT_EQ(surface.CountNot(Pixel(c.destination)), 36)
                << c.name << ": the triangle covers 36 pixels";
        }
        EXPECT_TRUE(surface.GuardsIntact()) << c.name;
    }
}

constexpr int32_t Alpha(int a)
{
    return a << 16;
}

TEST(UntexturedConverter, ArgbDestinationCompositesOverItsOwnAlpha)
{
    // The opaque limit lies above 240.0: that value still blends, and 255 * 240 >> 8 = 239 = 0xEF.
    // In the fraction row red is 101.5, and 101.5 * 200 >> 8 = 79, which divided back by the alpha
    // is 79 * 256 / 200 = 101; blue drops its half first, so 101 * 200 >> 8 = 78 comes back as 99
    // = 0x63. At As 8 the same rounding turns 255 into 7 and then 224 = 0xE0.
    RunUntexturedCases<uint32_t>({
        {"alpha 241 is written opaque", kShaded, Alpha(241), 0xC86432, kWhite, 0, 0xFFC86432u},
        {"alpha 240.0 still blends, with As 240", kShaded, Alpha(240), 0xFFFFFF, kWhite, 0xFF000000u,
         0xFFEFEFEFu},
        {"alpha 8.0 is skipped", kShaded, Alpha(8), 0xFFFFFF, kWhite, 0x12345678u, 0x12345678u},
        {"just above 8.0 blends with As 8", kShaded, Alpha(8) + 1, 0xFFFFFF, kWhite, 0, 0x07E0E0E0u},
        {"over a transparent pixel the colour is kept", kShaded, Alpha(128), 0x643264, kWhite, 0,
         0x7F643264u},
        {"over an opaque pixel the result stays opaque", kShaded, Alpha(128), 0x643264, kWhite, 0xFFC86400u,
         0xFF954A32u},
        {"red and green terms take their fractions, blue does not", kShaded, Alpha(200), 0x656565, kWhite, 0,
         0xC7656563u, 0x8000},
        {"tinted: constant alpha 255 gives 254.0039, opaque", kShadedTinted, Alpha(255), 0xFFFFFF,
         Color(255, 128, 255, 0), 0, 0xFF7FFE00u},
    });
}

TEST(UntexturedConverter, Rgb888DestinationBlendsByTheVertexAlpha)
{
    const int shaded = 0x20 + kShaded;
    const int tinted = 0x20 + kShadedTinted;
    // Tinting scales by n / 256, so even constant alpha 255 takes a little off. Constant 241
    // leaves 255 * 241 / 256 = 240.06, just over the opaque limit, and 240 leaves 239.06, which
    // blends. A tint alpha of 0 falls under the skip limit, so the destination keeps its exact
    // value.
    RunUntexturedCases<uint32_t>({
        {"alpha 241 is written opaque", shaded, Alpha(241), 0xC86432, kWhite, 0, 0xFFC86432u},
        {"alpha 240 blends with As 240", shaded, Alpha(240), 0xFFFFFF, kWhite, 0xFF000000u, 0xFFEFEFEFu},
        {"alpha 9 blends with As 9", shaded, Alpha(9), 0xFFFFFF, kWhite, 0xFF000000u, 0xFF080808u},
        {"alpha 8 is skipped", shaded, Alpha(8), 0xFFFFFF, kWhite, 0x12345678u, 0x12345678u},
        {"alpha 128 over 200,100,0 whatever the top byte", shaded, Alpha(128), 0x643264, kWhite, 0x00C86400u,
         0xFF954A32u},
        {"tinted: constant alpha 241 gives 240.06, opaque", tinted, Alpha(255), 0xFFFFFF,
         Color(241, 255, 255, 255), 0, 0xFFFEFEFEu},
        {"tinted: constant alpha 240 gives 239.06, a blend", tinted, Alpha(255), 0xFFFFFF,
         Color(240, 255, 255, 255), 0xFF000000u, 0xFFEDEDEDu},
        {"tinted: constant alpha 0 leaves nothing to draw", tinted, Alpha(255), 0xFFFFFF,
         Color(0, 255, 255, 255), 0xFF123456u, 0xFF123456u},
        {"tinted: colour channels scaled at the corners", tinted, Alpha(255), 0xFFFFFF,
         Color(255, 128, 255, 0), 0, 0xFF7FFE00u},
    });
}

TEST(UntexturedConverter, SixteenBitDestinationsScaleInsideTheirFields)
{
    // Opaque colours are cut to the field widths: 200, 100, 50 becomes 25, 25, 6 in 565, or
    // 0xCB26. Over black, a blend scales the field and not the 8-bit channel: at As 9 white gives
    // 31 * 9 >> 8 = 1 and 63 * 9 >> 8 = 2, or 0x0841. In 555 a write clears bit 15, while a
    // skipped pixel keeps it.
    RunUntexturedCases<uint16_t>({
        {"565: alpha 241 is written opaque", 0x40 + kShaded, Alpha(241), 0xC86432, kWhite, 0, 0xCB26},
        {"565: alpha 240 blends with As 240", 0x40 + kShaded, Alpha(240), 0xFFFFFF, kWhite, 0, 0xEF7D},
        {"565: alpha 9 blends with As 9", 0x40 + kShaded, Alpha(9), 0xFFFFFF, kWhite, 0, 0x0841},
        {"565: alpha 8 is skipped", 0x40 + kShaded, Alpha(8), 0xFFFFFF, kWhite, 0x1234, 0x1234},
        {"565: white at 128 over white", 0x40 + kShaded, Alpha(128), 0xFFFFFF, kWhite, 0xFFFF, 0xEF9D},
        {"565: white at 128 over black", 0x40 + kShaded, Alpha(128), 0xFFFFFF, kWhite, 0, 0x7BEF},
        {"565 tinted: constant alpha 240 over white", 0x40 + kShadedTinted, Alpha(255), 0xFFFFFF,
         Color(240, 255, 255, 255), 0xFFFF, 0xF7DE},
        {"555: alpha 241 is written opaque", 0x60 + kShaded, Alpha(241), 0xC86432, kWhite, 0, 0x6586},
        {"555: alpha 240 blends with As 240", 0x60 + kShaded, Alpha(240), 0xFFFFFF, kWhite, 0, 0x77BD},
        {"555: alpha 9 blends with As 9", 0x60 + kShaded, Alpha(9), 0xFFFFFF, kWhite, 0, 0x0421},
        {"555: alpha 8 is skipped", 0x60 + kShaded, Alpha(8), 0xFFFFFF, kWhite, 0xFFFF, 0xFFFF},
        {"555: white at 128 over white clears bit 15", 0x60 + kShaded, Alpha(128), 0xFFFFFF, kWhite, 0xFFFF,
         0x77BD},
        {"555: an opaque write clears bit 15", 0x60 + kShaded, Alpha(255), 0x000000, kWhite, 0xFFFF, 0x0000},
        {"555 tinted: colour channels scaled at the corners", 0x60 + kShadedTinted, Alpha(255), 0xFFFFFF,
         Color(255, 128, 255, 0), 0, 0x3FE0},
    });
}

// A tinted triangle that clipping turns into a fan is shaded as one: every triangle of the
// fan starts from the same vertex 0, which must be tinted once, not once per triangle.
TEST(UntexturedConverter, TintedFanIsTintedOnce)
{
    InitTriRasterTable();
    const uint32_t white = 0xFFFFFFFFu;
    // The corners lie outside the 11x11 clip rectangle on different sides, so clipping has to cut
    // the triangle into more than one piece.
    const TriVertex triangle[3] = {
        {11.0f / 3, -16.0f / 3, 0, 0, white}, {36, 27, 0, 0, white}, {-2.8f, 7.6f, 0, 0, white}};
    // Red 100, green 50, blue 200 at alpha 255 on white corners: 99, 49, 199 at 254.0
    // (tinted twice it would be 38, 9, 155).
    const ColorRgba tint(100, 50, 200, 255);
    struct Format
    {
        int code;
        uint32_t expected;
    };
    // The tinted alpha of 254 is above the opaque limit, so the background does not enter the
    // result and one exact colour is expected: 0x63, 0x31, 0xC7.
    for (const Format f : {Format{0x8888, 0xFF6331C7u}, Format{0x888, 0xFF6331C7u}}) {
        GuardedSurface<uint32_t> surface(11, 11, 0);
        DrawTriangleStrip(triangle, 3, nullptr, tint, 0, IntRect(0, 0, 11, 11), surface.Bits(),
                          surface.Pitch(), f.code, false, true);
        EXPECT_GT(surface.CountNot(0), 80) << std::hex << f.code;
        // A pixel that is 0 or the expected colour is counted in one of the two terms, so the sum
        // is 121. A third colour, as from a corner tinted twice, is counted in both and pushes the
        // sum above that.
        EXPECT_EQ(surface.CountNot(0) + surface.CountNot(f.expected), 11 * 11) << std::hex << f.code;
        EXPECT_TRUE(surface.GuardsIntact());
    }
    // The same 99, 49, 199 cut to field widths: 12, 12, 24 in 565 and 12, 6, 24 in 555.
    for (const Format f : {Format{0x565, 0x6198}, Format{0x555, 0x30D8}}) {
        GuardedSurface<uint16_t> surface(11, 11, 0);
        DrawTriangleStrip(triangle, 3, nullptr, tint, 0, IntRect(0, 0, 11, 11), surface.Bits(),
                          surface.Pitch(), f.code, false, true);
        EXPECT_GT(surface.CountNot(0), 80) << std::hex << f.code;
        EXPECT_EQ(surface.CountNot(0) + surface.CountNot(uint16_t(f.expected)), 11 * 11)
            << std::hex << f.code;
        EXPECT_TRUE(surface.GuardsIntact());
    }
}

// Without vertex colours an untextured triangle draws nothing in any format, whatever its
// colour and flags; with them, the smooth flag picks the same member.
TEST(UntexturedConverter, FrontEndDrawsOnlyWithVertexColours)
{
    InitTriRasterTable();
    const TriVertex triangle[3] = {
        {0, 0, 0, 0, 0xFF808080u}, {8, 0, 0, 0, 0xFF808080u}, {0, 8, 0, 0, 0xFF808080u}};
    for (int format : {0x8888, 0x888, 0x565, 0x555}) {
        const bool wide = format == 0x8888 || format == 0x888;
        for (bool vertexColors : {false, true}) {
            // These hold the result without the smooth flag for comparison with the smooth pass,
            // so false has to come first in the inner loop.
            uint32_t first = 0;
            int firstDrawn = 0;
            for (bool smooth : {false, true}) {
                // Both surfaces are created fresh for each draw, though just one receives it; the
                // format decides whose bits and pitch are passed on.
                GuardedSurface<uint32_t> wideSurface(8, 8, 0);
                GuardedSurface<uint16_t> narrowSurface(8, 8, 0);
                void* bits = wide ? wideSurface.Bits() : narrowSurface.Bits();
                const int pitch = wide ? wideSurface.Pitch() : narrowSurface.Pitch();
                DrawTriangleStrip(triangle, 3, nullptr, ColorRgba(10, 200, 30, 255), 0, IntRect(0, 0, 8, 8),
                                  bits, pitch, format, smooth, vertexColors);
                const int drawn = wide ? wideSurface.CountNot(0) : narrowSurface.CountNot(0);
                const uint32_t pixel = wide ? wideSurface.At(1, 1) : narrowSurface.At(1, 1);
                if (!vertexColors) {
                    EXPECT_EQ(drawn, 0) << std::hex << format << " smooth " << smooth;
                } else if (!smooth) {
                    // The triangle covers about 36 pixels; asking for more than 20 makes sure that
                    // the comparison with the smooth pass is not between two empty surfaces.
                    EXPECT_GT(drawn, 20) << std::hex << format;
                    first = pixel;
                    firstDrawn = drawn;
                } else {
                    EXPECT_EQ(pixel, first) << std::hex << format;
                    EXPECT_EQ(drawn, firstDrawn) << std::hex << format;
                }
                EXPECT_TRUE(wideSurface.GuardsIntact() && narrowSurface.GuardsIntact());
            }
        }
    }
}

} // namespace
