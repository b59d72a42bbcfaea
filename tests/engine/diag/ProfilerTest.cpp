/*
 * Drives the profiler and its timers with hand-moved clocks, so that times and report text can be
 * compared exactly. Reset(false) starts a run, Begin and End add records stamped by the tick
 * source, and the End that closes the outermost scope folds them into totals per name. Stop ends
 * the run, after which Report reads the totals. The later tests cover the shared process-wide log,
 * the calibration of the tick rate and a simple stopwatch.
 */
#include "engine/diag/Profiler.h"

#include "engine/diag/NamedTimerLog.h"
#include "engine/diag/PerfTimer.h"
#include "engine/diag/ProfilerTiming.h"

#include <gtest/gtest.h>
#include <string>

namespace Kesto {
namespace {

// Ticks that move only when told: 1,000,000 a second, so 1000 ticks are one millisecond.
class FakeTicks final : public ProfilerTickSource
{
public:
    uint64_t Now() override { return now; }
    int64_t TicksPerSecond() override { return rate; }

    // A start other than zero means that a raw reading mistaken for elapsed time would show up in
    // the results.
    uint64_t now = 5000;
    int64_t rate = 1000000;
};

class ProfilerTest : public testing::Test
{
protected:
    // The clock moves between Begin and End, so the scope lasts exactly the given ticks.
    void Scope(const char* name, uint64_t ticks)
    {
        profiler.Begin(name);
        fake.now += ticks;
        profiler.End(name);
    }

