// Whole levels with customers, played through the harness and compared with their golden traces:
// a standing customer served, customers walking out, a VIP walking out, and a seated group
// served twice.
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtWorker.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/PlayTestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

using namespace PlayTest;

// The first customer of the first level: the heroine asks for the order (the customer thinks),
// has cook 1 make the sandwich, takes it (the customer's bubble lights up) and serves it; the
// customer pays and leaves.
TEST(CustomerTrace, StandingCustomerServed)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    FloorBot floor(play);
    ASSERT_NE(floor.Boss(), nullptr);
    KtClient* client = FindClientByName("client01");
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(floor.WaitState(client, KtClient::kWaiting));

    ASSERT_TRUE(floor.Visit("client_place01"));
    EXPECT_EQ(client->GetState(), KtClient::kThinking);
    ASSERT_TRUE(floor.WaitState(client, KtClient::kWaiting));
    EXPECT_EQ(client->GetProductCode(), "0600");
    ASSERT_TRUE(floor.Cook("table01", "worker01"));
    EXPECT_EQ(floor.Boss()->GetHand1(), "0600");
    ASSERT_TRUE(floor.Visit("client_place01"));
    // While she carried the dish the customer's bubble showed its highlighted frame.
    const std::vector<std::string> lines = play.Trace().Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.ends_with(" status_bubble_client01 shows client_active 0600");
    }));
    EXPECT_EQ(client->GetState(), KtClient::kAbsent);
    EXPECT_EQ(floor.Boss()->GetHand1(), "");
    // Served after her long walks, still at green patience (the first day's customers are
    // patient): kid1's green price.
    EXPECT_EQ(board.GetMoney(), 12);
    play.Steps(5);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l001_standing_customer_served.trace"));
}

// Nobody is served on the first level: each customer's patience runs down through its colours
// to scandals and a walk-out an update after it reached 0; the penalties leave the money at 0.
TEST(CustomerTrace, CustomersWalkOutUnserved)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    FloorBot floor(play);
    KtClient* client = FindClientByName("client01");
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(floor.WaitState(client, KtClient::kWaiting));
    ASSERT_TRUE(floor.WaitState(client, KtClient::kAbsent, 12000));
    EXPECT_FALSE(client->IsHappy());
    EXPECT_EQ(board.GetMoney(), 0);
    play.Steps(5);
    const std::vector<std::string>& lines = play.Trace().Lines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.ends_with("client01 penalty -2"); }),
              lines.end());
    EXPECT_TRUE(MatchesGolden(lines, "l001_walk_out.trace"));
}

// A loss is read as any 32-bit number: the first level with every customer's loss at the
// smallest one, -2^31. Minus that has no 32-bit value (once the walk-out negated it, which is
// undefined); the walk-out pays the largest value, and the money stops there.
TEST(CustomerTrace, AWalkOutWithTheSmallestLossPaysTheLargestSum)
{
    const std::string level = BuiltDocument("cfg\\l001.xml");
    const std::regex loss("client_losses_money=\"[^\"]*\"");
    ASSERT_TRUE(std::regex_search(level, loss));
    PlayOptions options;
    options.modDocuments = {
        {"cfg\\l001.xml", std::regex_replace(level, loss, "client_losses_money=\"-2147483648\"")}};
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    FloorBot floor(play);
    KtClient* client = FindClientByName("client01");
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(floor.WaitState(client, KtClient::kWaiting));
    ASSERT_TRUE(floor.WaitState(client, KtClient::kAbsent, 12000));
    EXPECT_FALSE(client->IsHappy());
    EXPECT_EQ(board.GetMoney(), INT_MAX);
    const std::vector<std::string>& lines = play.Trace().Lines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.ends_with("client01 penalty 2147483647"); }),
              lines.end());
}

