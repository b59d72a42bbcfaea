/*
 * Curves that turn a progress x from 0 to 1 into a mixing fraction, and the lookup that finds one
 * by its name in documents. Not every curve ends at 1: roof returns to 0, while sin and crazy
 * start and end at 0.5.
 */
#include "game/ui/EasingRule.h"

#include <cmath>

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;

// A dip to 1 - depth at the middle of the third that starts at start.
float Dip(float x, float start, float depth)
{
    // Position within the third, from 0 to 1; the result falls until 0.5 and then climbs back to
    // 1.
    const float a = 3.0f * (x - start);
    if (a < 0.5f)
        return 1.0f - depth * (2.0f * a);
    return 1.0f - depth * (1.0f - 2.0f * (a - 0.5f));
}

} // namespace

float EaseLerp(float x)
{
    return x;
}

float EaseRoof(float x)
{
    return x < 0.5f ? 2.0f * x : 2.0f - 2.0f * x;
}

float EaseCrazy(float x)
{
    return (std::sin(6.0f * std::sin(kTwoPi * x)) + 1.0f) / 2.0f;
}

float EaseSin(float x)
{
    return (std::sin(kTwoPi * x) + 1.0f) / 2.0f;
}

float EaseIn(float x)
{
    return x * x;
}

float EaseOut(float x)
{
    return std::sqrt(x);
}

float EaseDamper(float x)
{
    if (x < kThird)
        return 3.0f * x;
    // Lowest at x = 0.5 with 0.65; the last third dips to 0.8.
    if (x < kTwoThirds)
        return Dip(x, kThird, 0.35f);
    if (x <= 1.0f)
        return Dip(x, kTwoThirds, 0.2f);
    return 0.0f;
}

EasingRule FindEasingRule(const std::string& name)
{
    struct Named
    {
        const char* name;
        EasingRule rule;
    };
    static constexpr Named kRules[] = {
        {"lerp", EaseLerp}, {"roof", EaseRoof},   {"crazy", EaseCrazy},   {"sin", EaseSin},
        {"easeIn", EaseIn}, {"easeOut", EaseOut}, {"damper", EaseDamper},
    };
    for (const Named& rule : kRules) {
        if (name == rule.name)
            return rule.rule;
    }
    // Null for an unknown name; the match is exact, with case.
    return nullptr;
}
