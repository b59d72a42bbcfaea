/*
 * Runs the triangle converters, picked by slot number, over small surfaces and compares the pixels
 * with coverage rules, hand-worked values or a second, plain implementation. A slot is a group,
 * which sets the destination format, plus feature bits for texture, filter, tint, vertex colours
 * and blending. Helpers build a GuardedSurface, draw one or two triangles into it and read pixels
 * back, while the guard checks catch writes outside it. The bilinear filter is also called
 * directly, without drawing. The random tests seed their generators with constants, so a failing
 * trial comes back on the next run.
 */
#include "engine/raster/TexelSampling.h"
#include "engine/raster/TriRasterTable.h"
#include "tests/engine/raster/RasterTestSupport.h"
#include "tests/engine/raster/ReferenceConverter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace Kesto;
using namespace RasterTest;

namespace {

// Group 888 (0x20) plus the textured bit (16) gives slot 48. With no filter, tint, vertex colour
// or blend bit set, it writes a covered pixel without looking at the texel's alpha, which makes it
// a good probe for coverage.
constexpr int kPlain888 = 0x20 + 16;

// Corners are x, y pairs in pixels, with pixel centres at whole numbers. The expected strings are
// the rows from the top down, with # for a covered pixel.
struct CoverageCase
{
    const char* name;
    std::array<std::array<double, 2>, 3> corners;
    std::vector<std::string> expected;
};

// The pixels the plain 888 member covers on a 6x6 destination.
std::vector<std::string> DrawCoverage(const std::array<std::array<double, 2>, 3>& c)
{
    // The surface starts at 0 and the plain member forces the top byte to 0xFF, so a covered pixel
    // is nonzero whatever texel it read. That is what lets Coverage take 0 as the mark of an
    // untouched pixel.
    GuardedSurface<uint32_t> surface(6, 6, 0);
    const Texture white(1, 1);
    Draw(kPlain888, Vertex(c[0][0], c[0][1]), Vertex(c[1][0], c[1][1]), Vertex(c[2][0], c[2][1]), surface,
         &white);
    EXPECT_TRUE(surface.GuardsIntact());
    return Coverage(surface, 0u);
}

// Rows are drawn from ceil(top) to ceil(bottom) - 1 and columns from ceil(left) to
// ceil(right) - 1: top and left edges in, bottom and right edges out.
TEST(TriScanConverter, SpanRuleCoverage)
{
    // In the half-pixel case the rows run from ceil(0.5) = 1 to ceil(4.5) - 1 = 4. On row 1 the
    // long edge is at x = 4.0, so columns 1 to 3 are drawn; on row 4 it is at 1.0, which gives
    // columns 1 to 0, an empty span. In the last case the edge from y 0.5 to 0.75 crosses no row,
    // so row 1 must already take its right end from the lower edge: x = 4.56, columns 1 to 4.
    const CoverageCase cases[] = {
        {"corner at origin",
         {{{0, 0}, {4, 0}, {0, 4}}},
         {"####..", "###...", "##....", "#.....", "......", "......"}},
        {"half-pixel offsets",
         {{{0.5, 0.5}, {4.5, 0.5}, {0.5, 4.5}}},
         {"......", ".###..", ".##...", ".#....", "......", "......"}},
        {"long edge on the right",
         {{{4, 0}, {4, 4}, {0, 2}}},
         {"......", "..##..", "####..", "..##..", "......", "......"}},
        {"all on one row",
         {{{0, 1}, {3, 1}, {5, 1}}},
         {"......", "......", "......", "......", "......", "......"}},
        {"middle vertex on the long edge",
         {{{0, 0}, {2, 2}, {4, 4}}},
         {"......", "......", "......", "......", "......", "......"}},
        {"inside one row's gap",
         {{{0, 0.25}, {5, 0.5}, {0, 0.75}}},
         {"......", "......", "......", "......", "......", "......"}},
        {"middle vertex in the first row's range",
         {{{1, 0.5}, {5, 0.75}, {1, 3}}},
         {"......", ".####.", ".##...", "......", "......", "......"}},
    };
    for (const CoverageCase& c : cases) {
        EXPECT_EQ(DrawCoverage(c.corners), c.expected) << c.name;
    }
}

TEST(TriScanConverter, VertexOrderAndWindingDoNotChangeCoverage)
{
    // The third triangle has no corner on a whole pixel and no level or upright edge, so
    // reordering its corners also changes which rounded edge values the converter starts from.
    const std::array<std::array<double, 2>, 3> triangles[] = {
        {{{0, 0}, {4, 0}, {0, 4}}}, {{{4, 0}, {4, 4}, {0, 2}}}, {{{0.3, 0.7}, {5.2, 2.5}, {2.1, 5.9}}}};
    for (const auto& triangle : triangles) {
        // next_permutation stops after the last order in sorted sequence, so starting from 0, 1, 2
        // is what makes the loop see all six. Three of them keep the winding and three reverse it.
        std::array<int, 3> order = {0, 1, 2};
        const std::vector<std::string> reference = DrawCoverage(triangle);
        do {
            const std::array<std::array<double, 2>, 3> permuted = {
                triangle[size_t(order[0])], triangle[size_t(order[1])], triangle[size_t(order[2])]};
            EXPECT_EQ(DrawCoverage(permuted), reference) << order[0] << order[1] << order[2];
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// Twice the signed area of a, b and the point: the sign tells the side of the line ab, and 0 means
// on it. With corners in quarter pixels and whole pixel centres the arithmetic is exact in double,
// so comparing the result with 0 is reliable.
double Orient(const std::array<double, 2>& a, const std::array<double, 2>& b, double px, double py)
{
    return (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
}

// Inside the triangle ABC or on its edge AB, and clear of its other two edges.
bool InsideOpenTowardAB(const std::array<double, 2>& a, const std::array<double, 2>& b,
                        const std::array<double, 2>& c, double px, double py)
{
    // The sign of the third corner stands for the inside. Multiplying the other results by it
    // makes the test independent of the winding of a, b, c.
    const double side = Orient(a, b, c[0], c[1]);
    return Orient(a, b, px, py) * side >= 0 && Orient(b, c, px, py) * side > 0 &&
           Orient(c, a, px, py) * side > 0;
}

// Two triangles on either side of a shared edge fill every pixel along it exactly once:
// neither a seam nor a doubly blended pixel. Corners on a quarter-pixel grid put many pixel
// centres exactly on the shared edge. Every destination format walks edges the same way; the
// shaded members are checked with opaque vertex colours.
template <typename Pixel> void CheckSharedEdges(int slot)
{
    std::mt19937 random(1234);
    // Quarter steps from 0 to 96 give coordinates from 0 to 24. Under the span rule these reach
    // columns and rows up to 23 at most, inside the 25x25 surfaces, so nothing needs clipping.
    std::uniform_int_distribution<int> quarter(0, 4 * 24);
    const Texture white(1, 1);
    int sharedEdgePixels = 0;
    for (int trial = 0; trial < 400; ++trial) {
        auto point = [&] { return std::array<double, 2>{quarter(random) / 4.0, quarter(random) / 4.0}; };
        const auto a = point();
        const auto b = point();
        const auto c = point();
        const auto d = point();
        // A product of 0 is dropped too. It means that a and b coincide or that c or d lies on the
        // line ab, where one of the two triangles has no area.
        if (Orient(a, b, c[0], c[1]) * Orient(a, b, d[0], d[1]) >= 0) {
            continue; // c and d must lie on opposite sides of ab
        }
        // Each triangle gets a surface of its own. Drawn onto one surface, the second opaque write
        // would hide the first, and a doubly covered pixel could not be told from a single one.
        GuardedSurface<Pixel> first(25, 25, 0);
        GuardedSurface<Pixel> second(25, 25, 0);
        // The shaded members skip or blend low alphas, and a skipped pixel would look like a seam.
        // Alpha 255 makes them write opaque, so nonzero means covered.
        const uint32_t opaque = 0xFFFFFFFFu;
        Draw(slot, Vertex(a[0], a[1], 0, 0, opaque), Vertex(b[0], b[1], 0, 0, opaque),
             Vertex(c[0], c[1], 0, 0, opaque), first, &white);
        // The shared edge is passed as b, a here and as a, b above, so the two triangles meet it
        // in opposite directions and must still agree on who owns its pixels.
        Draw(slot, Vertex(b[0], b[1], 0, 0, opaque), Vertex(a[0], a[1], 0, 0, opaque),
             Vertex(d[0], d[1], 0, 0, opaque), second, &white);
        ASSERT_TRUE(first.GuardsIntact() && second.GuardsIntact()) << "slot " << slot << " trial " << trial;
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 25; ++x) {
                const int hits = (first.At(x, y) != 0) + (second.At(x, y) != 0);
                ASSERT_LE(hits, 1) << "slot " << slot << " pixel " << x << "," << y
                                   << " drawn twice in trial " << trial;
                // A pixel on ab satisfies both calls, and one strictly inside satisfies one;
                // either way exactly one hit is due. Pixels on the outer edges satisfy neither,
                // since the span rule may leave them out, and there just the limit of one hit
                // applies.
                if (InsideOpenTowardAB(a, b, c, x, y) || InsideOpenTowardAB(a, b, d, x, y)) {
                    ASSERT_EQ(hits, 1)
                        << "slot " << slot << " pixel " << x << "," << y << " missed in trial " << trial;
                    sharedEdgePixels += Orient(a, b, x, y) == 0;
                }
            }
        }
    }
    // Without this count the test could pass while no centre ever fell on a shared edge, the one
    // place where the tie rule matters.
    EXPECT_GT(sharedEdgePixels, 20) << "the trials should put pixel centres on shared edges";
}

// An ASSERT inside the helper ends that helper call alone, so the remaining slots are still
// checked after one fails. The Pixel type has to match the group: 32 bits for 0 and 0x20, 16 bits
// for 0x40 and 0x60.
TEST(TriScanConverter, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
    CheckSharedEdges<uint32_t>(kPlain888);
    CheckSharedEdges<uint32_t>(kTriVertexColors); // group 0, shaded
    CheckSharedEdges<uint16_t>(0x40 + 16);        // 565, plain
    CheckSharedEdges<uint16_t>(0x40 + kTriVertexColors);
    CheckSharedEdges<uint16_t>(0x60 + 16); // 555, plain
    CheckSharedEdges<uint16_t>(0x60 + kTriVertexColors);
}

// A 4x4 texture of distinct texels mapped one texel per pixel.
Texture NumberedTexture(int w, int h)
{
    Texture texture(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Texel (3, 2) becomes 2 * 16 + 3 + 1 = 36, stored as 0x80242424. Adding 1 keeps texel
            // 0 from being black, so it differs from a read past the end, and alpha 0x80 shows
            // whether the writer forces the top byte.
            texture.At(x, y) = 0x80000000u | uint32_t(y * 16 + x + 1) * 0x010101u;
        }
    }
    return texture;
}

// Draws a 4x4 square as two triangles that share the edge from b to c, so its 16 pixels are each
// written once. The texture position at pixel (x, y) is (x + du, y + dv), in texels.
void DrawMappedSquare(int slot, GuardedSurface<uint32_t>& surface, const Texture& texture, double du,
                      double dv)
{
    const TriVertexFixed a = Vertex(0, 0, du, dv);
    const TriVertexFixed b = Vertex(4, 0, 4 + du, dv);
    const TriVertexFixed c = Vertex(0, 4, du, 4 + dv);
    const TriVertexFixed d = Vertex(4, 4, 4 + du, 4 + dv);
    Draw(slot, a, b, c, surface, &texture);
    Draw(slot, b, d, c, surface, &texture);
}

TEST(TriScanConverter, PointSamplingReadsTheTexelUnderEachPixel)
{
    const Texture texture = NumberedTexture(4, 4);
    GuardedSurface<uint32_t> surface(4, 4, 0);
    DrawMappedSquare(kPlain888, surface, texture, 0, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Pixel (2, 1) must read index 6, value 19, and so hold 0xFF131313: the stored alpha
            // 0x80 is replaced, not blended.
            EXPECT_EQ(surface.At(x, y), texture.texels[size_t(y * 4 + x)] | 0xFF000000u) << x << "," << y;
        }
    }
}

TEST(TriScanConverter, TexelAddressRunsOnIntoTheNextRowAndReadsZeroPastTheEnd)
{
    const Texture texture = NumberedTexture(4, 4);
    GuardedSurface<uint32_t> shifted(4, 4, 0);
    // A shift of one texel puts u = 4 in column 3. The address is v * 4 + u with no wrap within
    // the row, so row 0 reads index 4 and row 2 index 12.
    DrawMappedSquare(kPlain888, shifted, texture, 1, 0);
    // Column 3 reads u = 4: the first texel of the next row.
    EXPECT_EQ(shifted.At(3, 0), texture.texels[4] | 0xFF000000u);
    EXPECT_EQ(shifted.At(3, 2), texture.texels[12] | 0xFF000000u);
    // Row 3, column 3 reads index 16: past the array, transparent black, written opaque.
    EXPECT_EQ(shifted.At(3, 3), 0xFF000000u);

    GuardedSurface<uint32_t> below(4, 4, 0);
    // Starting at v = 3, row 0 still reads the last texel row (column 2 is index 3 * 4 + 2 = 14),
    // while row 1 reads indexes 16 to 19, past the 16 texels.
    DrawMappedSquare(kPlain888, below, texture, 0, 3);
    EXPECT_EQ(below.At(2, 0), texture.texels[14] | 0xFF000000u);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(below.At(x, 1), 0xFF000000u) << x;
    }
}

