/*
 * Prints the usual console table while noting each run's time per iteration, then closes with a
 * comparison line per operation. ReportRuns splits a benchmark's name into operation and
 * implementation and stores seconds under the pair. Finalize hands the stored times to
 * FormatRatios, which reads only its argument and returns text, so it also works on times from
 * elsewhere.
 */
#include "bench/common/RatioReporter.h"

#include <cstdio>

namespace Kesto::Bench {

namespace {

std::string FormatSeconds(double seconds)
{
    char text[32];
    if (seconds >= 1e-1) {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    } else if (seconds >= 1e-4) {
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    } else if (seconds >= 1e-7) {
        std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.2f ns", seconds * 1e9);
    }
    return text;
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) {
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Mean, stddev and other aggregates carry the same run name, so they would overwrite the
        // member's time.
        if (run.run_type == Run::RT_Aggregate && !median) {
            continue;
        }
        const std::string& function = run.run_name.function_name;
        // The last slash splits: ComixDraw/50pic/blit becomes operation ComixDraw/50pic,
        // implementation blit.
        const size_t slash = function.rfind('/');
        if (slash == std::string::npos) {
            continue;
        }
        std::string operation = function.substr(0, slash);
        // Arguments join the operation, so only runs with equal arguments are compared.
        if (!run.run_name.args.empty()) {
            operation += "/" + run.run_name.args;
        }
        const std::string implementation = function.substr(slash + 1);
        const std::string key = operation + "\n" + implementation;
        // CPU time: the benchmarks run on one thread, and on a machine shared with other work
        // it is far steadier than wall time, which counts the time the thread waited too.
        // Once a median is known it stands for the member; single repetitions are kept only
        // until then.
        if (!median && mHasMedian[key]) {
            continue;
        }
        mHasMedian[key] = mHasMedian[key] || median;
        // Dividing by the unit's multiplier gives seconds, 250 us / 1e6 = 0.00025, so members
        // reported in different units stay comparable.
        mTimes[operation][implementation] =
            run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    const std::string table = FormatRatios(mTimes);
    if (!table.empty()) {
        std::fputs(table.c_str(), stdout);
        std::fflush(stdout);
    }
}

std::string RatioReporter::FormatRatios(const Times& times)
{
    std::string table;
    for (const auto& [operation, members] : times) {
        const auto ours = members.find("ours");
        if (ours == members.end() || members.size() < 2) {
            continue;
        }
        char line[256];
        std::snprintf(line, sizeof line, "%-36s ours %12s", operation.c_str(),
                      FormatSeconds(ours->second).c_str());
        table += line;
        for (const auto& [implementation, seconds] : members) {
            if (implementation == "ours") {
                continue;
            }
            // With ours at 30 us and a reference at 25 us the ratio is 1.20; a zero reference time
            // prints 0.00 instead of dividing.
            std::snprintf(line, sizeof line, "  | %s %s, ours/%s %.2f", implementation.c_str(),
                          FormatSeconds(seconds).c_str(), implementation.c_str(),
                          seconds > 0 ? ours->second / seconds : 0.0);
            table += line;
        }
        table += "\n";
    }
    // The heading is added only when some operation gave a line; otherwise the empty text makes
    // Finalize print nothing.
    if (!table.empty()) {
        table = "\nTime of ours against each reference (ours/reference below 1: ours is faster)\n" + table;
    }
    return table;
}

} // namespace Kesto::Bench
