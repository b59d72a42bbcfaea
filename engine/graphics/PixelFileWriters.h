#pragma once
// The image library's writers over a caller's ARGB words (width x height, row after row), for
// tools that hold their pixels in buffers of their own: screenshots and the image dump.
#include <cstdint>
#include <string>

namespace ImageLib {

// compressionLevel as WritePng's. False when the size is refused or the file cannot be written.
bool WritePngPixels(const std::string& path, int width, int height, const uint32_t* argb,
                    int compressionLevel = -1);
bool WriteJpegPixels(const std::string& path, int width, int height, const uint32_t* argb);

// The level screenshots are written at: the fastest, so the key answers at once.
inline constexpr int kScreenshotPngLevel = 1;

} // namespace ImageLib
