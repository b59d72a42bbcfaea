/*
 * Produces pseudo-random numbers from a block of 624 state words. Seed fills the block and marks
 * it used up, so the following Next call runs Regenerate and then hands out one word per call
 * until the block is spent again. RandomFloat and SeedRandom share one generator, so reseeding
 * restarts the sequence for every RandomFloat caller.
 */
#include "engine/core/MersenneTwister.h"

namespace Kesto {

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

MersenneTwister& ProcessGenerator()
{
    static MersenneTwister generator;
    return generator;
}

} // namespace

void MersenneTwister::Seed(uint32_t seed)
{
    if (seed == 0) {
        seed = kDefaultSeed;
    }
    mState[0] = seed;
    for (int i = 1; i < kStateSize; ++i) {
        const uint32_t previous = mState[i - 1];
        mState[i] = 1812433253u * (previous ^ (previous >> 30)) + uint32_t(i);
    }
    mIndex = kStateSize;
}

void MersenneTwister::Regenerate()
{
    auto twist = [](uint32_t upper, uint32_t lower, uint32_t far) {
        const uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
        return far ^ (y >> 1) ^ ((y & 1u) != 0 ? kMatrixA : 0u);
    };
    int i = 0;
    for (; i < kStateSize - kShift; ++i) {
        mState[i] = twist(mState[i], mState[i + 1], mState[i + kShift]);
    }
    // From here i + 397 would pass the end, so the index wraps to i - 227, a word already renewed
    // in this pass; the ascending order matters.
    for (; i < kStateSize - 1; ++i) {
        mState[i] = twist(mState[i], mState[i + 1], mState[i + kShift - kStateSize]);
    }
    mState[kStateSize - 1] = twist(mState[kStateSize - 1], mState[0], mState[kShift - 1]);
    mIndex = 0;
}

uint32_t MersenneTwister::Next()
{
    if (mIndex >= kStateSize) {
        Regenerate();
    }
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y & kLowerMask;
}

float MersenneTwister::NextFloat(float x)
{
    // The divisor is Next's largest value, which therefore gives exactly x.
    return float(double(Next()) / 2147483647.0 * double(x));
}

float RandomFloat(float x)
{
    return ProcessGenerator().NextFloat(x);
}

void SeedRandom(uint32_t seed)
{
    ProcessGenerator().Seed(seed);
}

} // namespace Kesto
