/*
 * Picks a row loop by comparing the surface's format with the three it can widen. The two 16-bit
 * layouts share one template, so the green width is settled at compile time, not per pixel. Source
 * and destination rows each advance by their own byte pitch, so padding between rows is left
 * alone.
 */
#include "platform/display/FrameConvert.h"

#include <cstring>

namespace Kesto::Platform {

namespace {

// Widens by shifts and masks only, so the compiler can run several pixels per instruction.
template <int GreenBits>
void Widen16(const uint8_t* source, int sourcePitch, uint32_t* dest, int destPitch, int width, int height)
{
    // Red sits above green and the five blue bits: shift 11 for 5-6-5, 10 for 5-5-5.
    constexpr int redShift = 5 + GreenBits;
    constexpr uint32_t greenMax = (1u << GreenBits) - 1;
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint16_t*>(source + size_t(y) * sourcePitch);
        // The pitch counts bytes; added to the uint32_t pointer directly, it would step four times
        // too far.
        auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dest) + size_t(y) * destPitch);
        for (int x = 0; x < width; ++x) {
            const uint32_t v = in[x];
            // The mask keeps the spare bit 15 of 5-5-5 out of red.
            const uint32_t r5 = (v >> redShift) & 0x1F;
            const uint32_t g = (v >> 5) & greenMax;
            const uint32_t b5 = v & 0x1F;
            const uint32_t r = (r5 << 3) | (r5 >> 2);
            // Six-bit 32 gives 128 | 2 = 130; five-bit 16 gives 128 | 4 = 132.
            const uint32_t gw = GreenBits == 6 ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2);
            const uint32_t b = (b5 << 3) | (b5 >> 2);
            out[x] = 0xFF000000u | (r << 16) | (gw << 8) | b;
        }
    }
}

} // namespace

bool ConvertToXrgb(const uint8_t* source, int sourcePitch, const SurfacePixelFormat& format, uint32_t* dest,
                   int destPitch, int width, int height)
{
    if (format == SurfacePixelFormat::Rgb565()) {
        Widen16<6>(source, sourcePitch, dest, destPitch, width, height);
        return true;
    }
    if (format == SurfacePixelFormat::Rgb555()) {
        Widen16<5>(source, sourcePitch, dest, destPitch, width, height);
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
    // Nothing has been written to dest here; Presenter::Compose then marks its texture invalid and
    // fails.
    return false;
}

} // namespace Kesto::Platform
