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

// A dish nobody orders in her first hand (the bin takes the second hand first) goes to the bin
// before anything else is done, even with a customer waiting to order: left there, it would keep
// that hand for the rest of the day, and the croissant joined with a sandwich needs both hands
// empty. The level is still won with every dish served.
TEST(FloorBot, ThrowsAwayADishNobodyWantsFromTheFirstHand)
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
    // The second customer has come, and she is busy with the first.
    for (int update = 0; update < 2000 && CountLines(play.Trace().Lines(), "spawn client biz1") == 0;
         ++update)
        ASSERT_TRUE(bot.ServeWaiting());
    ASSERT_EQ(CountLines(play.Trace().Lines(), "spawn client biz1"), 1);
    bot.Boss()->SetHands("1000", "");
    const size_t handed = play.Trace().Lines().size();
    ASSERT_TRUE(bot.PlayFor(12000));
    const std::vector<std::string> lines = play.Trace().Lines();
    EXPECT_FALSE(board.IsPlaying());
    const auto nextClick =
        std::find_if(lines.begin() + std::ptrdiff_t(handed), lines.end(), [](const std::string& line) {
            return line.find("board click ") != std::string::npos && line.find("queued") == std::string::npos;
        });
    ASSERT_NE(nextClick, lines.end());
    EXPECT_NE(nextClick->find("trash_bin"), std::string::npos) << *nextClick;
    EXPECT_EQ(CountLines(lines, " served "), 5);
    EXPECT_EQ(CountLines(lines, " penalty "), 0);
    EXPECT_GE(board.GetMoney(), board.GetGoals().normalGoal);
}

} // namespace
