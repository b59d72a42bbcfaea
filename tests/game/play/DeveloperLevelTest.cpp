// The level's developer switches: NoComix starts a level without its cutscene, N pays past every
// goal and finishes the level, F9 and F10 apply the happy and the clean bonus. Developer mode
// comes from the environment when the process starts, so these cases run in their own test
// (PlayHarness.DeveloperLevel, with ZAVETTE_DEV=1) and skip themselves otherwise.
#include "engine/diag/DebugSettings.h"
#include "game/board/KtBoard_Game3.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/PlayTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace PlayTest;

// A trace line holds the text.
bool Traced(PlayHarness& play, const std::string& text)
{
    for (const std::string& line : play.Trace().Lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(DeveloperLevel, NoComixStartsWithTheBriefing)
{
    if (!DebugSettings::IsEnabled())
        GTEST_SKIP() << "needs ZAVETTE_DEV=1 at process start";
    DeveloperValues values;
    values->noComix = true;
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1, false, 10, false));
    KtBoard_Game3& board = *play.Board();
    EXPECT_FALSE(board.IsComixShown());
    ASSERT_TRUE(play.StartBriefing());
    EXPECT_TRUE(board.CanPlay());
    EXPECT_TRUE(Traced(play, "board briefing"));
    EXPECT_FALSE(Traced(play, "board cutscene"));
}

TEST(DeveloperLevel, KeysPayFinishAndApplyBonuses)
{
    if (!DebugSettings::IsEnabled())
        GTEST_SKIP() << "needs ZAVETTE_DEV=1 at process start";
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    play.PressKey(0x79); // F10: the clean bonus
    play.Steps(2);
    EXPECT_TRUE(Traced(play, "board chain bonus 2 strength 1"));
    // N is a cheat: nothing without cheats allowed.
    play.PressKey('N');
    play.Steps(2);
    EXPECT_EQ(board.GetMoney(), 0);
    DeveloperValues values;
    values->allowCheats = true;
    // The day is the player's newest and names an upgrade: its notice is answered.
    play.AnswerBoxes({1});
    play.PressKey('N');
    play.Steps(2);
    EXPECT_EQ(board.GetMoney(), 10000);
    EXPECT_FALSE(board.IsPlaying());
    EXPECT_TRUE(board.IsGoalReached());
}

} // namespace
