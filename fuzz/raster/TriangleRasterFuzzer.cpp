// Feeds arbitrary strips, texture coordinates, vertex colours, colours, clips and formats
// (32-bit and 16-bit, textured and shaded) to the software triangle path and checks that
// nothing is written outside the clip rectangle and that no 555 pixel gets bit 15. The
// destination carries a guard band that AddressSanitizer watches, and its rows may carry
// spare bytes past the guard columns.
#include "engine/raster/TriangleRaster.h"
#include "tests/engine/raster/GuardedSurface.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    template <typename T> T Take()
    {
        T value{};
        if (mSize - mUsed >= sizeof(T)) {
            std::memcpy(&value, mData + mUsed, sizeof(T));
            mUsed += sizeof(T);
        } else {
            mUsed = mSize;
        }
        return value;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mUsed = 0;
};

template <typename Pixel>
void DrawAndCheck(int width, int height, int sparePitch, const Kesto::IntRect& clip,
                  const std::vector<Kesto::TriVertex>& strip, const Kesto::RasterTexture* texture,
                  const Kesto::ColorRgba& color, int format, bool smooth, bool vertexColors)
{
    const Pixel background = Pixel(0x3C3C3C3Cu);
    GuardedSurface<Pixel> surface(width, height, background, sparePitch);
    Kesto::DrawTriangleStrip(strip.data(), int(strip.size()), texture, color, 0, clip, surface.Bits(),
                             surface.Pitch(), format, smooth, vertexColors);
    if (!surface.GuardsIntact()) {
        std::abort();
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel pixel = surface.At(x, y);
            if (pixel != background &&
                (!clip.Contains(x, y) || (format == 0x555 && (pixel & 0x8000u) != 0))) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool filled = (Kesto::InitTriRasterTable(), true);
    (void)filled;

    ByteReader in(data, size);
    const uint8_t formatPick = in.Take<uint8_t>();
    const uint8_t flags = in.Take<uint8_t>();
    const int width = 1 + in.Take<uint8_t>() % 48;
    const int height = 1 + in.Take<uint8_t>() % 48;
    // The caller guarantees a clip inside the destination; it may be empty.
    const int clipX = in.Take<uint8_t>() % width;
    const int clipY = in.Take<uint8_t>() % height;
    const int clipW = in.Take<uint8_t>() % (width - clipX + 1);
    const int clipH = in.Take<uint8_t>() % (height - clipY + 1);
    const Kesto::IntRect clip(clipX, clipY, clipW, clipH);
    const Kesto::ColorRgba color(in.Take<uint8_t>(), in.Take<uint8_t>(), in.Take<uint8_t>(),
                                 in.Take<uint8_t>());

    const int textureWidth = 1 + in.Take<uint8_t>() % 16;
    const int textureHeight = 1 + in.Take<uint8_t>() % 16;
    std::vector<uint32_t> texels(size_t(textureWidth * textureHeight));
    const uint32_t seed = in.Take<uint32_t>();
    for (size_t i = 0; i < texels.size(); ++i) {
        texels[i] = seed * uint32_t(i * 2654435761u + 1);
    }
    const Kesto::RasterTexture texture{textureWidth, textureHeight, texels.data(), (flags & 8) != 0,
                                       (flags & 16) != 0};

    // Vertices either as raw floats (NaN, infinities, anything) or as small coordinates on a
    // 1/16 grid around the destination, which reach the converters far more often.
    const bool rawFloats = (flags & 32) != 0;
    const int count = in.Take<uint8_t>() % 10;
    std::vector<Kesto::TriVertex> strip(static_cast<size_t>(count));
    for (Kesto::TriVertex& v : strip) {
        if (rawFloats) {
            v.x = in.Take<float>();
            v.y = in.Take<float>();
            v.u = in.Take<float>();
            v.v = in.Take<float>();
        } else {
            v.x = float(in.Take<int16_t>()) / 16.0f - 16.0f;
            v.y = float(in.Take<int16_t>()) / 16.0f - 16.0f;
            v.u = float(in.Take<int8_t>()) / 32.0f;
            v.v = float(in.Take<int8_t>()) / 32.0f;
        }
        v.color = in.Take<uint32_t>();
    }

    static constexpr int kFormats[] = {0x888, 0x8888, 0x565, 0x555, 0};
    const int format = kFormats[formatPick % 5];
    const Kesto::RasterTexture* source = (flags & 4) != 0 ? nullptr : &texture;
    const bool smooth = (flags & 1) != 0;
    const bool vertexColors = (flags & 2) != 0;
    // Whole spare pixels at the end of each row: the converters step rows by the pitch.
    const int sparePixels = (flags >> 6) & 3;
    if (format == 0x565 || format == 0x555) {
        DrawAndCheck<uint16_t>(width, height, sparePixels * 2, clip, strip, source, color, format, smooth,
                               vertexColors);
    } else {
        DrawAndCheck<uint32_t>(width, height, sparePixels * 4, clip, strip, source, color, format, smooth,
                               vertexColors);
    }
    return 0;
}
