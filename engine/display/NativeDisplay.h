#pragma once

#include <cstdint>
#include <vector>

namespace Kesto {

// The display's pixel format as the software drawing code needs it: depth and, per channel,
// mask, width in bits and shift. All zero until a format is set.
class NativeDisplay
{
public:
    NativeDisplay() = default;
    virtual ~NativeDisplay();

    // Stores the depth and masks and derives each channel's shift (its lowest set bit) and bit
    // count (highest set bit minus shift, plus 1). A zero mask gives shift and bits 0. The
    // saturation tables are rebuilt for the new channel widths.
    void SetPixelFormat(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

    // Per channel, 2 * max + 1 entries (max = 2^bits - 1), entry i = min(i, max): additive
    // drawing clamps a sum of two channel values with one look-up.
    void RebuildSaturationTables();

    int mBitCount = 0;
    uint32_t mRedMask = 0;
    uint32_t mGreenMask = 0;
    uint32_t mBlueMask = 0;
    int mRedBits = 0;
    int mGreenBits = 0;
    int mBlueBits = 0;
    int mRedShift = 0;
    int mGreenShift = 0;
    int mBlueShift = 0;

    std::vector<int> mRedTable;
    std::vector<int> mGreenTable;
    std::vector<int> mBlueTable;
};

} // namespace Kesto
