/*
 * Looks a named value up and converts it to the type the caller asks for. The getters share Read,
 * which finds the entry and hands its variant to the Convert specialization for that type. Each
 * specialization tries its own type first, so a matching read returns the value unchanged.
 */
#include "game/effects/KtCallBackParams.h"

#include <cmath>
#include <limits>

namespace {

template <typename T> T Convert(const std::variant<int, float, bool>& value);

template <> float Convert<float>(const std::variant<int, float, bool>& value)
{
    if (const float* f = std::get_if<float>(&value))
        return *f;
    if (const int* i = std::get_if<int>(&value))
        return float(*i);
    return std::get<bool>(value) ? 1.0f : 0.0f;
}

template <> int Convert<int>(const std::variant<int, float, bool>& value)
{
    if (const int* i = std::get_if<int>(&value))
        return *i;
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    // Truncated and saturated: no float turns into an undefined conversion.
    const float f = std::get<float>(value);
    // Must come before the bounds: NaN fails both comparisons and would reach the cast.
    if (std::isnan(f))
        return 0;
    // The literal rounds to 2^31 as a float; the largest float below it, 2147483520, still fits an
    // int.
    if (f >= 2147483647.0f)
        return std::numeric_limits<int>::max();
    if (f <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return int(f);
}

template <> bool Convert<bool>(const std::variant<int, float, bool>& value)
{
    if (const bool* b = std::get_if<bool>(&value))
        return *b;
    if (const int* i = std::get_if<int>(&value))
        return *i != 0;
    // Not the same as going through int: 0.5 is true here but reads as 0 in Convert<int>.
    return std::get<float>(value) != 0.0f;
}

template <typename T>
bool Read(const std::map<std::string, std::variant<int, float, bool>>& values, const std::string& name,
          T& out, T defaultValue)
{
    const auto found = values.find(name);
    if (found == values.end()) {
        // Written on a miss too, so the caller's old value never survives.
        out = defaultValue;
        return false;
    }
    out = Convert<T>(found->second);
    return true;
}

} // namespace

bool KtCallBackParams::GetFloat(const std::string& name, float& out, float defaultValue) const
{
    return Read(mValues, name, out, defaultValue);
}

bool KtCallBackParams::GetInt(const std::string& name, int& out, int defaultValue) const
{
    return Read(mValues, name, out, defaultValue);
}

bool KtCallBackParams::GetBool(const std::string& name, bool& out, bool defaultValue) const
{
    return Read(mValues, name, out, defaultValue);
}
