/*
 * Derives from a pixel format's channel masks the shifts, widths and clamping tables that software
 * drawing reads. Each width needs its shift and each table its width, so SetPixelFormat works in
 * that order.
 */
#include "engine/display/NativeDisplay.h"

#include <cstddef>

namespace Kesto {

namespace {

int LowestSetBit(uint32_t mask)
{
    // A zero mask has no set bit to stop the loop below, which would never end.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// 1 + the largest k below 32 - shift for which the mask still has bits above shift + k.
int ChannelBits(uint32_t mask, int shift)
{
    if (mask == 0) {
        return 0;
    }
    int bits = 0;
    for (int k = 0; k < 32 - shift; ++k) {
        if ((mask >> (shift + k)) != 0) {
            bits = k + 1;
        }
    }
    return bits;
}

} // namespace

NativeDisplay::~NativeDisplay() = default;

void NativeDisplay::SetPixelFormat(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    mBitCount = bitsPerPixel;
    mRedMask = redMask;
    mGreenMask = greenMask;
    mBlueMask = blueMask;
    mRedShift = LowestSetBit(redMask);
    mGreenShift = LowestSetBit(greenMask);
    mBlueShift = LowestSetBit(blueMask);
    mRedBits = ChannelBits(redMask, mRedShift);
    mGreenBits = ChannelBits(greenMask, mGreenShift);
    mBlueBits = ChannelBits(blueMask, mBlueShift);
    RebuildSaturationTables();
}

void NativeDisplay::RebuildSaturationTables()
{
    auto build = [](std::vector<int>& table, int bits) {
        // Mask 0xF800 has shift 11 and 5 bits, so max is 31 and the table has 63 entries, entry 40
        // giving 31. Widths of 0 or above 30 leave a single zero entry, which keeps the arithmetic
        // within int.
        const int max = bits > 0 && bits < 31 ? (1 << bits) - 1 : 0;
        table.resize(size_t(2 * max + 1));
        for (int i = 0; i <= 2 * max; ++i) {
            table[size_t(i)] = i < max ? i : max;
        }
    };
    build(mRedTable, mRedBits);
    build(mGreenTable, mGreenBits);
    build(mBlueTable, mBlueBits);
}

} // namespace Kesto
