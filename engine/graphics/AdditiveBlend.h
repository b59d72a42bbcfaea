#pragma once

// The additive blend of a white source: each channel of the destination gains the source's
// channel (weighted by the source alpha when the source has partial alpha) and saturates at
// 255 through the add-clamp table; the destination alpha stays.

#include <cstddef>
#include <cstdint>

namespace Kesto {

inline uint32_t AddPixel(uint32_t d, uint32_t s, bool sourceHasAlpha, const uint8_t* clamp)
{
    uint32_t rs = (s >> 16) & 0xFF, gs = (s >> 8) & 0xFF, bs = s & 0xFF;
    if (sourceHasAlpha) {
        const uint32_t sa = s >> 24;
        rs = (rs * sa) >> 8;
        gs = (gs * sa) >> 8;
        bs = (bs * sa) >> 8;
    }
    return (d & 0xFF000000) | (uint32_t(clamp[((d >> 16) & 0xFF) + rs]) << 16) |
           (uint32_t(clamp[((d >> 8) & 0xFF) + gs]) << 8) | clamp[(d & 0xFF) + bs];
}

// One row of AddPixel. The table must be the standard one (entry i = min(i, 255)): the row
// loop saturates with vector instructions where the processor has them.
void AddRow(uint32_t* dst, const uint32_t* src, int count, bool sourceHasAlpha, const uint8_t* clamp);

// AddRow for a source with partial alpha, walking the source row's alpha-class runs (the run-length
// alpha table): transparent runs are skipped and opaque runs take a shorter path.
void AddRowByRuns(uint32_t* dst, const uint32_t* src, const uint8_t* runs, int count, const uint8_t* clamp);

// AddRowByRuns over a rectangle of `height` rows, the source's rows and its run table's
// `srcStride` pixels apart; one call draws the whole rectangle.
void AddRectByRuns(uint32_t* dst, size_t dstStride, const uint32_t* src, size_t srcStride,
                   const uint8_t* runs, int width, int height, const uint8_t* clamp);

// Whether AddRowByRuns uses its 256-bit loop where the processor has it (the default); off, it
// walks the runs with the 128-bit loop, so tests can hold both against the reference. Returns
// the previous setting.
bool EnableWideAddRows(bool enable);

// The plain per-pixel loop, kept beside the vector one as its reference.
void AddRowScalar(uint32_t* dst, const uint32_t* src, int count, bool sourceHasAlpha, const uint8_t* clamp);

} // namespace Kesto
