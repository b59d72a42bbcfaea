#pragma once

#include <cstdint>

namespace Kesto {

// A colour as four ints in 0..255 (nothing clamps them); alpha 255 is opaque.
// Packed form is 0xAARRGGBB.
struct ColorRgba
{
    int mRed = 0;
    int mGreen = 0;
    int mBlue = 0;
    int mAlpha = 255;

    constexpr ColorRgba() = default;
    constexpr ColorRgba(int red, int green, int blue, int alpha = 255)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha)
    {}
    // From a packed 0xAARRGGBB value; an alpha byte of 0 gives alpha 0.
    constexpr explicit ColorRgba(uint32_t argb)
        : mRed(int((argb >> 16) & 0xFF)), mGreen(int((argb >> 8) & 0xFF)), mBlue(int(argb & 0xFF)),
          mAlpha(int(argb >> 24))
    {}
    // From three consecutive ints red, green, blue; alpha 255.
    constexpr explicit ColorRgba(const int* rgb) : mRed(rgb[0]), mGreen(rgb[1]), mBlue(rgb[2]) {}

    // alpha << 24 | red << 16 | green << 8 | blue with no masking, so a channel outside
    // 0..255 spills into its neighbours (computed unsigned, so it never overflows).
    constexpr uint32_t ToArgb() const
    {
        return ((((uint32_t(mAlpha) << 8) | uint32_t(mRed)) << 8 | uint32_t(mGreen)) << 8) | uint32_t(mBlue);
    }

    constexpr bool operator==(const ColorRgba&) const = default;

    static const ColorRgba White;
    static const ColorRgba Black;
};

inline constexpr ColorRgba ColorRgba::White{255, 255, 255, 255};
inline constexpr ColorRgba ColorRgba::Black{0, 0, 0, 255};

} // namespace Kesto
