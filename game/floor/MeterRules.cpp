/*
 * Turns tidiness and patience into overlay alpha and meter points by plain arithmetic, with no
 * state.
 */
#include "game/floor/MeterRules.h"

#include <algorithm>
#include <cmath>

int SoilingAlpha(float tidiness)
{
    const double scaled = double(tidiness) * 2.55;
    // Written negated so that NaN ends here too and never reaches the int cast.
    if (!(scaled > 0.0)) {
        return 255;
    }
    if (scaled >= 255.0) {
        return 0;
    }
    return 255 - int(std::trunc(scaled));
}

int CustomerMeterPoints(float p, float g, float y, float r)
{
    if (p >= g) {
        // With g = 70, t5 is 80 and t6 is 90, so p = 85 shows 5 points.
        const float t6 = g + (100.0f - g) * 2.0f / 3.0f;
        const float t5 = g + (100.0f - g) / 3.0f;
        return p >= t6 ? 6 : p >= t5 ? 5 : 4;
    }
    if (p >= y) {
        const float ty = y + (g - y) / 2.0f;
        return p >= ty ? 3 : 2;
    }
    return p >= r ? 1 : 0;
}

int WorkerMeterPoints(float tidiness)
{
    const float quotient = tidiness / 8.333333f;
    if (!(quotient > 0.0f)) {
        return 0;
    }
    return int(std::min(std::ceil(quotient), 12.0f));
}
