/*
 * Two independent atomic sequences live here: the game's generator, which RandFloat and RandInt
 * draw from, and the source of time seeds. Taking a time seed therefore does not disturb the
 * game's draws.
 */
#include "game/shell/GameRandom.h"

#include <atomic>

namespace {

std::atomic<uint32_t> sState{1};

} // namespace

void SeedGameRandom(uint32_t seed)
{
    sState.store(seed, std::memory_order_relaxed);
}

int NextGameRandom()
{
    // Threads that draw at once each get their own step of the sequence.
    uint32_t state = sState.load(std::memory_order_relaxed);
    uint32_t next;
    // A failed exchange reloads state, so the step is recomputed from the newest value. State 1
    // steps to 2745024, which yields 41.
    do {
        next = state * 214013u + 2531011u;
    } while (!sState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return int((next >> 16) & 0x7FFFu);
}

float RandFloat(float a, float b)
{
    const float r = float(NextGameRandom()) / 32767.0f;
    return a + (b - a) * r;
}

int RandInt(int a, int b)
{
    // The span is computed in 64 bits, since b - a + 1 can overflow an int.
    const int64_t span = int64_t(b) - int64_t(a) + 1;
    if (span == 2) {
        return float(NextGameRandom()) / 32767.0f < 0.5f ? a : b;
    }
    // The draw comes before the empty-range test, so each call uses exactly one value.
    const int r = NextGameRandom();
    if (span == 0) {
        return a;
    }
    return int(int64_t(a) + r % span);
}

namespace {

std::atomic<uint32_t> sTimeSeed{1};

} // namespace

void SetTimeSeed(uint32_t seed)
{
    sTimeSeed.store(seed, std::memory_order_relaxed);
}

uint32_t TakeTimeSeed()
{
    uint32_t seed = sTimeSeed.load(std::memory_order_relaxed);
    // The caller gets the seed from before the step.
    while (!sTimeSeed.compare_exchange_weak(seed, seed * 1664525u + 1013904223u, std::memory_order_relaxed)) {
    }
    return seed;
}
