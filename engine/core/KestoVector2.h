#pragma once

namespace Kesto {

// A 2D vector of two floats.
struct KestoVector2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr KestoVector2() = default;
    constexpr KestoVector2(float x, float y) : x(x), y(y) {}
    constexpr bool operator==(const KestoVector2&) const = default;
};

} // namespace Kesto
