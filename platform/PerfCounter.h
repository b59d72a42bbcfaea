#pragma once
// High-resolution counters for the profiler and the stopwatches.
//
// The performance counter is CLOCK_MONOTONIC in nanoseconds. The cycle counter is the
// processor's time-stamp counter; its rate is not known in advance and is measured against the
// raw monotonic clock (CLOCK_MONOTONIC_RAW, which time adjustment never slews).
#include <cstdint>

namespace Kesto::Platform {

// The performance counter and its ticks per second (1e9: nanoseconds).
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

// The raw monotonic clock in nanoseconds.
int64_t RawMonotonicNanoseconds();

// The time-stamp counter; on a processor without one, the raw monotonic clock in nanoseconds.
uint64_t ReadCycleCounter();

} // namespace Kesto::Platform
