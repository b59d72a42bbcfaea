/*
 * Draws small triangle strips into guarded surfaces and compares the pixels with hand-worked
 * results, from the clip edges through feature choice to degenerate and unplaceable input. The
 * drawing tests share a fixture that fills the raster table first, then pass a strip, a texture
 * view, a colour, a clip rectangle and a format code to one entry point. The clipper is also
 * called on its own with inclusive bounds, a vertex pool and an output list, so that a wrong
 * polygon can be told apart from a wrong fill. Surfaces start from a known background, and most
 * drawing tests also check the guard band for stray writes.
 */
#include "engine/raster/TriClip.h"
#include "engine/raster/TriangleRaster.h"
#include "tests/engine/raster/RasterTestSupport.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Kesto;
using namespace RasterTest;

namespace {

// Only tests that draw need this fixture. The clipper tests call the clip functions directly and
// use plain TEST.
class DrawTriangleStripTest : public ::testing::Test
{
protected:
    // Runs before each drawing test, so no test depends on another having filled the table first.
    void SetUp() override { InitTriRasterTable(); }

    // The view is built on the texture's own texel pointer, so the Texture must outlive it and its
    // texels must not be reallocated meanwhile. Both flags default to false, which together with
    // an unsmoothed draw means texels are written without blending, whatever their alpha.
    static RasterTexture View(const Texture& texture, bool hasTransparency = false, bool hasAlpha = false)
    {
        return RasterTexture{texture.width, texture.height, texture.texels.data(), hasTransparency, hasAlpha};
    }
};

// The four corners of an identity blit of a w x h image at (x, y), as the image classes
// build them: half a pixel up and left, texture coordinates 0..1.
std::vector<TriVertex> BlitQuad(float x, float y, float w, float h)
{
    // Strip order is top left, top right, bottom left, bottom right, so the two triangles share
    // the diagonal between the middle two. Pixels are sampled at whole coordinates: for a width of
    // 4 at x = 0 the edges are -0.5 and 3.5, and column 0 gets u = 0.5 / 4 = 0.125, the centre of
    // texel 0.
    return {{x - 0.5f, y - 0.5f, 0, 0, 0xFFFFFFFFu},
            {x + w - 0.5f, y - 0.5f, 1, 0, 0xFFFFFFFFu},
            {x - 0.5f, y + h - 0.5f, 0, 1, 0xFFFFFFFFu},
            {x + w - 0.5f, y + h - 0.5f, 1, 1, 0xFFFFFFFFu}};
}

// Gives each texel its own opaque colour, so a shifted or swapped sample shows up as a wrong
// value. Texel 0 is 0xFF010203 and texel 15 is 0xFF102030; none equals the zero background.
Texture Numbered(int w, int h)
{
    Texture texture(w, h);
    for (int i = 0; i < w * h; ++i) {
        texture.texels[size_t(i)] = 0xFF000000u | uint32_t(i + 1) * 0x010203u;
    }
    return texture;
}

// The clip rectangle's right and bottom bounds are its last column and row, and an edge on
// them is outside: an identity blit that fills the clip leaves that column and row alone.
TEST_F(DrawTriangleStripTest, IdentityBlitLeavesTheClipsLastColumnAndRow)
{
    const Texture texture = Numbered(4, 4);
    const RasterTexture view = View(texture);
    const std::vector<TriVertex> quad = BlitQuad(0, 0, 4, 4);

    // The clip's right bound is 0 + 4 - 1 = 3, which cuts the quad's edge back from 3.5 to 3.
    // Column 3 then lies on the edge and is not drawn; the rows behave the same way.
    GuardedSurface<uint32_t> exact(4, 4, 0);
    DrawTriangleStrip(quad.data(), 4, &view, ColorRgba::White, 0, IntRect(0, 0, 4, 4), exact.Bits(),
                      exact.Pitch(), 0x888, false, false);
    EXPECT_EQ(Coverage(exact, 0u), (std::vector<std::string>{"###.", "###.", "###.", "...."}));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(exact.At(x, y), texture.texels[size_t(y * 4 + x)]) << x << "," << y;
        }
    }

    // One more column and row move the bounds to 4, beyond the quad's own edge at 3.5, so all
    // sixteen texels land.
    GuardedSurface<uint32_t> roomy(5, 5, 0);
    DrawTriangleStrip(quad.data(), 4, &view, ColorRgba::White, 0, IntRect(0, 0, 5, 5), roomy.Bits(),
                      roomy.Pitch(), 0x888, false, false);
    EXPECT_EQ(Coverage(roomy, 0u), (std::vector<std::string>{"####.", "####.", "####.", "####.", "....."}));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(roomy.At(x, y), texture.texels[size_t(y * 4 + x)]) << x << "," << y;
        }
    }
    EXPECT_TRUE(exact.GuardsIntact());
    EXPECT_TRUE(roomy.GuardsIntact());
}

