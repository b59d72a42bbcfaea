// The developer start (NoMainMenu with DbgScene): straight into the chosen level, no splash.
// Developer mode comes from the environment when the process starts, so these cases run in their
// own test (PlayHarness.DeveloperStart, with ZAVETTE_DEV=1) and skip themselves otherwise.
#include "engine/diag/DebugSettings.h"
#include "game/app/KtEngine3.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Splash.h"
#include "tests/game/play/PlayTestSupport.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

TEST(DeveloperStart, DayOfTheStartLevelWithinItsCafe)
{
    const struct
    {
        int level;
        int day;
    } cases[] = {{1, 1}, {15, 15}, {16, 1}, {35, 20}, {36, 1}, {59, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(DebugSceneDay(c.level), c.day) << c.level;
}

TEST(DeveloperStart, NoMainMenuStartsTheChosenLevelWithoutTheSplash)
{
    if (!DebugSettings::IsEnabled())
        GTEST_SKIP() << "needs ZAVETTE_DEV=1 at process start";
    const struct
    {
        int level;
        bool survival;
    } cases[] = {{2, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        DeveloperValues values;
        values->noMainMenu = true;
        values->dbgScene = c.level;
        values->infinityGame = c.survival;
        PlayHarness play;
        play.Start();
        KtBoard_Game3* board = play.Board();
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(play.StepUntil([&] { return !board->IsLoading() && board->IsPlaying(); }, 50));
        EXPECT_EQ(board->GetLevel(), c.level);
        EXPECT_EQ(board->IsSurvival(), c.survival);
        EXPECT_FALSE(play.Engine().GetSplash()->mVisible);
        EXPECT_EQ(play.Engine().GetDebugSceneDay(), DebugSceneDay(c.level));
        ASSERT_NE(play.Engine().GetCareerMap(), nullptr);
        EXPECT_EQ(play.Engine().GetCareerMap()->GetDay(), DebugSceneDay(c.level));
    }
}

TEST(DeveloperStart, WithoutNoMainMenuTheSplashShows)
{
    if (!DebugSettings::IsEnabled())
        GTEST_SKIP() << "needs ZAVETTE_DEV=1 at process start";
    DeveloperValues values;
    values->noMainMenu = false;
    PlayHarness play;
    play.Start();
    EXPECT_TRUE(play.Engine().GetSplash()->mVisible);
    EXPECT_FALSE(play.Board()->IsPlaying());
}

} // namespace
