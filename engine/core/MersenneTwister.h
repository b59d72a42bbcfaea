#pragma once

#include <array>
#include <cstdint>

namespace Kesto {

// The engine's random generator: the reference MT19937 with the top bit of every output
// cleared, so values lie in 0..2^31 - 1.
class MersenneTwister
{
public:
    static constexpr int kStateSize = 624;
    static constexpr uint32_t kDefaultSeed = 4357;

    MersenneTwister() { Seed(kDefaultSeed); }
    explicit MersenneTwister(uint32_t seed) { Seed(seed); }

    // A seed of 0 stands for the default seed.
    void Seed(uint32_t seed);
    uint32_t Next();
    // A float from 0 to x, both ends possible.
    float NextFloat(float x);

private:
    void Regenerate();

    std::array<uint32_t, kStateSize> mState{};
    int mIndex = kStateSize;
};

// NextFloat and Seed on the process-wide generator (main thread only).
float RandomFloat(float x);
void SeedRandom(uint32_t seed);

} // namespace Kesto
