#pragma once
// The one monotonic millisecond clock of the program, and sleeping.
//
// Times are uint32 milliseconds that wrap after about 49.7 days, like the tick counts the
// timing code was written for; differences are taken as unsigned (or signed) 32-bit values.
// Everything that paces or measures time takes a Clock so tests can drive it by hand.
#include <cstdint>
#include <vector>

namespace Kesto::Platform {

class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic clock, wrapping.
    virtual uint32_t NowMs() = 0;
    // Gives up the thread for about ms milliseconds (0 yields the rest of the time slice).
    virtual void SleepMs(uint32_t ms) = 0;
};

// The process's real clock (CLOCK_MONOTONIC) and sleep.
Clock& SystemClock();

// A clock that moves only when told to. Sleeping advances it by the time slept and
// remembers every sleep, so pacing code can be checked step by step.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(uint32_t start = 1000) : mNow(start) {}

    uint32_t NowMs() override { return mNow; }
    void SleepMs(uint32_t ms) override
    {
        mSleeps.push_back(ms);
        mNow += ms;
    }

    void Advance(uint32_t ms) { mNow += ms; }
    void Set(uint32_t now) { mNow = now; }

    // Every SleepMs argument since the last TakeSleeps, oldest first.
    std::vector<uint32_t> TakeSleeps()
    {
        std::vector<uint32_t> sleeps;
        sleeps.swap(mSleeps);
        return sleeps;
    }

private:
    uint32_t mNow;
    std::vector<uint32_t> mSleeps;
};

} // namespace Kesto::Platform
