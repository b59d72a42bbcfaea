// A bar guest of the fourth day who orders a salad with a croissant (one joined order, "0704"),
// played through the harness: the croissant from the basket goes into a free hand as it is, and
// only a cook's dish taken while the croissant is in a hand joins it. Taken the other way round,
// the heroine holds the salad and the croissant in two hands, and the guest, who takes only the
// joined dish, turns her away at every click until she walks out; the croissant first, the salad
// joins it and the guest is served.
#include "game/floor/ClientEvent.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtWorker.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

constexpr int kCroissantDay = 4;
const char* const kOrder = "0704";

// The bar guest who arrived with the salad-and-croissant order, once waiting; null when none came.
KtClient* WaitForGuestOrdering(PlayHarness& play, const std::string& order)
{
    KtClient* found = nullptr;
    play.StepUntil(
        [&] {
            for (const auto& [name, client] : GetClientMap()) {
                const ClientEvent* event = client->GetEvent();
                if (name.rfind("client_sit", 0) != 0 && client->GetState() == KtClient::kWaiting && event &&
                    !event->orders.empty() && event->orders.front() == order) {
                    found = client;
                    return true;
                }
            }
            return false;
        },
        9000);
    return found;
}

std::string PlaceOf(const KtClient& guest)
{
    return "client_place" + guest.GetName().substr(6);
}

class JoinedOrder : public testing::Test
{
protected:
    void SetUp() override
    {
        play.Start();
        ASSERT_TRUE(play.SkipSplash());
        ASSERT_TRUE(play.StartLevel(kCroissantDay));
        floor = std::make_unique<FloorBot>(play);
        ASSERT_NE(floor->Boss(), nullptr);
        guest = WaitForGuestOrdering(play, kOrder);
        ASSERT_NE(guest, nullptr);
        place = PlaceOf(*guest);
        // She asks for the order; the guest thinks, then wants the joined dish.
        ASSERT_TRUE(floor->Visit(place));
        ASSERT_TRUE(floor->WaitState(guest, KtClient::kWaiting));
        ASSERT_EQ(guest->GetProductCode(), kOrder);
    }

    PlayHarness play;
    std::unique_ptr<FloorBot> floor;
    KtClient* guest = nullptr;
    std::string place;
};

TEST_F(JoinedOrder, TheSaladTakenBeforeTheCroissantStaysApartAndTheGuestTurnsItAway)
{
    ASSERT_TRUE(floor->Cook("table02", "worker02"));
    ASSERT_TRUE(floor->Visit("material01"));
    EXPECT_EQ(floor->Boss()->GetHand1(), "0700");
    EXPECT_EQ(floor->Boss()->GetHand2(), "0400");
    // Four clicks on her: each visit is turned away.
    for (int click = 0; click < 4; ++click) {
        ASSERT_TRUE(floor->Visit(place));
        EXPECT_EQ(guest->GetState(), KtClient::kWaiting);
        EXPECT_EQ(floor->Boss()->GetHand1(), "0700");
        EXPECT_EQ(floor->Boss()->GetHand2(), "0400");
        play.Steps(700);
    }
    ASSERT_TRUE(floor->WaitState(guest, KtClient::kAbsent, 20000));
    EXPECT_FALSE(guest->IsHappy());
}

// The salad and the croissant in her two hands, she is sent to the guest and, before she gets
// there, to two idle cooks. The guest turns her away, and a refused visit drops every click
// queued behind it: the cooks are not started and she stays by the guest. Clicks made after the
// refusal are carried out, one after the other.
TEST_F(JoinedOrder, ARefusalDropsTheClicksQueuedBehindItAndTheNextOnesAreCarriedOut)
{
    ASSERT_TRUE(floor->Cook("table02", "worker02"));
    ASSERT_TRUE(floor->Visit("material01"));
    ASSERT_EQ(floor->Boss()->GetHand1(), "0700");
    ASSERT_EQ(floor->Boss()->GetHand2(), "0400");
    KtWorker* first = FindWorker("worker01");
    KtWorker* second = FindWorker("worker03");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->GetState(), KtWorker::kIdle);
    ASSERT_EQ(second->GetState(), KtWorker::kIdle);

    for (const std::string& item : {place, std::string("table01"), std::string("table03")}) {
        ASSERT_TRUE(play.ClickItem(item));
        ASSERT_TRUE(play.Steps(20));
    }
    ASSERT_TRUE(play.StepUntil([&] { return floor->Idle(); }, 2000));
    EXPECT_EQ(floor->Boss()->GetCurrentPoint(), place);
    EXPECT_EQ(guest->GetState(), KtClient::kWaiting);
    EXPECT_EQ(first->GetState(), KtWorker::kIdle);
    EXPECT_EQ(second->GetState(), KtWorker::kIdle);
    play.Steps(300);
    EXPECT_EQ(floor->Boss()->GetCurrentPoint(), place);

    ASSERT_TRUE(play.ClickItem("table01"));
    ASSERT_TRUE(play.Steps(20));
    ASSERT_TRUE(play.ClickItem("table03"));
    ASSERT_TRUE(play.StepUntil([&] { return floor->Idle() && floor->Boss()->GetCurrentPoint() == "table03"; }, 2000));
    EXPECT_EQ(first->GetState(), KtWorker::kWorking);
    EXPECT_EQ(second->GetState(), KtWorker::kWorking);
}

TEST_F(JoinedOrder, TheCroissantTakenFirstJoinsTheSaladAndTheGuestIsServed)
{
    ASSERT_TRUE(floor->Visit("material01"));
    ASSERT_TRUE(floor->Cook("table02", "worker02"));
    EXPECT_EQ(floor->Boss()->GetHand1(), kOrder);
    EXPECT_EQ(floor->Boss()->GetHand2(), "");
    ASSERT_TRUE(floor->Visit(place));
    EXPECT_NE(guest->GetState(), KtClient::kWaiting);
    EXPECT_TRUE(guest->IsHappy());
    EXPECT_EQ(floor->Boss()->GetHand1(), "");
    const std::vector<std::string> lines = play.Trace().Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [this](const std::string& line) {
        return line.ends_with(" " + guest->GetName() + " served " + kOrder);
    }));
}

} // namespace
