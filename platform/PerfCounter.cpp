/*
 * Turns Linux clock readings into single nanosecond counts, and reads the time-stamp counter
 * directly on x86.
 */
#include "platform/PerfCounter.h"

#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Kesto::Platform {
namespace {

int64_t ReadClock(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    // The cast comes before the multiplication so that the product is 64 bits wide: 5 s and 250 ns
    // give 5000000250.
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

int64_t PerformanceCounter()
{
    return ReadClock(CLOCK_MONOTONIC);
}

int64_t PerformanceFrequency()
{
    return 1000000000;
}

int64_t RawMonotonicNanoseconds()
{
    return ReadClock(CLOCK_MONOTONIC_RAW);
}

uint64_t ReadCycleCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(ReadClock(CLOCK_MONOTONIC_RAW));
#endif
}

} // namespace Kesto::Platform
