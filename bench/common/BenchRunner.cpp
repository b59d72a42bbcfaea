#include "bench/common/BenchRunner.h"

#include "bench/common/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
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

// A reporter that also remembers every run that skipped with an error: a benchmark that does not
// measure what it names is a failure of the binary, not a quiet line in its table.
template <typename Base> class SkipCounting final : public Base
{
public:
    using Base::Base;

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        for (const benchmark::BenchmarkReporter::Run& run : runs) {
            if (run.error_occurred && run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration) {
                skipped.push_back(run.benchmark_name() + ": " + run.error_message);
            }
        }
        Base::ReportRuns(runs);
    }

    std::vector<std::string> skipped;
};

// Reports the skipped runs on stderr; the exit code: 1 when any run skipped, else 0.
int SkipStatus(const std::vector<std::string>& skipped)
{
    for (const std::string& line : skipped) {
        std::fprintf(stderr, "SKIPPED (a failure): %s\n", line.c_str());
    }
    return skipped.empty() ? 0 : 1;
}

} // namespace

int RunBenchmarks(int argc, char** argv)
{
    const std::string format = AskedFormat(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    int status = 0;
    if (format == "console") {
        const bool terminal = isatty(fileno(stdout)) != 0;
        SkipCounting<RatioReporter> reporter(terminal ? benchmark::ConsoleReporter::OO_Defaults
                                                      : benchmark::ConsoleReporter::OO_Tabular);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        status = SkipStatus(reporter.skipped);
    } else if (format == "json") {
        SkipCounting<benchmark::JSONReporter> reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        status = SkipStatus(reporter.skipped);
    } else {
        // CSV, deprecated in Google Benchmark, is written as it always was.
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return status;
}

} // namespace Kesto::Bench
