#pragma once

#include "engine/raster/TriRasterTypes.h"

#include <cstdint>

// The converter table: 128 slots, indexed by destination group and feature bits, each
// holding the scan converter for that format and feature set, the empty converter, or
// nothing yet. The live table starts empty and is filled by InitTriRasterTable().
namespace Kesto {

struct RasterTexture;

inline constexpr int kTriRasterSlots = 128;

// group + 16 textured + 8 blend + 4 vertex colours + 2 tint + 1 bilinear; the group is
// 0x20 for format 0x888, 0x40 for 0x565, 0x60 for 0x555 and 0 for every other code.
int TriRasterSlot(bool textured, bool blend, bool vertexColors, bool tint, bool bilinear, int formatCode);

// What InitTriRasterTable() stores in a slot (fixed at compile time); every slot of 0..127
// holds a converter, null only outside that range.
TriScanConverter TriConverterForSlot(int slot);

// What the live table holds in a slot right now: null until InitTriRasterTable() has run.
TriScanConverter TriRasterTableEntry(int slot);

// The member of every untextured slot without vertex colours: draws nothing.
void EmptyTriConverter(const TriVertexFixed* vertices, void* bits, uint32_t pitch,
                       const TriTextureInfo* texture, const TriConstColor* color);

// Picks the converter for the format and features and fills one triangle with it; a slot
// still empty draws nothing. Each entry is read once, atomically, so the table may be filled
// by another thread meanwhile.
void DispatchTriangle(bool textured, bool blend, bool vertexColors, bool tint, const TriVertexFixed* vertices,
                      void* bits, uint32_t pitch, const TriTextureInfo& texture, const TriConstColor& color,
                      int formatCode, bool smooth);

// What the converters read of a texture: its texels and the sizes they index by.
TriTextureInfo MakeTriTextureInfo(const RasterTexture& texture);

} // namespace Kesto
