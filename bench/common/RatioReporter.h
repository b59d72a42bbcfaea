#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

namespace Kesto::Bench {

// The console table, followed at the end by one line per operation that has an "ours" member:
// ours' time and, for each other member (pixman, memcpy, sdl, ...), its time and ours / its time
// (below 1: ours is faster). A benchmark named "Operation/implementation" (optionally followed by
// arguments) belongs to the family "Operation". With repetitions, the median stands for each
// member; without, its single run does. Times are CPU times per iteration.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // Seconds a member took per iteration, by operation and implementation.
    using Times = std::map<std::string, std::map<std::string, double>>;
    const Times& GetTimes() const { return mTimes; }

    // The closing table for the given times.
    static std::string FormatRatios(const Times& times);

private:
    Times mTimes;
    std::map<std::string, bool> mHasMedian;
};

} // namespace Kesto::Bench
