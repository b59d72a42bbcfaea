#include "game/shell/GameRandom.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

TEST(GameRandom, ClassicSequence)
{
    // The runtime generator seeded with 1 starts 41, 18467, 6334, 26500, 19169.
    SeedGameRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) {
        EXPECT_EQ(NextGameRandom(), value);
    }
    SeedGameRandom(1);
    EXPECT_EQ(NextGameRandom(), 41);
}

TEST(GameRandom, RandIntReachesBothEnds)
{
    const struct
    {
        int a;
        int b;
        std::set<int> expected;
    } cases[] = {
        {3, 4, {3, 4}},
        {3, 6, {3, 4, 5, 6}},
        {2, 2, {2}},
        {-2, 1, {-2, -1, 0, 1}},
        {0, 0, {0}},
        // An empty range (b = a - 1) answers a instead of dividing by zero.
        {5, 4, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
        SeedGameRandom(12345);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            seen.insert(RandInt(c.a, c.b));
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(GameRandom, RandIntOfTwoValuesSplitsTheRangeInHalves)
{
    // 16383 / 32767 is below one half, 16384 / 32767 is not: find seeds giving each and check.
    int lowSeen = 0;
    int highSeen = 0;
    for (uint32_t i = 0; i < 64; ++i) {
        const uint32_t seed = i * 2654435761u;
        SeedGameRandom(seed);
        const int r = NextGameRandom();
        SeedGameRandom(seed);
        const int picked = RandInt(10, 11);
        EXPECT_EQ(picked, r <= 16383 ? 10 : 11) << "r = " << r;
        (picked == 10 ? lowSeen : highSeen)++;
    }
    EXPECT_GT(lowSeen, 0);
    EXPECT_GT(highSeen, 0);
}

TEST(GameRandom, RandFloatCoversTheClosedRange)
{
    SeedGameRandom(7);
    float low = 1e9f;
    float high = -1e9f;
    for (int i = 0; i < 200000; ++i) {
        const float value = RandFloat(-2.0f, 6.0f);
        ASSERT_GE(value, -2.0f);
        ASSERT_LE(value, 6.0f);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // 32768 values repeat with period 2^32 of the state, so both extremes appear.
    EXPECT_EQ(low, -2.0f);
    EXPECT_EQ(high, 6.0f);
}
