#pragma once
// The profiler's time bases: the rate of the processor's cycle counter, measured once, and the
// clock interface the measurement runs on (tests hand in a fake one).
#include <cstdint>

namespace Kesto {

// What the tick-rate measurement reads: a reference clock with its frequency, and the cycle
// counter being measured.
class TickCalibrationClock
{
public:
    virtual ~TickCalibrationClock() = default;
    // Reference ticks per second; 0 or less when the reference clock cannot be had.
    virtual int64_t ReferenceFrequency() = 0;
    virtual int64_t ReferenceNow() = 0;
    virtual uint64_t Cycles() = 0;
};

// The machine's clocks: CLOCK_MONOTONIC_RAW as the reference and the time-stamp counter.
TickCalibrationClock& SystemCalibrationClock();

// Cycles per second, measured over a hundredth of a second of the reference clock: the cycle
// difference times 100. A failed reference or a result of 0 or less gives 1, so a report
// still prints (in ticks times 1000).
int64_t CalibrateTickRate(TickCalibrationClock& clock);

// The cycle counter's rate, measured on the first call and cached.
int64_t MeasureCpuSpeed();

} // namespace Kesto
