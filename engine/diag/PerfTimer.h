#pragma once
// A millisecond stopwatch on the performance counter (CLOCK_MONOTONIC). Tests give it a counter
// of their own.
#include <cstdint>

namespace Kesto {

// Where a stopwatch reads the time: a counter and its ticks per second.
class PerfCounterSource
{
public:
    virtual ~PerfCounterSource() = default;
    virtual int64_t Now() = 0;
    virtual int64_t Frequency() = 0;
};

// The machine's performance counter.
PerfCounterSource& SystemPerfCounter();

class PerfTimer
{
public:
    // Stopped, nothing elapsed. source null: the machine's counter.
    explicit PerfTimer(PerfCounterSource* source = nullptr);

    void Start();
    // Keeps the elapsed time of the run that ends.
    void Stop();
    // Elapsed milliseconds, brought up to date first while running.
    double GetDuration();
    bool IsRunning() const { return mRunning; }

private:
    void UpdateElapsed();

    PerfCounterSource* mSource;
    int64_t mStart = 0;
    double mElapsed = 0;
    bool mRunning = false;
};

} // namespace Kesto