TEST_F(DrawTriangleStripTest, StripLengthDecidesTheTriangles)
{
    const Texture white(1, 1);
    const RasterTexture view = View(white);
    // The vertex colours are all zero, yet white is expected: with the last argument false they do
    // not take part in the result.
    const std::vector<TriVertex> quad = {
        {0, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {0, 4, 0, 0, 0}, {4, 4, 0, 0, 0}, {0, 8, 0, 0, 0}};
    struct Case
    {
        int count;
        std::vector<std::string> expected;
    };
    // Each vertex after the second adds a triangle made with the two before it. Three vertices
    // fill the half above the line x + y = 4, whose own pixels are left out: row 1 stops before
    // column 3. The fourth vertex adds the other half including that diagonal, and the fifth adds
    // a triangle starting at row 4.
    const Case cases[] = {
        {2, {".....", ".....", ".....", ".....", ".....", "....."}},
        {3, {"####.", "###..", "##...", "#....", ".....", "....."}},
        {4, {"####.", "####.", "####.", "####.", ".....", "....."}},
        {5, {"####.", "####.", "####.", "####.", "####.", "....."}}, // row 5 is the clip's last
    };
    for (const Case& c : cases) {
        GuardedSurface<uint32_t> surface(5, 6, 0);
        DrawTriangleStrip(quad.data(), c.count, &view, ColorRgba::White, 0, IntRect(0, 0, 5, 6),
                          surface.Bits(), surface.Pitch(), 0x888, false, false);
        EXPECT_EQ(Coverage(surface, 0u), c.expected) << c.count << " vertices";
    }
}

TEST_F(DrawTriangleStripTest, WindingDoesNotMatter)
{
    const Texture white(1, 1);
    const RasterTexture view = View(white);
    const TriVertex clockwise[3] = {{0.5f, 0.2f, 0, 0, 0}, {7.3f, 2.6f, 0, 0, 0}, {2.2f, 6.9f, 0, 0, 0}};
    // Swapping the last two vertices reverses the winding but keeps the same three edges.
    const TriVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
    GuardedSurface<uint32_t> a(8, 8, 0);
    GuardedSurface<uint32_t> b(8, 8, 0);
    DrawTriangleStrip(clockwise, 3, &view, ColorRgba::White, 0, IntRect(0, 0, 8, 8), a.Bits(), a.Pitch(),
                      0x888, false, false);
    DrawTriangleStrip(counter, 3, &view, ColorRgba::White, 0, IntRect(0, 0, 8, 8), b.Bits(), b.Pitch(), 0x888,
                      false, false);
    EXPECT_EQ(Coverage(a, 0u), Coverage(b, 0u));
    // Without this, two empty surfaces would also count as equal.
    EXPECT_GT(a.CountNot(0), 10);
}

// The features the front end picks, seen in what lands on one pixel.
TEST_F(DrawTriangleStripTest, FeaturesFollowColourFlagsAndFilter)
{
    struct Case
    {
        const char* name;
        uint32_t texel;
        bool hasTransparency, hasAlpha, smooth;
        ColorRgba color;
        int format;
        uint32_t destination, expected;
    };
    // Each row changes one input that selects a feature. A texel with alpha 0 tells blending from
    // copying: a blend leaves the destination 0xFF445566, a copy writes the texel's colour with
    // alpha 0xFF. Tinting shows as 0xFE where plain white gives 0xFF, matching 255 * 255 >> 8 =
    // 254, so even a colour clamped back to full white reveals that the tint path ran. The
    // half-transparent rows separate the formats: 0x8888 stores alpha 0x7F with the colour
    // unscaled, while 0x888 halves 0x64 to 0x32 over black.
    const Case cases[] = {
        {"opaque white: no tint", 0xFFFFFFFFu, false, false, false, ColorRgba::White, 0x888, 0u, 0xFFFFFFFFu},
        {"alpha 254 turns tint on", 0xFFFFFFFFu, false, false, false, ColorRgba(255, 255, 255, 254), 0x888,
         0u, 0xFFFEFEFEu},
        {"flags clear: a transparent texel is written", 0x00102030u, false, false, false, ColorRgba::White,
         0x888, 0xFF445566u, 0xFF102030u},
        {"has-transparency blends", 0x00102030u, true, false, false, ColorRgba::White, 0x888, 0xFF445566u,
         0xFF445566u},
        {"has-alpha blends", 0x00102030u, false, true, false, ColorRgba::White, 0x888, 0xFF445566u,
         0xFF445566u},
        {"smooth always blends", 0x00102030u, false, false, true, ColorRgba::White, 0x888, 0xFF445566u,
         0xFF445566u},
        {"0x8888 keeps the composite's alpha", 0x80643264u, true, true, false, ColorRgba::White, 0x8888, 0u,
         0x7F643264u},
        {"unknown codes act as 0x8888", 0x80643264u, true, true, false, ColorRgba::White, 0x1234, 0u,
         0x7F643264u},
        {"0x888 writes an opaque pixel", 0x80643264u, true, true, false, ColorRgba::White, 0x888, 0u,
         0xFF321932u},
        {"colour channels past 255 are held at 255", 0xFFFFFFFFu, false, false, false,
         ColorRgba(300, 999, 256, 255), 0x888, 0u, 0xFFFEFEFEu},
        {"negative colour channels are held at 0", 0xFFFFFFFFu, false, false, false,
         ColorRgba(-5, 255, 255, 255), 0x888, 0u, 0xFF00FEFEu},
    };
    for (const Case& c : cases) {
        // All texels are alike, so filtering cannot change the sampled colour, and pixel (2, 2) is
        // well inside the quad. What differs between the rows is therefore the feature choice
        // alone.
        Texture texture(3, 3, c.texel);
        const RasterTexture view = View(texture, c.hasTransparency, c.hasAlpha);
        GuardedSurface<uint32_t> surface(6, 6, c.destination);
        const std::vector<TriVertex> quad = BlitQuad(0, 0, 6, 6);
        DrawTriangleStrip(quad.data(), 4, &view, c.color, 0, IntRect(0, 0, 6, 6), surface.Bits(),
                          surface.Pitch(), c.format, c.smooth, false);
        EXPECT_EQ(surface.At(2, 2), c.expected) << c.name << std::hex << " got 0x" << surface.At(2, 2);
        EXPECT_TRUE(surface.GuardsIntact()) << c.name;
    }
}

TEST(TriClip, VerticesOnOrInsideTheBoundsPassThrough)
{
    const TriVertex a{0, 0, 0, 0, 0};
    const TriVertex b{10, 5, 0, 0, 0};
    const TriVertex c{3, 10, 0, 0, 0};
    TriClipPool pool;
    TriClipList out;
    // The bounds are passed as left, right, top, bottom and are inclusive: b lies on the right one
    // and c on the bottom one, and both are kept. Surviving vertices come back as pointers to the
    // caller's own, so these must outlive the list; a null entry ends it and the pool stays
    // untouched.
    ASSERT_EQ(ClipTriangleToRect(&a, &b, &c, out, 0, 10, 0, 10, pool), 3);
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[1], &b);
    EXPECT_EQ(out[2], &c);
    EXPECT_EQ(out[3], nullptr);
    EXPECT_EQ(pool.used, 0);
}

