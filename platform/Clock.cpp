#include "platform/Clock.h"

#include <cerrno>
#include <ctime>
#include <sched.h>

namespace Kesto::Platform {
namespace {

class MonotonicClock final : public Clock
{
public:
    uint32_t NowMs() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // The truncation to 32 bits is the wrap the callers expect.
        return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                     static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
    }

    void SleepMs(uint32_t ms) override
    {
        if (ms == 0) {
            sched_yield();
            return;
        }
        timespec wanted{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
        // A signal (SIGTERM asking for shutdown) ends the sleep early; the caller sees the
        // request at its next check, so the remainder is not slept.
        nanosleep(&wanted, nullptr);
    }
};

} // namespace

Clock& SystemClock()
{
    static MonotonicClock clock;
    return clock;
}

} // namespace Kesto::Platform