// Texels are stored row by row, and u, v are in texels with centres at .5. The expected colour is
// premultiplied by the coverage, so it darkens as coverage falls.
struct BilinearCase
{
    const char* name;
    int width, height;
    std::vector<uint32_t> texels;
    double u, v;
    uint32_t color, coverage;
};

TEST(TriScanConverter, BilinearFilterWeightsAndCoverage)
{
    const std::vector<uint32_t> white9(9, 0xFFFFFFFFu);
    // At a texel's centre its weight is 0xFFFF * 0xFFFF >> 16 = 65534, so coverage is 65534 * 255
    // >> 16 = 254 and a white channel 255 * 254 >> 8 = 253, not 255. Between four texels each
    // gives 63, so coverage is 252. At 0, 0 on a single texel, three taps fall before the array
    // and the fourth hits index 0, which leaves 63.
    const BilinearCase cases[] = {
        {"centre of an opaque texel", 3, 3, white9, 1.5, 1.5, 0xFDFDFD, 254},
        {"between four opaque texels", 3, 3, white9, 1.0, 1.0, 0xFBFBFB, 252},
        {"half over a transparent texel", 2, 1, {0xFFFFFFFFu, 0x00FFFFFFu}, 1.0, 0.5, 0x7E7E7E, 127},
        {"channels kept apart", 3, 3, std::vector<uint32_t>(9, 0xFF102030u), 1.5, 1.5, 0x0F1F2F, 254},
        {"translucent texel", 3, 3, std::vector<uint32_t>(9, 0x80FFFFFFu), 1.5, 1.5, 0x7E7E7E, 127},
        {"taps past the end add nothing", 1, 1, {0xFFFFFFFFu}, 1.0, 1.0, 0x3E3E3E, 63},
        {"taps before the start add nothing", 1, 1, {0xFFFFFFFFu}, 0.0, 0.0, 0x3E3E3E, 63},
    };
    for (const BilinearCase& c : cases) {
        const TexelSampling::Filtered f =
            TexelSampling::Bilinear(c.texels.data(), uint32_t(c.width), uint32_t(c.texels.size()),
                                    uint32_t(ToFixed(c.u)), uint32_t(ToFixed(c.v)));
        EXPECT_EQ(f.color, c.color) << c.name;
        EXPECT_EQ(f.coverage, c.coverage) << c.name;
    }
}

