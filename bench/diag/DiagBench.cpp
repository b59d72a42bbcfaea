// What a profiler scope costs. ProfilerScope/empty is the loop alone; ProfilerScope/ours opens
// and closes one engine scope per iteration with profiling off (the shipped state), and
// ProfilerScope/ours_on does the same with profiling on, folding every scope as the main loop's
// outermost scopes do.
#include "engine/diag/NamedTimerLog.h"

#include <benchmark/benchmark.h>

using namespace Kesto;

namespace {

void ProfilerScopeEmpty(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(counter);
        ++counter;
        benchmark::ClobberMemory();
    }
}

void ProfilerScopeOurs(benchmark::State& state)
{
    NamedTimerLog::Reset(true);
    int counter = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(counter);
        NamedTimerScope scope("KestoAppBase::Redraw");
        ++counter;
        benchmark::ClobberMemory();
    }
}

void ProfilerScopeOursOn(benchmark::State& state)
{
    NamedTimerLog::Reset(false);
    int counter = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(counter);
        NamedTimerScope scope("KestoAppBase::Redraw");
        ++counter;
        benchmark::ClobberMemory();
    }
    NamedTimerLog::Stop();
}

} // namespace

BENCHMARK(ProfilerScopeEmpty)->Name("ProfilerScope/empty");
BENCHMARK(ProfilerScopeOurs)->Name("ProfilerScope/ours");
BENCHMARK(ProfilerScopeOursOn)->Name("ProfilerScope/ours_on");