TEST(TriClip, TriangleCutByAllFourBoundsBecomesAHeptagon)
{
    // Each edge cuts one corner off the square [0, 10]; the square's fourth corner is inside.
    const TriVertex a{11.0f / 3, -16.0f / 3, 0, 0, 0};
    const TriVertex b{36, 27, 0, 0, 0};
    const TriVertex c{-2.8f, 7.6f, 0, 0, 0};
    TriClipPool pool;
    TriClipList out;
    const int count = ClipTriangleToRect(&a, &b, &c, out, 0, 10, 0, 10, pool);
    // Edge a-b follows y = x - 9 and crosses the square at (9, 0) and (10, 1); b-c follows y = 9 +
    // x / 2 and crosses at (2, 10) and (0, 9); c-a follows y = 2 - 2x and crosses at (0, 2) and
    // (1, 0). Those six points and the corner (10, 10) make seven.
    ASSERT_EQ(count, 7);
    for (int i = 0; i < count; ++i) {
        EXPECT_GE(out[size_t(i)]->x, -1e-4f);
        EXPECT_LE(out[size_t(i)]->x, 10 + 1e-4f);
        EXPECT_GE(out[size_t(i)]->y, -1e-4f);
        EXPECT_LE(out[size_t(i)]->y, 10 + 1e-4f);
    }
    EXPECT_EQ(out[7], nullptr);
    // A convex polygon crosses a line at most twice, so four bounds add at most eight vertices.
    // The pool can hold more than the final polygon uses, because a vertex made at one bound may
    // be cut off by a later one.
    EXPECT_LE(pool.used, 8);
}

