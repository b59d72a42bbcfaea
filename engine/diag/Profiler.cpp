/*
 * Turns start and stop events into per-name totals in two stages. Recording stores a name and a
 * time stamp; when the outermost scope closes, Fold replays the stored records in order through
 * FoldRecord, which looks the names up and sums the intervals. Reset begins a run, Stop ends it
 * and converts ticks to milliseconds, and Report prints what Stop left. The static NamedTimerLog
 * calls share one Profiler and refresh their own copy of its switch.
 */
#include "engine/diag/Profiler.h"

#include "engine/core/StringUtils.h"
#include "engine/diag/NamedTimerLog.h"
#include "engine/diag/ProfilerTiming.h"
#include "platform/PerfCounter.h"

namespace Kesto {
namespace {

class CycleTickSource final : public ProfilerTickSource
{
public:
    uint64_t Now() override { return Platform::ReadCycleCounter(); }
    int64_t TicksPerSecond() override { return MeasureCpuSpeed(); }
};

unsigned char FoldCase(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

} // namespace

bool NameLessNoCase::operator()(const char* a, const char* b) const
{
    // Scope names are string constants: the same name is nearly always the same pointer.
    if (a == b)
        return false;
    // Compares as unsigned bytes, so bytes above 127 sort after ASCII. "Draw" and "draw" reach the
    // terminator together and count as equal, while "Draw" sorts before "DrawAll" because 0 is
    // less than 'a'.
    for (;; ++a, ++b) {
        const unsigned char x = FoldCase(*a);
        const unsigned char y = FoldCase(*b);
        if (x != y)
            return x < y;
        if (x == 0)
            return false;
    }
}

ProfilerTickSource& SystemTickSource()
{
    static CycleTickSource source;
    return source;
}

Profiler::Profiler(ProfilerTickSource* ticks) : mTicks(ticks != nullptr ? ticks : &SystemTickSource())
{}

void Profiler::BeginRecording(const char* name)
{
    ++mNesting;
    Append({name, mTicks->Now(), true});
}

void Profiler::EndRecording(const char* name)
{
    // The clock is read before the record is stored, so the cost of storing it is not charged to
    // the scope.
    const uint64_t now = mTicks->Now();
    Append({name, now, false});
    // A reset inside an open scope leaves the nesting at 0 with that scope's end still to come;
    // letting it go below 0 would stop every later fold and grow the record list for ever.
    if (mNesting > 0)
        --mNesting;
    if (mNesting == 0)
        Fold();
}

void Profiler::Append(const NamedTimerRecord& record)
{
    // Slots left from earlier folds are overwritten first; the vector grows only when mUsed has
    // reached its size.
    if (mUsed < mRecords.size())
        mRecords[mUsed] = record;
    else
        mRecords.push_back(record);
    ++mUsed;
}

void Profiler::FoldRecord(const NamedTimerRecord& record)
{
    if (record.isStart) {
        NamedTimerTotals& totals = mTotals[record.name];
        ++totals.count;
        // Only the outermost start sets the time, so recursion is not counted twice: starts at 100
        // and 120 with stops at 150 and 180 give a count of 2 and one interval of 80.
        if (++totals.nesting == 1)
            totals.start = record.timeStamp;
        return;
    }
    auto found = mTotals.find(record.name);
    // A stop with no totals, or whose starts were all closed, belongs to a scope that opened
    // before the last reset: it is dropped.
    if (found == mTotals.end() || found->second.nesting <= 0)
        return;
    NamedTimerTotals& totals = found->second;
    if (--totals.nesting == 0) {
        const int64_t interval = static_cast<int64_t>(record.timeStamp - totals.start);
        totals.totalTicks += interval;
        if (totals.longest < static_cast<double>(interval))
            totals.longest = static_cast<double>(interval);
    }
}

void Profiler::Fold()
{
    // Folding runs inside the profiled time, so its own ticks are summed here for Stop to
    // subtract.
    const uint64_t started = mTicks->Now();
    for (size_t i = 0; i < mUsed; ++i)
        FoldRecord(mRecords[i]);
    mUsed = 0;
    mFoldOverhead += mTicks->Now() - started;
}

void Profiler::Reset(bool keepOff)
{
    mTotals.clear();
    mUsed = 0;
    mNesting = 0;
    mFoldOverhead = 0;
    mEnabled = !keepOff;
    mStartStamp = mTicks->Now();
}

void Profiler::Stop()
{
    const uint64_t now = mTicks->Now();
    Fold();
    mEnabled = false;
    const double rate = static_cast<double>(mTicks->TicksPerSecond());
    // With now at 10,000, a start stamp of 1,000 and 500 ticks of folding, 8,500 ticks remain; at
    // 1,000,000 ticks per second that is 8.5 ms.
    const auto profiled = static_cast<int64_t>(now - mFoldOverhead - mStartStamp);
    mTotalTime = static_cast<double>(profiled) * 1000.0 / rate;
    for (auto& [name, totals] : mTotals) {
        totals.totalMilliseconds = static_cast<double>(totals.totalTicks) * 1000.0 / rate;
        totals.longest = totals.longest * 1000.0 / rate;
    }
}

std::string Profiler::Report() const
{
    std::string text = FormatString("Total Time: %.2f\n", mTotalTime);
    for (const auto& [name, totals] : mTotals) {
        text +=
            FormatString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", name, totals.count,
                         totals.totalMilliseconds / mTotalTime * 100.0, totals.totalMilliseconds,
                         totals.totalMilliseconds / totals.count, totals.longest);
    }
    return text;
}

// ---- The process's profiler ----------------------------------------------------------------

Profiler& NamedTimerLog::Instance()
{
    static Profiler profiler;
    return profiler;
}

void NamedTimerLog::Reset(bool keepOff)
{
    Instance().Reset(keepOff);
    // The copy must follow each change of the profiler's switch, or the inline Begin and End would
    // test an outdated value.
    sEnabled = Instance().IsEnabled();
}

void NamedTimerLog::Stop()
{
    Instance().Stop();
    sEnabled = Instance().IsEnabled();
}

std::string NamedTimerLog::Report()
{
    return Instance().Report();
}

} // namespace Kesto