    // Declared before the profiler, which holds its address: members are destroyed in reverse
    // order, so the source outlives its user.
    FakeTicks fake;
    Profiler profiler{&fake};
};

TEST_F(ProfilerTest, OffRecordsNothing)
{
    // Without a Reset the profiler is off, and zero slots afterwards shows that even 1000 scopes
    // reserve no storage.
    for (int i = 0; i < 1000; ++i)
        Scope("KestoAppBase::Redraw", 1);
    EXPECT_EQ(profiler.GetRecordSlots(), 0u);
    EXPECT_TRUE(profiler.GetTotals().empty());
    EXPECT_FALSE(profiler.IsEnabled());
}

TEST_F(ProfilerTest, ThreeScopesOfOneTwoAndThreeMilliseconds)
{
    profiler.Reset(false);
    // Time outside any scope still counts in the total: 4 + 1 + 2 + 3 = 10 ms, of which the scopes
    // take 6 ms, or 60 percent.
    fake.now += 4000;
    Scope("WidgetManager::DrawScreen", 1000);
    Scope("WidgetManager::DrawScreen", 2000);
    Scope("WidgetManager::DrawScreen", 3000);
    profiler.Stop();
    EXPECT_FALSE(profiler.IsEnabled());
    EXPECT_EQ(profiler.Report(),
              "Total Time: 10.00\n"
              "WidgetManager::DrawScreen (3 calls, %60.00 time): 6.00 (2.00 avg, 3.00 longest)\n");
    // Report reads what Stop left: asking again gives the same text.
    EXPECT_EQ(profiler.Report(), profiler.Report());
}

TEST_F(ProfilerTest, NamesDifferingInCaseShareOneEntryTimedByTheOuterScope)
{
    profiler.Reset(false);
    profiler.Begin("Outer::Step");
    fake.now += 1000;
    // The inner scope runs from 1000 to 3000 ticks inside an outer one of 6000. Both count as
    // calls, but the inner 2000 ticks are not added again, so the total is 6000 and not 8000.
    profiler.Begin("outer::step");
    fake.now += 2000;
    profiler.End("outer::step");
    EXPECT_EQ(profiler.GetRecordCount(), 3u) << "nothing folds while a scope is open";
    fake.now += 3000;
    profiler.End("Outer::Step");
    EXPECT_EQ(profiler.GetRecordCount(), 0u);
    profiler.Stop();

    ASSERT_EQ(profiler.GetTotals().size(), 1u);
    const auto& [name, totals] = *profiler.GetTotals().begin();
    EXPECT_STREQ(name, "Outer::Step");
    EXPECT_EQ(totals.count, 2);
    EXPECT_EQ(totals.totalTicks, 6000);
    EXPECT_DOUBLE_EQ(totals.longest, 6.0);
}

TEST_F(ProfilerTest, ReportListsNamesInCaseFoldedOrder)
{
    profiler.Reset(false);
    // The names are opened as b, A, c and listed as A, b, c, so the report does not follow call
    // order. Of 4 ms in total, 1 ms is 25 percent and 2 ms is 50.
    Scope("b", 1000);
    Scope("A", 1000);
    Scope("c", 2000);
    profiler.Stop();
    EXPECT_EQ(profiler.Report(), "Total Time: 4.00\n"
                                 "A (1 calls, %25.00 time): 1.00 (1.00 avg, 1.00 longest)\n"
                                 "b (1 calls, %25.00 time): 1.00 (1.00 avg, 1.00 longest)\n"
                                 "c (1 calls, %50.00 time): 2.00 (2.00 avg, 2.00 longest)\n");
}

TEST_F(ProfilerTest, OrphanStopIsDropped)
{
    profiler.Reset(false);
    // An End without a Begin must leave neither a record nor an entry; the clock never moved, so
    // the total is zero too.
    profiler.End("never::opened");
    EXPECT_TRUE(profiler.GetTotals().empty());
    EXPECT_EQ(profiler.GetRecordCount(), 0u);
    profiler.Stop();
    EXPECT_EQ(profiler.Report(), "Total Time: 0.00\n");
}

TEST_F(ProfilerTest, ResetForgetsEarlierNamesAndKeepsRecordSlots)
{
    profiler.Reset(false);
    profiler.Begin("first");
    profiler.Begin("first::inner");
    profiler.End("first::inner");
    profiler.End("first");
    profiler.Stop();
    const size_t slots = profiler.GetRecordSlots();
    // Two Begins and two Ends are held until the outermost scope closes, hence four slots.
    EXPECT_EQ(slots, 4u);

    profiler.Reset(false);
    Scope("second", 1000);
    profiler.Stop();
    EXPECT_EQ(profiler.GetRecordSlots(), slots) << "kept slots are reused, not grown";
    EXPECT_EQ(profiler.Report(),
              "Total Time: 1.00\nsecond (1 calls, %100.00 time): 1.00 (1.00 avg, 1.00 longest)\n");

    // Unlike Reset(false), this call does not switch the profiler on.
    profiler.Reset(true);
    EXPECT_FALSE(profiler.IsEnabled());
}

TEST_F(ProfilerTest, ResetInsideAnOpenScopeKeepsFolding)
{
    profiler.Reset(false);
    profiler.Begin("KestoAppBase::DrawDirtyStuff");
    profiler.Reset(false); // the profiling key pressed while the draw step is open
    // The Begin for this End was discarded by the Reset. Nesting has to stay at 0 and not drop to
    // -1, since folding depends on knowing when the outermost scope closes.
    profiler.End("KestoAppBase::DrawDirtyStuff");
    EXPECT_EQ(profiler.GetNesting(), 0);
    EXPECT_EQ(profiler.GetRecordCount(), 0u);
    EXPECT_TRUE(profiler.GetTotals().empty());

    for (int i = 0; i < 3; ++i)
        Scope("KestoAppBase::Redraw", 1000);
    EXPECT_EQ(profiler.GetRecordCount(), 0u);
    // Each scope needs two records and folds before the next one begins, so the slots do not grow
    // with the number of scopes.
    EXPECT_LE(profiler.GetRecordSlots(), 2u);
    profiler.Stop();
    ASSERT_EQ(profiler.GetTotals().size(), 1u);
    EXPECT_EQ(profiler.GetTotals().begin()->second.count, 3);
}

TEST_F(ProfilerTest, FoldTimeIsTakenOutOfTheTotal)
{
    // A tick source that moves 500 ticks on every read inside a fold (the two reads of Fold).
    class SlowFold final : public ProfilerTickSource
    {
    public:
        uint64_t Now() override { return now += step; }
        int64_t TicksPerSecond() override { return 1000000; }
        uint64_t now = 0;
        uint64_t step = 0;
    } ticks;
    Profiler slow(&ticks);
    slow.Reset(false);
    // Set after Reset, so the run starts at tick 0 and the reads from here on each cost 500 ticks.
    ticks.step = 500;
    slow.Begin("x"); // read at 500
    slow.End("x");   // read at 1000, fold reads 1500 and 2000: 500 of overhead
    ticks.step = 0;
    ticks.now += 3000;
    slow.Stop(); // stop at 5000, its fold adds nothing
    // 5000 ticks pass between Reset and Stop; less the 500 between the two fold reads, 4500
    // remain, which is 4.5 ms.
    EXPECT_DOUBLE_EQ(slow.GetTotalTime(), 4.5);
}

TEST(NamedTimerLog, ProcessProfilerSwitchesOnAndOff)
{
    // This log is shared by the whole process, so the test relies on nothing having switched it on
    // earlier.
    EXPECT_FALSE(NamedTimerLog::IsEnabled());
    {
        NamedTimerScope scope("KestoAppBase::Redraw");
    }
    EXPECT_TRUE(NamedTimerLog::Instance().GetTotals().empty());

    NamedTimerLog::Reset(false);
    EXPECT_TRUE(NamedTimerLog::IsEnabled());
    {
        NamedTimerScope outer("KestoAppBase::DrawDirtyStuff");
        NamedTimerScope inner("KestoAppBase::Redraw");
        inner.Close();
        // A second Close, and the destructor after it, must add nothing: the report below still
        // expects one call.
        inner.Close();
    }
    NamedTimerLog::Stop();
    EXPECT_FALSE(NamedTimerLog::IsEnabled());
    const std::string report = NamedTimerLog::Report();
    // Real time is measured here, so the checks stop short of the figures; rfind from position 0
    // tests for a prefix.
    EXPECT_EQ(report.rfind("Total Time: ", 0), 0u);
    EXPECT_NE(report.find("KestoAppBase::DrawDirtyStuff (1 calls, %"), std::string::npos);
    EXPECT_NE(report.find("KestoAppBase::Redraw (1 calls, %"), std::string::npos);
}

class FakeCalibration final : public TickCalibrationClock
{
public:
    int64_t ReferenceFrequency() override { return frequency; }
    int64_t ReferenceNow() override
    {
        // Reading the reference is what moves time, so a loop waiting on it makes progress; each
        // read adds three cycles per reference tick.
        reference += 1000;
        cycles += 3000;
        return reference;
    }
    uint64_t Cycles() override { return cycles; }

