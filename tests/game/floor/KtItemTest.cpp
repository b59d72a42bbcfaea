/*
 * Tests the base item through a probe subclass whose parts come from clips written to a scratch
 * folder. Each Update moves time on by the global frameTime, here 0.25, and the tests count
 * updates to pin the exact one in which an idle restart or a countdown fires. The two differ at
 * the limit: a countdown fires at zero or below, an idle restart only below zero. Visibility,
 * trace lines, clip lengths, upgrades and part lookup are checked as well.
 */
#include "game/floor/KtItem.h"

#include "game/effects/KtEffect.h"
#include "game/floor/KtItemPart.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameRandom.h"
#include "tests/game/floor/ItemTestSupport.h"

#include <gtest/gtest.h>

using namespace ItemTest;

namespace {

// Records its timer calls and idle replays; can be given an effect with one running timer.
class ProbeItem : public KtItem
{
public:
    void OnTimer(int id) override { timers.push_back(id); }
    // Forwards to the base after recording, so the parts still change clip. A plain PlayAnimation
    // call leaves no entry in the list, which is what lets the tests tell a restart from the first
    // play.
    void PlayPartsAnimation(const std::string& clip) override
    {
        replays.push_back(clip);
        KtItem::PlayPartsAnimation(clip);
    }
    // The timer has to be added before GetTimer(0) is used. The flags mark length, direction and
    // type as filled in. A length of 100 is far beyond the few 0.25 steps the test takes, so the
    // timer never reaches its end there.
    void GiveEffect()
    {
        mEffect = std::make_unique<KtEffect>("probe");
        mEffect->AddTimer(0);
        TimerState state;
        state.flags = TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid;
        state.length = 100.0f;
        state.direction = KtTimer::kForward;
        state.type = KtTimer::kUsual;
        state.running = true;
        mEffect->GetTimer(0)->SetState(state);
    }
    double EffectTime() const { return mEffect->GetTimer(0)->mTime; }

    std::vector<int> timers;
    std::vector<std::string> replays;
};

class KtItemTest : public ::testing::Test
{
protected:
    KtItemTest()
    {
        // A step that adds up exactly, so "exactly zero" is reachable.
        frameTime = 0.25f;
        SeedGameRandom(5);
        // Clip names are the part name followed by the clip name, so "idle" on part "p" is
        // "pidle".
        folder.WriteClips("p", Clip("pidle") + Clip("pidle01") + Clip("pidle02") + Clip("pwave"));
        std::unique_ptr<XmlDocument> document = Document("<object name='probe'><part name='p'/></object>");
        item.LoadFromXml(document->first_child());
        // Both are needed: a hidden or disabled item does not count its timers down, and the
        // timing tests would see nothing fire.
        item.SetVisible(true);
        item.SetEnabled(true);
    }
    // The body runs before the members are destroyed, so the parts go while the world and the
    // folder still exist. frameTime is global and is put back to zero for later tests.
    ~KtItemTest() override
    {
        item.DestroyParts();
        frameTime = 0.0f;
    }

    ScratchFolder folder;
    ItemWorld world;
    ProbeItem item;
};

} // namespace

TEST_F(KtItemTest, IdleRestartFiresOnlyBelowZero)
{
    struct Case
    {
        float minDelay;
        float maxDelay;
        int updatesBeforeReplay; // updates that leave the restart armed
    };
    // Equal bounds take the random choice out of the delay. 0.4 falls to 0.15 and then to about
    // -0.1, so it fires in the second update; 0 falls to -0.25 and fires in the first.
    const Case cases[] = {
        // 0.5 reaches exactly 0 after two updates, which waits one more.
        {0.5f, 0.5f, 2},
        {0.4f, 0.4f, 1},
        {0.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minDelay);
        item.replays.clear();
        item.SetIdleRestart("idle", 0, c.minDelay, c.maxDelay);
        ASSERT_TRUE(item.PlayAnimation("idle"));
        EXPECT_TRUE(item.IsIdleArmed());
        EXPECT_EQ(item.GetArmedClip(), "idle");
        for (int i = 0; i < c.updatesBeforeReplay; ++i) {
            item.Update();
            EXPECT_TRUE(item.replays.empty()) << "update " << i + 1;
        }
        item.Update();
        EXPECT_EQ(item.replays, std::vector<std::string>{"idle"});
        EXPECT_FALSE(item.IsIdleArmed());
        // A restart is used up by firing; one more update adds no second replay.
        item.Update();
        EXPECT_EQ(item.replays.size(), 1u);
    }
}

TEST_F(KtItemTest, IdleRestartRecords)
{
    item.SetIdleRestart("idle", 1, 1.0f, 1.0f);
    // The second call for the same clip overwrites the first, so the stop frame and the delay
    // checked below are both its own.
    item.SetIdleRestart("idle", 2, 3.0f, 3.0f);
    ASSERT_EQ(item.GetIdleRestarts().size(), 1u) << "one record per clip";
    EXPECT_EQ(item.GetIdleRestarts()[0].stopFrame, 2);
    // A clip without a record arms nothing; a new clip disarms.
    ASSERT_TRUE(item.PlayAnimation("idle"));
    EXPECT_EQ(item.GetIdleDelay(), 3.0f);
    ASSERT_TRUE(item.PlayAnimation("wave"));
    EXPECT_FALSE(item.IsIdleArmed());
    // The clip finishing arms the restart of its record.
    item.OnClipFinished(item.GetParts()[0], "idle");
    EXPECT_TRUE(item.IsIdleArmed());
    // Removing the record leaves the restart armed without a record: it never fires.
    item.RemoveIdleRestart("idle");
    EXPECT_TRUE(item.GetIdleRestarts().empty());
    // 20 updates make 5 s, well past the 3 s delay that was armed.
    for (int i = 0; i < 20; ++i)
        item.Update();
    EXPECT_TRUE(item.replays.empty());
    EXPECT_TRUE(item.IsIdleArmed());
}

