// The level tasks: reading the chain counters of "achparams", counting chains down, and which
// task types count as done.
#include "game/board/TaskCounters.h"

#include "game/shell/GameLog.h"
#include "tests/game/shell/LogLines.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ShellTest::LogLines;

using Counts = std::array<int, TaskCounters::kKindCount>;

// Gathers one number for each kind so that a case can compare all kinds in a single EXPECT_EQ. The
// array runs coin, happy, clean, speed, ice, the order in which the tables below write their
// expected values.
Counts Loaded(const TaskCounters& tasks)
{
    Counts counts{};
    for (int kind = 0; kind < TaskCounters::kKindCount; ++kind)
        counts[size_t(kind)] = tasks.GetLoaded(kind);
    return counts;
}

// The counterpart of Loaded for the chains still to be made. The two start equal after a load and
// part at the first counted chain, which is why the load test compares both.
Counts Remaining(const TaskCounters& tasks)
{
    Counts counts{};
    for (int kind = 0; kind < TaskCounters::kKindCount; ++kind)
        counts[size_t(kind)] = tasks.GetRemaining(kind);
    return counts;
}

// ASSERT_TRUE leaves only this helper, not the test that called it. With malformed XML the test
// would go on with the counts it had before. The document also dies on return, so whatever the
// tests read later has to be held by the counters themselves.
void LoadLevel(TaskCounters& tasks, const char* xml)
{
    XmlDocument document;
    ASSERT_TRUE(document.load_string(xml));
    tasks.Load(document.child("level"));
}

// Faulty input never stops a load: a missing element or attribute and a negative value read as 0,
// and the other attributes keep their values. With happy="-2" and ice="4" the result is {1, 0, 0,
// 0, 4} and one warning.
TEST(TaskCounters, LoadReadsAchparamsWithOneWarningPerFault)
{
    struct LoadCase
    {
        const char* name;
        const char* xml;
        Counts loaded;
        // The complete expected log of the load, in order; an empty list means that it must not
        // warn at all.
        std::vector<std::string> warnings;
    };
    const LoadCase cases[] = {
        {"all five",
         "<level><achparams coin=\"2\" happy=\"2\" clean=\"1\" speed=\"0\" ice=\"1\"/></level>",
         {2, 2, 1, 0, 1},
         {}},
        {"no element",
         "<level><partparams/></level>",
         {0, 0, 0, 0, 0},
         {"WARNING: no 'achparams'  in level."}},
        {"a missing attribute",
         "<level><achparams coin=\"1\" happy=\"0\" clean=\"0\" speed=\"3\"/></level>",
         {1, 0, 0, 3, 0},
         {"WARNING: no attribute 'ice' in 'achparams'."}},
        {"a negative counter reads as 0",
         "<level><achparams coin=\"1\" happy=\"-2\" clean=\"0\" speed=\"0\" ice=\"4\"/></level>",
         {1, 0, 0, 0, 4},
         {"WARNING: attribute 'happy' in 'achparams' is negative (-2); it reads as 0."}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous level's counters must not survive a load.
        TaskCounters tasks;
        // Fives everywhere make leftovers visible: a kind that the next load failed to overwrite
        // would show 5 where the cases expect another number.
        LoadLevel(tasks,
                  "<level><achparams coin=\"5\" happy=\"5\" clean=\"5\" speed=\"5\" ice=\"5\"/></level>");
        // Puts the coin kind's remaining count below its loaded one, so the load has to set both
        // numbers again and not just one.
        tasks.CountDown(0);
        // Created after the preparing load, so that the lines compared below belong to the case's
        // own load.
        LogLines log;
        LoadLevel(tasks, c.xml);
        EXPECT_EQ(Loaded(tasks), c.loaded);
        EXPECT_EQ(Remaining(tasks), c.loaded);
        EXPECT_EQ(log.lines, c.warnings);
    }
}

// With no element every kind loads as 0, so nothing is left to count down and task type 3 is done
// from the start. Money 0 against a goal of 100 shows that this type ignores the money.
TEST(TaskCounters, ALevelWithoutAchparamsHasItsCounterTaskDone)
{
    TaskCounters tasks;
    LogLines log;
    LoadLevel(tasks, "<level/>");
    EXPECT_TRUE(tasks.AllCountersDone());
    EXPECT_TRUE(tasks.IsTaskDone(3, 0, 100));
}

TEST(TaskCounters, ChainsCountDownAndTheLastOneCompletesTheTaskOnce)
{
    // The hooks capture both totals by reference, so they are declared before the counters and
    // outlive them.
    int completions = 0;
    int redraws = 0;
    TaskCounters tasks(TaskCounters::Hooks{[&] { ++completions; }, [&] { ++redraws; }});
    LoadLevel(tasks, "<level><achparams coin=\"3\" happy=\"0\" clean=\"0\" speed=\"1\" ice=\"0\"/></level>");

    struct Step
    {
        // The steps run on one object and build on each other, so their order matters. The
        // remaining counts and completions are running totals after the step, not changes made by
        // it.
        int kind;
        Counts remaining;
        int completions;
        bool allDone;
    };
    // The completion hook fires when a single kind reaches 0, not when the whole level is
    // finished. The third coin chain gives completion 1 while speed is still open; the speed chain
    // gives completion 2, and only then are all counters done.
    const Step steps[] = {
        {0, {2, 0, 0, 1, 0}, 0, false},  {0, {1, 0, 0, 1, 0}, 0, false}, {0, {0, 0, 0, 1, 0}, 1, false},
        {0, {0, 0, 0, 1, 0}, 1, false}, // a finished kind stays at 0 and completes nothing more
        {1, {0, 0, 0, 1, 0}, 1, false}, // a kind without a task
        {5, {0, 0, 0, 1, 0}, 1, false}, // no such kind
        {-1, {0, 0, 0, 1, 0}, 1, false}, {3, {0, 0, 0, 0, 0}, 2, true},
    };
    int expectedRedraws = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.kind);
        tasks.CountDown(step.kind);
        ++expectedRedraws; // the icons follow every chain
        EXPECT_EQ(Remaining(tasks), step.remaining);
        EXPECT_EQ(completions, step.completions);
        EXPECT_EQ(redraws, expectedRedraws);
        EXPECT_EQ(tasks.AllCountersDone(), step.allDone);
    }

    // Restart takes the counts back to the loaded 3 and 1 without reading the level again, and
    // asks for exactly one redraw.
    tasks.Restart();
    EXPECT_EQ(Remaining(tasks), (Counts{3, 0, 0, 1, 0}));
    EXPECT_EQ(redraws, expectedRedraws + 1);
    EXPECT_FALSE(tasks.AllCountersDone());
}