// Both forms of the filter (packed scalar and 16-bit lanes), plain and modulated, against the
// per-channel formula on random texels and positions, near and past both ends of the texel
// array.
TEST(TriScanConverter, BilinearFilterFormsMatchThePerChannelFormula)
{
    std::mt19937 random(99);
    std::vector<uint32_t> texels(16);
    for (int trial = 0; trial < 50000; ++trial) {
        for (uint32_t& t : texels) {
            t = random();
            // One trial in three uses opaque texels throughout; with random alphas alone that case
            // would hardly come up.
            if (trial % 3 == 0) {
                t |= 0xFF000000u;
            }
        }
        // One trial in ten takes u and v from the full 32-bit range, which also reaches negative
        // and far positions. The rest stay below 6.0 texels, close enough to the 4x4 array for
        // many taps to land inside it.
        const bool anywhere = trial % 10 == 0;
        const uint32_t u = anywhere ? uint32_t(random()) : uint32_t(random() % (6u << 16));
        const uint32_t v = anywhere ? uint32_t(random()) : uint32_t(random() % (6u << 16));

        // Taking off half a texel turns a position counted from texel edges into one counted from
        // centres: the whole part then names the upper left tap and the fraction the share of its
        // neighbours. Positions below 0.5 wrap, and the signed shift below brings them back as -1.
        const uint32_t su = u - 0x8000u;
        const uint32_t sv = v - 0x8000u;
        // Clearing the low bit and adding 1 keeps the fraction odd, between 1 and 0xFFFF. Neither
        // it nor its complement can then be 0 or 0x10000, so the largest product, 0xFFFF * 0xFFFF,
        // still fits in 32 bits.
        const uint32_t fx = (su & 0xFFFEu) + 1;
        const uint32_t fy = (sv & 0xFFFEu) + 1;
        // The index is linear, with unsigned wraparound. A u of -1 on row 1 gives 4 - 1 = 3, the
        // last texel of row 0, while -1 on row 0 wraps to a huge index that the bound check below
        // turns into an empty tap.
        const uint32_t index = 4u * uint32_t(int32_t(sv) >> 16) + uint32_t(int32_t(su) >> 16);
        const uint32_t taps[4] = {index, index + 1, index + 4, index + 5};
        const uint32_t areas[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16, (fx * (0x10000 - fy)) >> 16,
                                   ((0x10000 - fx) * fy) >> 16, (fx * fy) >> 16};
        uint32_t sums[3] = {0, 0, 0};
        uint32_t coverage = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t t = taps[i] < 16 ? texels[taps[i]] : 0;
            // The texel's alpha goes into the weight before the colour is summed, so transparent
            // texels add no colour. Each weight is rounded down on its own; a form that rounded
            // the total instead would differ by a few units.
            const uint32_t w = (areas[i] * (t >> 24)) >> 16;
            coverage += w;
            sums[0] += ((t >> 16) & 0xFF) * w;
            sums[1] += ((t >> 8) & 0xFF) * w;
            sums[2] += (t & 0xFF) * w;
        }
        // The weights sum to at most 255, so a channel sum stays within 255 * 255 = 65025 and the
        // shifted value fits its byte without spilling into the next channel.
        const uint32_t color = ((sums[0] >> 8) << 16) | ((sums[1] >> 8) << 8) | (sums[2] >> 8);

        const TexelSampling::Filtered scalar = TexelSampling::BilinearScalar(texels.data(), 4, 16, u, v);
        ASSERT_EQ(scalar.coverage, coverage) << std::hex << u << " " << v;
        ASSERT_EQ(scalar.color, color) << std::hex << u << " " << v;
#if defined(__SSE2__)
        const TexelSampling::Filtered lanes = TexelSampling::BilinearSse2(texels.data(), 4, 16, u, v);
        ASSERT_EQ(lanes.coverage, coverage) << std::hex << u << " " << v;
        ASSERT_EQ(lanes.color, color) << std::hex << u << " " << v;
#endif
        // The factors are red, green, blue and alpha, in that order. Alpha scales the three colour
        // channels as well, but the expected coverage stays the unmodulated one.
        const uint32_t m[4] = {uint32_t(random() % 256), uint32_t(random() % 256), uint32_t(random() % 256),
                               uint32_t(random() % 256)};
        uint32_t modulated = 0;
        for (int i = 0; i < 3; ++i) {
            // Each multiplication is rounded down separately: 253 by 128 gives 126, and 126 by
            // alpha 128 gives 63. Multiplying the factors together first could give another last
            // digit.
            modulated |= ((((sums[i] >> 8) * m[i]) >> 8) * m[3] >> 8) << (16 - 8 * i);
        }
        const TexelSampling::Filtered both =
            TexelSampling::BilinearModulated(texels.data(), 4, 16, u, v, m[0], m[1], m[2], m[3]);
        ASSERT_EQ(both.coverage, coverage);
        ASSERT_EQ(both.color, modulated) << std::hex << u << " " << v;
    }
}

