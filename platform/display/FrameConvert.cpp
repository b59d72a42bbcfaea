#include "platform/display/FrameConvert.h"

#include <array>
#include <cstring>

namespace Kesto::Platform {

namespace {

// Every 16-bit value's 0xFFRRGGBB word, built once per format: a table look-up per pixel beats
// shifting and widening three channels.
struct WideTable
{
    std::array<uint32_t, 65536> words;

    WideTable(int redShift, int greenShift, int greenBits)
    {
        for (uint32_t v = 0; v < 65536; ++v) {
            const uint32_t r5 = (v >> redShift) & 0x1F;
            const uint32_t g = (v >> greenShift) & ((1u << greenBits) - 1);
            const uint32_t b5 = v & 0x1F;
            const uint32_t r = (r5 << 3) | (r5 >> 2);
            const uint32_t gw = greenBits == 6 ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2);
            const uint32_t b = (b5 << 3) | (b5 >> 2);
            words[v] = 0xFF000000u | (r << 16) | (gw << 8) | b;
        }
    }
};

const WideTable& Table565()
{
    static const WideTable table(11, 5, 6);
    return table;
}

const WideTable& Table555()
{
    static const WideTable table(10, 5, 5);
    return table;
}

void Widen16(const uint8_t* source, int sourcePitch, const WideTable& table, uint32_t* dest, int destPitch, int width,
             int height)
{
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint16_t*>(source + size_t(y) * sourcePitch);
        auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + size_t(y) * destPitch);
        int x = 0;
        for (; x + 4 <= width; x += 4) {
            out[x] = table.words[in[x]];
            out[x + 1] = table.words[in[x + 1]];
            out[x + 2] = table.words[in[x + 2]];
            out[x + 3] = table.words[in[x + 3]];
        }
        for (; x < width; ++x) {
            out[x] = table.words[in[x]];
        }
    }
}

} // namespace

bool ConvertToXrgb(const uint8_t* source, int sourcePitch, const SurfacePixelFormat& format, uint32_t* dest,
                   int destPitch, int width, int height)
{
    if (format == SurfacePixelFormat::Rgb565()) {
        Widen16(source, sourcePitch, Table565(), dest, destPitch, width, height);
        return true;
    }
    if (format == SurfacePixelFormat::Rgb555()) {
        Widen16(source, sourcePitch, Table555(), dest, destPitch, width, height);
        return true;
    }
    if (format == SurfacePixelFormat::Xrgb8888()) {
        // The top byte of a 32-bit surface is not part of the picture.
        for (int y = 0; y < height; ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(source + size_t(y) * sourcePitch);
            auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + size_t(y) * destPitch);
            for (int x = 0; x < width; ++x) {
                out[x] = in[x] | 0xFF000000u;
            }
        }
        return true;
    }
    return false;
}

} // namespace Kesto::Platform
