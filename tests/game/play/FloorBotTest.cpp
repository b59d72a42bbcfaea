// The harness's floor player: its policy plays a short level with a few customers to its end.
#include "tests/game/play/harness/FloorBot.h"

#include "game/board/KtBoard_Game3.h"
#include "game/floor/KtBoss.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

int CountLines(const std::vector<std::string>& lines, const std::string& word)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.find(word) != std::string::npos; }));
}

// Single dishes, a croissant joined with a sandwich, a group of two orders and a late customer
// with two cooks' products: every dish is served before patience runs out, and the level ends
// won.
TEST(FloorBot, PlaysAShortLevelToItsWin)
{
    PlayOptions options;
    options.fixtures = {"play/levels"};
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(95));
    KtBoard_Game3& board = *play.Board();
    FloorBot bot(play);
    ASSERT_NE(bot.Boss(), nullptr);
    ASSERT_TRUE(bot.PlayFor(12000));
    EXPECT_FALSE(board.IsPlaying());
    const std::vector<std::string>& lines = play.Trace().Lines();
    EXPECT_EQ(CountLines(lines, " served "), 5);
    EXPECT_EQ(bot.Served(), 5);
    EXPECT_EQ(CountLines(lines, " penalty "), 0);
    EXPECT_GE(board.GetMoney(), board.GetGoals().normalGoal);
    EXPECT_EQ(bot.Boss()->GetHand1(), "");
    EXPECT_EQ(bot.Boss()->GetHand2(), "");
}

} // namespace
