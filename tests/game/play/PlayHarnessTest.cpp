// The play harness on the game's start-up: time moves only by the main loop's steps, input
// takes the window procedure's road, and the same session gives the same trace every time.
#include "tests/game/play/harness/PlayHarness.h"

#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Splash.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/GoldenTrace.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

// The start-up session of the golden trace: the splash's first picture runs for a while, a
// click skips it, the second picture runs out by itself, and the menu stays a moment.
std::vector<std::string> StartUpSession(PlayHarness& play)
{
    play.Start();
    EXPECT_TRUE(play.Steps(150));
    play.Click(512, 384);
    EXPECT_TRUE(play.StepUntil([&] { return !play.Engine().GetSplash()->mVisible; }, 3000));
    EXPECT_TRUE(play.Steps(20));
    return play.Trace().Lines();
}

TEST(PlayHarness, StartUpTraceMatchesItsGoldenFile)
{
    PlayHarness play;
    const std::vector<std::string> trace = StartUpSession(play);
    EXPECT_TRUE(play.Engine().GetMenu()->mVisible);
    EXPECT_TRUE(MatchesGolden(trace, "startup.trace"));
}

// The splash is silent: the first sound of the program is the menu's music, once the splash
// has ended.
TEST(KtBoard_Splash, PlaysNoSoundOfItsOwn)
{
    PlayHarness play;
    const std::vector<std::string> trace = StartUpSession(play);
    bool splashEnded = false;
    for (const std::string& line : trace) {
        if (line.find("screen splash visible 0") != std::string::npos)
            splashEnded = true;
        if (line.find(" sound play ") != std::string::npos && line.find("music\\main_menu") == std::string::npos) {
            EXPECT_TRUE(splashEnded) << line;
        }
    }
    EXPECT_TRUE(splashEnded);
}

TEST(PlayHarness, TheSameSessionGivesTheSameTrace)
{
    std::vector<std::string> first;
    {
        PlayHarness play;
        first = StartUpSession(play);
    }
    PlayHarness play;
    EXPECT_EQ(StartUpSession(play), first);
}

TEST(PlayHarness, EveryStepRunsOneUpdateOfTenMillisecondsOnTheManualClock)
{
    PlayHarness play;
    play.Start();
    ASSERT_EQ(play.Updates(), 1);
    // The first steps settle the pacer; from then on each update is 10 ms of the clock.
    play.Steps(5);
    const uint32_t before = play.Fakes().clock.NowMs();
    const int updatesBefore = play.Updates();
    for (int i = 1; i <= 100; ++i) {
        ASSERT_TRUE(play.Step());
        EXPECT_EQ(play.Updates(), updatesBefore + i);
    }
    EXPECT_EQ(play.Fakes().clock.NowMs() - before, 1000u);
}

TEST(PlayHarness, InputWaitsInTheDeferredQueueUntilTheNextStep)
{
    PlayHarness play;
    play.Start();
    KtBoard_Splash& splash = *play.Engine().GetSplash();
    ASSERT_EQ(splash.GetTimeline().GetIndex(), 0);

    struct Case
    {
        const char* name;
        std::function<void()> input;
        size_t queued;
    };
    const Case cases[] = {
        {"click", [&] { play.Click(100, 100); }, 3},
        {"key", [&] { play.PressKey(Kesto::Platform::VK_SPACE); }, 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.input();
        EXPECT_EQ(play.Engine().GetDeferredQueue().Size(), c.queued);
        EXPECT_EQ(splash.GetTimeline().GetIndex(), index);
        play.Step();
        EXPECT_TRUE(play.Engine().GetDeferredQueue().Empty());
        EXPECT_EQ(splash.GetTimeline().GetIndex(), ++index);
    }
}

TEST(PlayHarness, DrawsTheScreenWhenAsked)
{
    PlayOptions options;
    options.drawScreen = true;
    PlayHarness play(options);
    play.Start();
    play.Steps(100);
    ASSERT_NE(play.Screen(), nullptr);
    EXPECT_EQ(play.Screen()->GetWidth(), 1024);
    // The splash's first picture covers the screen: not black in the middle.
    const uint32_t middle = play.Screen()->GetPixels()[384 * 1024 + 512];
    EXPECT_NE(middle & 0xFFFFFF, 0u);
}

} // namespace
