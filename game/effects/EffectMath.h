#pragma once

// Number helpers of the effect functions.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Truncation towards zero that saturates at the int range; NaN gives 0.
inline int TruncSaturate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(value);
}

// The factor ScaledFractionToFloat multiplies by in place of dividing by denominator: its
// reciprocal, or NaN (which makes every product refused) when the reciprocal could lose
// precision. The reciprocal of a normal double is a power of two exactly when the double is.
inline double FractionScale(double denominator)
{
    const double scale = 1.0 / denominator;
    if (!std::isnormal(denominator) || !std::isnormal(scale))
        return std::numeric_limits<double>::quiet_NaN();
    return scale;
}

// Whether a scale from FractionScale is a positive power of two: numerator * scale is then the
// quotient numerator / denominator itself, rounded the same way.
inline bool IsPowerOfTwoScale(double scale)
{
    constexpr uint64_t kFraction = (uint64_t(1) << 52) - 1;
    return scale > 0.0 && std::isnormal(scale) && (std::bit_cast<uint64_t>(scale) & kFraction) == 0;
}

// float(numerator / denominator) for a quotient in [2^-125, 1], worked out as numerator * scale
// (scale = FractionScale(denominator)) without a division. The product lies within three units in
// the last place of the rounded quotient, so both round to the same float unless a tie between
// two floats lies next to the product; it is the quotient itself when the scale is a power of
// two. A product next to a tie with any other scale, and any product outside [2^-125, 1], is
// refused (false): the caller divides instead.
inline bool ScaledFractionToFloat(double numerator, double scale, float& result)
{
    const double product = numerator * scale;
    const uint64_t bits = std::bit_cast<uint64_t>(product);
    constexpr uint64_t kLowest = std::bit_cast<uint64_t>(0x1p-125);
    constexpr uint64_t kOne = std::bit_cast<uint64_t>(1.0);
    if (bits - kLowest > kOne - kLowest)
        return false;
    // A double becomes a float by dropping the low 29 bits of its fraction; they are 2^28 at a tie.
    constexpr uint64_t kDropped = (uint64_t(1) << 29) - 1;
    constexpr uint64_t kTie = uint64_t(1) << 28;
    constexpr uint64_t kMargin = 16;
    constexpr uint64_t kFraction = (uint64_t(1) << 52) - 1;
    if (((bits - (kTie - kMargin)) & kDropped) <= 2 * kMargin &&
        (std::bit_cast<uint64_t>(scale) & kFraction) != 0)
        return false;
    result = float(product);
    return true;
}
