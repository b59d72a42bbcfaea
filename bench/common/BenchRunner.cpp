#include "bench/common/BenchRunner.h"

#include "bench/common/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Kesto::Bench {

namespace {

// The output format asked for, read the way Google Benchmark reads it: the environment first,
// then the last flag on the command line.
std::string AskedFormat(int argc, char** argv)
{
    std::string format = "console";
    if (const char* env = std::getenv("BENCHMARK_FORMAT")) {
        format = env;
    }
    const std::string flag = "--benchmark_format=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) == 0) {
            format = arg.substr(flag.size());
        }
    }
    return format;
}

} // namespace

int RunBenchmarks(int argc, char** argv)
{
    const std::string format = AskedFormat(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (format == "console") {
        const bool terminal = isatty(fileno(stdout)) != 0;
        RatioReporter reporter(terminal ? benchmark::ConsoleReporter::OO_Defaults
                                        : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace Kesto::Bench
