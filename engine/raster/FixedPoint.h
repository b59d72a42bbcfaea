#pragma once

#include <cstdint>

// 16.16 fixed-point helpers of the triangle scan converters. Products and quotients are
// taken in 64 bits (128 for the slope product, which may exceed 64 bits on edges flatter
// than 32768 columns per row); results keep the arithmetic (flooring) shifts throughout.
namespace Kesto::Fixed {

constexpr int64_t kOne = 65536;

// The smallest whole number at or above a 16.16 value.
constexpr int64_t Ceil(int64_t x)
{
    return (x + 0xFFFF) >> 16;
}

// The 64-bit product of two 16.16 values, back in 16.16.
constexpr int64_t Mul16(int64_t a, int64_t b)
{
    return (a * b) >> 16;
}

// 2^48 / d, truncated toward zero: 1/d in 32.32 for a 16.16 d. d must not be 0.
constexpr int64_t Recip(int64_t d)
{
    return (int64_t(1) << 48) / d;
}

// n * Recip(d) >> 32: n/d in 16.16. Wider than 64 bits so that a sliver of a row with a
// long run cannot overflow; exact against the 64-bit form whenever that one does not.
constexpr int64_t Slope(int64_t n, int64_t d)
{
    return int64_t((__int128(n) * Recip(d)) >> 32);
}

} // namespace Kesto::Fixed