TEST_F(KtItemTest, CountdownFiresOnceAtZeroOrBelow)
{
    struct Case
    {
        float seconds;
        std::vector<int> calls; // timer calls after each of four updates, as a count
    };
    // 0.5 falls to 0.25 and then to exactly 0, which already fires; 0.3 falls to 0.05 and then to
    // about -0.2, so both fire in the second update. Zero starts nothing. A negative time counts
    // as running, yet does not fire.
    const Case cases[] = {
        {0.5f, {0, 1, 1, 1}},
        {0.3f, {0, 1, 1, 1}},
        {0.0f, {0, 0, 0, 0}},
        {-1.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        item.timers.clear();
        item.StartTimer(c.seconds, 7);
        std::vector<int> calls;
        for (int i = 0; i < 4; ++i) {
            item.Update();
            calls.push_back(int(item.timers.size()));
        }
        EXPECT_EQ(calls, c.calls);
        if (!item.timers.empty()) {
            EXPECT_EQ(item.timers[0], 7);
        }
        // Firing leaves the countdown at exactly zero, so the overshoot of the 0.3 case does not
        // remain.
        if (c.seconds > 0.0f) {
            EXPECT_EQ(item.GetCountdown(), 0.0f);
        }
        EXPECT_EQ(item.IsCountdownRunning(), c.seconds < 0.0f);
    }
}

TEST_F(KtItemTest, HiddenOrDisabledItemAdvancesOnlyItsEffect)
{
    item.GiveEffect();
    item.SetIdleRestart("idle", 0, 0.0f, 0.0f);
    ASSERT_TRUE(item.PlayAnimation("idle"));
    item.StartTimer(0.25f, 1);
    struct Case
    {
        bool visible;
        bool enabled;
    };
    const Case cases[] = {{false, true}, {true, false}, {false, false}};
    double time = item.EffectTime();
    for (const Case& c : cases) {
        item.SetVisible(c.visible);
        item.SetEnabled(c.enabled);
        item.Update();
        // 0.25 has an exact binary form, so the sum can be compared without a tolerance.
        EXPECT_EQ(item.EffectTime(), time + 0.25) << c.visible << c.enabled;
        time = item.EffectTime();
        EXPECT_TRUE(item.timers.empty());
        EXPECT_TRUE(item.replays.empty());
        EXPECT_EQ(item.GetCountdown(), 0.25f);
    }
    item.SetVisible(true);
    item.SetEnabled(true);
    // One update is enough for both: the countdown goes from 0.25 to 0 and fires at zero, the idle
    // delay goes from 0 to -0.25 and fires below it.
    item.Update();
    EXPECT_EQ(item.timers, std::vector<int>{1});
    EXPECT_EQ(item.replays, std::vector<std::string>{"idle"});
}

TEST_F(KtItemTest, ShowHighlightAndTrace)
{
    // Capturing starts after the fixture has shown and enabled the item, so those calls leave no
    // lines here.
    TraceCapture trace;
    item.SetHighlighted({}, true);
    EXPECT_TRUE(item.IsHighlighted());
    // Hiding clears the highlight even when the visibility does not change.
    item.SetVisible(true);
    EXPECT_FALSE(item.IsHighlighted());
    item.Show(false);
    EXPECT_FALSE(item.GetParts()[0]->IsOwnVisible());
    item.Show(false);
    item.Show(true);
    item.SetEnabled(false);
    item.SetEnabled(false);
    item.StartAnimation("wave", false);
    item.StartAnimation("nothing", false);
    // Only real changes are traced: the second Show(false), the second SetEnabled(false) and the
    // clip that no part has add nothing.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"probe visible 0", "probe visible 1", "probe enabled 0",
                                                     "probe clip wave"}));
}

TEST_F(KtItemTest, PlayAnimationReportsTheLongestClip)
{
    folder.WriteClips("q", Clip("qwave", 8, 4) + Clip("qidle", 2, 4));
    std::unique_ptr<XmlDocument> document =
        Document("<object name='two'><part name='p'/><part name='q'/></object>");
    KtItem two;
    two.LoadFromXml(document->first_child());
    float longest = 0.0f;
    // "p" plays a still, "q" 8 frames at 4 per second.
    EXPECT_TRUE(two.PlayAnimation("wave", &longest));
    EXPECT_EQ(longest, 2.0f);
    // No part has a "run" clip, so the call fails and "wave" stays the current clip.
    EXPECT_FALSE(two.PlayAnimation("run", &longest));
    EXPECT_EQ(two.GetCurrentClip(), "wave");
    // Upgrading replays the current clip in the new skin.
    two.ApplyUpgrade("gold");
    EXPECT_EQ(two.GetSkin(), "gold");
    EXPECT_EQ(two.GetParts()[0]->GetSkin(), "gold");
    EXPECT_EQ(two.FindPart("q"), two.GetParts()[1]);
    // The number picks among parts of the same name, counted from 0. There is one "q", so both 1
    // and -1 find nothing.
    EXPECT_EQ(two.FindPart("q", 1), nullptr);
    EXPECT_EQ(two.FindPart("q", -1), nullptr);
    EXPECT_EQ(two.ScreenPoint({1, 2}), (ItemPoint{1, 2}));
    EXPECT_TRUE(two.NameStartsWith("tw"));
    EXPECT_FALSE(two.NameStartsWith("twos"));
    two.DestroyParts();
}
