/*
 * Checks how a direction vector becomes one of eight facing names, with y growing downwards, so
 * (0, -7) is "t". One test uses hand-picked vectors, the other probes both sides of each sector
 * boundary.
 */
#include "game/floor/Facing.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(Facing, VectorTable)
{
    struct Case
    {
        float dx;
        float dy;
        const char* facing;
    };
    // The "t" sector ends pi/16, or 11.25 degrees, from straight up: (1, -5) lies at about 11.31
    // degrees and gives "tr", (1, -6) at about 9.46 still gives "t".
    const Case cases[] = {
        {0, -7, "t"},  {0, 7, "b"},   {7, 0, "r"},   {-7, 0, "l"},   // straight
        {3, -3, "tr"}, {3, 3, "br"},  {-3, 3, "bl"}, {-3, -3, "tl"}, // diagonals
        {10, -1, "r"}, {1, -5, "tr"}, {1, -6, "t"},  {-1, -5, "tl"}, // near the thresholds
        {-1, -6, "t"}, {1, 6, "b"},   {-1, 5, "bl"}, {-10, 1, "l"},       {-10, -1, "l"},
        {10, 1, "r"},  {5, 1, "br"},  {5, -1, "tr"}, {1e-6f, -1e6f, "t"}, // rounds to straight up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FacingFromVector(c.dx, c.dy, "x"), c.facing) << c.dx << "," << c.dy;
    }
    // A zero vector has no direction, so the third argument comes back, even when empty.
    EXPECT_EQ(FacingFromVector(0, 0, "bl"), "bl");
    EXPECT_EQ(FacingFromVector(0, 0, ""), "");
}

TEST(Facing, NeighboursOfEachThreshold)
{
    // Clockwise angles from straight up, a little before and after each boundary.
    struct Case
    {
        int sixteenths;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {1, "t", "tr"},  {7, "tr", "r"},  {9, "r", "br"},  {15, "br", "b"},
        {17, "b", "bl"}, {23, "bl", "l"}, {25, "l", "tl"}, {31, "tl", "t"},
    };
    for (const Case& c : cases) {
        const double boundary = c.sixteenths * M_PI / 16.0;
        for (const double delta : {-0.002, 0.002}) {
            const double angle = boundary + delta;
            // Up is negative y, hence the minus on the cosine.
            const float dx = float(1000.0 * std::sin(angle));
            const float dy = float(-1000.0 * std::cos(angle));
            EXPECT_EQ(FacingFromVector(dx, dy, "x"), delta < 0 ? c.before : c.after)
                << c.sixteenths << "/16 pi " << delta;
        }
    }
}
