// The main loop's frame pacer, on a manual clock.
#include "TestApp.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace KestoTest;

class FramePacer : public ::testing::Test
{
protected:
    FramePacer() : app(fakes)
    {
        window = app.InstallWindow();
        widgets = app.InstallWidgetManager();
        display = app.InstallDisplay();
        window->onPump = [this] { trace += "M"; };
        widgets->onUpdate = [this] { trace += "U"; };
        app.ClearUpdateBacklog(false);
    }

    // Runs steps until the pacer sleeps (or limit steps), noting sleeps in the trace.
    void StepUntilSleep(int limit = 1000)
    {
        for (int i = 0; i < limit; ++i) {
            app.ProcessStep(nullptr);
            std::vector<uint32_t> sleeps = fakes.clock.TakeSleeps();
            for (uint32_t ms : sleeps)
                trace.append("S").append(std::to_string(ms));
            if (!sleeps.empty())
                return;
        }
        FAIL() << "no sleep in " << limit << " steps";
    }

    int CountOf(char c) const { return static_cast<int>(std::count(trace.begin(), trace.end(), c)); }

    TempConfigHome home;
    FakeServices fakes;
    TestApp app;
    FakeWindow* window;
    FakeWidgetManager* widgets;
    FakeDisplay* display;
    std::string trace;
};

TEST_F(FramePacer, BehindByThirtyFiveMsRunsThreeUpdatesThenSleepsTheRest)
{
    widgets->drawResult = false;
    fakes.clock.Advance(35);
    widgets->onUpdate = [this] { trace += "U"; };
    // Draws are marked by the widget manager's DrawScreen.
    StepUntilSleep();
    // Messages between the updates; the draw after the last one; then 5 ms left to sleep.
    EXPECT_EQ(trace, "MUMUMUMMS5");
    EXPECT_EQ(widgets->draws, 1);
    EXPECT_EQ(app.mSleepCount, 1);
}

