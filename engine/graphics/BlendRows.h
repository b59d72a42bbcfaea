#pragma once

// Row loops of the normal blends, with vector versions where the processor has them. Each
// vector loop gives exactly the words of the scalar loop beside it (PixelBlend.h).

#include <cstddef>
#include <cstdint>

namespace Kesto::BlendRows {

// Each source pixel weighted by its own alpha over an opaque destination; results opaque.
void OverOpaque(uint32_t* dst, const uint32_t* src, int count);
void OverOpaqueScalar(uint32_t* dst, const uint32_t* src, int count);

// A sprite row onto an opaque destination, as its alpha classes have it: alpha 0 leaves the
// destination pixel, alpha 255 replaces it, any other alpha blends as OverOpaque.
void CopyOrOverOpaque(uint32_t* dst, const uint32_t* src, int count);
void CopyOrOverOpaqueScalar(uint32_t* dst, const uint32_t* src, int count);

// The general normal blend of each source pixel by its own alpha over any destination alpha.
void Over(uint32_t* dst, const uint32_t* src, int count);
void OverScalar(uint32_t* dst, const uint32_t* src, int count);

// Stores color into every pixel of height rows of width pixels, stride pixels apart.
void SolidRect(uint32_t* dst, size_t stride, int width, int height, uint32_t color);
// The same for 16-bit pixels.
void SolidRect16(uint16_t* dst, size_t stride, int width, int height, uint16_t color);

// The fill blend of colour c (alpha 1..254) over any destination alpha.
void Fill(uint32_t* dst, int count, uint32_t color);
void FillScalar(uint32_t* dst, int count, uint32_t color);

// The filtered stretch's last step: each destination pixel takes four channel sums (blue,
// green, red, alpha; whole numbers below 2^24, in 16-byte groups) whose top 16 bits are the
// filtered pixel, and blends it by its alpha. Pixels whose alpha comes out 0 stay.
void Filtered(uint32_t* dst, const float* sums, int count);
void FilteredScalar(uint32_t* dst, const float* sums, int count);

// The same blend with each source pixel standing for its own sums, as a stretch that keeps the
// size gives them: every channel of the filtered pixel equals the source channel.
void FilteredPixels(uint32_t* dst, const uint32_t* src, int count);
void FilteredPixelsScalar(uint32_t* dst, const uint32_t* src, int count);

// Whether the 256-bit loops run where the processor has them (the default). Off, the 128-bit
// loops do all the work, so tests can hold both against the scalar references. Returns the
// previous setting.
bool EnableWideRows(bool enable);

} // namespace Kesto::BlendRows
