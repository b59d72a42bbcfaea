#include "engine/raster/TexelRuns.h"

#include "engine/raster/TexelSampling.h"
#include "engine/raster/TriangleRaster.h"
#include "tests/engine/raster/GuardedSurface.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace Kesto;

namespace {

// Turns the shortcut off for the life of the object.
struct WithoutTexelRuns
{
    WithoutTexelRuns() { TexelRuns::SetEnabled(false); }
    ~WithoutTexelRuns() { TexelRuns::SetEnabled(true); }
};

// Alphas around every threshold the pixel stages test (skip at 8, opaque at 240, the filter's
// one-less weight) and the two ends.
constexpr uint32_t kThresholdAlphas[] = {0, 1, 2, 8, 9, 10, 128, 239, 240, 241, 254, 255};

// Within the slack of a texel's centre the filter reads that texel alone, with the weight the
// shortcut gives it, whatever the neighbours hold; at every alpha.
TEST(TexelRuns, FilterNearACentreReadsThatTexelAlone)
{
    std::mt19937 random(7);
    constexpr int kSlack = TexelSampling::kCentreSlack;
    for (uint32_t alpha : kThresholdAlphas) {
        std::vector<uint32_t> texels(9);
        for (uint32_t& texel : texels) {
            texel = random() | 0xFF000000u;
        }
        texels[4] = (alpha << 24) | (random() & 0xFFFFFFu);
        const TexelSampling::Filtered expected = TexelSampling::AtCentre(texels[4]);
        for (int dy = -kSlack; dy <= kSlack; ++dy) {
            for (int dx = -kSlack; dx <= kSlack; ++dx) {
                const uint32_t u = uint32_t(0x18000 + dx);
                const uint32_t v = uint32_t(0x18000 + dy);
                const TexelSampling::Filtered scalar =
                    TexelSampling::BilinearScalar(texels.data(), 3, 9, u, v);
                const TexelSampling::Filtered used = TexelSampling::Bilinear(texels.data(), 3, 9, u, v);
                ASSERT_EQ(scalar.color, expected.color) << alpha << " " << dx << "," << dy;
                ASSERT_EQ(scalar.coverage, expected.coverage) << alpha << " " << dx << "," << dy;
                ASSERT_EQ(used.color, expected.color) << alpha << " " << dx << "," << dy;
                ASSERT_EQ(used.coverage, expected.coverage) << alpha << " " << dx << "," << dy;
            }
        }
    }
}

// Which spans the shortcut takes: texel coordinates of the first pixel, steps, length.
TEST(TexelRuns, FindRunAcceptsOnlySpansOnConsecutiveTexelsOfOneRow)
{
    constexpr uint32_t kWidth = 10;
    constexpr uint32_t kCount = 100; // 10 x 10
    constexpr uint32_t kOne = 0x10000;
    constexpr uint32_t kCentre = 0x8000;
    constexpr uint32_t kSlack = uint32_t(TexelSampling::kCentreSlack);
    struct Case
    {
        const char* name;
        uint32_t u, v, du, dv;
        int64_t count;
        bool filteredTaken;
        bool pointTaken;
        uint32_t first; // when taken
    };
    const Case cases[] = {
        {"centres of row 2 from column 3", 3 * kOne + kCentre, 2 * kOne + kCentre, kOne, 0, 5, true, true,
         23},
        {"whole last row", kCentre, 9 * kOne + kCentre, kOne, 0, 10, true, true, 90},
        {"one past the last texel", kCentre, 9 * kOne + kCentre, kOne, 0, 11, false, false, 0},
        {"runs on into the next row", 8 * kOne + kCentre, kCentre, kOne, 0, 4, true, true, 8},
        {"at the slack", 3 * kOne + kCentre + kSlack, kOne + kCentre - kSlack, kOne, 0, 5, true, true, 13},
        {"past the slack across", 3 * kOne + kCentre + kSlack + 1, kOne + kCentre, kOne, 0, 5, false, true,
         13},
        {"past the slack down", 3 * kOne + kCentre, kOne + kCentre - kSlack - 1, kOne, 0, 5, false, true, 13},
        {"drift reaches the slack at the end", kCentre, kCentre, kOne + 24, 0, 5, true, true, 0},
        {"drift passes the slack at the end", kCentre, kCentre, kOne + 25, 0, 5, false, true, 0},
        {"downward drift", kCentre, kCentre, kOne, 25, 5, false, true, 0},
        {"point sample near the texel's left edge", 2 * kOne, 0, kOne, 0, 3, false, true, 2},
        {"point sample drifting out of its texel", 2 * kOne, 0, kOne - 1, 0, 3, false, false, 0},
        {"scaled", kCentre, kCentre, kOne / 2, 0, 4, false, false, 0},
        {"mirrored", 5 * kOne + kCentre, kCentre, uint32_t(-int32_t(kOne)), 0, 4, false, false, 0},
        {"turned a quarter", kCentre, kCentre, 0, kOne, 4, false, false, 0},
        {"left of the texture", uint32_t(-int32_t(kCentre)), kCentre, kOne, 0, 2, false, false, 0},
        {"above the texture", kCentre, uint32_t(-int32_t(kCentre)), kOne, 0, 2, false, false, 0},
        {"single pixel", 4 * kOne + kCentre, 4 * kOne + kCentre, 12345, 678, 1, true, true, 44},
    };
    for (const Case& c : cases) {
        uint32_t first = 0xDEAD;
        EXPECT_EQ(TexelRuns::FindRun<true>(c.u, c.v, c.du, c.dv, c.count, kWidth, kCount, first),
                  c.filteredTaken)
            << c.name;
        if (c.filteredTaken) {
            EXPECT_EQ(first, c.first) << c.name;
        }
        EXPECT_EQ(TexelRuns::FindRun<false>(c.u, c.v, c.du, c.dv, c.count, kWidth, kCount, first),
                  c.pointTaken)
            << c.name;
        if (c.pointTaken) {
            EXPECT_EQ(first, c.first) << c.name;
        }
    }
}

enum class Texels
{
    Opaque,     // every alpha 255
    ColorKeyed, // alphas 0 and 255 only
    Soft,       // the threshold alphas in turn
    Random,     // any alpha
    Blocks,     // blocks of one alpha (255, 128, 0) beside ramps, as painted pictures have
};

struct Picture
{
    int width;
    int height;
    std::vector<uint32_t> texels;
    bool hasTransparency = false;
    bool hasAlpha = false;
};

Picture MakePicture(int width, int height, Texels kind, std::mt19937& random)
{
    Picture picture{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
    for (size_t i = 0; i < picture.texels.size(); ++i) {
        uint32_t alpha = 255;
        switch (kind) {
        case Texels::Opaque:
            break;
        case Texels::ColorKeyed:
            alpha = random() % 3 == 0 ? 0 : 255;
            break;
        case Texels::Soft:
            alpha = kThresholdAlphas[(i + random() % 2) % std::size(kThresholdAlphas)];
            break;
        case Texels::Random:
            alpha = random() & 0xFF;
            break;
        case Texels::Blocks: {
            const int x = int(i % size_t(width));
            const int y = int(i / size_t(width));
            const uint32_t levels[] = {255, 128, 0, uint32_t(x % 24) * 11};
            alpha = levels[(x / 24 + y / 7) % 4];
            break;
        }
        }
        picture.texels[i] = (alpha << 24) | (random() & 0xFFFFFFu);
        picture.hasTransparency = picture.hasTransparency || alpha == 0;
        picture.hasAlpha = picture.hasAlpha || (alpha != 0 && alpha != 255);
    }
    return picture;
}

// A destination of one format over random pixels (alphas included, so a 32-bit destination
// with alpha has clear, partly and fully covered pixels).
template <typename Pixel> void FillRandom(GuardedSurface<Pixel>& surface, uint32_t seed)
{
    std::mt19937 random(seed);
    for (int y = 0; y < surface.Height(); ++y) {
        for (int x = 0; x < surface.Width(); ++x) {
            uint32_t value = random();
            if (sizeof(Pixel) == 4 && random() % 2 == 0) {
                value |= 0xFF000000u; // opaque, as under a drawn background
            }
            surface.At(x, y) = Pixel(value);
        }
    }
}

struct Placement
{
    float x;
    float y;
};

// The image's corners as the image classes build them for a whole-pixel translation: half a
// pixel up and left, texture coordinates from the source rectangle.
std::vector<TriVertex> PlacedQuad(const Picture& picture, const IntRect& source, Placement at)
{
    const float w = float(picture.width);
    const float h = float(picture.height);
    std::vector<TriVertex> quad;
    for (int corner = 0; corner < 4; ++corner) {
        const float cx = (corner & 1) != 0 ? float(source.mWidth) : 0.0f;
        const float cy = (corner & 2) != 0 ? float(source.mHeight) : 0.0f;
        quad.push_back({cx + at.x - 0.5f, cy + at.y - 0.5f, (float(source.mX) + cx) / w,
                        (float(source.mY) + cy) / h, 0xFFFFFFFFu});
    }
    return quad;
}

struct Screen
{
    int width;
    int height;
};

template <typename Pixel>
void ExpectSameAsTriangles(int format, const Picture& picture, const IntRect& source, Placement at,
                           const IntRect& clip, const ColorRgba& color, bool filtered,
                           const std::string& name, Screen screen = {37, 23})
{
    const int kScreenWidth = screen.width;
    const int kScreenHeight = screen.height;
    const RasterTexture texture{picture.width, picture.height, picture.texels.data(), picture.hasTransparency,
                                picture.hasAlpha};
    const std::vector<TriVertex> quad = PlacedQuad(picture, source, at);
    GuardedSurface<Pixel> fast(kScreenWidth, kScreenHeight, 0, 12);
    GuardedSurface<Pixel> slow(kScreenWidth, kScreenHeight, 0, 12);
    FillRandom(fast, 99);
    FillRandom(slow, 99);
    DrawTriangleStrip(quad.data(), 4, &texture, color, 0, clip, fast.Bits(), fast.Pitch(), format, filtered,
                      false);
    {
        WithoutTexelRuns off;
        DrawTriangleStrip(quad.data(), 4, &texture, color, 0, clip, slow.Bits(), slow.Pitch(), format,
                          filtered, false);
    }
    ASSERT_TRUE(fast.GuardsIntact()) << name;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            ASSERT_EQ(fast.At(x, y), slow.At(x, y)) << name << " at " << x << "," << y;
        }
    }
}