// Types 0 to 3 each test one condition: no walkout, no breakdown, enough money, counters done.
// Type 4 needs all four at once, and other numbers are never done. Each single-condition case sets
// the other conditions against its result where it can, so a mixed-up type would show.
TEST(TaskCounters, IsTaskDoneByType)
{
    enum Event
    {
        None,
        Walkout,
        Breakdown
    };
    struct TaskCase
    {
        const char* name;
        Event event;
        bool countersDone;
        int money;
        int type;
        bool done;
    };
    // The goal is 300 in every case, so 300 and 299 sit on either side of the limit: reaching it
    // exactly is enough.
    const TaskCase cases[] = {
        {"no walkout", None, false, 0, 0, true},
        {"a walkout", Walkout, true, 500, 0, false},
        {"a breakdown leaves the walkout task", Breakdown, true, 500, 0, true},
        {"no breakdown", Walkout, false, 0, 1, true},
        {"a breakdown", Breakdown, true, 500, 1, false},
        {"expert goal reached exactly", None, false, 300, 2, true},
        {"expert goal missed by one", None, true, 299, 2, false},
        {"counters open", None, false, 500, 3, false},
        {"counters done", Breakdown, true, 0, 3, true},
        {"all four", None, true, 300, 4, true},
        {"all but the walkout", Walkout, true, 300, 4, false},
        {"all but a late breakdown", Breakdown, true, 300, 4, false},
        {"all but the expert goal", None, true, 299, 4, false},
        {"all but the counters", None, false, 300, 4, false},
        {"an unknown type", None, true, 300, 5, false},
        {"a negative type", None, true, 300, -1, false},
    };
    for (const TaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        TaskCounters tasks;
        // One coin chain is the whole counter task, so a single CountDown(0) below switches it
        // from open to done.
        LoadLevel(tasks,
                  "<level><achparams coin=\"1\" happy=\"0\" clean=\"0\" speed=\"0\" ice=\"0\"/></level>");
        // Has to come before the failures below, since it sets both flags again and would wipe
        // them out.
        tasks.ResetFlags();
        if (c.countersDone)
            tasks.CountDown(0);
        if (c.event == Walkout)
            tasks.FailNoWalkouts();
        if (c.event == Breakdown)
            tasks.FailNoBreakdowns();
        EXPECT_EQ(tasks.IsTaskDone(c.type, c.money, 300), c.done);
    }
}

// Both flags are first brought down and checked, so the true values at the end can come only from
// the second reset.
TEST(TaskCounters, ResetFlagsStartsALevelWithBothFlagsSet)
{
    TaskCounters tasks;
    tasks.ResetFlags();
    tasks.FailNoWalkouts();
    tasks.FailNoBreakdowns();
    EXPECT_FALSE(tasks.NoWalkout());
    EXPECT_FALSE(tasks.NoBreakdown());
    tasks.ResetFlags();
    EXPECT_TRUE(tasks.NoWalkout());
    EXPECT_TRUE(tasks.NoBreakdown());
}

} // namespace
