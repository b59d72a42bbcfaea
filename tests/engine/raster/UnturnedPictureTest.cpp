#include "engine/raster/UnturnedPicture.h"

#include "engine/raster/TexelRuns.h"
#include "engine/raster/TriangleRaster.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace Kesto {
namespace {

constexpr int kW = 19;
constexpr int kH = 13;
constexpr int kStride = kW + 3; // pixels per row: the rows are not packed

// The strip of two triangles a picture moved by (x, y) is drawn with: corners half a pixel up
// and left of the pixels', texel coordinates the source's fractions of the texture.
void DrawAsTriangles(const RasterTexture& texture, const IntRect& source, int x, int y,
                     const ColorRgba& color, const IntRect& clip, void* bits, int pitch, int format,
                     const IntRect* written)
{
    const float w = float(texture.width);
    const float h = float(texture.height);
    const float corners[4][4] = {
        {0, 0, float(source.mX) / w, float(source.mY) / h},
        {float(source.mWidth), 0, float(source.mX + source.mWidth) / w, float(source.mY) / h},
        {0, float(source.mHeight), float(source.mX) / w, float(source.mY + source.mHeight) / h},
        {float(source.mWidth), float(source.mHeight), float(source.mX + source.mWidth) / w,
         float(source.mY + source.mHeight) / h},
    };
    TriVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i].x = corners[i][0] + float(x) - 0.5f;
        vertices[i].y = corners[i][1] + float(y) - 0.5f;
        vertices[i].u = corners[i][2];
        vertices[i].v = corners[i][3];
        vertices[i].color = 0xFFFFFFFF;
    }
    DrawTriangleStrip(vertices, 4, &texture, color, 0, clip, bits, pitch, format, false, false, written);
}

template <typename Pixel> std::vector<Pixel> Background(std::mt19937& random, bool opaque)
{
    std::vector<Pixel> pixels(size_t(kStride) * kH);
    for (Pixel& p : pixels) {
        const uint32_t r = random();
        // Opaque, clear and in-between destination alphas for the ARGB composite.
        p = Pixel(opaque ? (r | 0xFF000000u) : (r % 3 == 0 ? r & 0x00FFFFFFu : r));
    }
    return pixels;
}

struct Format
{
    int code;
    bool wide;
};

// A picture moved by whole pixels draws, row by row, exactly the pixels of the two triangles it
// stands for, in every destination format, blend and tint member: inside the clip, touching its
// edges, reaching half a pixel past its right and bottom bounds (whose last column and row the
// fill rule then leaves out), with the writes limited or not, runs on and off. A quad reaching
// further than that, or sampled with the filter, is left to the triangles (false, nothing
// drawn).
TEST(UnturnedPicture, DrawsThePixelsOfItsTwoTriangles)
{
    InitTriRasterTable();
    std::mt19937 random(61);
    const uint32_t alphas[] = {0, 8, 9, 100, 239, 240, 255};
    std::vector<uint32_t> blended(7 * 5);
    std::vector<uint32_t> opaque(7 * 5);
    for (size_t i = 0; i < blended.size(); ++i) {
        blended[i] = (alphas[random() % std::size(alphas)] << 24) | (random() & 0xFFFFFFu);
        opaque[i] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    const IntRect sources[] = {IntRect(0, 0, 7, 5), IntRect(2, 1, 4, 3), IntRect(6, 4, 1, 1)};
    const IntRect clips[] = {IntRect(0, 0, kW, kH), IntRect(3, 2, 11, 8), IntRect(0, 0, 1, kH)};
    const IntRect writes[] = {IntRect(), IntRect(5, 0, 6, kH), IntRect(0, 4, kW, 0)};
    const ColorRgba colours[] = {ColorRgba::White, ColorRgba(200, 80, 30, 255), ColorRgba(255, 255, 255, 128),
                                 ColorRgba(10, 250, 60, 0)};
    const Format formats[] = {{kRasterFormat8888, true},
                              {kRasterFormat888, true},
                              {kRasterFormat565, false},
                              {kRasterFormat555, false}};
    int taken = 0;
    for (const bool runs : {true, false}) {
        TexelRuns::SetEnabled(runs);
        for (const Format& format : formats) {
            // Pixel by pixel, the members' stages are the same in every format: two suffice.
            if (!runs && (format.code == kRasterFormat888 || format.code == kRasterFormat555)) {
                continue;
            }
            for (const bool blend : {true, false}) {
                RasterTexture texture;
                texture.width = 7;
                texture.height = 5;
                texture.pixels = blend ? blended.data() : opaque.data();
                texture.hasTransparency = blend;
                texture.hasAlpha = blend;
                const std::vector<uint32_t> wide =
                    Background<uint32_t>(random, format.code != kRasterFormat8888);
                const std::vector<uint16_t> narrow = Background<uint16_t>(random, true);
                for (const IntRect& source : sources) {
                    for (const IntRect& clip : clips) {
                        for (const IntRect& write : writes) {
                            const IntRect* written =
                                write.mWidth == 0 && write.mHeight == 0 ? nullptr : &write;
                            for (const ColorRgba& colour : colours) {
                                // Rows about the clip's top and bottom; every column across.
                                const int bottom = clip.mY + clip.mHeight - source.mHeight;
                                for (const int y :
                                     {clip.mY - 1, clip.mY, clip.mY + 1, bottom - 1, bottom, bottom + 1}) {
                                    for (int x = -2; x <= kW - source.mWidth + 2; ++x) {
                                        const int pitch = kStride * (format.wide ? 4 : 2);
                                        const bool inside = x >= clip.mX && y >= clip.mY &&
                                                            x + source.mWidth <= clip.mX + clip.mWidth &&
                                                            y + source.mHeight <= clip.mY + clip.mHeight;
                                        bool took = false;
                                        bool same = false;
                                        auto compare = [&](const auto& background) {
                                            auto ours = background;
                                            auto theirs = background;
                                            took = DrawUnturnedPicture(texture, source, x, y, colour, clip,
                                                                       ours.data(), pitch, format.code, false,
                                                                       written);
                                            if (took) {
                                                DrawAsTriangles(texture, source, x, y, colour, clip,
                                                                theirs.data(), pitch, format.code, written);
                                            }
                                            same = ours == theirs;
                                        };
                                        if (format.wide) {
                                            compare(wide);
                                        } else {
                                            compare(narrow);
                                        }
                                        ASSERT_EQ(took, inside) << x << "," << y;
                                        taken += took ? 1 : 0;
                                        ASSERT_TRUE(same)
                                            << "format " << std::hex << format.code << std::dec << ", blend "
                                            << blend << ", runs " << runs << ", source " << source.mX << ","
                                            << source.mY << " " << source.mWidth << "x" << source.mHeight
                                            << ", clip " << clip.mX << "," << clip.mY << " " << clip.mWidth
                                            << "x" << clip.mHeight << ", written " << (written != nullptr)
                                            << " " << write.mX << "," << write.mY << ", colour " << std::hex
                                            << colour.ToArgb() << std::dec << ", at " << x << "," << y;
                                    }
                                }
                            }
                        }
                    }
                }
                // The filter samples between texels: left to the triangles.
                std::vector<uint32_t> untouched = wide;
                EXPECT_FALSE(DrawUnturnedPicture(texture, sources[0], 3, 3, ColorRgba::White, clips[0],
                                                 untouched.data(), kStride * 4, kRasterFormat8888, true));
                EXPECT_EQ(untouched, wide);
            }
        }
    }
    TexelRuns::SetEnabled(true);
    EXPECT_GT(taken, 1000);
}

} // namespace
} // namespace Kesto
