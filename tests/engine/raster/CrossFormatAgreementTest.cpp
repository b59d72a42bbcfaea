#include "engine/raster/TriRasterTable.h"
#include "tests/engine/raster/RasterTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace Kesto;
using namespace RasterTest;

namespace {

// A 16-bit pixel widened to 32 bits so that dropping the low bits gives it back.
uint32_t Widen(uint16_t pixel, int greenBits)
{
    const uint32_t blue = pixel & 0x1F;
    const uint32_t green = (pixel >> 5) & ((1u << greenBits) - 1);
    const uint32_t red = (pixel >> (5 + greenBits)) & 0x1F;
    const uint32_t g8 = greenBits == 6 ? (green << 2) | (green >> 4) : (green << 3) | (green >> 2);
    return 0xFF000000u | (((red << 3) | (red >> 2)) << 16) | (g8 << 8) | ((blue << 3) | (blue >> 2));
}

uint16_t Narrow(uint32_t pixel, int greenBits)
{
    const uint32_t red = (pixel >> 19) & 0x1F;
    const uint32_t green = (pixel >> (16 - greenBits)) & ((1u << greenBits) - 1);
    const uint32_t blue = (pixel >> 3) & 0x1F;
    return uint16_t((red << (5 + greenBits)) | (green << 5) | blue);
}

// Inputs under which every pixel of every member is either skipped or written opaque, the
// two decisions that the 32-bit and 16-bit formats make alike (the 16-bit ones then drop the
// low bits of the same colour); blends weigh the destination differently and are left out.
struct Scene
{
    Texture texture{1, 1};
    TriVertexFixed corners[3];
    TriConstColor color;
};

Scene MakeScene(unsigned features, std::mt19937& random)
{
    const bool textured = (features & kTriTextured) != 0;
    const bool blend = (features & kTriBlend) != 0;
    const bool bilinear = (features & kTriBilinear) != 0;
    Scene scene;
    scene.texture = Texture(2 + int(random() % 5), 2 + int(random() % 5));
    for (uint32_t& t : scene.texture.texels) {
        uint32_t alpha = random() % 256;
        if (blend && bilinear) {
            alpha = 255; // the coverage of an inner sample is then 251 or more
        } else if (blend) {
            alpha = random() % 2 == 0 ? random() % 9 : 250 + random() % 6;
        }
        t = (alpha << 24) | (uint32_t(random()) & 0x00FFFFFFu);
    }
    // Filtered blends sample only inside the texture, where all four taps are texels.
    std::uniform_real_distribution<double> u(bilinear && blend ? 0.6 : -2.0,
                                             bilinear && blend ? scene.texture.width - 0.6 : 8.0);
    std::uniform_real_distribution<double> v(bilinear && blend ? 0.6 : -2.0,
                                             bilinear && blend ? scene.texture.height - 0.6 : 8.0);
    std::uniform_real_distribution<double> coordinate(-0.5, 24.5);
    // Vertex alphas all 255, or for the shaded members now and then all 5 (skipped).
    const uint32_t alpha = !textured && random() % 4 == 0 ? 0x05000000u : 0xFF000000u;
    for (TriVertexFixed& corner : scene.corners) {
        corner = Vertex(coordinate(random), coordinate(random), u(random), v(random),
                        alpha | (uint32_t(random()) & 0x00FFFFFFu));
    }
    // A constant alpha of 250 or more keeps every product of alphas at 240 or more.
    scene.color =
        Color(250 + int(random() % 6), int(random() % 256), int(random() % 256), int(random() % 256));
    return scene;
}

template <typename Pixel> void DrawScene(int slot, const Scene& scene, GuardedSurface<Pixel>& surface)
{
    Draw(slot, scene.corners[0], scene.corners[1], scene.corners[2], surface, &scene.texture, scene.color);
}

// The same triangles drawn into a 32-bit destination and a 16-bit one: where both write
// opaque or skip, the 32-bit result with its low bits dropped is the 16-bit result.
TEST(TriScanConverter, QuantisedThirtyTwoBitResultEqualsTheSixteenBitOne)
{
    std::vector<unsigned> featureSets = {kTriVertexColors, kTriVertexColors | kTriTint};
    for (unsigned low = 0; low < 16; ++low) {
        featureSets.push_back(kTriTextured | low);
    }
    struct Pair
    {
        unsigned wideGroup, narrowGroup;
        int greenBits;
    };
    const Pair pairs[] = {
        {kTriGroup888, kTriGroup565, 6}, {kTriGroup888, kTriGroup555, 5}, {kTriGroupArgb, kTriGroup565, 6}};
    std::mt19937 random(565);
    const int size = 25;
    for (const Pair& pair : pairs) {
        for (unsigned features : featureSets) {
            const int wideSlot = int(pair.wideGroup + features);
            const int narrowSlot = int(pair.narrowGroup + features);
            int written = 0;
            for (int trial = 0; trial < 40; ++trial) {
                const Scene scene = MakeScene(features, random);
                GuardedSurface<uint32_t> wide(size, size, 0);
                GuardedSurface<uint16_t> narrow(size, size, 0);
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        narrow.At(x, y) = uint16_t(random()) & (pair.greenBits == 6 ? 0xFFFF : 0x7FFF);
                        wide.At(x, y) = Widen(narrow.At(x, y), pair.greenBits);
                    }
                }
                const std::vector<uint16_t> before = [&] {
                    std::vector<uint16_t> pixels;
                    for (int y = 0; y < size; ++y) {
                        for (int x = 0; x < size; ++x) {
                            pixels.push_back(narrow.At(x, y));
                        }
                    }
                    return pixels;
                }();
                DrawScene(wideSlot, scene, wide);
                DrawScene(narrowSlot, scene, narrow);
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        ASSERT_EQ(Narrow(wide.At(x, y), pair.greenBits), narrow.At(x, y))
                            << "slots " << wideSlot << " and " << narrowSlot << " trial " << trial
                            << " pixel " << x << "," << y;
                        written += narrow.At(x, y) != before[size_t(y * size + x)];
                    }
                }
                ASSERT_TRUE(wide.GuardsIntact() && narrow.GuardsIntact());
            }
            EXPECT_GT(written, 200) << "slot " << narrowSlot << " should write many pixels";
        }
    }
}

} // namespace
