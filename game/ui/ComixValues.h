#pragma once

// The value types of cutscene documents and how they are read and mixed: floats, points
// ("x;y") and booleans (integers, 0 false). Also the safe conversions of such floats to ints.

#include "engine/core/KestoVector2.h"
#include "game/shell/XmlHelpers.h"

#include <cmath>
#include <limits>

// Truncated to an int; beyond the int range the nearest end of it, NaN 0.
inline int ComixFloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    const double wide = double(value);
    if (wide <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (wide >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(wide);
}

// The float kept within what converts to an int without overflow; NaN 0.
inline float ComixFloatForInt(float value)
{
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    if (std::isnan(value))
        return 0.0f;
    return value < -kLimit ? -kLimit : (value > kLimit ? kLimit : value);
}

inline bool ComixReadValue(XmlNode element, const char* name, float& value)
{
    return XmlGetAttrFloat(element, name, value);
}

inline bool ComixReadValue(XmlNode element, const char* name, bool& value)
{
    return XmlGetAttrBoolA(element, name, value);
}

inline bool ComixReadValue(XmlNode element, const char* name, Kesto::KestoVector2& value)
{
    return XmlGetAttrPoint(element, name, value);
}

// from + (to - from) * fraction, per component for points.
inline float ComixMix(float from, float to, float fraction)
{
    return from + (to - from) * fraction;
}

inline Kesto::KestoVector2 ComixMix(const Kesto::KestoVector2& from, const Kesto::KestoVector2& to,
                                    float fraction)
{
    return Kesto::KestoVector2(ComixMix(from.x, to.x, fraction), ComixMix(from.y, to.y, fraction));
}
