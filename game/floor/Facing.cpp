#include "game/floor/Facing.h"

#include <cmath>

std::string FacingFromVector(float dx, float dy, const std::string& current)
{
    if (dx == 0.0f && dy == 0.0f) {
        return current;
    }
    if (dx == 0.0f) {
        return dy < 0.0f ? "t" : "b";
    }
    if (dy == 0.0f) {
        return dx > 0.0f ? "r" : "l";
    }

    constexpr float kHalfPi = 1.5707964f;
    constexpr float kThreeHalvesPi = 4.712389f;
    const float h = std::sqrt(dx * dx + dy * dy);
    // The angle to the horizontal, then the clockwise angle from straight up.
    const float a = std::acos(std::fabs(dx) / h);
    float m;
    if (dy < 0.0f) {
        m = dx > 0.0f ? kHalfPi - a : kThreeHalvesPi + a;
    } else {
        m = dx > 0.0f ? kHalfPi + a : kThreeHalvesPi - a;
    }

    struct Sector
    {
        float from;
        const char* facing;
    };
    static constexpr Sector kSectors[] = {
        {0.0f, "t"},        {0.19634955f, "tr"}, {1.3744469f, "r"},  {1.7671459f, "br"}, {2.9452431f, "b"},
        {3.3379424f, "bl"}, {4.5160394f, "l"},   {4.9087386f, "tl"}, {6.0868359f, "t"},
    };
    // The last sector whose start lies strictly below the angle; an angle that rounds to 0
    // (a vector a hair off straight up) is straight up as well.
    const char* facing = "t";
    for (const Sector& sector : kSectors) {
        if (sector.from < m) {
            facing = sector.facing;
        }
    }
    return facing;
}
