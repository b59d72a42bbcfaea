/*
 * Compares what MemoryImage draws through the triangle rasteriser with a reference, pixel by
 * pixel. The first test shows that nothing is drawn until InitTriRasterTable has run, so it has to
 * come before the tests that fill the table at their start. The second builds by hand the triangle
 * strip that a merely moved picture stands for and demands identical output from BlitTransformed.
 * The third uses the unclipped blit as its own reference and checks that a clip selects pixels
 * without altering them. Pictures come from generators with fixed seeds, so a failure can be
 * repeated.
 */
#include "engine/core/Matrix3.h"
#include "engine/raster/TriangleRaster.h"
#include "tests/engine/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace Kesto {
namespace {

using namespace GraphicsTesting;

// The converter table is filled once per process, so both halves live in one test.
TEST(MemoryImage, TransformedBlitDrawsOnlyOnceTheRasteriserTableIsFilled)
{
    MemoryImage source = MakeImage(4, 4, 0xFFFF0000);
    MemoryImage dest = MakeImage(10, 10, 0xFF000000);
    // Taken before the table is filled: the early blit must mark the source as drawn and still
    // leave this checksum unchanged.
    const uint64_t before = Checksum(dest);
    dest.BlitTransformed(&source, 2.0f, 2.0f, Matrix3(), IntRect(0, 0, 10, 10), ColorRgba::White, 0,
                         IntRect(0, 0, 4, 4), false, nullptr, IntRect(), IntRect(), Matrix3());
    EXPECT_TRUE(source.mDrawn);
    EXPECT_EQ(Checksum(dest), before);

    InitTriRasterTable();
    dest.BlitTransformed(&source, 2.0f, 2.0f, Matrix3(), IntRect(0, 0, 10, 10), ColorRgba::White, 0,
                         IntRect(0, 0, 4, 4), false, nullptr, IntRect(), IntRect(), Matrix3());
    // The shift binds tighter than the mask, so this extracts red. The 4 x 4 picture placed at 2,2
    // covers 3,3 but does not reach 8,8.
    EXPECT_GT(PixelAt(dest, 3, 3) >> 16 & 0xFF, 200u);
    EXPECT_EQ(PixelAt(dest, 8, 8), 0xFF000000u);

    // Triangles of a memory image whose texture is another kind of image draw untextured; the
    // clip keeps them inside.
    TriVertex triangle[3] = {{0, 0, 0, 0, 0xFF00FF00}, {9, 0, 1, 0, 0xFF00FF00}, {0, 9, 0, 1, 0xFF00FF00}};
    MemoryImage canvas = MakeImage(10, 10, 0xFF000000);
    // The point 7,1 lies inside the triangle, as 7 + 1 is less than 9, so only the 5 x 5 clip
    // keeps it black. At 1,1 the mask compares just alpha and green.
    canvas.BlitTriangles(nullptr, triangle, 1, IntRect(0, 0, 5, 5), ColorRgba::White, 0, 0.0f, 0.0f, false);
    EXPECT_EQ(PixelAt(canvas, 7, 1), 0xFF000000u);
    EXPECT_EQ(PixelAt(canvas, 1, 1) & 0xFF00FF00u, 0xFF00FF00u) << std::hex << PixelAt(canvas, 1, 1);
}

// A picture blitted moved but neither turned nor scaled draws exactly the pixels of the two
// triangles it stands for (at whole pixels it draws its rows straight from its texels): whole
// and fractional moves, inside the image, flush with and past its edges, clipped, every colour
// and draw mode over opaque, translucent, clear and alpha-less images, point sampled and
// filtered.
TEST(MemoryImage, TranslatedBlitDrawsThePixelsOfItsTriangles)
{
    InitTriRasterTable();
    constexpr int kW = 37;
    constexpr int kH = 23;
    std::mt19937 random(17);
    // A short list makes clear and opaque texels frequent. With a random alpha byte, 77 texels
    // would often contain neither 0 nor 255.
    const uint32_t alphas[] = {0, 8, 9, 128, 239, 240, 255};
    std::vector<uint32_t> sprite(11 * 7);
    for (uint32_t& p : sprite) {
        p = (alphas[random() % std::size(alphas)] << 24) | (random() & 0xFFFFFFu);
    }
    // The same colours with full alpha, so the two sprites differ in nothing but transparency.
    std::vector<uint32_t> solid = sprite;
    for (uint32_t& p : solid) {
        p |= 0xFF000000u;
    }
    struct Case
    {
        const char* what;
        float mx, my; // the matrix's translation
        float x, y;   // the drawing's own place
        IntRect source;
    };
    const IntRect whole(0, 0, 11, 7);
    // The final place is the sum of both moves. "halves that add up" gives 2.5 + 0.5 = 3 and 1.5 +
    // 2.5 = 4, whole pixels again, while "a hair off" misses a whole pixel by 0.0001. Flush means
    // 26 + 11 = 37, exactly the image's width.
    const Case cases[] = {
        {"whole pixels", 5, 4, 0, 0, whole},
        {"a part", 2, 3, 1, 1, IntRect(3, 2, 5, 4)},
        {"at the origin", 0, 0, 0, 0, whole},
        {"flush with the far edges", float(kW - 11), float(kH - 7), 0, 0, whole},
        {"a pixel short of the far edges", float(kW - 12), float(kH - 8), 0, 0, whole},
        {"past the left and top", -3, -2, 0, 0, whole},
        {"past the right and bottom", float(kW - 9), float(kH - 4), 0, 0, whole},
        {"halves that add up", 2.5f, 1.5f, 0.5f, 2.5f, whole},
        {"half pixels", 4.5f, 3.5f, 0, 0, whole},
        {"quarters", 4.25f, 3.75f, 0, 0, IntRect(1, 1, 9, 5)},
        {"a hair off", 6.0001f, 2, 0, 0, whole},
        {"one texel", 9, 9, 0, 0, IntRect(10, 6, 1, 1)},
    };
    const IntRect screen(0, 0, kW, kH);
    // The whole image, a part of it, a clip larger than the image on all sides, and a wide, low
    // one.
    const IntRect clips[] = {screen, IntRect(6, 5, 12, 9), IntRect(-4, -4, 100, 100), IntRect(3, 8, 30, 6)};
    const ColorRgba colours[] = {ColorRgba::White, ColorRgba(255, 255, 255, 128), ColorRgba(200, 80, 30, 180),
                                 ColorRgba(10, 250, 60, 0)};
    // The nested loops make 2 * 4 * 12 * 4 * 2 * 4 * 2 = 6144 combinations, each compared over all
    // 37 * 23 pixels, so a new entry in a list multiplies the running time.
    for (const bool opaqueSprite : {false, true}) {
        MemoryImage source;
        source.SetPixels(opaqueSprite ? solid.data() : sprite.data(), 11, 7, true);
        for (const char* background : {"opaque", "translucent", "clear", "alpha-less"}) {
            std::vector<uint32_t> pixels(size_t(kW) * kH);
            for (uint32_t& p : pixels) {
                p = random();
                // The first letter selects the kind: "clear" is all zero, "translucent" keeps its
                // random alpha, and "opaque" and "alpha-less" both get full alpha. Those two
                // differ only in the forced flags and the raster format used below, so new names
                // need a distinct first letter.
                p = background[0] == 'c' ? 0u : background[0] == 't' ? p : p | 0xFF000000u;
            }
            for (const Case& c : cases) {
                for (const IntRect& clip : clips) {
                    // The mode reaches only the blit; the strip is drawn the same way for both
                    // values, so modes 0 and 1 have to give equal pixels here.
                    for (const int mode : {0, 1}) {
                        for (const ColorRgba& colour : colours) {
                            for (const bool linear : {false, true}) {
                                MemoryImage drawn;
                                drawn.SetPixels(pixels.data(), kW, kH, true);
                                MemoryImage triangles;
                                triangles.SetPixels(pixels.data(), kW, kH, true);
                                if (background[0] == 'a') {
                                    drawn.ForceTransparencyFlags(false, false);
                                    triangles.ForceTransparencyFlags(false, false);
                                }
                                Matrix3 matrix;
                                matrix.m02 = c.mx;
                                matrix.m12 = c.my;
                                drawn.BlitTransformed(&source, c.x, c.y, matrix, clip, colour, mode, c.source,
                                                      linear, nullptr, IntRect(), IntRect(), Matrix3());

                                // The strip the picture stood for until now, cut to the screen and
                                // written inside the context's clip.
                                RasterTexture texture;
                                ASSERT_TRUE(MakeRasterTexture(&source, texture));
                                const float w = 11.0f;
                                const float h = 7.0f;
                                const IntRect& r = c.source;
                                // Corners run top left, top right, bottom left, bottom right, the
                                // order in which a strip's two triangles share the diagonal.
                                // Texture coordinates are fractions of the 11 x 7 sprite: for "a
                                // part", u runs from 3/11 to 8/11 and v from 2/7 to 6/7.
                                const float corners[4][4] = {
                                    {0, 0, float(r.mX) / w, float(r.mY) / h},
                                    {float(r.mWidth), 0, float(r.mX + r.mWidth) / w, float(r.mY) / h},
                                    {0, float(r.mHeight), float(r.mX) / w, float(r.mY + r.mHeight) / h},
                                    {float(r.mWidth), float(r.mHeight), float(r.mX + r.mWidth) / w,
                                     float(r.mY + r.mHeight) / h},
                                };
                                TriVertex vertices[4];
                                for (int i = 0; i < 4; ++i) {
                                    // Subtracting 0.5 puts pixel centres at whole coordinates: a
                                    // picture 11 wide moved by 5 spans 4.5 to 15.5 and covers
                                    // pixels 5 to 15. Keep the order of the additions, since float
                                    // rounding depends on it and a last-bit difference can select
                                    // other texels.
                                    vertices[i].x = (corners[i][0] + c.mx) + c.x - 0.5f;
                                    vertices[i].y = (corners[i][1] + c.my) + c.y - 0.5f;
                                    vertices[i].u = corners[i][2];
                                    vertices[i].v = corners[i][3];
                                    vertices[i].color = 0xFFFFFFFF;
                                }
                                // One of the clips reaches outside the image, so it is cut to the
                                // image before it limits the writing.
                                const IntRect written = clip.Intersection(screen);
                                DrawTriangleStrip(vertices, 4, &texture, colour, 0, screen,
                                                  triangles.GetPixels(), kW * 4,
                                                  background[0] == 'a' ? kRasterFormat888 : kRasterFormat8888,
                                                  linear, false, &written);
                                for (int i = 0; i < kW * kH; ++i) {
                                    // ASSERT ends the test at the first differing pixel; otherwise
                                    // one fault could report thousands of them.
                                    ASSERT_EQ(drawn.GetPixels()[i], triangles.GetPixels()[i])
                                        << c.what << ", pixel " << i % kW << "," << i / kW << ", "
                                        << (opaqueSprite ? "opaque" : "translucent") << " sprite, "
                                        << background << " screen, clip " << clip.mX << "," << clip.mY
                                        << ", mode " << mode << ", colour " << std::hex << colour.ToArgb()
                                        << std::dec << ", linear " << linear;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// A transformed blit clipped to any rectangle writes exactly the pixels the blit clipped to
// the image alone writes inside it, and nothing outside (a partial repaint paints a screen in
// parts): turned, scaled, past the image's edges, point-sampled and filtered.
TEST(MemoryImage, ClippedTransformedBlitWritesThePixelsOfTheWholeBlit)
{
    InitTriRasterTable();
    std::mt19937 random(89);
    std::vector<uint32_t> texels(16 * 12);
    for (uint32_t& t : texels) {
        // A third of the texels are clear, a third opaque and a third have a random alpha. Clear
        // ones keep a random colour, which would show up if it leaked into the result.
        const uint32_t pick = random() % 3;
        t = (pick == 0 ? 0u : pick == 1 ? 0xFF000000 : (random() & 0xFF) << 24) | (random() & 0xFFFFFF);
    }
    MemoryImage source;
    source.SetPixels(texels.data(), 16, 12, true);
    struct Case
    {
        const char* what;
        float x, y, angle, scale;
    };
    const Case cases[] = {
        {"straight", 5.0f, 4.0f, 0.0f, 1.0f},
        {"scaled up", 3.5f, 2.25f, 0.0f, 2.3f},
        {"turned", 20.0f, 6.0f, 0.4f, 1.0f},
        {"turned and shrunk", 30.0f, 20.0f, -0.9f, 0.7f},
        {"past the top left", -6.0f, -5.0f, 0.2f, 1.6f},
        {"past the bottom right", 50.0f, 38.0f, 0.3f, 1.5f},
    };
    for (const Case& c : cases) {
        for (bool filtered : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (filtered ? " filtered" : ""));
            Matrix3 matrix;
            // Both factors are equal, so scaling before or after the rotation gives the same
            // matrix.
            matrix.Scale(c.scale, c.scale);
            matrix.Rotate(c.angle);
            const uint32_t background = 0xFF304050;
            // Each call starts from a fresh background, so no pixel of an earlier clip can remain,
            // and returns a copy because dest ends with the call.
            auto draw = [&](const IntRect& clip) {
                MemoryImage dest = MakeImage(64, 48, background);
                dest.BlitTransformed(&source, c.x, c.y, matrix, clip, ColorRgba::White, 0,
                                     IntRect(0, 0, 16, 12), filtered, nullptr, IntRect(), IntRect(),
                                     Matrix3());
                return std::vector<uint32_t>(dest.GetPixels(), dest.GetPixels() + 64 * 48);
            };
            const std::vector<uint32_t> whole = draw(IntRect(0, 0, 64, 48));
            // If the whole blit drew nothing, the comparisons below would pass without testing
            // anything.
            ASSERT_NE(whole, std::vector<uint32_t>(64 * 48, background));
            // Single rows and columns, a part near the picture, and clips that cross the image's
            // edges. For the case at x = -6 the column lands at -3, outside the image, so nothing
            // at all may be written.
            std::vector<IntRect> clips = {IntRect(0, 0, 64, 1), IntRect(int(c.x) + 3, 0, 1, 48),
                                          IntRect(int(c.x) + 1, int(c.y) + 2, 9, 7), IntRect(-5, -5, 20, 14),
                                          IntRect(40, 30, 40, 40)};
            for (int i = 0; i < 12; ++i) {
                // These also may cross the far edges: x + width reaches 59 + 19 = 78 in an image
                // 64 wide, and y + height reaches 43 + 13 = 56 in one 48 high.
                clips.push_back(IntRect(int(random() % 60), int(random() % 44), 1 + int(random() % 19),
                                        1 + int(random() % 13)));
            }
            const std::vector<uint32_t> untouched(64 * 48, background);
            for (const IntRect& clip : clips) {
                // Needs both references: the whole blit for pixels inside the clip and the bare
                // background for those outside. 64 is the row length.
                ASSERT_TRUE(ClippedPartOfWhole(draw(clip), whole, untouched, clip, 64));
            }
        }
    }
}

} // namespace
} // namespace Kesto