// One converter run over a destination of one colour, with the texture sampled at the
// same spot by every pixel: the result at a pixel tells the member's decision and write.
struct WriteCase
{
    const char* name;
    int slot;
    uint32_t texel;
    TriConstColor color;
    uint32_t destination;
    uint32_t expected;
};

// Vertices share one texture position, so the sampled value does not change across the triangle
// and pixel (1, 1), well inside it, stands for the whole.
uint32_t DrawOnePixelValue(const WriteCase& c)
{
    GuardedSurface<uint32_t> surface(8, 8, c.destination);
    // 3x3 texels of one value; bilinear members sample the centre one's centre.
    const Texture texture(3, 3, c.texel);
    // Bit 0 of the slot is the filter bit. A filtered member at 1.5 puts its weight on the centre
    // texel, for coverage 254 on opaque white; at 1.0 it would split into four roundings and give
    // 252. A point sampled member reads index 1 * 3 + 1 = 4 from 1.0.
    const double at = (c.slot & 1) != 0 ? 1.5 : 1.0;
    Draw(c.slot, Vertex(0, 0, at, at), Vertex(8, 0, at, at), Vertex(0, 8, at, at), surface, &texture,
         c.color);
    EXPECT_TRUE(surface.GuardsIntact()) << c.name;
    return surface.At(1, 1);
}

