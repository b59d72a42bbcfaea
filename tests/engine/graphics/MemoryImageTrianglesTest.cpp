#include "engine/core/Matrix3.h"
#include "engine/raster/TriangleRaster.h"
#include "tests/engine/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Kesto
