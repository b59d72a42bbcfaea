#pragma once
// Widens rows of a 16-bit (5-6-5 or 5-5-5) or 32-bit surface to 0xFFRRGGBB words, the way the
// presenter uploads a frame. Narrow channels are widened by repeating their top bits, so 0
// stays 0, a full channel becomes 255 and every value is within one step of v * 255 / max.
#include "platform/display/Surface.h"

#include <cstdint>

namespace Kesto::Platform {

// Converts width x height pixels; rows are sourcePitch and destPitch bytes apart. False for
// formats other than 5-6-5, 5-5-5 and 8-8-8.
bool ConvertToXrgb(const uint8_t* source, int sourcePitch, const SurfacePixelFormat& format, uint32_t* dest,
                   int destPitch, int width, int height);

} // namespace Kesto::Platform