TEST(TriScanConverter, Rgb888MembersSkipWriteOrBlend)
{
    // The blend rows agree with source * As >> 8 plus destination * (255 - As) >> 8, each product
    // rounded down before the sum: 100 over 200 at As 128 is 50 + 99 = 149 = 0x95. With a tint, As
    // is scaled first, so constant alpha 241 gives 255 * 241 >> 8 = 240, which writes opaque, and
    // 240 gives 239, which blends. In the filtered blends the colour is already premultiplied and
    // is added without a second scaling.
    const WriteCase cases[] = {
        {"plain: a texel of alpha 0 is written opaque", 48, 0x00123456u, kWhite, 0u, 0xFF123456u},
        {"plain: the top byte is forced", 48, 0x7F010203u, kWhite, 0xFFFFFFFFu, 0xFF010203u},
        {"filtered: the centre of a white texel", 49, 0xFFFFFFFFu, kWhite, 0u, 0xFFFDFDFDu},
        {"filtered: a transparent texture draws black", 49, 0x00FFFFFFu, kWhite, 0xFF808080u, 0xFF000000u},
        {"blend: alpha 128 over 200,100,0", 56, 0x80643264u, kWhite, 0x00C86400u, 0xFF954A32u},
        {"blend: the destination top byte is never read", 56, 0x80643264u, kWhite, 0xFFC86400u, 0xFF954A32u},
        {"blend: alpha 8 is skipped", 56, 0x08FFFFFFu, kWhite, 0x11223344u, 0x11223344u},
        {"blend: alpha 9 blends", 56, 0x09FFFFFFu, kWhite, 0u, 0xFF080808u},
        {"blend: alpha 239 blends", 56, 0xEFFFFFFFu, kWhite, 0u, 0xFFEEEEEEu},
        {"blend: alpha 240 is written opaque", 56, 0xF0FFFFFFu, kWhite, 0u, 0xFFFFFFFFu},
        {"tint: constant alpha 241 writes opaque", 50, 0xFFFFFFFFu, Color(241, 255, 255, 255), 0u,
         0xFFFEFEFEu},
        {"tint: constant alpha 240 blends at 239", 50, 0xFFFFFFFFu, Color(240, 255, 255, 255), 0xFFFFFFFFu,
         0xFFFCFCFCu},
        {"tint: constant alpha 0 keeps 255/256 of white", 50, 0xFFFFFFFFu, Color(0, 255, 255, 255),
         0xFFFFFFFFu, 0xFFFEFEFEu},
        {"tint: constant alpha 1 turns 128 into 127", 50, 0xFFFFFFFFu, Color(1, 255, 255, 255), 0x00808080u,
         0xFF7F7F7Fu},
        {"tint: colour channels scale the texel", 50, 0xFF80FF40u, Color(255, 128, 255, 0), 0u, 0xFF40FE00u},
        {"filtered blend: coverage 8 is skipped", 57, 0x09FFFFFFu, kWhite, 0xFF123456u, 0xFF123456u},
        {"filtered blend: coverage 9 adds the premultiplied colour", 57, 0x0AFFFFFFu, kWhite, 0xFFFFFFFFu,
         0xFFFDFDFDu},
        {"filtered blend: opaque centre is written", 57, 0xFFFFFFFFu, kWhite, 0u, 0xFFFDFDFDu},
        {"blend with tint: constant alpha 1 over a texel of 255", 58, 0xFFFFFFFFu, Color(1, 255, 255, 255),
         0xFF808080u, 0xFF7F7F7Fu},
        {"filtered blend with tint: As 0 keeps 255/256 of the destination", 59, 0xFFFFFFFFu,
         Color(1, 255, 255, 255), 0xFF808080u, 0xFF7F7F7Fu},
        {"filtered blend with tint: half alpha", 59, 0xFFFFFFFFu, Color(128, 255, 255, 255), 0xFF000000u,
         0xFF7E7E7Eu},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(DrawOnePixelValue(c), c.expected)
            << c.name << std::hex << " got 0x" << DrawOnePixelValue(c);
    }
}

