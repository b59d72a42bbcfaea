// A survival run of the first cafe played by the harness's floor bot from seed 1, to its end.
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/SurvivalRun.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

// The bot serves whoever waits. The first stages are gentle enough for it to pass the targets
// of stages 1 and 2: the offer of stage 2 waits behind the HUD's upgrade button (the bot never
// opens the shop). Then the customers it does not reach walk out, the HUD
// counts the lives down to 0 and the fourth walk-out ends the run. The money goes into the
// survival hi-scores, whose screen follows.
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
    for (int update = 0; update < 30000 && !board.IsLevelOver(); ++update)
        ASSERT_TRUE(bot.ServeWaiting());
    ASSERT_TRUE(board.IsLevelOver());
    EXPECT_GE(bot.Served(), 3);
    EXPECT_GT(board.GetMoney(), 0);
    EXPECT_EQ(board.GetSurvivalLives(), -1);
    EXPECT_EQ(board.GetStage(), 3);
    EXPECT_GE(board.GetMoney(), 110);
    // The functional offer of stage 2.
    EXPECT_EQ(board.GetSurvivalRun().GetPendingOffers(), (std::deque<int>{1}));
    const int money = board.GetMoney();
    // The end splash shows for two seconds; then the result: the run's money in hi-score table 1,
    // ranked among the table's default rows.
    ASSERT_TRUE(play.StepUntil([&board] { return !board.IsPlaying(); }, 300));
    play.Steps(5);
    const HiScoreTable& table = play.Profiles().GetHiScoreTable(true);
    EXPECT_TRUE(std::any_of(table.begin(), table.end(), [&](const auto& row) { return row.score == money; }));
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "e001_survival_bot_to_the_end.trace"));
}

} // namespace
