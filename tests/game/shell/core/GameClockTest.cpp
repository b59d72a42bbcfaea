/*
 * Checks a game clock that moves by frameTime per update and the timeouts measured against it. The
 * clock, its event gate and frameTime are process-wide, so the fixture puts them back around each
 * test. A timeout compares its deadline with the summed time, can be held while the game is
 * paused, and is entered in a registry for as long as it lives.
 */
#include "game/shell/GameClock.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test starts a fresh level with the board playing and no tutorial hold.
class GameClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameClock::SetEventGate({});
        GameClock::Reset();
        frameTime = 0.01f;
    }
    void TearDown() override
    {
        // The globals go back to idle: a gate left in place could call a lambda whose captured
        // locals are gone.
        GameClock::SetEventGate({});
        GameClock::Reset();
        frameTime = 0.0f;
    }

    static void Step(int updates)
    {
        for (int i = 0; i < updates; ++i) {
            GameClock::Advance();
        }
    }
};

} // namespace

TEST_F(GameClockTest, TwoSecondTimeoutRunsAfter150StepsAndExpiresAfter250)
{
    GameTimeout timeout;
    timeout.Start(2.0f);
    Step(150);
    EXPECT_TRUE(timeout.IsRunning());
    // 150 steps of 0.01 make 1.5 s, leaving 0.5 of 2; after 100 more the clock reads 2.5, past the
    // deadline.
    EXPECT_NEAR(timeout.GetRemaining(), 0.5f, 1e-4f);
    Step(100);
    EXPECT_FALSE(timeout.IsRunning());
    EXPECT_LE(timeout.GetRemaining(), 0.0f + 1e-4f);
}

TEST_F(GameClockTest, ExpiryFollowsSinglePrecisionSteps)
{
    // The deadline is compared with the float sum of 0.01 steps, not with an exact count.
    GameTimeout timeout;
    timeout.Start(1.0f);
    float expected = 0.0f;
    int steps = 0;
    // Repeats the clock's own additions to learn on which step the float sum reaches 1.0, which
    // need not be step 100.
    while (expected < 1.0f) {
        expected += 0.01f;
        ++steps;
    }
    Step(steps - 1);
    EXPECT_TRUE(timeout.IsRunning());
    Step(1);
    EXPECT_FALSE(timeout.IsRunning());
    // Exact equality holds because both sums add the same float the same number of times from 0.
    EXPECT_EQ(gameTime, expected);
}

TEST_F(GameClockTest, HoldsAndPauses)
{
    const struct
    {
        const char* name;
        bool boardPlays;
        bool tutorialHoldsInput;
        bool pausable;
        bool remainingShrinks;
    } cases[] = {
        {"board paused, pausable", false, false, true, false},
        {"board paused, non-pausable", false, false, false, false},
        {"board paused under a tutorial hold", false, true, false, false},
        {"tutorial hold, pausable", true, true, true, false},
        {"tutorial hold, non-pausable", true, true, false, true},
        {"playing, pausable", true, false, true, true},
        {"playing, non-pausable", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameClock::Reset();
        // The gate refuses the all-input key only under a tutorial hold. It captures c by
        // reference, so it is set again in each round.
        GameClock::SetEventGate(
            [&](int key) { return !(c.tutorialHoldsInput && key == kTutorialKeyAllInput); });
        frameTime = c.boardPlays ? 0.01f : 0.0f;
        GameTimeout timeout(c.pausable);
        timeout.Start(3.0f);
        const float before = timeout.GetRemaining();
        Step(120);
        if (c.remainingShrinks) {
            // 120 steps of 0.01 are 1.2 s of the 3 s. A running timeout loses all of it, a held
            // one nothing.
            EXPECT_NEAR(timeout.GetRemaining(), before - 1.2f, 1e-4f);
        } else {
            EXPECT_NEAR(timeout.GetRemaining(), before, 1e-4f);
            EXPECT_TRUE(timeout.IsRunning());
        }
    }
}

TEST_F(GameClockTest, OnlyTheAllInputKeyIsAsked)
{
    std::vector<int> asked;
    GameClock::SetEventGate([&](int key) {
        asked.push_back(key);
        return true;
    });
    Step(2);
    EXPECT_EQ(asked, (std::vector<int>{kTutorialKeyAllInput, kTutorialKeyAllInput}));
    GameClock::SetEventGate({});
    EXPECT_TRUE(GameClock::IsEventAllowed(3));
}

TEST_F(GameClockTest, ResetMakesEveryTimeoutIdle)
{
    GameTimeout a(false);
    GameTimeout b(true);
    a.Start(5.0f);
    b.Start(0.5f);
    Step(10);
    b.Extend(1.0f);
    EXPECT_TRUE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    GameClock::Reset();
    EXPECT_EQ(gameTime, 0.0f);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_FALSE(b.IsRunning());
    EXPECT_EQ(a.GetRemaining(), 0.0f);
    // A timeout never started is not running once the level has begun.
    GameTimeout fresh;
    Step(1);
    EXPECT_FALSE(fresh.IsRunning());
    // Its deadline was never set and lies behind the clock, so even one step of 0.01 makes the
    // remaining time negative.
    EXPECT_LT(fresh.GetRemaining(), 0.0f);
}

TEST_F(GameClockTest, DestroyedTimeoutsLeaveTheRegistry)
{
    // Counts are compared with this start value, since timeouts outside the test may be registered
    // too.
    const int before = GameTimeout::RegisteredCount();
    // Holds pausable timeouts throughout, so the fifty steps below must not use up the survivors'
    // time.
    GameClock::SetEventGate([](int) { return false; });
    {
        std::vector<std::unique_ptr<GameTimeout>> owners;
        for (int i = 0; i < 5; ++i) {
            owners.push_back(std::make_unique<GameTimeout>(true));
            owners.back()->Start(1.0f);
        }
        EXPECT_EQ(GameTimeout::RegisteredCount(), before + 5);
        // Remove from the middle, the front and the back of the list.
        owners.erase(owners.begin() + 2);
        owners.erase(owners.begin());
        owners.pop_back();
        EXPECT_EQ(GameTimeout::RegisteredCount(), before + 2);
        Step(50);
        for (const auto& owner : owners) {
            EXPECT_NEAR(owner->GetRemaining(), 1.0f, 1e-4f);
        }
        // A copy registers itself separately and takes over the deadline and the pausable flag.
        GameTimeout copy(*owners[0]);
        EXPECT_EQ(GameTimeout::RegisteredCount(), before + 3);
        EXPECT_TRUE(copy.IsPausable());
        EXPECT_EQ(copy.GetDeadline(), owners[0]->GetDeadline());
    }
    EXPECT_EQ(GameTimeout::RegisteredCount(), before);
    Step(10); // advancing after the owners are gone touches nothing freed
}
