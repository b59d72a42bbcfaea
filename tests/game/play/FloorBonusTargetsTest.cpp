// The board's own bonus targets on a running level: chain bonuses reach the customers, the cooks
// and the heroine; a level's overrides change the cooks' records and her speed until the next
// level is loaded.
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtWorker.h"
#include "game/floor/WorkerParams.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

TEST(FloorBonusTargets, ChainBonusesReachCustomersCooksAndTheHeroine)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    KtBoard_Game3& board = *play.Board();
    ASSERT_TRUE(play.StepUntil([&] { return GetPresentClients().size() >= 3; }, 4000));
    auto* boss = dynamic_cast<KtBoss*>(GetHeroine());
    ASSERT_NE(boss, nullptr);

    // Happy, strength 2: twice "bonus_cstamina" (25) for every present customer, at most 100.
    for (KtClient* client : GetPresentClients())
        client->SetPatience(40.0f);
    GetPresentClients().front()->SetPatience(80.0f);
    board.ApplyMiniGameBonus(1, 2);
    EXPECT_FLOAT_EQ(GetPresentClients().front()->GetPatience(), 100.0f);
    for (size_t i = 1; i < GetPresentClients().size(); ++i)
        EXPECT_FLOAT_EQ(GetPresentClients()[i]->GetPatience(), 90.0f) << i;

    // Clean, strength 1: "bonus_wstamina" (40) for every cook.
    for (const auto& [name, worker] : GetWorkerMap())
        worker->AddTidiness(30.0f - worker->GetTidiness());
    for (const auto& [name, worker] : GetWorkerMap())
        ASSERT_FLOAT_EQ(worker->GetTidiness(), 30.0f) << name;
    board.ApplyMiniGameBonus(2, 1);
    for (const auto& [name, worker] : GetWorkerMap())
        EXPECT_FLOAT_EQ(worker->GetTidiness(), 70.0f) << name;

    // Speed: "bonus_speed_time3" seconds for strength 1, "bonus_speed_time4" for more; a running
    // bonus keeps the longer time.
    EXPECT_FALSE(boss->IsSpeedBonusOn());
    board.ApplyMiniGameBonus(3, 1);
    EXPECT_TRUE(boss->IsSpeedBonusOn());
    EXPECT_FLOAT_EQ(boss->GetSpeedBonusLeft(), 8.0f);
    EXPECT_FLOAT_EQ(boss->GetSpeed(), 230.0f + 130.0f);
    board.ApplyMiniGameBonus(3, 3);
    EXPECT_FLOAT_EQ(boss->GetSpeedBonusLeft(), 14.0f);
}

TEST(FloorBonusTargets, LevelOverridesLastOneLevel)
{
    PlayOptions options;
    options.fixtures = {"play/levels"};
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(94));
    const WorkerParams* sandwich = FindWorkerParams("sandwich", nullptr);
    const WorkerParams* salad = FindWorkerParams("salad", nullptr);
    ASSERT_NE(sandwich, nullptr);
    ASSERT_NE(salad, nullptr);
    // Named twice: the second element's values on top of the first's.
    EXPECT_TRUE(sandwich->overridden);
    EXPECT_FLOAT_EQ(sandwich->workTime, 3.0f);
    EXPECT_FLOAT_EQ(sandwich->tidinessDown, 20.0f);
    EXPECT_FLOAT_EQ(sandwich->tidinessUp, 8.0f);
    // The cook started at 50 and has recovered since, idle, for the few updates of the start.
    EXPECT_FLOAT_EQ(sandwich->overrideStartTidiness, 50.0f);
    EXPECT_GE(FindWorker("worker01")->GetTidiness(), 50.0f);
    EXPECT_LT(FindWorker("worker01")->GetTidiness(), 55.0f);
    EXPECT_FLOAT_EQ(salad->tidinessUp, 1.0f);
    EXPECT_FLOAT_EQ(salad->overrideStartTidiness, 100.0f);
    auto* boss = dynamic_cast<KtBoss*>(GetHeroine());
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->GetSpeed(), 460.0f);

    // The next level has the configured values again.
    ASSERT_TRUE(play.StartLevel(1));
    EXPECT_FALSE(sandwich->overridden);
    EXPECT_FLOAT_EQ(sandwich->workTime, 5.0f);
    EXPECT_FLOAT_EQ(sandwich->tidinessDown, 6.0f);
    EXPECT_FALSE(salad->overridden);
    EXPECT_FLOAT_EQ(salad->tidinessUp, 8.0f);
    boss = dynamic_cast<KtBoss*>(GetHeroine());
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->GetSpeed(), 230.0f);
}

} // namespace