TEST(TriClip, TriangleOutsideOrEmptyBoundsLeavesNothing)
{
    const TriVertex a{20, 0, 0, 0, 0};
    const TriVertex b{30, 5, 0, 0, 0};
    const TriVertex c{25, 10, 0, 0, 0};
    TriClipPool pool;
    TriClipList out;
    EXPECT_EQ(ClipTriangleToRect(&a, &b, &c, out, 0, 10, 0, 10, pool), 0);
    // This triangle covers columns 4 and 5 alike, so an empty result can come only from the
    // reversed bounds.
    const TriVertex d{0, 0, 0, 0, 0};
    const TriVertex e{10, 0, 0, 0, 0};
    const TriVertex f{0, 10, 0, 0, 0};
    // A clip of width 0: right (x + width - 1) lies before left.
    EXPECT_EQ(ClipTriangleToRect(&d, &e, &f, out, 5, 4, 0, 9, pool), 0);
}

TEST(TriClip, NewVerticesInterpolateEveryField)
{
    const TriVertex outside{-1, 2, 0.0f, 1.0f, 0xFF000000u};
    const TriVertex inside{1, 4, 1.0f, 0.0f, 0xFF0000FFu};
    TriVertex made;
    // The bound x = 0 is halfway from -1 to 1, so every field is the mean of its two ends, and
    // blue becomes 255 / 2.
    LerpClipVertexX(outside, inside, 0, made);
    EXPECT_FLOAT_EQ(made.x, 0.0f);
    EXPECT_FLOAT_EQ(made.y, 3.0f);
    EXPECT_FLOAT_EQ(made.u, 0.5f);
    EXPECT_FLOAT_EQ(made.v, 0.5f);
    EXPECT_EQ(made.color, 0xFF00007Fu) << "127.5 is truncated";

    // The bound y = 1 is a quarter of the way, and each colour byte is interpolated separately:
    // alpha 0x80 / 4 = 0x20, and red 255 * 3 / 4 = 191.25, truncated to 0xBF.
    LerpClipVertexY(TriVertex{0, 0, 0, 0, 0x00FF0000u}, TriVertex{4, 4, 0, 0, 0x80000000u}, 1, made);
    EXPECT_FLOAT_EQ(made.x, 1.0f);
    EXPECT_EQ(made.color, 0x20BF0000u);
}

