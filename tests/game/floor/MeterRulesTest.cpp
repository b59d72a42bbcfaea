/*
 * Checks three meter functions against tables of inputs and whole-number results, with inputs on
 * both sides of the steps and outside 0 to 100.
 */
#include "game/floor/MeterRules.h"

#include <gtest/gtest.h>

TEST(MeterRules, SoilingAlphaTable)
{
    // The results fit 255 minus 2.55 per point cut to a whole number: 50 gives 127.5, cut to 127,
    // so 128.
    const std::pair<float, int> cases[] = {
        {0.0f, 255}, {50.0f, 128}, {100.0f, 1},  {1.0f, 253}, {0.39f, 255},
        {0.4f, 254}, {99.0f, 3},   {-5.0f, 255}, {120.0f, 0},
    };
    for (const auto& [tidiness, alpha] : cases) {
        EXPECT_EQ(SoilingAlpha(tidiness), alpha) << tidiness;
    }
}

TEST(MeterRules, CustomerMeterPointsTable)
{
    struct Case
    {
        float p;
        int points;
    };
    // Levels g 60, y 30, r 10: thresholds 86.67 (6), 73.33 (5), 60 (4), 45 (3), 30 (2), 10 (1).
    const Case cases[] = {
        {100, 6},   {87, 6},    {86.6f, 5}, {80, 5},   {73.4f, 5}, {73.3f, 4}, {70, 4},
        {60, 4},    {59.9f, 3}, {50, 3},    {45, 3},   {44.9f, 2}, {40, 2},    {30, 2},
        {29.9f, 1}, {20, 1},    {10, 1},    {9.9f, 0}, {5, 0},     {0, 0},     {-3, 0},
    };
    // Above g the range splits into thirds, (100 - 60) / 3 = 13.33 each, and 45 is midway between
    // y and g.
    for (const Case& c : cases) {
        EXPECT_EQ(CustomerMeterPoints(c.p, 60, 30, 10), c.points) << c.p;
    }
    // Green from p >= g even at the top of the range.
    EXPECT_EQ(CustomerMeterPoints(100, 100, 50, 10), 6);
}

TEST(MeterRules, WorkerMeterPointsTable)
{
    // Each point covers 100 / 12 = 8.33 and a started one counts in full: 8.4 already gives 2.
    const std::pair<float, int> cases[] = {
        {100, 12},      {99, 12}, {91.7f, 12}, {91.6f, 11}, {50, 6}, {8.4f, 2},
        {8.333333f, 1}, {1, 1},   {0.01f, 1},  {0, 0},      {-4, 0}, {150, 12},
    };
    for (const auto& [tidiness, points] : cases) {
        EXPECT_EQ(WorkerMeterPoints(tidiness), points) << tidiness;
    }
}
