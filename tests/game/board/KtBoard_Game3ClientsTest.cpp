// The concrete board and its customers: which arrivals are placed on which free customer, the
// tutorial's hold on arrivals, and the money, survival and VIP effects of what customers pay.
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ClientEvent.h"
#include "game/floor/ClientParams.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtClient.h"
#include "game/floor/LevelObjects.h"
#include "game/floor/LevelRules.h"
#include "game/shell/GameClock.h"
#include "tests/game/board/BoardXml.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using BoardTest::Parse;

// Holds the tutorial keys listed and records the keys fired.
class HoldingRules : public LevelRules
{
public:
    // Swaps this object in as the level rules and keeps the set it replaced, which the destructor
    // puts back. Fixtures holding one must therefore be destroyed in the reverse order of their
    // making.
    HoldingRules() { mOld = SetLevelRules(this); }
    ~HoldingRules() override { SetLevelRules(mOld); }
    // A copy would carry the same saved rules without being installed itself, and its destructor
    // would put them back too early.
    HoldingRules(const HoldingRules&) = delete;
    HoldingRules& operator=(const HoldingRules&) = delete;

    // With an empty set each key is allowed, so a test names just the keys it wants blocked.
    bool IsTutorialEventAllowed(int key) override { return held.count(key) == 0; }
    void FireTutorialEvent(int key) override { fired.push_back(key); }

    std::set<int> held;
    std::vector<int> fired;

private:
    LevelRules* mOld = nullptr;
};

// Exposes the level number and mode, so a test can choose career or survival without going through
// the level loader.
class ClientsBoard : public KtBoard_Game3
{
public:
    ClientsBoard() : KtBoard_Game3(nullptr, XmlNode()) {}
    void SetLevel(int level, bool survival)
    {
        mLevelNumber = level;
        mSurvival = survival;
    }
};

// One bar place and one table with their customers, on a board of its own.
class ClientsFloor
{
public:
    // The customer table is loaded before the scene creates the customers, then the level's
    // settings are applied to the created objects, and activation comes last. Later steps look up
    // by name what earlier ones made.
    ClientsFloor()
    {
        GameClock::Reset();
        // One clock step is a hundredth of a second, so Step(2) covers 0.02 seconds of game time.
        frameTime = 0.01f;
        const auto config =
            Parse("<root><clients patience_g_level='60' patience_y_level='30' patience_r_level='10'>"
                  "<client name='kid' client_patience_speed='10' client_money01_g='12'"
                  " client_losses_money='5' client_decision_timeout='1'/>"
                  "<client name='vip' client_patience_speed='10' client_losses_money='20'/>"
                  "</clients></root>");
        LoadClientsConfig(config->child("root"));
        const auto scene = Parse("<root><objects>"
                                 "<object class='item' name='client_place01'/>"
                                 "<object class='client' name='client01'/>"
                                 "<object class='item' name='client_sit_place01'/>"
                                 "<object class='client_sit' name='client_sit01'/>"
                                 "</objects></root>");
        CreateLevelObjects(scene->child("root"));
        const auto level =
            Parse("<level><objects><object name='client_place01'/><object name='client01'/>"
                  "<object name='client_sit_place01'/><object name='client_sit01'/></objects></level>");
        ApplyLevelObjectSettings(level->child("level"));
        ActivateAllItems();
    }
    // The body runs before the members are destroyed, so the customers go while the events, the
    // rules and the board still exist. The frame time and the clock are global and are put back
    // for the next test.
    ~ClientsFloor()
    {
        DestroyAllItems();
        UnloadClientTable();
        frameTime = 0.0f;
        GameClock::Reset();
    }
    ClientsFloor(const ClientsFloor&) = delete;
    ClientsFloor& operator=(const ClientsFloor&) = delete;

    // Builds an event with one person and one order, and returns a reference to it. The fixture
    // owns the event, so the reference stays good for the whole test.
    ClientEvent& Event(const std::string& type, const std::string& person = "kid", bool vip = false)
    {
        // Each event has its own heap allocation, so growth of the vector moves the pointers but
        // not the events that customers may still refer to.
        auto& event = events.emplace_back(std::make_unique<ClientEvent>());
        event->type = type;
        event->persons[0] = person;
        event->AddOrder("0600");
        event->vip = vip;
        // Held by the test as well, so a customer's release never deletes it.
        event->AddRef();
        return *event;
    }
    // The clock moves first, so each update of the items already sees the time of its own step.
    void Step(int count)
    {
        for (int i = 0; i < count; ++i) {
            GameClock::Advance();
            UpdateAllItems();
        }
    }

