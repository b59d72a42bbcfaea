#include "engine/diag/ProfilerTiming.h"

#include "platform/PerfCounter.h"

namespace Kesto {
namespace {

class MachineCalibrationClock final : public TickCalibrationClock
{
public:
    int64_t ReferenceFrequency() override { return 1000000000; }
    int64_t ReferenceNow() override { return Platform::RawMonotonicNanoseconds(); }
    uint64_t Cycles() override { return Platform::ReadCycleCounter(); }
};

} // namespace

TickCalibrationClock& SystemCalibrationClock()
{
    static MachineCalibrationClock clock;
    return clock;
}

int64_t CalibrateTickRate(TickCalibrationClock& clock)
{
    // Thread priorities are not raised here: the program has no portable way to, and the
    // measurement only needs the spin not to be preempted for long.
    int64_t rate = 0;
    const int64_t frequency = clock.ReferenceFrequency();
    if (frequency > 0) {
        const int64_t target = clock.ReferenceNow() + frequency / 100;
        const uint64_t first = clock.Cycles();
        while (clock.ReferenceNow() < target) {
        }
        const uint64_t last = clock.Cycles();
        rate = static_cast<int64_t>(last - first) * 100;
    }
    return rate > 0 ? rate : 1;
}

int64_t MeasureCpuSpeed()
{
    static const int64_t rate = CalibrateTickRate(SystemCalibrationClock());
    return rate;
}

} // namespace Kesto
