#pragma once

// Number helpers of the effect functions.

#include <cmath>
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