// Whole-pixel placements drawn with the shortcut and without it agree in every byte, in
// every destination format, filtered or not, plain or tinted, whatever the texels' alphas,
// with the image cut by each edge of the clip or of the screen.
TEST(TexelRuns, WholePixelPlacementsMatchTheTrianglePath)
{
    InitTriRasterTable();
    const int formats[] = {kRasterFormat888, kRasterFormat8888, kRasterFormat565, kRasterFormat555};
    const Texels kinds[] = {Texels::Opaque, Texels::ColorKeyed, Texels::Soft, Texels::Random};
    const ColorRgba colors[] = {ColorRgba::White, ColorRgba(255, 160, 80, 192), ColorRgba(90, 200, 255, 255)};
    struct Size
    {
        int width;
        int height;
    };
    const Size sizes[] = {{1, 1}, {7, 5}, {19, 9}, {50, 31}};
    const Placement placements[] = {{0, 0}, {5, 3}, {-4, 6}, {9, -2}, {30, 17}, {-20, -12}};
    const IntRect clips[] = {IntRect(0, 0, 37, 23), IntRect(3, 2, 25, 15)};
    std::mt19937 random(2024);
    for (int format : formats) {
        for (Texels kind : kinds) {
            for (const Size& size : sizes) {
                const Picture picture = MakePicture(size.width, size.height, kind, random);
                std::vector<IntRect> sources = {IntRect(0, 0, size.width, size.height)};
                if (size.width > 2 && size.height > 2) {
                    sources.push_back(IntRect(1, 2, size.width - 2, size.height - 2));
                }
                for (const IntRect& source : sources) {
                    for (const ColorRgba& color : colors) {
                        for (bool filtered : {false, true}) {
                            for (const Placement& at : placements) {
                                for (const IntRect& clip : clips) {
                                    const std::string name =
                                        "format " + std::to_string(format) + " kind " +
                                        std::to_string(int(kind)) + " size " + std::to_string(size.width) +
                                        "x" + std::to_string(size.height) + " source " +
                                        std::to_string(source.mX) + " color " + std::to_string(color.mRed) +
                                        " filtered " + std::to_string(filtered) + " at " +
                                        std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) +
                                        " clip " + std::to_string(clip.mX);
                                    if (format == kRasterFormat565 || format == kRasterFormat555) {
                                        ExpectSameAsTriangles<uint16_t>(format, picture, source, at, clip,
                                                                        color, filtered, name);
                                    } else {
                                        ExpectSameAsTriangles<uint32_t>(format, picture, source, at, clip,
                                                                        color, filtered, name);
                                    }
                                    if (HasFatalFailure()) {
                                        return;
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// Tinted pictures at whole pixels go as runs of eight texels at a time: every byte is the
// pixel stages' own, for tints whose alpha brings the blend weight to 240 and over, into 1..8
// and to 0, over clear, partly covered and opaque pixels, with blending and without.
TEST(TexelRuns, TintedRunsMatchThePixelStages)
{
    InitTriRasterTable();
    const ColorRgba tints[] = {
        ColorRgba(255, 160, 80, 1),   ColorRgba(40, 200, 255, 8),    ColorRgba(255, 255, 255, 9),
        ColorRgba(0, 0, 0, 34),       ColorRgba(128, 64, 255, 128),  ColorRgba(255, 0, 255, 239),
        ColorRgba(90, 200, 255, 240), ColorRgba(255, 255, 254, 255), ColorRgba(17, 250, 3, 0)};
    std::mt19937 random(77);
    constexpr int kWidth = 53;
    constexpr int kHeight = 12;
    for (const Texels kind : {Texels::Soft, Texels::Random, Texels::Opaque}) {
        const Picture picture = MakePicture(45, 9, kind, random);
        const RasterTexture texture{picture.width, picture.height, picture.texels.data(),
                                    picture.hasTransparency, picture.hasAlpha};
        const std::vector<TriVertex> quad = PlacedQuad(picture, IntRect(0, 0, 45, 9), Placement{3, 2});
        for (const int format : {kRasterFormat8888, kRasterFormat888}) {
            for (const ColorRgba& tint : tints) {
                // Rows of clear pixels, opaque ones, any alpha, and the three mixed.
                GuardedSurface<uint32_t> fast(kWidth, kHeight, 0, 12);
                GuardedSurface<uint32_t> slow(kWidth, kHeight, 0, 12);
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        const uint32_t value = random();
                        const uint32_t pick = y % 4 == 3 ? random() % 3 : uint32_t(y % 4);
                        fast.At(x, y) = pick == 0   ? value & 0xFFFFFFu
                                        : pick == 1 ? value | 0xFF000000u
                                                    : value;
                        slow.At(x, y) = fast.At(x, y);
                    }
                }
                const IntRect clip(0, 0, kWidth, kHeight);
                DrawTriangleStrip(quad.data(), 4, &texture, tint, 0, clip, fast.Bits(), fast.Pitch(), format,
                                  false, false);
                {
                    WithoutTexelRuns off;
                    DrawTriangleStrip(quad.data(), 4, &texture, tint, 0, clip, slow.Bits(), slow.Pitch(),
                                      format, false, false);
                }
                ASSERT_TRUE(fast.GuardsIntact());
                for (int y = 0; y < kHeight; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        ASSERT_EQ(fast.At(x, y), slow.At(x, y))
                            << "kind " << int(kind) << " format " << std::hex << format << " tint "
                            << tint.ToArgb() << std::dec << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// Wide spans: the rasteriser's steps are a little short of a texel, so filtered samples drift
// off the texel centres along a row and down the rows; and sub-pixel placements, whose
// filtered samples lie anywhere in their texels (or anywhere across but on the centre line
// down). Both keep each pixel's four taps in a row, and the weights are the filter's own.
TEST(TexelRuns, DriftingAndSubPixelFilteredSpansMatchTheTrianglePath)
{
    InitTriRasterTable();
    const int formats[] = {kRasterFormat888, kRasterFormat8888, kRasterFormat565, kRasterFormat555};
    const Texels kinds[] = {Texels::Opaque, Texels::Soft, Texels::Random};
    // Whole-pixel rows with sub-pixel columns keep the samples on their texel rows' centre
    // lines (the lower taps' areas are 0 there).
    const Placement placements[] = {{0, 0},   {0.3f, 0.7f}, {-0.5f, 2.25f}, {5.75f, -3.5f},
                                    {-41, 3}, {0.3f, 0},    {-2.6f, 4},     {7.9f, -1}};
    const Screen screen{301, 45};
    const IntRect clips[] = {IntRect(0, 0, 301, 45), IntRect(7, 3, 250, 37)};
    std::mt19937 random(77);
    for (Texels kind : kinds) {
        const Picture picture = MakePicture(299, 43, kind, random);
        for (int format : formats) {
            for (const Placement& at : placements) {
                for (const IntRect& clip : clips) {
                    const std::string name = "format " + std::to_string(format) + " kind " +
                                             std::to_string(int(kind)) + " at " + std::to_string(at.x) + "," +
                                             std::to_string(at.y) + " clip " + std::to_string(clip.mX);
                    const IntRect source(0, 0, picture.width, picture.height);
                    if (format == kRasterFormat565 || format == kRasterFormat555) {
                        ExpectSameAsTriangles<uint16_t>(format, picture, source, at, clip, ColorRgba::White,
                                                        true, name, screen);
                    } else {
                        ExpectSameAsTriangles<uint32_t>(format, picture, source, at, clip, ColorRgba::White,
                                                        true, name, screen);
                    }
                    if (HasFatalFailure()) {
                        return;
                    }
                }
            }
        }
    }
}

// Near-unit scales and the rounding of full-width quads move the samples slowly off the
// texel centres, so long spans cross from one texel into the next: the pieces between the
// crossings go as runs and the pixels at the cuts one by one, with the bytes of the triangle
// path in every format, filtered or not, plain or tinted, cut by the clip on every edge.
TEST(TexelRuns, SpansCutWhereSamplesCrossIntoTheNextTexelMatchTheTrianglePath)
{
    InitTriRasterTable();
    std::mt19937 random(31);
    const int formats[] = {kRasterFormat888, kRasterFormat8888, kRasterFormat565, kRasterFormat555};
    const Picture pictures[] = {MakePicture(300, 14, Texels::Soft, random),
                                MakePicture(300, 14, Texels::Random, random),
                                MakePicture(300, 14, Texels::Opaque, random)};
    const int kScreenWidth = 331;
    const int kScreenHeight = 19;
    struct Mapping
    {
        const char* name;
        float x, y;   // where the first corner lands
        float sx, sy; // corner spacing per source pixel
    };
    const Mapping mappings[] = {
        {"one to one", 0.0f, 0.0f, 1.0f, 1.0f},
        {"a little wider", 2.0f, 1.0f, 1.004f, 1.0f},
        {"a little narrower", 5.0f, 1.0f, 0.997f, 1.0f},
        {"a little taller", 0.0f, 0.0f, 1.0f, 1.02f},
        {"sub-pixel, wider and shorter", 1.3f, 0.6f, 1.0015f, 0.99f},
        {"far left, a little wider", -40.0f, 2.0f, 1.002f, 1.0f},
    };
    const IntRect clips[] = {IntRect(0, 0, kScreenWidth, kScreenHeight), IntRect(9, 2, 280, 12)};
    const ColorRgba colors[] = {ColorRgba::White, ColorRgba(255, 160, 80, 192)};
    for (const Picture& picture : pictures) {
        const RasterTexture texture{picture.width, picture.height, picture.texels.data(),
                                    picture.hasTransparency, picture.hasAlpha};
        for (const Mapping& m : mappings) {
            std::vector<TriVertex> quad;
            for (int corner = 0; corner < 4; ++corner) {
                const float cx = (corner & 1) != 0 ? float(picture.width) : 0.0f;
                const float cy = (corner & 2) != 0 ? float(picture.height) : 0.0f;
                quad.push_back({m.x + cx * m.sx - 0.5f, m.y + cy * m.sy - 0.5f, cx / float(picture.width),
                                cy / float(picture.height), 0xFFFFFFFFu});
            }
            for (int format : formats) {
                for (const IntRect& clip : clips) {
                    for (const ColorRgba& color : colors) {
                        for (bool filtered : {false, true}) {
                            const std::string name =
                                std::string(m.name) + " format " + std::to_string(format) + " clip " +
                                std::to_string(clip.mX) + " color " + std::to_string(color.mGreen) +
                                " filtered " + std::to_string(filtered);
                            auto compare = [&](auto pixelType) {
                                using Pixel = decltype(pixelType);
                                GuardedSurface<Pixel> fast(kScreenWidth, kScreenHeight, 0, 12);
                                GuardedSurface<Pixel> slow(kScreenWidth, kScreenHeight, 0, 12);
                                FillRandom(fast, 17);
                                FillRandom(slow, 17);
                                DrawTriangleStrip(quad.data(), 4, &texture, color, 0, clip, fast.Bits(),
                                                  fast.Pitch(), format, filtered, false);
                                {
                                    WithoutTexelRuns off;
                                    DrawTriangleStrip(quad.data(), 4, &texture, color, 0, clip, slow.Bits(),
                                                      slow.Pitch(), format, filtered, false);
                                }
                                ASSERT_TRUE(fast.GuardsIntact()) << name;
                                for (int y = 0; y < kScreenHeight; ++y) {
                                    for (int x = 0; x < kScreenWidth; ++x) {
                                        ASSERT_EQ(fast.At(x, y), slow.At(x, y))
                                            << name << " at " << x << "," << y;
                                    }
                                }
                            };
                            if (format == kRasterFormat565 || format == kRasterFormat555) {
                                compare(uint16_t{});
                            } else {
                                compare(uint32_t{});
                            }
                            if (HasFatalFailure()) {
                                return;
                            }
                        }
                    }
                }
            }
        }
    }
}

// A picture the size of the screen drawn over all of it one to one, as a background is: the
// quad reaches half a pixel past the clip's right and bottom bounds, so the clipped steps
// come out a unit short of a texel and the samples drift off the texel centres along each
// span and down the rows, through every shortcut (runs at the centres, filter runs, the
// pixels at the cuts). With the shortcuts and without, every byte agrees, in every format,
// for pictures of every kind, placed whole or moved by whole pixels, with clips cutting each
// edge.
TEST(TexelRuns, ScreenSizedPicturesMatchTheTrianglePath)
{
    InitTriRasterTable();
    std::mt19937 random(1024);
    constexpr int kWidth = 300;
    constexpr int kHeight = 40;
    const Screen screen{kWidth, kHeight};
    const int formats[] = {kRasterFormat888, kRasterFormat565, kRasterFormat555, kRasterFormat8888};
    const Texels kinds[] = {Texels::Random, Texels::Soft, Texels::Blocks, Texels::Opaque};
    const Placement placements[] = {{0, 0}, {3, 2}, {-5, -1}};
    const IntRect clips[] = {IntRect(0, 0, kWidth, kHeight), IntRect(6, 3, kWidth - 17, kHeight - 9),
                             IntRect(0, 5, 151, kHeight - 5), IntRect(149, 0, kWidth - 149, 21)};
    for (Texels kind : kinds) {
        const Picture picture = MakePicture(kWidth, kHeight, kind, random);
        const IntRect source(0, 0, kWidth, kHeight);
        for (int format : formats) {
            for (const Placement& at : placements) {
                for (const IntRect& clip : clips) {
                    for (bool filtered : {true, false}) {
                        const std::string name = "format " + std::to_string(format) + " kind " +
                                                 std::to_string(int(kind)) + " at " + std::to_string(at.x) +
                                                 "," + std::to_string(at.y) + " clip " +
                                                 std::to_string(clip.mX) + "," + std::to_string(clip.mY) +
                                                 " filtered " + std::to_string(filtered);
                        if (format == kRasterFormat565 || format == kRasterFormat555) {
                            ExpectSameAsTriangles<uint16_t>(format, picture, source, at, clip,
                                                            ColorRgba::White, filtered, name, screen);
                        } else {
                            ExpectSameAsTriangles<uint32_t>(format, picture, source, at, clip,
                                                            ColorRgba::White, filtered, name, screen);
                        }
                        if (HasFatalFailure()) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

// Placements the shortcut must decline or that only some spans qualify for: a sub-pixel
// offset, a scale and a mirror drawn both ways still agree.
TEST(TexelRuns, OtherMappingsMatchTheTrianglePath)
{
    InitTriRasterTable();
    std::mt19937 random(5);
    const Picture picture = MakePicture(16, 12, Texels::Random, random);
    const IntRect clip(0, 0, 37, 23);
    struct Mapping
    {
        const char* name;
        float x, y;   // where the first corner lands
        float sx, sy; // corner spacing per source pixel
    };
    const Mapping mappings[] = {
        {"quarter pixel right", 3.25f, 2.0f, 1.0f, 1.0f}, {"half pixel down", 3.0f, 2.5f, 1.0f, 1.0f},
        {"tiny offset", 3.001f, 2.0f, 1.0f, 1.0f},        {"scaled up", 1.0f, 1.0f, 2.0f, 1.5f},
        {"scaled down", 1.0f, 1.0f, 0.75f, 1.0f},         {"mirrored", 20.0f, 1.0f, -1.0f, 1.0f},
    };
    for (const Mapping& m : mappings) {
        std::vector<TriVertex> quad;
        for (int corner = 0; corner < 4; ++corner) {
            const float cx = (corner & 1) != 0 ? 16.0f : 0.0f;
            const float cy = (corner & 2) != 0 ? 12.0f : 0.0f;
            quad.push_back(
                {m.x + cx * m.sx - 0.5f, m.y + cy * m.sy - 0.5f, cx / 16.0f, cy / 12.0f, 0xFFFFFFFFu});
        }
        const RasterTexture texture{16, 12, picture.texels.data(), true, true};
        for (bool filtered : {false, true}) {
            GuardedSurface<uint32_t> fast(37, 23, 0, 0);
            GuardedSurface<uint32_t> slow(37, 23, 0, 0);
            FillRandom(fast, 3);
            FillRandom(slow, 3);
            DrawTriangleStrip(quad.data(), 4, &texture, ColorRgba::White, 0, clip, fast.Bits(), fast.Pitch(),
                              kRasterFormat888, filtered, false);
            {
                WithoutTexelRuns off;
                DrawTriangleStrip(quad.data(), 4, &texture, ColorRgba::White, 0, clip, slow.Bits(),
                                  slow.Pitch(), kRasterFormat888, filtered, false);
            }
            for (int y = 0; y < 23; ++y) {
                for (int x = 0; x < 37; ++x) {
                    ASSERT_EQ(fast.At(x, y), slow.At(x, y))
                        << m.name << " filtered " << filtered << " at " << x << "," << y;
                }
            }
        }
    }
}

} // namespace