TEST(TriScanConverter, ArgbMembersCompositeOverTheDestinationAlpha)
{
    // Here the destination's own alpha counts. In the filtered row, alpha 128 gives coverage 127
    // and a premultiplied channel of 126, yet the stored pixel is 253 at alpha 126: the colour
    // must be divided back by the alpha, or it would be darkened again when the surface is
    // composited later.
    const WriteCase cases[] = {
        {"plain is shared and writes alpha 255", 16, 0x00123456u, kWhite, 0x00000000u, 0xFF123456u},
        {"blend over a transparent pixel takes the source at its alpha", 24, 0x80643264u, kWhite, 0x00000000u,
         0x7F643264u},
        {"blend over an opaque pixel stays opaque", 24, 0x80643264u, kWhite, 0xFFC86400u, 0xFF954A32u},
        {"blend skips alpha 8", 24, 0x08FFFFFFu, kWhite, 0x00000000u, 0x00000000u},
        {"blend writes alpha 240 opaque", 24, 0xF0102030u, kWhite, 0x00000000u, 0xFF102030u},
        {"tint with constant alpha 255 writes opaque", 18, 0x00FFFFFFu, Color(255, 255, 255, 255), 0u,
         0xFFFEFEFEu},
        {"tint with constant alpha 240 blends an opaque texel", 18, 0xFFFFFFFFu, Color(240, 255, 255, 255),
         0x00000000u, 0xEEFDFDFDu},
        {"tint at As 0 over an opaque pixel drops its alpha to 254", 18, 0xFFFFFFFFu, Color(0, 255, 255, 255),
         0xFF646464u, 0xFE636363u},
        {"tint at As 0 over a transparent pixel leaves it", 18, 0xFFFFFFFFu, Color(0, 255, 255, 255),
         0x00646464u, 0x00646464u},
        {"filtered blend turns the premultiplied colour straight", 25, 0x80FFFFFFu, kWhite, 0x00000000u,
         0x7EFDFDFDu},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(DrawOnePixelValue(c), c.expected)
            << c.name << std::hex << " got 0x" << DrawOnePixelValue(c);
    }
}

// Vertex-colour members with one colour at every vertex, so the interpolated channels are
// exact: the vertex colour modulates the texel and its alpha is the source alpha.
TEST(TriScanConverter, VertexColourMembersModulateByTheVertexChannels)
{
    struct Case
    {
        const char* name;
        int slot;
        uint32_t texel, vertexColor;
        TriConstColor color;
        uint32_t destination, expected;
    };
    // These slots leave the filter bit clear, so position 1, 1 reads one texel. In the row where
    // both alphas are 128, As is 128 * 128 >> 8 = 64 and white, already reduced to 254 by the
    // vertex colour, becomes 254 * 64 >> 8 = 63 = 0x3F.
    const Case cases[] = {
        {"888: half alpha over black", 0x20 + 16 + 4, 0xFFFFFFFFu, 0x80FF8000u, kWhite, 0xFF000000u,
         0xFF7E3F00u},
        {"888: alpha 241 writes opaque", 0x20 + 16 + 4, 0xFFFFFFFFu, 0xF1FF8000u, kWhite, 0u, 0xFFFE7F00u},
        {"888 with tint: constant and vertex alphas multiply", 0x20 + 16 + 6, 0xFFFFFFFFu, 0xFFFFFFFFu,
         Color(128, 255, 255, 255), 0xFF000000u, 0xFF7C7C7Cu},
        {"888 blend: texel alpha 8 is skipped", 0x20 + 16 + 12, 0x08FFFFFFu, 0xFFFFFFFFu, kWhite, 0xFF123456u,
         0xFF123456u},
        {"888 blend: texel and vertex alpha multiply", 0x20 + 16 + 12, 0x80FFFFFFu, 0x80FFFFFFu, kWhite,
         0xFF000000u, 0xFF3F3F3Fu},
        {"argb blend: over a transparent pixel", 16 + 12, 0xFFFFFFFFu, 0x80FFFFFFu, kWhite, 0u, 0x7EFDFDFDu},
    };
    for (const Case& c : cases) {
        GuardedSurface<uint32_t> surface(8, 8, c.destination);
        const Texture texture(3, 3, c.texel);
        Draw(c.slot, Vertex(0, 0, 1, 1, c.vertexColor), Vertex(8, 0, 1, 1, c.vertexColor),
             Vertex(0, 8, 1, 1, c.vertexColor), surface, &texture, c.color);
        EXPECT_EQ(surface.At(1, 1), c.expected) << c.name << std::hex << " got 0x" << surface.At(1, 1);
        EXPECT_TRUE(surface.GuardsIntact()) << c.name;
    }
}

