#pragma once

// Row loops of the normal blends, with vector versions where the processor has them. Each
// vector loop gives exactly the words of the scalar loop beside it (PixelBlend.h).

#include <cstdint>

namespace Kesto::BlendRows {

// Each source pixel weighted by its own alpha over an opaque destination; results opaque.
void OverOpaque(uint32_t* dst, const uint32_t* src, int count);
void OverOpaqueScalar(uint32_t* dst, const uint32_t* src, int count);

// The general normal blend of each source pixel by its own alpha over any destination alpha.
void Over(uint32_t* dst, const uint32_t* src, int count);
void OverScalar(uint32_t* dst, const uint32_t* src, int count);

// The fill blend of colour c (alpha 1..254) over any destination alpha.
void Fill(uint32_t* dst, int count, uint32_t color);
void FillScalar(uint32_t* dst, int count, uint32_t color);

} // namespace Kesto::BlendRows
