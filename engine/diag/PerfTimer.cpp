/*
 * Measures elapsed milliseconds by taking the difference of two readings of a counter source.
 * Start stores the first reading; GetDuration and Stop take the second through UpdateElapsed, and
 * after Stop the stored result stays fixed.
 */
#include "engine/diag/PerfTimer.h"

#include "platform/PerfCounter.h"

namespace Kesto {
namespace {

class MachinePerfCounter final : public PerfCounterSource
{
public:
    int64_t Now() override { return Platform::PerformanceCounter(); }
    int64_t Frequency() override { return Platform::PerformanceFrequency(); }
};

} // namespace

PerfCounterSource& SystemPerfCounter()
{
    static MachinePerfCounter counter;
    return counter;
}

PerfTimer::PerfTimer(PerfCounterSource* source) : mSource(source != nullptr ? source : &SystemPerfCounter())
{}

void PerfTimer::Start()
{
    mRunning = true;
    mStart = mSource->Now();
}

void PerfTimer::Stop()
{
    if (mRunning) {
        UpdateElapsed();
        mRunning = false;
    }
}

double PerfTimer::GetDuration()
{
    if (mRunning)
        UpdateElapsed();
    return mElapsed;
}

void PerfTimer::UpdateElapsed()
{
    // Whole milliseconds times the count first, in 64 bits, so no precision is lost before the
    // one division.
    const int64_t frequency = mSource->Frequency();
    const int64_t scaled = (mSource->Now() - mStart) * 1000;
    // With 10,000,000 ticks per second, 25,000 ticks scale to 25,000,000 and give 2.5 ms. A
    // frequency of 0 or less gives 0 instead of a division by zero.
    mElapsed = frequency > 0 ? static_cast<double>(scaled) / static_cast<double>(frequency) : 0.0;
}

} // namespace Kesto