// Interpolated vertex channels may step a little below zero on thin triangles; they are held
// at zero, so a pixel near an edge of alpha 0 never turns opaque.
TEST(TriScanConverter, VertexChannelsSteppingBelowZeroAreHeldAtZero)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 30.0);
    const Texture white(1, 1);
    // 888, textured with vertex colours; and untextured, where an alpha read as far above
    // 240 would turn a nearly clear pixel opaque.
    for (const int slot : {0x20 + 16 + 4, 0x20 + 4}) {
        for (int trial = 0; trial < 3000; ++trial) {
            double x[3];
            double y[3];
            for (int i = 0; i < 3; ++i) {
                x[i] = coordinate(random);
                y[i] = coordinate(random);
                if (trial % 2 == 1) {
                    // Just past a row or a column, where a channel of 0 there is reached
                    // from above by steps that round down.
                    y[i] = std::floor(y[i]) + 1.0 / 65536;
                    x[i] = std::floor(x[i]) + 1.0 / 65536;
                }
            }
            // Over opaque black the red channel holds just what the source added, so it can be
            // compared directly with the alpha expected at that pixel.
            GuardedSurface<uint32_t> surface(31, 31, 0xFF000000u);
            // Only the first vertex has any alpha.
            Draw(slot, Vertex(x[0], y[0], 0, 0, 0xFFFFFFFFu), Vertex(x[1], y[1], 0, 0, 0x00FFFFFFu),
                 Vertex(x[2], y[2], 0, 0, 0x00FFFFFFu), surface, &white);
            const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
            // The triangle has been drawn by now, but with almost no area the weights below would
            // divide by nearly 0 and mean nothing, so its pixels are not judged.
            if (std::abs(area) < 1e-9) {
                continue;
            }
            for (int py = 0; py < 31; ++py) {
                for (int px = 0; px < 31; ++px) {
                    // The first vertex's barycentric weight is the alpha there, over 255.
                    const double w0 = ((x[1] - px) * (y[2] - py) - (x[2] - px) * (y[1] - py)) / area;
                    const uint32_t red = (surface.At(px, py) >> 16) & 0xFF;
                    const double alpha = std::max(w0, 0.0) * 255.0;
                    // Near 240 the write turns opaque; below, red follows the source alpha.
                    const double limit = alpha + 16.0 >= 240.0 ? 255.0 : alpha + 8.0;
                    ASSERT_LE(double(red), limit)
                        << "slot " << slot << " trial " << trial << " pixel " << px << "," << py;
                }
            }
        }
    }
}

TEST(TriScanConverter, RowStepIsThePitchRoundedDownToWholePixels)
{
    // Three pixels a row and a pitch of 14 bytes: rows start 12 bytes apart.
    std::vector<uint32_t> buffer(12, 0u);
    const Texture white(1, 1);
    const TriVertexFixed quad[4] = {Vertex(0, 0), Vertex(3, 0), Vertex(0, 3), Vertex(3, 3)};
    const TriVertexFixed first[3] = {quad[0], quad[1], quad[2]};
    const TriVertexFixed second[3] = {quad[1], quad[3], quad[2]};
    const TriTextureInfo info = white.Info();
    const TriConstColor color;
    // The converter is called directly, since the pitch of 14 has to reach it as it is and not as
    // a surface's own pitch.
    TriConverterForSlot(kPlain888)(first, buffer.data(), 14, &info, &color);
    TriConverterForSlot(kPlain888)(second, buffer.data(), 14, &info, &color);
    for (size_t i = 0; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], i < 9 ? 0xFFFFFFFFu : 0u) << i;
    }
}

