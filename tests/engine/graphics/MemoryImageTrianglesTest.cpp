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
    const uint64_t before = Checksum(dest);
    dest.BlitTransformed(&source, 2.0f, 2.0f, Matrix3(), IntRect(0, 0, 10, 10), ColorRgba::White, 0,
                         IntRect(0, 0, 4, 4), false, nullptr, IntRect(), IntRect(), Matrix3());
    EXPECT_TRUE(source.mDrawn);
    EXPECT_EQ(Checksum(dest), before);

    InitTriRasterTable();
    dest.BlitTransformed(&source, 2.0f, 2.0f, Matrix3(), IntRect(0, 0, 10, 10), ColorRgba::White, 0,
                         IntRect(0, 0, 4, 4), false, nullptr, IntRect(), IntRect(), Matrix3());
    EXPECT_GT(PixelAt(dest, 3, 3) >> 16 & 0xFF, 200u);
    EXPECT_EQ(PixelAt(dest, 8, 8), 0xFF000000u);

    // Triangles of a memory image whose texture is another kind of image draw untextured; the
    // clip keeps them inside.
    TriVertex triangle[3] = {{0, 0, 0, 0, 0xFF00FF00}, {9, 0, 1, 0, 0xFF00FF00}, {0, 9, 0, 1, 0xFF00FF00}};
    MemoryImage canvas = MakeImage(10, 10, 0xFF000000);
    canvas.BlitTriangles(nullptr, triangle, 1, IntRect(0, 0, 5, 5), ColorRgba::White, 0, 0.0f, 0.0f, false);
    EXPECT_EQ(PixelAt(canvas, 7, 1), 0xFF000000u);
    EXPECT_EQ(PixelAt(canvas, 1, 1) & 0xFF00FF00u, 0xFF00FF00u) << std::hex << PixelAt(canvas, 1, 1);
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
            matrix.Scale(c.scale, c.scale);
            matrix.Rotate(c.angle);
            const uint32_t background = 0xFF304050;
            auto draw = [&](const IntRect& clip) {
                MemoryImage dest = MakeImage(64, 48, background);
                dest.BlitTransformed(&source, c.x, c.y, matrix, clip, ColorRgba::White, 0, IntRect(0, 0, 16, 12),
                                     filtered, nullptr, IntRect(), IntRect(), Matrix3());
                return std::vector<uint32_t>(dest.GetPixels(), dest.GetPixels() + 64 * 48);
            };
            const std::vector<uint32_t> whole = draw(IntRect(0, 0, 64, 48));
            ASSERT_NE(whole, std::vector<uint32_t>(64 * 48, background));
            std::vector<IntRect> clips = {IntRect(0, 0, 64, 1), IntRect(int(c.x) + 3, 0, 1, 48),
                                          IntRect(int(c.x) + 1, int(c.y) + 2, 9, 7), IntRect(-5, -5, 20, 14),
                                          IntRect(40, 30, 40, 40)};
            for (int i = 0; i < 12; ++i) {
                clips.push_back(IntRect(int(random() % 60), int(random() % 44), 1 + int(random() % 19),
                                        1 + int(random() % 13)));
            }
            const std::vector<uint32_t> untouched(64 * 48, background);
            for (const IntRect& clip : clips) {
                ASSERT_TRUE(ClippedPartOfWhole(draw(clip), whole, untouched, clip, 64));
            }
        }
    }
}

} // namespace
} // namespace Kesto