// A group of two orders is served twice: it eats after each dish and pays the higher price of
// its persons each time; the VIP who comes later, whose soup nobody cooks, walks out and ends
// the level.
TEST(CustomerTrace, SeatedGroupServedTwiceAndAVipWalksOut)
{
    PlayHarness play(WithFixtureLevels());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(97));
    KtBoard_Game3& board = *play.Board();
    FloorBot floor(play);
    KtClient* group = FindClientByName("client_sit01");
    KtClient* vip = FindClientByName("client01");
    ASSERT_NE(group, nullptr);
    ASSERT_NE(vip, nullptr);
    ASSERT_TRUE(floor.WaitState(group, KtClient::kWaiting));

    ASSERT_TRUE(floor.Visit("client_sit_place01"));
    ASSERT_TRUE(floor.WaitState(group, KtClient::kWaiting));
    EXPECT_EQ(group->GetProductCode(), "0600");
    ASSERT_TRUE(floor.Cook("table01", "worker01"));
    ASSERT_TRUE(floor.Visit("client_sit_place01"));
    EXPECT_EQ(group->GetState(), KtClient::kEating);
    const int afterFirst = board.GetMoney();
    EXPECT_EQ(afterFirst, 0);
    // Paid when the eating is over; then the group thinks about its second order.
    ASSERT_TRUE(floor.WaitState(group, KtClient::kThinking));
    EXPECT_GT(board.GetMoney(), 0);
    ASSERT_TRUE(floor.WaitState(group, KtClient::kWaiting));
    EXPECT_EQ(group->GetProductCode(), "0700");
    ASSERT_TRUE(floor.Cook("table02", "worker02"));
    ASSERT_TRUE(floor.Visit("client_sit_place01"));
    ASSERT_TRUE(floor.WaitState(group, KtClient::kAbsent));
    EXPECT_TRUE(group->IsHappy());

    ASSERT_TRUE(floor.WaitState(vip, KtClient::kWaiting, 5000));
    EXPECT_TRUE(vip->IsVip());
    ASSERT_TRUE(floor.WaitState(vip, KtClient::kAbsent, 5000));
    EXPECT_TRUE(board.IsVipLost());
    EXPECT_TRUE(play.StepUntil([&] { return !board.IsPlaying(); }, 300));
    play.Steps(5);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l097_group_two_orders_vip.trace"));
}

// Two cooks' products joined in her hand: the customer orders the salad with the sandwich
// (written the other way round in the level, so it is read as "0706"); she starts both cooks,
// takes the sandwich, the salad joins it in the same hand, and the joined dish is served. The
// level is over once the customer has left.
TEST(CustomerTrace, TwoCooksProductsJoinedAndServed)
{
    PlayHarness play(WithFixtureLevels());
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(96));
    KtBoard_Game3& board = *play.Board();
    FloorBot floor(play);
    KtClient* client = FindClientByName("client01");
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(floor.WaitState(client, KtClient::kWaiting));
    ASSERT_TRUE(floor.Visit("client_place01"));
    ASSERT_TRUE(floor.WaitState(client, KtClient::kWaiting));
    EXPECT_EQ(client->GetProductCode(), "0706");

    ASSERT_TRUE(floor.Visit("table01"));
    ASSERT_TRUE(floor.Visit("table02"));
    ASSERT_TRUE(floor.WaitWorker("worker01", KtWorker::kReady));
    ASSERT_TRUE(floor.Visit("table01"));
    EXPECT_EQ(floor.Boss()->GetHand1(), "0600");
    ASSERT_TRUE(floor.WaitWorker("worker02", KtWorker::kReady));
    ASSERT_TRUE(floor.Visit("table02"));
    EXPECT_EQ(floor.Boss()->GetHand1(), "0706");
    EXPECT_EQ(floor.Boss()->GetHand2(), "");
    ASSERT_TRUE(floor.Visit("client_place01"));
    EXPECT_EQ(client->GetState(), KtClient::kAbsent);
    EXPECT_TRUE(client->IsHappy());
    EXPECT_GT(board.GetMoney(), 0);
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsPlaying(); }, 600));
    play.Steps(5);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "l096_two_cooks_joined.trace"));
}

// A survival run of the first cafe with seed 1 and nobody served, for two minutes at most: the
// customers the stage's templates draw come, make scandals and walk out; each walk-out costs a
// life, which the HUD counts down to 0 and no further; the fourth ends the run below 0 lives
// with the survival end splash, and the run finishes two seconds later. Without money the run
// stays in its first stage.
TEST(CustomerTrace, SurvivalWithoutServiceEndsBelowZeroLives)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1, true));
    KtBoard_Game3& board = *play.Board();
    EXPECT_EQ(board.GetSurvivalLives(), 3);
    ASSERT_TRUE(play.StepUntil(
        [&] { return !board.IsPlaying() || board.GetClientFlow().GetClock() >= 120.0f; }, 13000));
    EXPECT_FALSE(board.IsPlaying());
    EXPECT_LT(board.GetSurvivalLives(), 0);
    EXPECT_EQ(board.GetStage(), 1);
    EXPECT_EQ(board.GetMoney(), 0);
    std::vector<std::string> hudLives;
    int over = -1;
    int finished = -1;
    for (const std::string& line : play.Trace().Lines()) {
        if (line.find(" hud lives ") != std::string::npos)
            hudLives.push_back(line.substr(line.rfind(' ') + 1));
        else if (line.ends_with(" board level over"))
            over = std::atoi(line.c_str());
        else if (line.ends_with(" board level finished"))
            finished = std::atoi(line.c_str());
    }
    EXPECT_EQ(hudLives, (std::vector<std::string>{"3", "2", "1", "0"}));
    ASSERT_GE(over, 0);
    // The two-second splash: 200 steps of 10 ms, one more when the summed steps fall just short.
    EXPECT_NEAR(finished - over, 200, 1);
    play.Steps(5);
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "e001_survival_no_service.trace"));
}

} // namespace