    int64_t frequency = 1000000;
    int64_t reference = 0;
    uint64_t cycles = 77;
};

TEST(MeasureCpuSpeed, CalibratesCyclesOverAHundredthOfASecond)
{
    // A hundredth of a second is 10,000 ticks at this frequency. The cycles advance by 30,000
    // meanwhile, and times 100 that is 3,000,000 a second; the starting 77 has to cancel out.
    FakeCalibration clock;
    // 10,000 reference ticks pass; the cycles run three times as fast.
    EXPECT_EQ(CalibrateTickRate(clock), 3000000);

    FakeCalibration failed;
    failed.frequency = 0;
    // The fallback rate is 1 and not 0, so it can still serve as a divisor.
    EXPECT_EQ(CalibrateTickRate(failed), 1);
    EXPECT_EQ(failed.reference, 0) << "a failed reference is never spun on";

    EXPECT_GT(MeasureCpuSpeed(), 1);
    // Two separate measurements would hardly agree to the last cycle, so a repeated call is
    // expected to give the first result again.
    EXPECT_EQ(MeasureCpuSpeed(), MeasureCpuSpeed());
}

class FakePerfCounter final : public PerfCounterSource
{
public:
    int64_t Now() override { return now; }
    // At 3000 counts a second, three counts make one millisecond.
    int64_t Frequency() override { return 3000; }
    int64_t now = 100;
};

TEST(PerfTimer, MeasuresMillisecondsOnlyWhileRunning)
{
    FakePerfCounter counter;
    PerfTimer timer(&counter);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetDuration(), 0.0);
    timer.Start();
    counter.now += 30;
    // Read while still running: 30 counts are 10 ms.
    EXPECT_DOUBLE_EQ(timer.GetDuration(), 10.0);
    counter.now += 3;
    timer.Stop();
    counter.now += 3000;
    // Stop came at 33 counts, or 11 ms, and the 3000 counts after it are ignored.
    EXPECT_DOUBLE_EQ(timer.GetDuration(), 11.0);
    // Stopping a stopped timer must not move its end to the present count.
    timer.Stop();
    EXPECT_DOUBLE_EQ(timer.GetDuration(), 11.0);
}

} // namespace
} // namespace Kesto