TEST(TriClip, AnEdgeClippedFromEitherEndGivesTheSamePoint)
{
    const TriVertex p{-3.3f, 1.7f, 0.1f, 0.9f, 0x11223344u};
    const TriVertex q{5.9f, 8.2f, 0.7f, 0.2f, 0xFFEEDDCCu};
    const TriVertex r{4.0f, -2.0f, 0.0f, 0.0f, 0u};
    TriClipPool pool;
    TriClipList forward;
    TriClipList backward;
    // Forward the p-q crossing comes first and the r-p one last; backward they sit second
    // and third. Each crossing is interpolated from p, the vertex outside.
    ASSERT_EQ(ClipTriangleToRect(&p, &q, &r, forward, 0, 100, -100, 100, pool), 4);
    // Copied by value because the second clip works with the same pool, and the comparison must
    // not depend on what it does to the entries made here.
    const TriVertex pq = *forward[0];
    const TriVertex rp = *forward[3];
    ASSERT_EQ(ClipTriangleToRect(&q, &p, &r, backward, 0, 100, -100, 100, pool), 4);
    for (const auto& [walked, expected] : {std::pair{backward[1], pq}, std::pair{backward[2], rp}}) {
        // Compared exactly, not within a tolerance: neighbouring triangles walk their shared edge
        // in opposite directions, and a crossing that differed in its last bit could leave a gap
        // or a double-drawn pixel between them.
        EXPECT_EQ(walked->x, expected.x);
        EXPECT_EQ(walked->y, expected.y);
        EXPECT_EQ(walked->u, expected.u);
        EXPECT_EQ(walked->v, expected.v);
        EXPECT_EQ(walked->color, expected.color);
    }
}

// The heptagon left by clipping is drawn as a fan around its first vertex: with a
// half-transparent texture, a pixel drawn twice would show a double blend and a pixel
// missed the background.
TEST_F(DrawTriangleStripTest, ClippedPolygonIsFilledOnceAsAFan)
{
    // One blend of this texel over black gives 0x7F in each channel and a second would give a
    // brighter value, so the colour of a pixel tells how often it was drawn. The clip's bounds are
    // 0 to 10, which makes this the heptagon of the clipper test.
    const Texture half(1, 1, 0x80FFFFFFu);
    const RasterTexture view = View(half, false, true);
    const TriVertex triangle[3] = {
        {11.0f / 3, -16.0f / 3, 0, 0, 0}, {36, 27, 0, 0, 0}, {-2.8f, 7.6f, 0, 0, 0}};
    GuardedSurface<uint32_t> surface(11, 11, 0xFF000000u);
    DrawTriangleStrip(triangle, 3, &view, ColorRgba::White, 0, IntRect(0, 0, 11, 11), surface.Bits(),
                      surface.Pitch(), 0x888, false, false);
    auto inside = [&](double x, double y) {
        // Clear of all three edges by a margin (the triangle runs counter-clockwise on screen).
        for (int i = 0; i < 3; ++i) {
            const TriVertex& a = triangle[i];
            const TriVertex& b = triangle[(i + 1) % 3];
            // Positive on the inner side of each edge for this vertex order. The value is the
            // distance times the edge length, so for a-b, about 45.7 long, 0.01 is roughly 0.0002
            // of a pixel. That is enough to leave out points lying on an edge, such as (9, 0),
            // where rounding decides.
            const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            if (cross < 0.01) {
                return false;
            }
        }
        return true;
    };
    int inner = 0;
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) {
            const uint32_t pixel = surface.At(x, y);
            EXPECT_TRUE(pixel == 0xFF000000u || pixel == 0xFF7F7F7Fu) << x << "," << y << " drawn twice";
            if (x < 10 && y < 10 && inside(x, y)) {
                EXPECT_EQ(pixel, 0xFF7F7F7Fu) << x << "," << y << " missed";
                ++inner;
            }
        }
    }
    // Of the hundred pixels in columns and rows 0 to 9, six lie on or beyond an edge, so 94 are
    // expected. The looser limit only ensures that the check above was not skipped everywhere.
    EXPECT_GT(inner, 80);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(surface.At(10, i), 0xFF000000u) << "last column";
        EXPECT_EQ(surface.At(i, 10), 0xFF000000u) << "last row";
    }
}

