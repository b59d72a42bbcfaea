// What a profiler scope costs. ProfilerScope/empty is the loop alone; ProfilerScope/ours opens
// and closes one engine scope per iteration with profiling off (the shipped state), and
// ProfilerScope/ours_on does the same with profiling on inside an open frame scope, and
// ProfilerScope/ours_on_outermost folds every scope as the main loop's outermost scopes do.
//
// Screenshot/ours_1024x768 is the screenshot key's work on a full frame: the opaque copy, the
// file number and the PNG file.
#include "engine/diag/NamedTimerLog.h"
#include "engine/diag/Screenshot.h"
#include "engine/graphics/PixelFileWriters.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <vector>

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
    // Most scopes of a frame open inside the draw or update step: they only record.
    NamedTimerLog::Reset(false);
    NamedTimerScope frame("KestoAppBase::DrawDirtyStuff");
    int counter = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(counter);
        NamedTimerScope scope("KestoAppBase::Redraw");
        ++counter;
        benchmark::ClobberMemory();
    }
    frame.Close();
    NamedTimerLog::Stop();
}

void ProfilerScopeOursOnOutermost(benchmark::State& state)
{
    // The outermost scope also folds its records into the totals when it closes.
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

bool WriteScreenshotPng(const std::string& path, int width, int height, const uint32_t* argb)
{
    return ImageLib::WritePngPixels(path, width, height, argb, ImageLib::kScreenshotPngLevel);
}

void Screenshot1024x768(benchmark::State& state)
{
    // A frame like a game screen: flat areas with some detail.
    const int width = 1024;
    const int height = 768;
    std::vector<uint32_t> frame(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[size_t(y) * width + x] =
                ((x / 32 + y / 32) % 2 ? 0x00304050u : 0x00C0A080u) + uint32_t((x * y) & 7);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kesto-bench-screenshots";
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        benchmark::DoNotOptimize(
            WriteScreenshot(folder.string() + "/", width, height, frame.data(), &WriteScreenshotPng));
    }
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(Screenshot1024x768)->Name("Screenshot/ours_1024x768")->Unit(benchmark::kMillisecond);
BENCHMARK(ProfilerScopeEmpty)->Name("ProfilerScope/empty");
BENCHMARK(ProfilerScopeOurs)->Name("ProfilerScope/ours");
BENCHMARK(ProfilerScopeOursOn)->Name("ProfilerScope/ours_on");
BENCHMARK(ProfilerScopeOursOnOutermost)->Name("ProfilerScope/ours_on_outermost");
