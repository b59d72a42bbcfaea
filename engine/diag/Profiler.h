#pragma once
// The profiler: named scopes timed on the processor's cycle counter, folded into per-name
// totals when the outermost open scope closes, and a text report of the totals.
//
// Begin and End only read the counter and store one record; the map lookups wait for the
// fold, whose own time is measured and taken out of the profiled total. While profiling is off
// a scope costs one flag test in Begin and one in End. Main thread only; nothing is locked.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kesto {

// One start or stop event.
struct NamedTimerRecord
{
    const char* name = nullptr;
    uint64_t timeStamp = 0;
    bool isStart = false;
};

// The totals of one name.
struct NamedTimerTotals
{
    // Time stamp of the outermost open start of this name.
    uint64_t start = 0;
    // Sum of the outermost intervals.
    int64_t totalTicks = 0;
    // Filled by Stop.
    double totalMilliseconds = 0;
    // The longest outermost interval: ticks until Stop converts it to milliseconds.
    double longest = 0;
    // Starts of this name still open.
    int32_t nesting = 0;
    // Start records folded.
    int32_t count = 0;
};

// Orders names by their bytes with ASCII letters folded to lower case, so names that differ only
// in case share one entry.
struct NameLessNoCase
{
    bool operator()(const char* a, const char* b) const;
};

// Where the profiler reads time: the cycle counter and its rate per second.
class ProfilerTickSource
{
public:
    virtual ~ProfilerTickSource() = default;
    virtual uint64_t Now() = 0;
    virtual int64_t TicksPerSecond() = 0;
};

// The time-stamp counter, with the rate MeasureCpuSpeed measures.
ProfilerTickSource& SystemTickSource();

class Profiler
{
public:
    using TotalsMap = std::map<const char*, NamedTimerTotals, NameLessNoCase>;

    // ticks null: the time-stamp counter. The source must outlive the profiler.
    explicit Profiler(ProfilerTickSource* ticks = nullptr);

    // Opens the scope name. Names must stay valid for the whole run (string constants): the
    // totals keep the pointer, not a copy.
    void Begin(const char* name)
    {
        if (mEnabled)
            BeginRecording(name);
    }
    // Closes the scope name; the records fold when no scope is left open.
    void End(const char* name)
    {
        if (mEnabled)
            EndRecording(name);
    }

    // Forgets every total and switches profiling on (unless keepOff); the profiled time starts
    // now. The record slots are kept for reuse.
    void Reset(bool keepOff);
    // Folds what is pending, switches profiling off and converts the totals to milliseconds.
    // Called once per run, while profiling is on.
    void Stop();
    // The report of the last run that Stop ended.
    std::string Report() const;
    bool IsEnabled() const { return mEnabled; }

    // Applies every stored record to the totals, then empties the record list.
    void Fold();
    void FoldRecord(const NamedTimerRecord& record);
    void Append(const NamedTimerRecord& record);

    const TotalsMap& GetTotals() const { return mTotals; }
    size_t GetRecordCount() const { return mUsed; }
    size_t GetRecordSlots() const { return mRecords.size(); }
    int GetNesting() const { return mNesting; }
    double GetTotalTime() const { return mTotalTime; }

private:
    void BeginRecording(const char* name);
    void EndRecording(const char* name);

    ProfilerTickSource* mTicks;
    bool mEnabled = false;
    int mNesting = 0;
    std::vector<NamedTimerRecord> mRecords;
    size_t mUsed = 0;
    TotalsMap mTotals;
    uint64_t mStartStamp = 0;
    uint64_t mFoldOverhead = 0;
    double mTotalTime = 0;
};

} // namespace Kesto