// Input the float maths cannot place draws nothing and writes nowhere.
TEST_F(DrawTriangleStripTest, NonFiniteOrHugeCoordinatesDrawNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Texture white(2, 2);
    const RasterTexture view = View(white, true, true);
    struct Case
    {
        const char* name;
        TriVertex bad;
    };
    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so such values
    // have to be turned away before any fixed-point step. 2e7 is finite but above 2^24 = 16777216,
    // where floats can no longer hold every whole number. A signed 16.16 value in 32 bits ends
    // just below 32768, far short of a u of 1e9.
    const Case cases[] = {
        {"NaN x", {nan, 3, 0, 0, 0xFFFFFFFFu}},
        {"NaN y", {3, nan, 0, 0, 0xFFFFFFFFu}},
        {"infinite x", {inf, 3, 0, 0, 0xFFFFFFFFu}},
        {"minus infinite y", {3, -inf, 0, 0, 0xFFFFFFFFu}},
        {"huge x", {1e30f, 3, 0, 0, 0xFFFFFFFFu}},
        {"largest float", {3, -3.4e38f, 0, 0, 0xFFFFFFFFu}},
        {"beyond whole-pixel floats", {3, 2e7f, 0, 0, 0xFFFFFFFFu}},
        {"NaN u", {3, 3, nan, 0, 0xFFFFFFFFu}},
        {"infinite v", {3, 3, 0, inf, 0xFFFFFFFFu}},
        {"u too large for 16.16", {3, 3, 1e9f, 0, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        const TriVertex strip[4] = {
            {0, 0, 0, 0, 0xFFFFFFFFu}, {16, 0, 1, 0, 0xFFFFFFFFu}, c.bad, {16, 16, 1, 1, 0xFFFFFFFFu}};
        for (int format : {0x888, 0x8888}) {
            for (bool smooth : {false, true}) {
                GuardedSurface<uint32_t> surface(16, 16, 0x01010101u);
                // Only the triangles through the bad vertex are dropped; a strip of its
                // three good neighbours is drawn normally.
                DrawTriangleStrip(strip, 3, &view, ColorRgba(200, 100, 50, 128), 0, IntRect(0, 0, 16, 16),
                                  surface.Bits(), surface.Pitch(), format, smooth, true);
                EXPECT_EQ(surface.CountNot(0x01010101u), 0) << c.name;
                EXPECT_TRUE(surface.GuardsIntact()) << c.name;
            }
        }
    }
}

TEST_F(DrawTriangleStripTest, LargeButPlaceableCoordinatesStillClip)
{
    const Texture white(1, 1);
    const RasterTexture view = View(white);
    // One million and three million are below 2^24, so they still count as placeable. The long
    // edge runs along x + y = 2000000, leaving the whole clip inside the triangle; its bounds of 0
    // to 7 then give seven columns and seven rows.
    const TriVertex strip[3] = {{-1e6f, -1e6f, 0, 0, 0}, {3e6f, -1e6f, 0, 0, 0}, {-1e6f, 3e6f, 0, 0, 0}};
    GuardedSurface<uint32_t> surface(8, 8, 0);
    DrawTriangleStrip(strip, 3, &view, ColorRgba::White, 0, IntRect(0, 0, 8, 8), surface.Bits(),
                      surface.Pitch(), 0x888, false, false);
    EXPECT_EQ(Coverage(surface, 0u),
              (std::vector<std::string>{"#######.", "#######.", "#######.", "#######.", "#######.",
                                        "#######.", "#######.", "........"}));
    EXPECT_TRUE(surface.GuardsIntact());
}

// Draws the strip and checks that every pixel outside the clip still holds the background.
template <typename Pixel>
void DrawWithinClip(const TriVertex* strip, const RasterTexture* texture, const ColorRgba& color,
                    const IntRect& clip, int format, bool smooth, bool vertexColors, int trial)
{
    const int width = 40;
    const int height = 30;
    // Keeps the low bits for a 16-bit pixel, giving 0x5A5A. Pixel must match the format code,
    // since the pitch and the pixel size both follow from it.
    const Pixel background = Pixel(0x5A5A5A5Au);
    GuardedSurface<Pixel> surface(width, height, background);
    DrawTriangleStrip(strip, 4, texture, color, 0, clip, surface.Bits(), surface.Pitch(), format, smooth,
                      vertexColors);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!clip.Contains(x, y)) {
                // A fatal assertion returns only from this helper, so the caller has to check for
                // the failure itself.
                ASSERT_EQ(surface.At(x, y), background) << "format " << std::hex << format << std::dec
                                                        << " trial " << trial << " wrote " << x << "," << y;
            }
        }
    }
    ASSERT_TRUE(surface.GuardsIntact()) << "format " << std::hex << format << std::dec << " trial " << trial;
}

