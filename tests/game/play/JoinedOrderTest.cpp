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
