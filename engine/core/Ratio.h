#pragma once

#include <cstdint>

namespace Kesto {

// A ratio kept reduced by the greatest common divisor of its two terms (aspect ratios).
struct Ratio
{
    int mNumerator = 1;
    int mDenominator = 1;

    constexpr Ratio() = default;
    constexpr Ratio(int numerator, int denominator) { Set(numerator, denominator); }

    // Stores numerator / d and denominator / d, with d from Euclid's algorithm on the
    // truncating remainder, so d takes the sign the arguments give it: (640, 480) is 4:3,
    // (-640, 480) is 4:-3, and (4, 0) is 1:0. Both terms 0 have no ratio: it stays as it was.
    constexpr void Set(int numerator, int denominator)
    {
        // In 64 bits so the most negative int neither traps the remainder nor the division.
        int64_t a = numerator;
        int64_t b = denominator;
        while (b != 0) {
            const int64_t remainder = a % b;
            a = b;
            b = remainder;
        }
        if (a == 0) {
            return;
        }
        mNumerator = int(numerator / a);
        mDenominator = int(denominator / a);
    }

    constexpr bool operator==(const Ratio&) const = default;
};

} // namespace Kesto
