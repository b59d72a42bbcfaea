#pragma once

#include <algorithm>

namespace Kesto {

// A rectangle of x, y, width, height; it covers x up to but not including x + width.
template <typename T> struct TRect
{
    T mX = 0;
    T mY = 0;
    T mWidth = 0;
    T mHeight = 0;

    constexpr TRect() = default;
    constexpr TRect(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // The overlap of two rectangles. Rectangles that only touch give a zero-wide (or
    // zero-high) rectangle at the touching line; rectangles apart give all zeros.
    constexpr TRect Intersection(const TRect& other) const
    {
        const T left = std::max(mX, other.mX);
        const T right = std::min(mX + mWidth, other.mX + other.mWidth);
        const T top = std::max(mY, other.mY);
        const T bottom = std::min(mY + mHeight, other.mY + other.mHeight);
        if (right - left < 0 || bottom - top < 0) {
            return TRect();
        }
        return TRect(left, top, right - left, bottom - top);
    }

    constexpr bool Contains(T x, T y) const
    {
        return x >= mX && y >= mY && x < mX + mWidth && y < mY + mHeight;
    }

    constexpr bool operator==(const TRect&) const = default;
};

using IntRect = TRect<int>;
using RealRect = TRect<double>;

} // namespace Kesto
