/*
 * Looks up easing curves by name and compares each with known points, the ends and turning points
 * above all.
 */
#include "game/ui/EasingRule.h"

#include <gtest/gtest.h>

TEST(EasingRule, CurvesByName)
{
    struct Case
    {
        const char* name;
        float x;
        float value;
    };
    // Not every curve runs from 0 to 1: "roof" returns to 0, "sin" starts and ends at 0.5, and
    // "damper" dips to 0.65 and 0.8 between its touches of 1 and gives 0 past the end.
    const Case cases[] = {
        {"lerp", 0.0f, 0.0f},    {"lerp", 0.3f, 0.3f},          {"lerp", 1.0f, 1.0f},
        {"roof", 0.0f, 0.0f},    {"roof", 0.25f, 0.5f},         {"roof", 0.5f, 1.0f},
        {"roof", 0.75f, 0.5f},   {"roof", 1.0f, 0.0f},          {"sin", 0.0f, 0.5f},
        {"sin", 0.25f, 1.0f},    {"sin", 0.5f, 0.5f},           {"sin", 0.75f, 0.0f},
        {"sin", 1.0f, 0.5f},     {"crazy", 0.0f, 0.5f},         {"crazy", 0.25f, 0.36029225f},
        {"crazy", 0.5f, 0.5f},   {"crazy", 0.75f, 0.63970775f}, {"easeIn", 0.5f, 0.25f},
        {"easeIn", 1.0f, 1.0f},  {"easeOut", 0.25f, 0.5f},      {"easeOut", 1.0f, 1.0f},
        {"damper", 0.0f, 0.0f},  {"damper", 1.0f / 6.0f, 0.5f}, {"damper", 0.33333334f, 1.0f},
        {"damper", 0.5f, 0.65f}, {"damper", 0.6666667f, 1.0f},  {"damper", 5.0f / 6.0f, 0.8f},
        {"damper", 1.0f, 1.0f},  {"damper", 1.5f, 0.0f},
    };
    for (const Case& c : cases) {
        const EasingRule rule = FindEasingRule(c.name);
        ASSERT_NE(rule, nullptr) << c.name;
        EXPECT_NEAR(rule(c.x), c.value, 2e-6f) << c.name << " at " << c.x;
    }
}

TEST(EasingRule, UnknownNamesFindNothing)
{
    // Lookup takes the exact name only: another case, a shortened name or a trailing space finds
    // nothing.
    for (const char* name : {"", "Lerp", "easein", "ease", "linear", "lerp "})
        EXPECT_EQ(FindEasingRule(name), nullptr) << name;
}
