#include "engine/raster/NearTexelRun.h"

#include "engine/raster/DestinationFormats.h"
#include "engine/raster/TexelRuns.h"
#include "engine/raster/TexelSampling.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace Kesto;

namespace {

constexpr uint32_t kOne = 0x10000;
constexpr uint32_t kCentre = 0x8000;
constexpr int32_t kSlack = TexelRuns::kNearSlack;

// The spans are drawn by a vector routine only; elsewhere they are left to the other paths.
const bool kVector = __builtin_cpu_supports("avx2");

// Alphas at every threshold the filter and the blend test, and the ends.
constexpr uint32_t kEdgeAlphas[] = {0, 1, 2, 8, 9, 10, 128, 239, 240, 241, 254, 255};

// A texture whose alphas come in short runs of one value (so groups of pixels are opaque,
// clear or blended alike) mixed with single texels of any alpha.
std::vector<uint32_t> MakeTexels(uint32_t count, std::mt19937& random)
{
    std::vector<uint32_t> texels(count);
    uint32_t alpha = 255;
    for (uint32_t& texel : texels) {
        if (random() % 11 == 0) {
            alpha = random() % 3 == 0 ? random() & 0xFF : kEdgeAlphas[random() % std::size(kEdgeAlphas)];
        }
        const uint32_t a = random() % 17 == 0 ? random() & 0xFF : alpha;
        texel = (a << 24) | (random() & 0xFFFFFFu);
    }
    return texels;
}

// What the converters draw pixel by pixel: the scalar filter, then skip, opaque write or
// premultiplied blend.
std::vector<uint32_t> Reference(std::vector<uint32_t> pixels, const std::vector<uint32_t>& texels,
                                uint32_t width, uint32_t u, uint32_t v, uint32_t du, uint32_t dv)
{
    for (size_t i = 0; i < pixels.size(); ++i) {
        TexelRuns::BlendFiltered<RasterDest::Rgb888>(
            &pixels[i], TexelSampling::BilinearScalar(texels.data(), width, uint32_t(texels.size()),
                                                      u + uint32_t(i) * du, v + uint32_t(i) * dv));
    }
    return pixels;
}

std::vector<uint32_t> RandomPixels(size_t count, std::mt19937& random)
{
    std::vector<uint32_t> pixels(count);
    for (uint32_t& pixel : pixels) {
        pixel = random();
    }
    return pixels;
}

// A sample `offset` 1/65536 texel off the centre of texel `index` along one axis.
uint32_t At(uint32_t index, int32_t offset)
{
    return index * kOne + kCentre + uint32_t(offset);
}

// Which spans are drawn, and that every span drawn agrees with the filter pixel by pixel:
// offsets of either sign up to the slack, drifts that cross a centre once along either axis
// or both (cutting the span into pieces), spans along the texture's first and last rows and
// columns, and lengths around the vector width.
TEST(NearTexelRun, DrawsSpansCloseToTheCentresAsTheFilterDoes)
{
    constexpr uint32_t kWidth = 80;
    constexpr uint32_t kHeight = 6;
    std::mt19937 random(32);
    const std::vector<uint32_t> texels = MakeTexels(kWidth * kHeight, random);
    const uint32_t down = kOne; // a step of one texel across and none down
    struct Case
    {
        const char* name;
        uint32_t u, v, du, dv;
        int64_t count;
        bool drawn;
    };
    const Case cases[] = {
        {"on the centres", At(2, 0), At(2, 0), down, 0, 40, true},
        {"drifting left across a centre", At(0, 1000), At(2, 0), down - 37, 0, 60, true},
        {"drifting right across a centre", At(3, -1500), At(2, 300), down + 41, 0, 61, true},
        {"drifting up across a centre", At(1, 20), At(2, 900), down, uint32_t(-29), 63, true},
        {"crossing both ways", At(1, 700), At(3, -800), down - 23, 25, 70, true},
        {"a whole row, one unit short", At(0, 79), At(1, -2), down - 1, 0, 80, true},
        {"at the slack", At(4, kSlack), At(1, -kSlack), down, 0, 17, true},
        {"drifting to the slack", At(4, -kSlack), At(1, kSlack), down + 2 * kSlack / 16, 0, 17, true},
        {"past the slack across", At(4, kSlack + 1), At(1, 0), down, 0, 17, false},
        {"past the slack down", At(4, 0), At(1, -kSlack - 1), down, 0, 17, false},
        {"drifting past the slack", At(4, 0), At(1, 0), down + 300, 0, 17, false},
        {"first row, offsets down", At(5, 9), At(0, 77), down, 0, 30, true},
        {"first row, offsets up", At(5, 9), At(0, -77), down, 0, 30, false},
        {"last row, offsets up", At(5, 9), At(kHeight - 1, -77), down, 0, 30, true},
        {"last row, offsets down", At(5, 9), At(kHeight - 1, 77), down, 0, 30, false},
        {"first column, offsets left, row 1", At(0, -5), At(1, 5), down, 0, 9, true},
        {"first column, offsets left, row 0", At(0, -5), At(0, 5), down, 0, 9, false},
        {"runs into the next row", At(70, 5), At(2, 5), down, 0, 20, true},
        {"last texel, neighbour past the end", At(kWidth - 8, 5), At(kHeight - 1, -5), down, 0, 8, false},
        {"last texel, neighbour before it", At(kWidth - 8, -5), At(kHeight - 1, -5), down, 0, 8, true},
        {"one pixel", At(9, -3), At(3, 3), 12345, 999, 1, true},
        {"seven pixels", At(9, -3), At(3, 3), down, 0, 7, true},
        {"nine pixels", At(9, -3), At(3, 3), down, 0, 9, true},
        {"scaled", At(1, 0), At(1, 0), down / 2, 0, 8, false},
        {"left of the texture", uint32_t(-int32_t(kCentre)), At(1, 0), down, 0, 4, false},
        {"above the texture", At(1, 0), uint32_t(-int32_t(kCentre)), down, 0, 4, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> before = RandomPixels(size_t(c.count), random);
        std::vector<uint32_t> pixels = before;
        TexelRuns::NearPiece pieces[3];
        int pieceCount = 0;
        EXPECT_EQ(TexelRuns::FindNearPieces(c.u, c.v, c.du, c.dv, c.count, kWidth, uint32_t(texels.size()),
                                            pieces, pieceCount),
                  c.drawn)
            << c.name;
        const bool drawn = TexelRuns::NearRun888(pixels.data(), texels.data(), kWidth,
                                                 uint32_t(texels.size()), c.u, c.v, c.du, c.dv, c.count);
        EXPECT_EQ(drawn, c.drawn && kVector) << c.name;
        const std::vector<uint32_t> expected =
            drawn ? Reference(before, texels, kWidth, c.u, c.v, c.du, c.dv) : before;
        for (size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_EQ(pixels[i], expected[i]) << c.name << ", pixel " << i;
        }
    }
}

// Random spans within the slack over random textures: every pixel of every span drawn agrees
// with the filter, whatever the alphas, the destination and where the pieces are cut.
TEST(NearTexelRun, RandomSpansAgreeWithTheFilter)
{
    std::mt19937 random(1515);
    constexpr uint32_t kWidth = 97;
    constexpr uint32_t kHeight = 9;
    int drawn = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::vector<uint32_t> texels = MakeTexels(kWidth * kHeight, random);
        const int64_t count = 1 + int64_t(random() % 90);
        const int32_t drift = random() % 2 == 0 ? int32_t(random() % 9) - 4 : int32_t(random() % 181) - 90;
        const int32_t driftV = random() % 3 == 0 ? 0 : int32_t(random() % 121) - 60;
        const int32_t offsetU = int32_t(random() % (2 * kSlack + 1)) - kSlack;
        const int32_t offsetV = int32_t(random() % (2 * kSlack + 1)) - kSlack;
        const uint32_t u = At(random() % kWidth, offsetU);
        const uint32_t v = At(random() % kHeight, offsetV);
        const uint32_t du = kOne + uint32_t(drift);
        const uint32_t dv = uint32_t(driftV);
        const std::vector<uint32_t> before = RandomPixels(size_t(count), random);
        std::vector<uint32_t> pixels = before;
        const bool taken = TexelRuns::NearRun888(pixels.data(), texels.data(), kWidth,
                                                 uint32_t(texels.size()), u, v, du, dv, count);
        drawn += taken ? 1 : 0;
        const std::vector<uint32_t> expected =
            taken ? Reference(before, texels, kWidth, u, v, du, dv) : before;
        for (size_t i = 0; i < pixels.size(); ++i) {
            ASSERT_EQ(pixels[i], expected[i]) << "round " << round << ", pixel " << i;
        }
    }
    // Most such spans qualify; the rest stray past the slack or the texture.
    if (kVector) {
        EXPECT_GT(drawn, 1000);
    }
}

} // namespace
