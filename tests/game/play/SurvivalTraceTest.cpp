// A survival run of the first cafe played by the harness's floor bot from seed 1, to its end.
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/SurvivalRun.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

// The bot serves whoever waits, one dish at a time. The first stage is gentle enough for it to
// reach the first target and the stage offer: the offer waits behind the HUD's upgrade button
// (the bot never opens the shop). The second stage sends customers faster than one heroine
// without upgrades serves them: the ones it does not reach walk out, the HUD counts the lives
// down to 0 and the fourth walk-out ends the run. The money goes into the survival hi-scores,
// whose screen follows.
TEST(SurvivalTrace, SeededBotServesUntilTheLastLifeIsLost)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1, true));
    KtBoard_Game3& board = *play.Board();
    KBoard_Hud* hud = board.GetHudDialog();
    ASSERT_NE(hud, nullptr);
    FloorBot bot(play);
    ASSERT_NE(bot.Boss(), nullptr);
    for (int update = 0; update < 20000 && !board.IsLevelOver(); ++update)
        ASSERT_TRUE(bot.ServeWaiting());
    ASSERT_TRUE(board.IsLevelOver());
    EXPECT_GE(bot.Served(), 3);
    EXPECT_GT(board.GetMoney(), 0);
    EXPECT_EQ(board.GetSurvivalLives(), -1);
    EXPECT_EQ(board.GetStage(), 2);
    EXPECT_GE(board.GetMoney(), 60);
    ASSERT_EQ(board.GetSurvivalRun().GetPendingOffers().size(), 1u);
    EXPECT_EQ(board.GetSurvivalRun().GetPendingOffers().front(), 1);
    const int money = board.GetMoney();
    // The end splash shows for two seconds; then the result: the run's money in hi-score table 1.
    ASSERT_TRUE(play.StepUntil([&board] { return !board.IsPlaying(); }, 300));
    play.Steps(5);
    EXPECT_EQ(play.Profiles().GetHiScoreTable(true)[0].score, money);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "e001_survival_bot_to_the_end.trace"));
}

} // namespace