TEST(TriScanConverter, TheEmptyConverterDrawsNothing)
{
    GuardedSurface<uint32_t> surface(4, 4, 0x01020304u);
    const Texture white(1, 1);
    // None of these slots has the textured bit (16) or the vertex colour bit (4); they carry at
    // most filter, tint and blend, which have no colour to work on. The nonzero background would
    // reveal even a black write.
    for (int slot : {0, 3, 8, 11, 0x20, 0x2B, 0x40, 0x63}) {
        Draw(slot, Vertex(0, 0, 0, 0, 0xFFFFFFFFu), Vertex(4, 0, 0, 0, 0xFFFFFFFFu),
             Vertex(0, 4, 0, 0, 0xFFFFFFFFu), surface, &white, Color(255, 255, 0, 0));
    }
    EXPECT_EQ(surface.CountNot(0x01020304u), 0);
}

// Random triangles, textures, colours and destinations through one member and through the
// plain reference: the pixels must agree exactly.
template <typename Pixel> void CheckAgainstReference(unsigned group, unsigned features, std::mt19937& random)
{
    // ceil(-0.5) is 0 and the last row or column below 24.5 is 24, so triangles that reach past
    // the outer pixel centres still stay within 25x25 without clipping.
    std::uniform_real_distribution<double> coordinate(-0.5, 24.5);
    // Textures are 1 to 6 texels a side, so positions from -2 to 8 run off both ends of the array
    // and test the empty taps as well.
    std::uniform_real_distribution<double> texelCoordinate(-2.0, 8.0);
    const int size = 25;
    const int slot = int(group + features);
    for (int trial = 0; trial < 60; ++trial) {
        Texture texture(1 + int(random() % 6), 1 + int(random() % 6));
        for (uint32_t& t : texture.texels) {
            t = random();
            // About a third of the texels are pushed to alpha 255 or 0, so that the opaque and
            // skip branches are taken often and not just the blend between them.
            if (random() % 3 == 0) {
                t = (t & 0x00FFFFFFu) | (random() % 2 == 0 ? 0xFF000000u : 0u);
            }
        }
        // Vertex colours now and then all opaque or all clear, so that shaded members also
        // see whole triangles written or skipped.
        const uint32_t alphaMask = trial % 5 == 0 ? 0xFF000000u : 0;
        // Trials 0, 10, 20 and so on set the alpha byte to 255; trials 5, 15, 25 clear it, as the
        // mask applies without the set; the others keep a random alpha.
        const uint32_t alphaSet = trial % 10 == 0 ? 0xFF000000u : 0;
        auto color = [&] { return (uint32_t(random()) & ~alphaMask) | alphaSet; };
        // C++ leaves open the order in which the random calls in one argument list run, so a trial
        // may differ between compilers. Both sides get the same corners array, which keeps the
        // comparison valid.
        const TriVertexFixed corners[3] = {Vertex(coordinate(random), coordinate(random),
                                                  texelCoordinate(random), texelCoordinate(random), color()),
                                           Vertex(coordinate(random), coordinate(random),
                                                  texelCoordinate(random), texelCoordinate(random), color()),
                                           Vertex(coordinate(random), coordinate(random),
                                                  texelCoordinate(random), texelCoordinate(random), color())};
        const TriConstColor constant =
            Color(int(random() % 256), int(random() % 256), int(random() % 256), int(random() % 256));
        GuardedSurface<Pixel> surface(size, size, 0);
        std::vector<Pixel> expected(size_t(size * size));
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Both buffers start from the same random pixels, so a wrong blend, a skipped
                // write and a pixel drawn outside the triangle all show up as a difference.
                const Pixel value = Pixel(random());
                surface.At(x, y) = value;
                expected[size_t(y * size + x)] = value;
            }
        }
        Draw(slot, corners[0], corners[1], corners[2], surface, &texture, constant);
        RasterReference::ConvertTriangle(features, RasterReference::FormatOfGroup(group), corners,
                                         expected.data(), size, texture.Info(), constant);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                ASSERT_EQ(surface.At(x, y), expected[size_t(y * size + x)])
                    << "slot " << slot << " trial " << trial << " pixel " << x << "," << y;
            }
        }
        ASSERT_TRUE(surface.GuardsIntact()) << "slot " << slot;
    }
}

// Every member of every group that draws anything: the sixteen textured ones and the two
// shaded ones, in both 32-bit and both 16-bit formats.
TEST(TriScanConverter, MembersAgreeWithThePlainReference)
{
    // One generator runs through all the combinations, so adding or moving a feature set changes
    // the triangles of those after it.
    std::mt19937 random(4242);
    std::vector<unsigned> featureSets = {kTriVertexColors, kTriVertexColors | kTriTint};
    for (unsigned low = 0; low < 16; ++low) {
        featureSets.push_back(kTriTextured | low);
    }
    for (unsigned group : {kTriGroupArgb, kTriGroup888, kTriGroup565, kTriGroup555}) {
        for (unsigned features : featureSets) {
            if (group == kTriGroup565 || group == kTriGroup555) {
                CheckAgainstReference<uint16_t>(group, features, random);
            } else {
                CheckAgainstReference<uint32_t>(group, features, random);
            }
            // An ASSERT in the helper returns from the helper alone. Without this check the loops
            // would go on and bury the first mismatch under later ones.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

} // namespace