    ClientsBoard board;
    // Declared after the board: these rules go in once the board is constructed and come out
    // before it is destroyed.
    HoldingRules rules;
    std::vector<std::unique_ptr<ClientEvent>> events;
};

// With one place of each kind, a second arrival of the same kind has nowhere to go. That shows
// both the matching of kind to place and the refusal when full.
TEST(KtBoard_Game3Clients, ArrivalsGoToTheirKindOfPlace)
{
    ClientsFloor floor;
    KtClient* standing = FindClientByName("client01");
    KtClient* seated = FindClientByName("client_sit01");
    ASSERT_NE(standing, nullptr);
    ASSERT_NE(seated, nullptr);

    // The tutorial holds arrivals: nothing is placed.
    floor.rules.held = {5};
    EXPECT_FALSE(floor.board.SpawnClient(floor.Event("client")));
    EXPECT_FALSE(floor.board.SpawnClient(floor.Event("family")));
    EXPECT_FALSE(AnyClientPresent());
    floor.rules.held.clear();

    // The same kind of event that was refused under the hold is accepted once the key is released,
    // so the earlier refusal came from the rules and not from the floor.
    EXPECT_TRUE(floor.board.SpawnClient(floor.Event("client")));
    EXPECT_EQ(standing->GetState(), KtClient::kWaiting);
    // The kid's record gives no start patience, and the customer begins with the full 100.
    EXPECT_FLOAT_EQ(standing->GetPatience(), 100.0f);
    EXPECT_EQ(floor.rules.fired, std::vector<int>({1}));
    // The bar is full: a standing customer waits even though the table is free.
    EXPECT_FALSE(floor.board.SpawnClient(floor.Event("client")));
    EXPECT_EQ(seated->GetState(), KtClient::kAbsent);
    EXPECT_TRUE(floor.board.SpawnClient(floor.Event("family")));
    EXPECT_EQ(seated->GetState(), KtClient::kWaiting);
    EXPECT_FALSE(floor.board.SpawnClient(floor.Event("family")));
    // Unknown kinds are never placed.
    EXPECT_FALSE(floor.board.SpawnClient(floor.Event("other")));
    // Two arrivals were placed and key 1 was fired twice. The refused ones fired nothing.
    EXPECT_EQ(floor.rules.fired, std::vector<int>({1, 1}));
}

// Both customers walk out because their patience runs out. The first shows the floor under the
// money, the second what a VIP adds.
TEST(KtBoard_Game3Clients, PenaltiesKeepTheMoneyAtZeroAndAVipMarksTheLevel)
{
    ClientsFloor floor;
    auto level = Parse(R"(<level><params normal="100" expert="200"/></level>)");
    auto scene = Parse("<root/>");
    floor.board.SetLevel(3, false);
    floor.board.LoadLevelData(scene->child("root"), level->child("level"));
    // Less than the kid's loss of 5, so a plain subtraction would give 3 - 5 = -2. The expected
    // balance is 0.
    floor.board.AddMoney(3);
    ASSERT_TRUE(floor.board.SpawnClient(floor.Event("client")));
    KtClient* client = FindClientByName("client01");
    // Leaves so little patience that two clock steps use it up, which spares the test the full
    // wait from 100.
    client->SetPatience(0.05f);
    floor.Step(2);
    EXPECT_EQ(client->GetState(), KtClient::kAbsent);
    EXPECT_EQ(floor.board.GetMoney(), 0);
    // An ordinary walk-out costs money but leaves the VIP mark unset, so the mark seen below must
    // come from the second customer.
    EXPECT_FALSE(floor.board.IsVipLost());

    ASSERT_TRUE(floor.board.SpawnClient(floor.Event("family", "vip", true)));
    KtClient* vip = FindClientByName("client_sit01");
    vip->SetPatience(0.05f);
    floor.Step(2);
    EXPECT_EQ(vip->GetState(), KtClient::kAbsent);
    EXPECT_TRUE(floor.board.IsVipLost());
    // Unloads while both documents are still alive. They were declared after the floor and would
    // otherwise be destroyed before its board.
    floor.board.UnloadLevelData();
}

} // namespace