TEST_F(FramePacer, StillLoopWaitsOnceAFrameAndKeepsAHundredUpdatesASecond)
{
    // Nothing to draw and no input, for one second of the clock: the loop waits once a frame
    // for the time the next update is due, never steps again at a time it already looked at,
    // and runs the updates of that second. A refresh-paced period (16.67 ms at 60 Hz) is no
    // whole number of milliseconds: its part of a millisecond is waited too, not stepped over.
    const struct
    {
        const char* what;
        bool vsyncUpdates;
        int refreshRate;
        int frames;
    } cases[] = {
        {"10 ms steps", false, 60, 100},
        {"refresh-paced, 60 Hz", true, 60, 60},
        {"refresh-paced, 100 Hz", true, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServices f;
        TestApp a(f);
        FakeWindow* w = a.InstallWindow();
        FakeWidgetManager* m = a.InstallWidgetManager();
        a.InstallDisplay();
        a.mVSyncUpdates = c.vsyncUpdates;
        a.mRefreshRate = c.refreshRate;
        a.mLoadingCompleted = true;
        a.ClearUpdateBacklog(false);
        // A second to settle (the first frame of a run only draws), then the second counted.
        const uint32_t begin = f.clock.NowMs();
        int steps = 0;
        while (f.clock.NowMs() - begin < 1000 && ++steps < 10000)
            a.ProcessStep(nullptr);
        ASSERT_LT(steps, 10000) << "the loop stepped without waiting";
        const uint32_t start = f.clock.NowMs();
        const int updatesBefore = m->updates;
        const int drawsBefore = m->draws;
        const int presentsBefore = a.mDrawCount;
        w->waits.clear();
        f.clock.TakeSleeps();
        steps = 0;
        while (f.clock.NowMs() - start < 1000 && ++steps < 10000)
            a.ProcessStep(nullptr);
        EXPECT_NEAR(m->updates - updatesBefore, 100, 1) << steps << " steps, " << w->waits.size() << " waits";
        EXPECT_GE(static_cast<int>(w->waits.size()), c.frames - 1);
        EXPECT_LE(static_cast<int>(w->waits.size()), c.frames + c.frames / 2);
        // A frame is at most a message step, an update, its finish, a message step, the draw
        // step, a message step and the wait, with a second update at 60 Hz.
        EXPECT_LE(steps, 8 * c.frames) << "the loop stepped without waiting";
        // Nothing was drawn: only the once-a-second present.
        EXPECT_NEAR(m->draws - drawsBefore, c.frames, 1);
        EXPECT_LE(a.mDrawCount - presentsBefore, 1);
        EXPECT_EQ(f.clock.TakeSleeps(), w->waits) << "every pause of the loop is a wait for input";
    }
}

TEST_F(FramePacer, InputDuringAWaitIsTakenBeforeTheNextUpdate)
{
    app.mLoadingCompleted = true;
    bool inputWaiting = false;
    // The second wait ends 3 ms into its 10 when the player presses a key.
    window->onWait = [&](uint32_t ms) {
        trace += "W" + std::to_string(ms);
        if (window->waits.size() == 2) {
            fakes.clock.Advance(3);
            inputWaiting = true;
        } else {
            fakes.clock.Advance(ms);
        }
    };
    window->onPump = [&] {
        trace += "M";
        if (inputWaiting) {
            trace += "*";
            inputWaiting = false;
        }
    };
    const uint32_t start = fakes.clock.NowMs();
    uint32_t secondUpdateAt = 0;
    widgets->onUpdate = [&] {
        trace += "U";
        if (widgets->updates == 2)
            secondUpdateAt = fakes.clock.NowMs();
    };
    for (int i = 0; i < 100 && widgets->updates < 2; ++i)
        app.ProcessStep(nullptr);
    // The key is pumped by the step after the wait, before any update; the rest of the frame
    // is waited, and the next update comes when it was due anyway.
    EXPECT_EQ(trace, "MMW10MUMMW10M*W7MU");
    EXPECT_EQ(secondUpdateAt - start, 20u);
}

TEST_F(FramePacer, StallCatchUpIsBounded)
{
    const struct
    {
        const char* what;
        bool suppress;
        uint32_t stall;
        int updates;
    } cases[] = {
        {"2 s stall: at most 200 ms of backlog", false, 2000, 20},
        {"half a second after a suppressing clear: one update", true, 500, 1},
        {"20 ms stall", false, 20, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServices f;
        TestApp a(f);
        FakeWidgetManager* w = a.InstallWidgetManager();
        a.mLoadingCompleted = true;
        a.ClearUpdateBacklog(c.suppress);
        f.clock.Advance(c.stall);
        int steps = 0;
        while (f.clock.TakeSleeps().empty() && ++steps < 1000)
            a.ProcessStep(nullptr);
        EXPECT_EQ(w->updates, c.updates);
    }
}

TEST_F(FramePacer, AtMostTenUpdatesInARowWithoutADrawOnceLoaded)
{
    const struct
    {
        bool loaded;
        double multiplier;
        int longestRun;
    } cases[] = {{true, 1.0, 9}, {false, 1.0, 20}, {true, 2.0, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loaded << " x" << c.multiplier);
        FakeServices f;
        TestApp a(f);
        FakeWidgetManager* w = a.InstallWidgetManager();
        std::string t;
        w->onUpdate = [&t] { t += "U"; };
        a.mLoadingCompleted = c.loaded;
        a.mSpeedMultiplier = c.multiplier;
        a.ClearUpdateBacklog(false);
        f.clock.Advance(2000);
        int draws = 0;
        int steps = 0;
        while (f.clock.TakeSleeps().empty() && ++steps < 1000) {
            a.ProcessStep(nullptr);
            if (w->draws != draws) {
                draws = w->draws;
                t += "D";
            }
        }
        size_t longest = 0;
        size_t run = 0;
        for (char ch : t) {
            run = ch == 'U' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_EQ(static_cast<int>(longest), c.longestRun) << t;
    }
}

TEST_F(FramePacer, StoppedClockMultiplierRunsNothing)
{
    app.mSpeedMultiplier = 0;
    fakes.clock.Advance(500);
    for (int i = 0; i < 20; ++i)
        app.ProcessStep(nullptr);
    EXPECT_EQ(widgets->updates, 0);
    EXPECT_EQ(widgets->draws, 0);
    EXPECT_TRUE(fakes.clock.TakeSleeps().empty());
}

// A display whose presents wait for the next vertical blank of a refresh rate.
void PaceToRefresh(FakeServices& f, FakeDisplay* d, int hz)
{
    d->onRedraw = [&f, hz] {
        uint64_t now = f.clock.NowMs();
        uint64_t frame = now * hz / 1000 + 1;
        f.clock.Set(static_cast<uint32_t>((frame * 1000 + hz - 1) / hz));
    };
}

TEST_F(FramePacer, VsyncPacingRunsTheUpdatesOfEachRefresh)
{
    const struct
    {
        int hz;
        int fewest;
        int most;
    } cases[] = {{60, 1, 2}, {100, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        FakeServices f;
        TestApp a(f);
        FakeWidgetManager* w = a.InstallWidgetManager();
        FakeDisplay* d = a.InstallDisplay();
        w->drawResult = true;
        a.mVSyncUpdates = true;
        a.mPhysicallyWindowed = false;
        a.mRefreshRate = c.hz;
        a.mLoadingCompleted = true;
        PaceToRefresh(f, d, c.hz);

        std::vector<int> perFrame;
        int lastUpdates = 0;
        int lastPresents = 0;
        for (int i = 0; i < 5000 && d->presents < 121; ++i) {
            a.ProcessStep(nullptr);
            if (d->presents != lastPresents) {
                perFrame.push_back(w->updates - lastUpdates);
                lastUpdates = w->updates;
                lastPresents = d->presents;
            }
        }
        ASSERT_GE(perFrame.size(), 120u);
        // The first present comes before any update.
        perFrame.erase(perFrame.begin(), perFrame.begin() + 2);
        int sum = 0;
        for (int n : perFrame) {
            EXPECT_GE(n, c.fewest);
            EXPECT_LE(n, c.most);
            sum += n;
        }
        double expected = perFrame.size() * 100.0 / c.hz;
        EXPECT_NEAR(sum, expected, 2.0);
        EXPECT_FALSE(a.mVSyncUnusable);
        if (c.hz == 60) {
            EXPECT_NE(std::count(perFrame.begin(), perFrame.end(), 1), 0);
            EXPECT_NE(std::count(perFrame.begin(), perFrame.end(), 2), 0);
        }
        // Fractional updates get the updates per frame, as a 32-bit float.
        ASSERT_FALSE(w->fractions.empty());
        EXPECT_EQ(w->fractions.back(), static_cast<float>(1000.0 / (10 * c.hz)));
    }
}

TEST_F(FramePacer, VsyncPacingStopsAfterThreeFastSeconds)
{
    const struct
    {
        const char* what;
        uint32_t presentMs;
        bool unusable;
    } cases[] = {
        {"presents take no time: the updates outrun real time", 0, true},
        {"presents take a refresh: real time", 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServices f;
        TestApp a(f);
        FakeWidgetManager* w = a.InstallWidgetManager();
        FakeDisplay* d = a.InstallDisplay();
        w->drawResult = true;
        a.mVSyncUpdates = true;
        a.mPhysicallyWindowed = false;
        a.mRefreshRate = 100;
        d->onRedraw = [&f, &c] { f.clock.Advance(c.presentMs); };
        int unusableAt = -1;
        for (int i = 0; i < 20000 && w->updates < 1000; ++i) {
            a.ProcessStep(nullptr);
            if (a.mVSyncUnusable && unusableAt < 0)
                unusableAt = w->updates;
        }
        // The first hundred only starts the count; three fast hundreds after it strike out.
        EXPECT_EQ(unusableAt, c.unusable ? 400 : -1);
    }
}

TEST_F(FramePacer, PresentRules)
{
    const struct
    {
        const char* what;
        uint32_t sinceLastPresent;
        bool drew;
        bool cursorChanged;
        int32_t nextPresentIn;
        bool presented;
    } cases[] = {
        {"nothing drawn for 999 ms", 999, false, false, 0, false},
        {"nothing drawn for 1000 ms", 1000, false, false, 0, true},
        {"something drawn", 5, true, false, 0, true},
        {"cursor changed", 5, false, true, 0, true},
        {"drawn but before the next allowed present", 5, true, false, 1, false},
        {"second-old screen before the next allowed present", 2000, false, false, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServices f;
        TestApp a(f);
        FakeWidgetManager* w = a.InstallWidgetManager();
        FakeDisplay* d = a.InstallDisplay();
        w->drawResult = c.drew;
        a.mLastPresentTime = f.clock.NowMs();
        f.clock.Advance(c.sinceLastPresent);
        a.mNextPresentTime = f.clock.NowMs() + c.nextPresentIn;
        a.mCursorChanged = c.cursorChanged;
        a.mUpdatePendingDraw = true;

        EXPECT_EQ(a.DrawDirtyStuff(), c.presented);
        EXPECT_EQ(w->draws, 1);
        EXPECT_EQ(d->presents, c.presented ? 1 : 0);
        EXPECT_EQ(a.mDrawCount, c.presented ? 1 : 0);
        EXPECT_EQ(a.mLastDrawDrewNothing, !c.presented);
        EXPECT_FALSE(a.mUpdatePendingDraw);
        if (c.presented) {
            EXPECT_FALSE(a.mCursorChanged);
        }
    }
}

TEST_F(FramePacer, PresentsAreSpacedOutWhileLoading)
{
    widgets->drawResult = true;
    app.mLoadingStarted = true;
    // Drawing takes 20 ms: the next present may come 20 + 35 ms after this one started.
    widgets->onUpdate = nullptr;
    app.mNextPresentTime = fakes.clock.NowMs();
    uint32_t start = fakes.clock.NowMs();
    display->onRedraw = [this] { fakes.clock.Advance(20); };
    ASSERT_TRUE(app.DrawDirtyStuff());
    EXPECT_EQ(app.mNextPresentTime, start + 20 + 35);
    fakes.clock.Set(start + 54);
    EXPECT_FALSE(app.DrawDirtyStuff());
    EXPECT_EQ(display->presents, 1);
    fakes.clock.Set(start + 55);
    EXPECT_TRUE(app.DrawDirtyStuff());

    // Short draws still keep 15 + 35 ms apart.
    display->onRedraw = nullptr;
    uint32_t next = app.mNextPresentTime;
    fakes.clock.Set(next);
    ASSERT_TRUE(app.DrawDirtyStuff());
    EXPECT_EQ(app.mNextPresentTime, next + 50);

    // Once loading is done every present sets the next time to its end.
    app.mLoadingDone = true;
    fakes.clock.Set(next + 50);
    ASSERT_TRUE(app.DrawDirtyStuff());
    EXPECT_EQ(app.mNextPresentTime, next + 50);
}

TEST_F(FramePacer, LostDisplayOnlyRetriesThePresent)
{
    widgets->drawResult = true;
    display->redrawResults = {false};
    ASSERT_TRUE(app.DrawDirtyStuff());
    EXPECT_TRUE(app.mDisplayLost);
    EXPECT_EQ(widgets->draws, 1);

    // Retried without drawing; the retry succeeds and the display is back.
    EXPECT_FALSE(app.DrawDirtyStuff());
    EXPECT_EQ(widgets->draws, 1);
    EXPECT_EQ(display->presents, 2);
    EXPECT_FALSE(app.mDisplayLost);
}

TEST_F(FramePacer, LoadingThrottleGivesTwiceTheWorkTime)
{
    const struct
    {
        uint32_t workMs;
        uint32_t sleep;
    } cases[] = {{0, 0}, {30, 60}, {200, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workMs);
        FakeServices f;
        TestApp a(f);
        FakeWidgetManager* w = a.InstallWidgetManager();
        a.mYieldMode = true;
        a.ClearUpdateBacklog(false);
        f.clock.Advance(10);
        w->onUpdate = [&f, &c] { f.clock.Advance(c.workMs); };
        a.ProcessStep(nullptr); // messages
        a.ProcessStep(nullptr); // the update
        EXPECT_EQ(w->updates, 1);
        EXPECT_EQ(f.clock.TakeSleeps(), std::vector<uint32_t>{c.sleep});
    }
}

TEST_F(FramePacer, PacerThatMayNotSleepSaysSo)
{
    app.mUpdatePendingDraw = false;
    app.ProcessStep(nullptr); // messages: the pacer decides next
    EXPECT_FALSE(app.PaceFrame(false));
    EXPECT_TRUE(fakes.clock.TakeSleeps().empty());
}

TEST_F(FramePacer, WidgetQueuedInANestedStepWaitsForTheNestingToUnwind)
{
    auto* outer = reinterpret_cast<Widget*>(&trace);
    auto* inner = reinterpret_cast<Widget*>(&home);
    int nested = 0;
    std::vector<size_t> deletedDuringModalLoop;
    widgets->onUpdate = [&] {
        if (nested == 0) {
            ++nested;
            // An update opens a modal loop after handing a widget over for deletion.
            app.QueueWidgetDelete(outer);
            for (int i = 0; i < 8; ++i) {
                fakes.clock.Advance(10);
                app.ProcessStep(nullptr);
                deletedDuringModalLoop.push_back(widgets->deleted.size());
            }
            --nested;
        } else if (nested == 1 && widgets->updates == 2) {
            app.QueueWidgetDelete(inner);
        }
    };
    fakes.clock.Advance(10);
    app.ProcessStep(nullptr);
    app.ProcessStep(nullptr);

    ASSERT_EQ(widgets->updates >= 2, true);
    // Only the widget queued inside the modal loop went during it.
    for (size_t n : deletedDuringModalLoop)
        EXPECT_LE(n, 1u);
    EXPECT_EQ(deletedDuringModalLoop.back(), 1u);
    ASSERT_EQ(widgets->deleted.size(), 2u);
    EXPECT_EQ(widgets->deleted[0], inner);
    EXPECT_EQ(widgets->deleted[1], outer);
}

TEST_F(FramePacer, ShutdownEndsTheLoop)
{
    fakes.clock.Advance(30);
    widgets->onUpdate = [this] {
        if (widgets->updates == 2)
            app.Shutdown();
    };
    app.MainLoop();
    EXPECT_EQ(widgets->updates, 2);
    EXPECT_FALSE(app.ProcessStep(nullptr));
}

} // namespace
