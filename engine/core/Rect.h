#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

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
        const Wide left = std::max<Wide>(mX, other.mX);
        const Wide right = std::min<Wide>(Wide(mX) + mWidth, Wide(other.mX) + other.mWidth);
        const Wide top = std::max<Wide>(mY, other.mY);
        const Wide bottom = std::min<Wide>(Wide(mY) + mHeight, Wide(other.mY) + other.mHeight);
        if (right - left < 0 || bottom - top < 0) {
            return TRect();
        }
        return TRect(T(left), T(top), T(right - left), T(bottom - top));
    }

    // Neither wide nor high: covers no pixel.
    constexpr bool IsEmpty() const { return mWidth <= 0 || mHeight <= 0; }

    // The smallest rectangle holding both; an empty rectangle adds nothing.
    constexpr TRect Union(const TRect& other) const
    {
        if (other.IsEmpty()) {
            return *this;
        }
        if (IsEmpty()) {
            return other;
        }
        const Wide left = std::min<Wide>(mX, other.mX);
        const Wide right = std::max<Wide>(Wide(mX) + mWidth, Wide(other.mX) + other.mWidth);
        const Wide top = std::min<Wide>(mY, other.mY);
        const Wide bottom = std::max<Wide>(Wide(mY) + mHeight, Wide(other.mY) + other.mHeight);
        return TRect(T(left), T(top), T(right - left), T(bottom - top));
    }

    constexpr bool Contains(T x, T y) const
    {
        return x >= mX && y >= mY && Wide(x) < Wide(mX) + mWidth && Wide(y) < Wide(mY) + mHeight;
    }

    constexpr bool operator==(const TRect&) const = default;

private:
    // Integer edges are summed in 64 bits: a rectangle reaching to the end of the int range
    // (a "clip to everything" rectangle) must not wrap around.
    using Wide = std::conditional_t<std::is_integral_v<T>, int64_t, T>;
};

using IntRect = TRect<int>;
using RealRect = TRect<double>;

} // namespace Kesto