// Whatever the triangles, nothing is written outside the clip rectangle: slivers whose
// edges are far flatter than a 16.16 slope can step, vertices just off the bounds, big
// and tiny triangles, in every destination format, textured or shaded. The destination's
// guard band trips AddressSanitizer on any stray write.
TEST_F(DrawTriangleStripTest, NothingLandsOutsideTheClipRectangle)
{
    // Leaves a margin inside the 40 x 30 surface on every side: the clip spans columns 3 to 35 and
    // rows 2 to 26. A slightly misplaced write lands on background pixels and is reported with its
    // position, while one further out reaches the guard band.
    const IntRect clip(3, 2, 33, 25);
    Texture texture(5, 5, 0x80FFFFFFu);
    const RasterTexture view = View(texture, true, true);
    // The fixed seed makes a reported trial number repeatable with the same standard library.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> wide(-60.0f, 100.0f);
    std::uniform_real_distribution<float> tiny(-1e-4f, 1e-4f);
    std::uniform_real_distribution<float> unit(-0.5f, 1.5f);
    static constexpr int kFormats[] = {0x888, 0x8888, 0x565, 0x555};

    for (int trial = 0; trial < 6000; ++trial) {
        TriVertex strip[4];
        for (TriVertex& v : strip) {
            v = TriVertex{wide(random), wide(random), unit(random), unit(random), uint32_t(random())};
        }
        // Only the first three vertices are shaped for the slivers. The fourth stays random, so
        // the strip's second triangle usually is an ordinary one sharing an edge with the sliver.
        switch (trial % 4) {
        case 1: // a sliver: all three at nearly one height
            strip[1].y = strip[0].y + tiny(random);
            strip[2].y = strip[0].y + tiny(random);
            break;
        case 2: // a sliver standing up
            strip[1].x = strip[0].x + tiny(random);
            strip[2].x = strip[0].x + tiny(random);
            break;
        case 3: // corners just off the clip bounds
            // The bounds here are 3, 35 and 26. Near 35 neighbouring floats are about 0.000004
            // apart, so an offset of 0.00001 survives the addition and the vertex really is
            // outside.
            strip[0].x = float(clip.mX) - 1e-5f;
            strip[1].x = float(clip.mX + clip.mWidth - 1) + 1e-5f;
            strip[2].y = float(clip.mY + clip.mHeight - 1) + 1e-5f;
            break;
        default:
            break;
        }
        // The trial number's bits choose the case: two for the shape, two for the format, then one
        // each for smoothing, vertex colours, tint and texture, so all 256 combinations come round
        // every 256 trials. Trial 181, for example, is a flat sliver in 0x8888, smoothed, with
        // vertex colours, tinted and without a texture.
        const int format = kFormats[(trial / 4) % 4];
        const bool smooth = (trial & 16) != 0;
        const bool vertexColors = (trial & 32) != 0;
        const ColorRgba color = (trial & 64) != 0 ? ColorRgba::White : ColorRgba(100, 200, 50, 140);
        const RasterTexture* texture = (trial & 128) != 0 ? nullptr : &view;
        if (format == 0x565 || format == 0x555) {
            DrawWithinClip<uint16_t>(strip, texture, color, clip, format, smooth, vertexColors, trial);
        } else {
            DrawWithinClip<uint32_t>(strip, texture, color, clip, format, smooth, vertexColors, trial);
        }
        // Stops at the first bad trial instead of repeating the failure for the thousands that
        // follow.
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Slivers a few 65536ths of a row tall spanning the whole clip: their edges are far too
// flat for a 16.16 slope (tens of millions of columns per row), yet the one row they cross
// is filled exactly and nothing beyond it.
TEST_F(DrawTriangleStripTest, EdgesFlatterThanTheSlopeCanHoldStayExact)
{
    const Texture white(1, 1);
    const RasterTexture view = View(white);
    struct Case
    {
        const char* name;
        TriVertex a, b, c;
        int first, end; // the columns filled on the row crossed
    };
    const float row = 3.0f;
    // A power of two, so row plus or minus a few of these steps is exact in a float and the
    // crossings below can be worked out exactly.
    const float s = 1.0f / 65536.0f;
    // The columns follow from where the edges meet y = 3; a pixel on the left edge is filled and
    // one on the right edge is not. In the first case a-b is halfway there, at 511.5, so columns 0
    // to 511 fill. In the second a-c is a third of the way, at 1023 - 511 / 3 = 852.67, and a-b is
    // at 511.5, giving 512 to 852. In the last a-c is at 1023 / 3 = 341, which is itself filled.
    const Case cases[] = {
        {"upper half, long edge left",
         {0, row - s, 0, 0, 0},
         {1023, row + s, 0, 0, 0},
         {0, row + 2 * s, 0, 0, 0},
         0,
         512},
        {"upper half, long edge right",
         {1023, row - s, 0, 0, 0},
         {0, row + s, 0, 0, 0},
         {512, row + 2 * s, 0, 0, 0},
         512,
         853},
        {"lower half", {0, row - 2 * s, 0, 0, 0}, {1023, row - s, 0, 0, 0}, {0, row + s, 0, 0, 0}, 0, 512},
        {"both edges flat",
         {0, row - s, 0, 0, 0},
         {1023, row + s, 0, 0, 0},
         {1023, row + 2 * s, 0, 0, 0},
         341,
         512},
    };
    for (const Case& c : cases) {
        // The right bound is 1023, the largest x used, so clipping leaves these triangles whole
        // and the flat edges keep their full slope.
        GuardedSurface<uint32_t> surface(1024, 6, 0);
        const TriVertex strip[3] = {c.a, c.b, c.c};
        DrawTriangleStrip(strip, 3, &view, ColorRgba::White, 0, IntRect(0, 0, 1024, 6), surface.Bits(),
                          surface.Pitch(), 0x888, false, false);
        EXPECT_TRUE(surface.GuardsIntact()) << c.name;
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 1024; ++x) {
                const bool filled = y == 3 && x >= c.first && x < c.end;
                ASSERT_EQ(surface.At(x, y), filled ? 0xFFFFFFFFu : 0u) << c.name << " at " << x << "," << y;
            }
        }
    }
}

} // namespace
