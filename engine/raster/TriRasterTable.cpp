#include "engine/raster/TriRasterTable.h"

#include "engine/raster/DestinationFormats.h"
#include "engine/raster/TriScanConverter.h"
#include "engine/raster/TriangleRaster.h"

#include <array>
#include <atomic>
#include <utility>

namespace Kesto {

void EmptyTriConverter(const TriVertexFixed*, void*, uint32_t, const TriTextureInfo*, const TriConstColor*)
{}

namespace {

using ConverterArray = std::array<TriScanConverter, kTriRasterSlots>;

// The sixteen textured members of one destination format, slots group + 16 .. group + 31.
template <class Dest> constexpr void FillTexturedSlots(ConverterArray& table, unsigned group)
{
    [&]<unsigned... kLow>(std::integer_sequence<unsigned, kLow...>)
    {
        ((table[group + kTriTextured + kLow] = &ScanConvertTriangle<Dest, kTriTextured | kLow>), ...);
    }
    (std::make_integer_sequence<unsigned, 16>{});
}

// The untextured slots of one destination format, group + 0 .. group + 15. Without vertex
// colours there is nothing to draw, whatever blend, tint or filtering say; with them, the
// tint bit chooses between the group's two members and the blend and filter bits choose
// nothing (the front end never sets blend without a texture).
template <class Dest> constexpr void FillUntexturedSlots(ConverterArray& table, unsigned group)
{
    for (unsigned low : {0u, 1u, 2u, 3u, 8u, 9u, 10u, 11u}) {
        table[group + low] = &EmptyTriConverter;
    }
    for (unsigned low : {4u, 5u, 12u, 13u}) {
        table[group + low] = &ScanConvertTriangle<Dest, kTriVertexColors>;
    }
    for (unsigned low : {6u, 7u, 14u, 15u}) {
        table[group + low] = &ScanConvertTriangle<Dest, kTriVertexColors | kTriTint>;
    }
}

template <class Dest> constexpr void FillGroup(ConverterArray& table, unsigned group)
{
    FillUntexturedSlots<Dest>(table, group);
    FillTexturedSlots<Dest>(table, group);
}

constexpr ConverterArray BuildConverterTable()
{
    ConverterArray table{};
    FillGroup<RasterDest::Argb8888>(table, kTriGroupArgb);
    FillGroup<RasterDest::Rgb888>(table, kTriGroup888);
    FillGroup<RasterDest::Rgb565>(table, kTriGroup565);
    FillGroup<RasterDest::Rgb555>(table, kTriGroup555);
    // Plain and filtered without any other feature never read the destination and write
    // alpha 255, which is right for a destination with alpha too: share the 888 members.
    table[kTriGroupArgb + kTriTextured] = table[kTriGroup888 + kTriTextured];
    table[kTriGroupArgb + kTriTextured + kTriBilinear] = table[kTriGroup888 + kTriTextured + kTriBilinear];
    return table;
}

constexpr ConverterArray kConverterTable = BuildConverterTable();

// The live table, zero-initialised: every slot is empty until InitTriRasterTable().
std::array<std::atomic<TriScanConverter>, kTriRasterSlots> gTriRasterTable{};

} // namespace

int TriRasterSlot(bool textured, bool blend, bool vertexColors, bool tint, bool bilinear, int formatCode)
{
    const int slot =
        int((textured ? kTriTextured : 0u) | (blend ? kTriBlend : 0u) |
            (vertexColors ? kTriVertexColors : 0u) | (tint ? kTriTint : 0u) | (bilinear ? kTriBilinear : 0u));
    switch (formatCode) {
    case kRasterFormat888:
        return slot + int(kTriGroup888);
    case kRasterFormat565:
        return slot + int(kTriGroup565);
    case kRasterFormat555:
        return slot + int(kTriGroup555);
    default:
        return slot + int(kTriGroupArgb);
    }
}

TriScanConverter TriConverterForSlot(int slot)
{
    return slot >= 0 && slot < kTriRasterSlots ? kConverterTable[size_t(slot)] : nullptr;
}

TriScanConverter TriRasterTableEntry(int slot)
{
    return slot >= 0 && slot < kTriRasterSlots ? gTriRasterTable[size_t(slot)].load(std::memory_order_acquire)
                                               : nullptr;
}

void InitTriRasterTable()
{
    for (size_t i = 0; i < kConverterTable.size(); ++i) {
        gTriRasterTable[i].store(kConverterTable[i], std::memory_order_release);
    }
}

void DispatchTriangle(bool textured, bool blend, bool vertexColors, bool tint, const TriVertexFixed* vertices,
                      void* bits, uint32_t pitch, const TriTextureInfo& texture, const TriConstColor& color,
                      int formatCode, bool smooth)
{
    const int slot = TriRasterSlot(textured, blend, vertexColors, tint, smooth, formatCode);
    if (TriScanConverter converter = gTriRasterTable[size_t(slot)].load(std::memory_order_acquire)) {
        converter(vertices, bits, pitch, &texture, &color);
    }
}

} // namespace Kesto
