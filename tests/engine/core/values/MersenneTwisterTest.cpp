/*
 * Holds MersenneTwister to std::mt19937 output by output, then checks the float scaling and the
 * process-wide generator. Generators run in lockstep from equal seeds, so one extra or missing
 * draw on either side would shift the comparisons after it. RandomFloat draws from state shared by
 * the whole process, so its test seeds before it reads.
 */
#include "engine/core/MersenneTwister.h"

#include <gtest/gtest.h>
#include <random>

namespace Kesto {
namespace {

// std::mt19937 is the reference MT19937; ours must give its outputs with the top bit cleared,
// across several regenerations of the state.
TEST(MersenneTwister, MatchesReferenceWithTopBitCleared)
{
    for (uint32_t seed : {4357u, 5489u, 1u, 0xFFFFFFFFu, 123456789u}) {
        SCOPED_TRACE(seed);
        MersenneTwister ours(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 3 * MersenneTwister::kStateSize + 5; ++i) {
            ASSERT_EQ(ours.Next(), reference() & 0x7FFFFFFFu) << "output " << i;
        }
    }
}

TEST(MersenneTwister, KnownOutputs)
{
    // The first output of the reference seed 5489 and its 10000th.
    MersenneTwister mt(5489);
    EXPECT_EQ(mt.Next(), 3499211612u & 0x7FFFFFFFu);
    // Output 1 is already drawn, so i from 2 to 9999 discards 9998 more and the next call gives
    // the 10000th.
    for (int i = 2; i < 10000; ++i) {
        mt.Next();
    }
    EXPECT_EQ(mt.Next(), 4123659995u & 0x7FFFFFFFu);
}

TEST(MersenneTwister, SeedZeroAndDefaultMeanSeed4357)
{
    MersenneTwister zero(0);
    MersenneTwister fresh;
    MersenneTwister reseeded(99);
    reseeded.Next();
    reseeded.Seed(4357);
    std::mt19937 reference(4357);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t expected = reference() & 0x7FFFFFFFu;
        ASSERT_EQ(zero.Next(), expected);
        ASSERT_EQ(fresh.Next(), expected);
        ASSERT_EQ(reseeded.Next(), expected);
    }
}

TEST(MersenneTwister, NextFloatScalesIntoClosedRange)
{
    MersenneTwister mt(77);
    MersenneTwister twin(77);
    for (int i = 0; i < 2000; ++i) {
        const float value = mt.NextFloat(10.0f);
        const uint32_t raw = twin.Next();
        // The largest raw value, 2147483647, divides to exactly 1, so the upper bound itself can
        // come out. The exact comparison requires scaling in double and rounding to float at the
        // end.
        ASSERT_EQ(value, float(double(raw) / 2147483647.0 * 10.0));
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 10.0f);
    }
    EXPECT_EQ(mt.NextFloat(0.0f), 0.0f);
    EXPECT_LE(mt.NextFloat(-2.0f), 0.0f);
}

TEST(MersenneTwister, ProcessWideGeneratorIsReseedable)
{
    SeedRandom(2024);
    const float first = RandomFloat(1.0f);
    const float second = RandomFloat(100.0f);
    SeedRandom(2024);
    EXPECT_EQ(RandomFloat(1.0f), first);
    EXPECT_EQ(RandomFloat(100.0f), second);

    MersenneTwister local(2024);
    EXPECT_EQ(local.NextFloat(1.0f), first);
}

} // namespace
} // namespace Kesto
