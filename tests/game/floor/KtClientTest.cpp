// Customers: patience and its colours, scandals, serving, payments and penalties, the free pools
// with their reuse pause, and the shadows of their places.
#include "game/floor/KtClient.h"

#include "game/floor/ClientBoard.h"
#include "game/floor/ClientEvent.h"
#include "game/floor/ClientParams.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClientSit.h"
#include "game/floor/KtClientStand.h"
#include "game/floor/KtItemBonus.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtStatus_HP_Client.h"
#include "game/floor/LevelBonusValues.h"
#include "game/floor/LevelObjects.h"
#include "game/floor/PlaceOccupant.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameRandom.h"
#include "tests/game/floor/FloorRulesSupport.h"
#include "tests/game/floor/ItemTestSupport.h"
#include "tests/game/floor/LogCapture.h"

#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

using namespace ItemTest;

namespace {

// Patience levels 60/30/10. "kid" loses 10 patience a second, makes scandals at 20 or below
// every 5 s; "biz" decides at once; "slow" hardly loses patience.
const char* const kClientConfig =
    "<root><clients patience_g_level='60' patience_y_level='30' patience_r_level='10'"
    " scandal_effect='8' client_scandal_bubble_present='2.5'>"
    "<client name='kid' client_patience_speed='10' client_decision_timeout='1' client_eating_time='4'"
    " client_money01_g='12' client_money01_y='9' client_money01_r='6' client_losses_money='5'"
    " client_scandal_level='20' client_scandal_timeout='5' client_bonus_time_effect='15'/>"
    "<client name='biz' client_patience_speed='10' client_decision_timeout='0' client_eating_time='4'"
    " client_money01_g='15' client_money01_y='13' client_money01_r='8' client_losses_money='8'"
    " client_scandal_level='20' client_scandal_timeout='5' client_bonus_time_effect='12'/>"
    "<client name='gran' client_patience_speed='1' client_decision_timeout='2' client_eating_time='4'"
    " client_money01_g='10' client_money01_y='11' client_money01_r='7' client_losses_money='6'"
    " client_scandal_level='20' client_scandal_timeout='5' client_bonus_time_effect='18'/>"
    "<client name='slow' client_patience_speed='0.5' client_decision_timeout='1' client_eating_time='4'"
    " client_money01_g='20' client_money01_y='10' client_money01_r='5' client_losses_money='3'"
    " client_scandal_level='0' client_scandal_timeout='5' client_bonus_time_effect='0'/>"
    "</clients><level client_pause='2'/></root>";

// The suffix ties the pieces together: with "02" this yields client_place02, its shadow
// bar01_shadow02 and the customer client02. The activation test relies on that pairing, so place
// and customer must keep the same digits.
std::string StandingPlace(const std::string& n)
{
    return "<object class='item' name='client_place" + n + "'><part name='bar01_shadow" + n +
           "'/><part name='bar'/><part name='client_money'/></object>"
           "<object class='client' name='client" +
           n + "'><part name='client_stand_down'/><part name='client_stand_up'/><part name='cash'/></object>";
}

// One table with four numbered shadows, and one group object that holds the bodies of up to four
// persons. Shadow names count from 01, while seats are addressed from 0.
std::string SeatedPlace(const std::string& n)
{
    std::string text = "<object class='item' name='client_sit_place" + n + "'>";
    for (int i = 1; i <= 4; ++i)
        text += "<part name='client_table01_shadow0" + std::to_string(i) + "'/>";
    text += "<part name='client_money'/></object><object class='client_sit' name='client_sit" + n + "'>";
    // The three body parts repeat under the same names for each seat, so only their order tells
    // the seats apart: FindPart(part, 2) means the third set.
    for (int i = 0; i < 4; ++i)
        text += "<part name='client_sitting_down'/><part name='client_sitting_up'/>"
                "<part name='client_sitting_head'/>";
    return text + "<part name='cash'/></object>";
}

// Three parts share the name 'cash', so here too the order of the parts is all that distinguishes
// them.
const char* const kBonus = "<object class='item_bonus' name='bonus'><part name='cash'/><part "
                           "name='cash'/><part name='cash'/></object>";

// The bonus object goes into every scene, ahead of the places, so a test that passes its own
// places still gets the cash pop-ups.
std::string ClientScene(const std::string& places)
{
    return std::string("<root><objects>") + kBonus + places + "</objects></root>";
}

// Level settings naming every object of the scene.
std::string LevelFor(const std::string& scene)
{
    // Reads the names back out of the scene text, so a test can change its objects without keeping
    // a second list in step.
    std::string level = "<level><objects>";
    // The blank after "<object" keeps the enclosing "<objects>" tag from matching. Searching on
    // from at + 1 moves past the hit just handled.
    for (size_t at = scene.find("<object "); at != std::string::npos; at = scene.find("<object ", at + 1)) {
        // Six is the length of name=' and so leads to the first letter of the name. The first name
        // after the tag is the object's own, because its parts come later in the text.
        const size_t start = scene.find("name='", at) + 6;
        level += "<object name='" + scene.substr(start, scene.find('\'', start) - start) + "'/>";
    }
    return level + "</objects></level>";
}

// Still clips (they never end) of the customers' bodies for the skins used here.
std::string BodyClips(const std::string& part)
{
    // Part, skin and clip are joined without a separator, as in "client_stand_upkididle_green".
    // Four skins with ten clips each give 40 entries per part; a test with a new skin needs that
    // skin added here.
    std::string text;
    for (const char* skin : {"kid", "biz", "gran", "slow"})
        for (const char* clip : {"direct_green", "direct_yellow", "idle_green", "idle_yellow", "discontent",
                                 "idle_thinking", "scandal", "go_happy", "go_unhappy", "eating_process"})
            text += Clip(part + skin + clip);
    return text;
}

// Adds only a count of the walkouts. The freeze, the held rules and the list of fired rule numbers
// that the tests use come from the base class.
class ClientRules : public FakeRules
{
public:
    void FailNoWalkouts() override { ++walkouts; }
    int walkouts = 0;
};

// Takes the place of the current board for as long as it lives and keeps what the customers
// report. Copying is forbidden because a copy would put the old board back a second time.
class RecordingClientBoard : public ClientBoard
{
public:
    RecordingClientBoard() { mOld = SetClientBoard(this); }
    ~RecordingClientBoard() override { SetClientBoard(mOld); }
    RecordingClientBoard(const RecordingClientBoard&) = delete;
    RecordingClientBoard& operator=(const RecordingClientBoard&) = delete;

    // Payments and penalties land in one signed list in the order they come, so a test that
    // compares the whole list also notices an extra or doubled booking.
    void AddMoney(int amount) override { money.push_back(amount); }
    void ApplySurvivalLifeLoss() override { ++livesLost; }
    void SetVipLost() override { vipLost = true; }

    std::vector<int> money;
    int livesLost = 0;
    bool vipLost = false;

private:
    // The board that was set before; the destructor hands it back so that the next fixture starts
    // from the same situation.
    ClientBoard* mOld = nullptr;
};

// Events handed to the customers; the fixture owns them.
class EventKeeper : public ClientEventOwner
{
public:
    // Only the address is noted. The event itself stays in the fixture's deque, so a test can
    // still read its refCount after the release.
    void OnEventReleased(ClientEvent& event) override { released.push_back(&event); }
    std::vector<ClientEvent*> released;
};

// Two standing places and one table, the cash pop-ups and the heroine, loaded and activated on
// a clock of 10 ms steps.
class ClientFloor
{
public:
    // Sets up everything in dependency order: clock and clips, then the customer table, then the
    // objects, the heroine and at last the activation. The default scene has two standing places
    // and one table.
    explicit ClientFloor(const std::string& places = StandingPlace("01") + StandingPlace("02") +
                                                     SeatedPlace("01"))
    {
        // A fixed seed makes each run draw the same random numbers, so expected clips and times
        // can be repeated.
        SeedGameRandom(5);
        GameClock::Reset();
        // 0.01 s per step means 100 steps are one second; the step counts in the tests are all
        // worked out from this.
        frameTime = 0.01f;
        // The clip files have to be on disk before the objects that show them are created.
        folder.WriteClips("client_stand_up", BodyClips("client_stand_up"));
        folder.WriteClips("client_sitting_up", BodyClips("client_sitting_up"));
        const auto config = Document(kClientConfig);
        // The customer table is loaded before the objects are activated, and both loaders read
        // from the same small document.
        LoadClientsConfig(config->child("root"));
        LoadLevelBonusValues(config->child("root"));
        const std::string scene = ClientScene(places);
        const auto sceneDocument = Document(scene);
        // Objects are created from the scene first; the level settings then refer to them by name.
        CreateLevelObjects(sceneDocument->child("root"));
        const auto levelDocument = Document(LevelFor(scene));
        ApplyLevelObjectSettings(levelDocument->child("level"));
        // The heroine is not part of the scene text, so she is created by hand, registered as an
        // item and named as heroine before activation.
        boss = new KtBoss();
        AddItem(boss);
        SetHeroine(boss);
        // Activation comes last because it matches customers to their places by name and fills the
        // pools, for which all objects have to exist.
        ActivateAllItems();
    }
    // Items go first, while the customer table is still loaded. The body of a destructor runs
    // before the members are destroyed, so customers still present can give their events back to a
    // living keeper.
    ~ClientFloor()
    {
        DestroyAllItems();
        UnloadClientTable();
        frameTime = 0.0f;
        GameClock::Reset();
    }
    ClientFloor(const ClientFloor&) = delete;
    ClientFloor& operator=(const ClientFloor&) = delete;

    // Each call adds a new event and returns a reference into the deque. The event starts with no
    // holder; the customer that is spawned with it raises refCount to 1.
    ClientEvent& Event(const std::string& type, std::array<std::string, 4> persons,
                       std::vector<std::string> orders, bool vip = false)
    {
        // Adding at the end of a deque leaves references to the earlier events valid. A vector
        // could move them while customers still point to them.
        ClientEvent& event = events.emplace_back();
        event.owner = &keeper;
        event.type = type;
        event.persons = std::move(persons);
        for (const std::string& order : orders)
            event.AddOrder(order);
        event.vip = vip;
        return event;
    }
    // Spawns from the standing pool and returns null if its front customer cannot be taken. Only
    // the first of the four persons is filled in; the others stay empty strings.
    KtClientStand* Stand(const std::string& skin, std::vector<std::string> orders = {"0600"},
                         float patience = 100.0f, bool vip = false)
    {
        if (!SpawnStandingClient(Event("client", {skin}, std::move(orders), vip), 0, patience))
            return nullptr;
        // Relies on a new customer being added at the end of the present ones, which is where
        // LastSpawned looks.
        return dynamic_cast<KtClientStand*>(FindClientByName(LastSpawned()));
    }
    // Like Stand, but for the table: the position in persons is the seat, and an empty string
    // leaves that seat free.
    KtClientSit* Group(std::array<std::string, 4> persons, std::vector<std::string> orders = {"0600"},
                       float patience = 100.0f)
    {
        if (!SpawnSittingGroup(Event("family", std::move(persons), std::move(orders)), 0, patience))
            return nullptr;
        return dynamic_cast<KtClientSit*>(FindClientByName(LastSpawned()));
    }
    // Needs at least one customer present, since back() on an empty list is undefined. Stand and
    // Group ask only after a successful spawn.
    std::string LastSpawned() const { return GetPresentClients().back()->GetName(); }

    // The clock moves before the items, so an update already sees the time of its own step.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            GameClock::Advance();
            UpdateAllItems();
        }
    }
    // Steps until the condition holds; the steps taken (-1: not within the limit).
    template <typename Condition> int StepUntil(Condition condition, int limit = 10000)
    {
        // The condition is tested before each step, so 0 means that it held from the start. The
        // default limit of 10000 steps is 100 s of game time, far beyond the waits used here.
        for (int steps = 0; steps <= limit; ++steps) {
            if (condition())
                return steps;
            Step();
        }
        return -1;
    }
    // The heroine's test and act at the customer's place, as when she arrives there.
    bool Serve(KtClient* client, const std::string& hand1, const std::string& hand2 = "")
    {
        // The hands are filled before the question, so they keep the new contents even if the
        // customer refuses. The result tells only whether she was accepted; what she holds
        // afterwards has to be read from the heroine.
        boss->SetHands(hand1, hand2);
        // With true the call only asks whether serving is possible; with false it carries it out.
        // Asking first keeps a refused visit from being carried out.
        if (!client->Interact(boss, true))
            return false;
        client->Interact(boss, false);
        return true;
    }
    int Count(const std::string& line) const
    {
        // Whole lines have to match, so "client01 pays 1" does not count a line "client01 pays
        // 12".
        return int(std::count(trace.lines.begin(), trace.lines.end(), line));
    }

    ScratchFolder folder;
    ItemWorld world;
    ClientRules rules;
    RecordingClientBoard board;
    TraceCapture trace;
    EventKeeper keeper;
    // Holds the events for the whole life of the fixture. Customers and the keeper have only
    // pointers to them, so nothing may be removed here while a test runs.
    std::deque<ClientEvent> events;
    // Plain pointer for convenience: she is handed over with AddItem, and the fixture does not
    // delete her itself.
    KtBoss* boss = nullptr;
};

TEST(KtClient, ActivationPutsEveryCustomerHiddenIntoItsPool)
{
    ClientFloor floor;
    // Pool order follows the order of the scene, and spawning takes from the front. That is why
    // the first standing customer in the tests is client01.
    ASSERT_EQ(GetStandingPool().size(), 2u);
    EXPECT_EQ(GetStandingPool()[0]->GetName(), "client01");
    EXPECT_EQ(GetStandingPool()[1]->GetName(), "client02");
    ASSERT_EQ(GetSittingPool().size(), 1u);
    EXPECT_FALSE(AnyClientPresent());
    // The map holds standing customers and groups alike, so these checks cover both kinds.
    for (const auto& [name, client] : GetClientMap()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(client->IsVisible());
        EXPECT_EQ(client->GetState(), KtClient::kAbsent);
        EXPECT_FALSE(client->HasStatus());
        ASSERT_NE(client->GetPlace(), nullptr);
        ASSERT_NE(client->GetMoneyPart(), nullptr);
        EXPECT_FALSE(client->GetMoneyPart()->IsVisible());
    }
    auto* stand = dynamic_cast<KtClientStand*>(FindClientByName("client02"));
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->GetPlace()->GetName(), "client_place02");
    ASSERT_NE(stand->GetShadowPart(), nullptr);
    EXPECT_EQ(stand->GetShadowPart()->GetName(), "bar01_shadow02");
    EXPECT_FALSE(stand->GetBarPart()->IsVisible());
    // The places lead to their customers by name.
    EXPECT_EQ(LocatePlaceOccupant(*FindItem("client_place02")), stand);
    // Place and customer have different names, so a place is resolved through its occupant.
    // Looking up a place's name among the customers finds nothing, as the next check shows.
    EXPECT_EQ(LocatePlaceOccupant(*FindItem("client_sit_place01")), FindClientByName("client_sit01"));
    EXPECT_EQ(FindClientByName("client_place01"), nullptr);
}

TEST(KtClient, SpawnShowsTheCustomerWaitingWithoutAnOrder)
{
    ClientFloor floor;
    KtClientStand* client = floor.Stand("kid", {"0600", "0807"});
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetName(), "client01");
    EXPECT_TRUE(client->IsVisible());
    EXPECT_TRUE(client->IsPresent());
    EXPECT_FALSE(client->IsInPool());
    EXPECT_EQ(client->GetState(), KtClient::kWaiting);
    // Two orders are waiting in the event, yet no product is shown: the first is taken up only
    // when the heroine has paid her first visit and the thinking time is over.
    EXPECT_EQ(client->GetProductCode(), "");
    // A customer starts with the "direct" clip of its colour. The "idle" clips appear when waiting
    // is entered again, for instance after a colour change.
    EXPECT_EQ(client->GetCurrentClip(), "direct_green");
    EXPECT_TRUE(client->GetBarPart()->IsVisible());
    EXPECT_TRUE(client->GetShadowPart()->IsVisible());
    // The customer holds the event from the spawn on and lets go of it when leaving, on a restart
    // or on destruction.
    EXPECT_EQ(client->GetEvent()->refCount, 1);
    ASSERT_NE(client->GetParams(), nullptr);
    EXPECT_EQ(floor.rules.fired, std::vector<int>());
    std::string word;
    std::string group;
    EXPECT_TRUE(client->GetStatusWord(word));
    EXPECT_EQ(word, "ready");
    EXPECT_TRUE(client->GetStatusGroup(group));
    EXPECT_EQ(group, "client");
    EXPECT_EQ(GetStandingPool().size(), 1u);
    EXPECT_TRUE(AnyClientPresent());
}

TEST(KtClient, PatienceColourCrossingsRestartTheIdleClip)
{
    struct Case
    {
        // Patience at the spawn, chosen just above a level so that one step of 0.1 crosses it:
        // 60.05 becomes 59.95.
        float start;
        int steps;
        const char* clip;
        // Trace line that has to appear exactly once, or null where only the clip is compared.
        const char* line;
    };
    // 10 patience per second: 0.1 per step.
    const Case cases[] = {
        {60.05f, 1, "idle_yellow", "client01 patience below 60"},
        {30.05f, 1, "discontent", "client01 patience below 30"},
        {10.05f, 1, "discontent", "client01 patience below 10"},
        // Exactly at a level is already the lower colour for the clip.
        {60.0f, 1, "direct_green", nullptr},
    };
    // Each case gets a floor of its own, so the counted trace lines and the pools start fresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        ClientFloor floor;
        KtClientStand* client = floor.Stand("kid", {"0600"}, c.start);
        ASSERT_NE(client, nullptr);
        floor.Step(c.steps);
        EXPECT_EQ(client->GetCurrentClip(), c.clip);
        // Null belongs to the start at exactly 60. Falling from 60.0 to 59.9 leaves the clip of
        // the arrival running, because the customer was not above the level before.
        if (c.line) {
            EXPECT_EQ(floor.Count(c.line), 1);
        }
    }
    // A rise across a level (the happy bonus) re-enters waiting with the new colour.
    ClientFloor floor;
    KtClientStand* client = floor.Stand("kid", {"0600"}, 25.0f);
    // Entering waiting by hand replaces the arrival clip with the one for the current patience, so
    // the later change to idle_green can be put down to the rise alone.
    client->SetState(KtClient::kWaiting);
    EXPECT_EQ(client->GetCurrentClip(), "discontent");
    // 25 + 40 = 65 passes 30 and 60 in one go; the clip goes straight to the colour of the final
    // value.
    SpreadPatience(1, 40.0f, nullptr);
    EXPECT_FLOAT_EQ(client->GetPatience(), 65.0f);
    EXPECT_EQ(client->GetCurrentClip(), "idle_green");
    EXPECT_EQ(floor.Count("client01 patience above 60"), 1);
    // 65 + 80 would be 145, but patience is capped at 100.
    SpreadPatience(1, 80.0f, nullptr);
    EXPECT_FLOAT_EQ(client->GetPatience(), 100.0f);
}

TEST(KtClient, MeterIsGreenAtTheLevelWhileTheClipNeedsMore)
{
    // The meter carries the same suffix 01 as the customer, and the test expects it to belong to
    // client01 after the spawn.
    ClientFloor floor(
        StandingPlace("01") +
        "<object class='status_hp_client' name='status_hp_client01'><part name='status_hp_client_back'/>"
        "<part name='status_hp_client'/><part name='status_hp_client_smile'/></object>");
    auto* meter = dynamic_cast<KtStatus_HP_Client*>(FindItem("status_hp_client01"));
    ASSERT_NE(meter, nullptr);
    KtClientStand* client = floor.Stand("slow", {"0600"}, 60.0f, true);
    ASSERT_NE(client, nullptr);
    // Without any loss the value stays at exactly 60 through the step. Even the 0.005 that "slow"
    // loses per step would push it below the level.
    PeekClientParams("slow")->patienceSpeed = 0.0f;
    client->SetState(KtClient::kWaiting);
    floor.Step();
    EXPECT_FLOAT_EQ(client->GetPatience(), 60.0f);
    // The same 60.0 is read in two ways: the clip wants more than 60 for green, while the meter
    // accepts 60 itself. Whoever changes one comparison should not align the other by accident.
    EXPECT_EQ(client->GetCurrentClip(), "idle_yellow");
    EXPECT_EQ(meter->GetOwner(), client);
    // The VIP's meter face, green at exactly the green level.
    EXPECT_EQ(meter->GetFaceClip(), "vip_greenidle");
}

TEST(KtClient, ScandalsComeOneIntervalApartAndDrainTheOthers)
{
    ClientFloor floor;
    // A group that eats for the whole test, and an angry customer that keeps its patience.
    PeekClientParams("slow")->eatingTime = 100.0f;
    // Keeps the angry customer at 15, under its scandal level of 20, so it neither recovers nor
    // walks out while two scandals are timed.
    PeekClientParams("kid")->patienceSpeed = 0.0f;
    // "slow" has scandal level 0, so the group and the other standing customer make no scandals of
    // their own and only client01 is counted.
    KtClientSit* eating = floor.Group({"slow"}, {"0600"}, 90.0f);
    ASSERT_NE(eating, nullptr);
    // The first visit only takes the order; the second, with the product in hand, starts the meal.
    ASSERT_TRUE(floor.Serve(eating, ""));
    floor.StepUntil([&] { return eating->GetState() == KtClient::kWaiting; });
    ASSERT_TRUE(floor.Serve(eating, "0600"));
    ASSERT_EQ(eating->GetState(), KtClient::kEating);
    KtClientStand* angry = floor.Stand("kid", {"0600"}, 15.0f);
    KtClientStand* other = floor.Stand("slow", {"0600"}, 90.0f);
    ASSERT_NE(angry, nullptr);
    ASSERT_NE(other, nullptr);

    // No step lies between the spawn and this line, so the time is also the start of the first
    // scandal interval.
    const float arrival = gameTime;
    const float otherBefore = other->GetPatience();
    const float eatingBefore = eating->GetPatience();
    // The first scandal: one interval (5 s) after arrival.
    const int steps = floor.StepUntil([&] { return floor.Count("client01 scandal") == 1; });
    // Rules out -1, the result for a scandal that did not come within the limit, as well as one at
    // the very moment of arrival.
    ASSERT_GT(steps, 0);
    EXPECT_NEAR(gameTime - arrival, 5.0f, 0.05f);
    EXPECT_EQ(angry->GetCurrentClip(), "scandal");
    // Two losses add up: 8 from the scandal and 0.5 per second of waiting. After 5 s that is 90 -
    // 8 - 2.5 = 79.5.
    EXPECT_NEAR(other->GetPatience(), otherBefore - 8.0f - 0.5f * (gameTime - arrival), 0.05f);
    // The eating group loses patience to the scandal too.
    EXPECT_NEAR(eating->GetPatience(), eatingBefore - 8.0f, 0.001f);
    // The one who makes the scandal is not drained by it.
    EXPECT_FLOAT_EQ(angry->GetPatience(), 15.0f);
    std::string word;
    std::string group;
    ASSERT_TRUE(angry->GetStatusWord(word));
    EXPECT_EQ(word, "scandal");
    angry->GetStatusGroup(group);
    EXPECT_EQ(group, "aggro");
    // The bubble shows it for 2.5 s.
    floor.Step(249);
    angry->GetStatusWord(word);
    EXPECT_EQ(word, "scandal");
    floor.Step(2);
    angry->GetStatusWord(word);
    EXPECT_EQ(word, "ready");
    // The next one after the scandal interval.
    const float first = gameTime - 2.51f;
    floor.StepUntil([&] { return floor.Count("client01 scandal") == 2; });
    EXPECT_NEAR(gameTime - first, 5.0f, 0.05f);
}

TEST(KtClient, WalksOutOneUpdateAfterPatienceReachedZero)
{
    ClientFloor floor;
    // The loss is 0.1 per step, so 0.15 goes to 0.05 and then to 0.
    KtClientStand* client = floor.Stand("kid", {"0600"}, 0.15f);
    ASSERT_NE(client, nullptr);
    floor.Step();
    EXPECT_NEAR(client->GetPatience(), 0.05f, 1e-4f);
    floor.Step();
    // At 0 the customer still waits for one update.
    EXPECT_EQ(client->GetPatience(), 0.0f);
    EXPECT_FALSE(client->IsHappy());
    EXPECT_EQ(client->GetState(), KtClient::kWaiting);
    EXPECT_TRUE(floor.board.money.empty());
    floor.Step();
    EXPECT_EQ(client->GetState(), KtClient::kAbsent);
    // The penalty is client_losses_money of "kid", booked as a negative amount.
    EXPECT_EQ(floor.board.money, std::vector<int>({-5}));
    EXPECT_EQ(floor.rules.walkouts, 1);
    EXPECT_EQ(floor.board.livesLost, 1);
    EXPECT_FALSE(floor.board.vipLost);
    EXPECT_EQ(floor.Count("client01 penalty -5"), 1);
    EXPECT_EQ(floor.Count("bonus cash -5 at client01"), 1);
    EXPECT_EQ(floor.Count("client01 clip go_unhappy"), 1);
    EXPECT_FALSE(client->IsVisible());
    EXPECT_FALSE(client->IsPresent());
    EXPECT_TRUE(client->IsInPool());
    EXPECT_EQ(client->GetEvent(), nullptr);
    EXPECT_EQ(floor.keeper.released.size(), 1u);
    // The same rule number is fired as after a payment in the serving table.
    EXPECT_EQ(floor.rules.fired, std::vector<int>({3}));
    // A VIP walking out marks the level.
    KtClientStand* vip = floor.Stand("kid", {"0600"}, 0.05f, true);
    ASSERT_NE(vip, nullptr);
    floor.Step(2);
    EXPECT_TRUE(floor.board.vipLost);
}

TEST(KtClient, FreezeAndTheTutorialKeepPatienceButTheHappyBonusRaisesIt)
{
    ClientFloor floor;
    KtClientStand* client = floor.Stand("kid", {"0600"}, 50.0f);
    ASSERT_NE(client, nullptr);
    // Remembered as a point in time, so that a later deadline shows how far the freeze pushed it.
    const float scandalDeadline = client->GetScandalTimer().GetDeadline();
    floor.rules.frozen = true;
    // 100 steps are one second, which would cost "kid" 10 patience without the freeze.
    floor.Step(100);
    EXPECT_FLOAT_EQ(client->GetPatience(), 50.0f);
    // The frozen second does not count toward the next scandal.
    EXPECT_NEAR(client->GetScandalTimer().GetDeadline(), scandalDeadline + 1.0f, 1e-3f);
    // The freeze stops only the loss; a gift still arrives and 50 becomes 70.
    SpreadPatience(1, 20.0f, nullptr);
    EXPECT_FLOAT_EQ(client->GetPatience(), 70.0f);
    // With 2 as the first argument this customer gets nothing, so the value stays at 70.
    SpreadPatience(2, 20.0f, nullptr);
    EXPECT_FLOAT_EQ(client->GetPatience(), 70.0f);
    floor.rules.frozen = false;
    // Holding rule 1 stops the loss in the same way, now without the freeze.
    floor.rules.held = {1};
    floor.Step(100);
    EXPECT_FLOAT_EQ(client->GetPatience(), 70.0f);
    floor.rules.held.clear();
    floor.Step(100);
    // With both released, one second costs 10 again. The tolerance covers the rounding of 100
    // small subtractions.
    EXPECT_NEAR(client->GetPatience(), 60.0f, 0.01f);
}

TEST(KtClient, ServingTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> orders;
        // Take the first order before serving.
        bool ordered;
        // What she carries on arrival; after1 and after2 are what she has left once the visit is
        // over, whether it was accepted or not.
        std::string hand1;
        std::string hand2;
        bool accepted;
        std::string after1;
        std::string after2;
        int state;
    };
    const Case cases[] = {
        {"first visit thinks even with the product",
         {"0600"},
         false,
         "0600",
         "",
         true,
         "0600",
         "",
         KtClient::kThinking},
        {"first hand", {"0600"}, true, "0600", "0700", true, "0700", "", KtClient::kAbsent},
        {"second hand", {"0600"}, true, "0700", "0600", true, "0700", "", KtClient::kAbsent},
        {"super", {"0600"}, true, "super", "", true, "", "", KtClient::kAbsent},
        {"super in the second hand", {"0600"}, true, "0800", "super", true, "0800", "", KtClient::kAbsent},
        {"another order follows", {"0600", "0807"}, true, "0600", "", true, "", "", KtClient::kThinking},
        {"wrong product", {"0600"}, true, "0700", "0800", false, "0700", "0800", KtClient::kWaiting},
        {"a lone second hand is compacted",
         {"0600"},
         true,
         "",
         "0700",
         false,
         "0700",
         "",
         KtClient::kWaiting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientFloor floor;
        KtClientStand* client = floor.Stand("kid", c.orders);
        ASSERT_NE(client, nullptr);
        // Goes through the first visit with empty hands and waits out the decision time, so the
        // visit under test meets a customer that shows its first order.
        if (c.ordered) {
            ASSERT_TRUE(floor.Serve(client, ""));
            ASSERT_EQ(client->GetState(), KtClient::kThinking);
            floor.StepUntil([&] { return client->GetState() == KtClient::kWaiting; });
            ASSERT_EQ(client->GetProductCode(), c.orders[0]);
            // Clears what the preparation fired, so that the comparison below sees only the rules
            // of the serving itself.
            floor.rules.fired.clear();
        }
        EXPECT_EQ(floor.Serve(client, c.hand1, c.hand2), c.accepted);
        // Contents always end up in the first hand if only one thing is left: serving 0600 from
        // the first hand moves 0700 over from the second.
        EXPECT_EQ(floor.boss->GetHand1(), c.after1);
        EXPECT_EQ(floor.boss->GetHand2(), c.after2);
        EXPECT_EQ(client->GetState(), c.state);
        // A first visit is accepted but brings no money, even with the right product in hand, and
        // takes nothing from her.
        const bool paid = c.accepted && c.ordered;
        EXPECT_EQ(floor.board.money.size(), paid ? 1u : 0u);
        if (paid) {
            EXPECT_EQ(floor.rules.fired, std::vector<int>({3}));
        }
    }
}

TEST(KtClient, OnlyTheHeroineServesAWaitingCustomer)
{
    ClientFloor floor;
    KtClientStand* client = floor.Stand("kid");
    // An ordinary item that is not registered as heroine; like a null visitor it is turned away
    // although the customer is waiting.
    KtItem stranger;
    EXPECT_FALSE(client->Interact(&stranger, true));
    EXPECT_FALSE(client->Interact(nullptr, true));
    ASSERT_TRUE(floor.Serve(client, ""));
    // Thinking: nothing to serve.
    EXPECT_TRUE(client->IsBusy());
    // While the customer thinks, even the heroine is refused, so a second visit cannot cut the
    // decision short.
    EXPECT_FALSE(client->Interact(floor.boss, true));
    std::string word;
    client->GetStatusWord(word);
    EXPECT_EQ(word, "think");
    // Ready after the decision time (1 s) with its first order; the tutorial hears of it.
    EXPECT_NEAR(floor.StepUntil([&] { return client->GetState() == KtClient::kWaiting; }), 100, 1);
    EXPECT_EQ(floor.rules.fired, std::vector<int>({4}));
    client->GetStatusWord(word);
    EXPECT_EQ(word, "0600");
    // Nobody on this floor orders 0700. "super" is known although it stands in no order.
    EXPECT_TRUE(IsKnownProduct("0600"));
    EXPECT_FALSE(IsKnownProduct("0700"));
    EXPECT_TRUE(IsKnownProduct("super"));
}

TEST(KtClient, StandingPaymentsByColourAndTwoOrdersPayTwice)
{
    struct Case
    {
        float patience;
        int paid;
    };
    // Green above 60, yellow above 30, else red.
    const Case cases[] = {{100.0f, 12}, {60.5f, 12}, {60.0f, 9}, {30.5f, 9}, {30.0f, 6}, {1.0f, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patience);
        ClientFloor floor;
        KtClientStand* client = floor.Stand("kid", {"0600"});
        ASSERT_TRUE(floor.Serve(client, ""));
        floor.StepUntil([&] { return client->GetState() == KtClient::kWaiting; });
        // Set right before serving with no step in between, so the colour is decided by exactly
        // this value: 60.0 already pays the yellow 9 and 30.0 the red 6.
        client->SetPatience(c.patience);
        ASSERT_TRUE(floor.Serve(client, "0600"));
        EXPECT_EQ(floor.board.money, std::vector<int>({c.paid}));
        EXPECT_EQ(floor.Count("client01 pays " + std::to_string(c.paid)), 1);
        EXPECT_EQ(floor.Count("bonus cash " + std::to_string(c.paid) + " at client01"), 1);
        // The money lies at the place, so it stays visible although the customer has already left.
        EXPECT_TRUE(client->GetMoneyPart()->IsVisible());
    }
    // Two orders: paid once per order at the colour when served, refreshed by the bonus
    // patience after each payment.
    ClientFloor floor;
    KtClientStand* client = floor.Stand("kid", {"0600", "0700"});
    ASSERT_TRUE(floor.Serve(client, ""));
    floor.StepUntil([&] { return client->GetState() == KtClient::kWaiting; });
    client->SetPatience(50.0f);
    ASSERT_TRUE(floor.Serve(client, "0600"));
    // Payment comes before the bonus: at 50 the yellow 9 is paid and only then 15 is added. In the
    // opposite order 65 would count as green and pay 12.
    EXPECT_FLOAT_EQ(client->GetPatience(), 65.0f);
    EXPECT_EQ(client->GetState(), KtClient::kThinking);
    floor.StepUntil([&] { return client->GetState() == KtClient::kWaiting; });
    EXPECT_EQ(client->GetProductCode(), "0700");
    client->SetPatience(20.0f);
    ASSERT_TRUE(floor.Serve(client, "0700"));
    EXPECT_EQ(floor.board.money, std::vector<int>({9, 6}));
    EXPECT_EQ(client->GetState(), KtClient::kAbsent);
    // Only the last order ends with the leaving clip; after the first one the customer went back
    // to thinking.
    EXPECT_EQ(floor.Count("client01 clip go_happy"), 1);
}

TEST(KtClientSit, GroupPaysTheHighestPriceOrTheLargestLoss)
{
    struct Case
    {
        std::array<std::string, 4> persons;
        float patience;
        bool happy;
        // Highest price of the persons at the current colour, or the largest loss as a negative
        // number. At 50, yellow, gran's 11 beats kid's 9; if kid and biz walk out, the loss is 8
        // rather than 5.
        int amount;
    };
    // kid 12/9/6 loss 5, biz 15/13/8 loss 8, gran 10/11/7 loss 6.
    const Case cases[] = {
        {{"kid", "biz", "gran", ""}, 100.0f, true, 15}, {{"gran", "", "kid", ""}, 50.0f, true, 11},
        {{"kid", "gran", "", ""}, 20.0f, true, 7},      {{"kid", "biz", "", ""}, 0.05f, false, -8},
        {{"gran", "", "", "kid"}, 0.05f, false, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        ClientFloor floor;
        KtClientSit* group = floor.Group(c.persons, {"0600"}, c.patience);
        ASSERT_NE(group, nullptr);
        if (c.happy) {
            ASSERT_TRUE(floor.Serve(group, ""));
            floor.StepUntil([&] { return group->GetState() == KtClient::kWaiting; });
            group->SetPatience(c.patience);
            // The serving bonus is added before the meal and the payment comes after it. With
            // gran's 18 the 50 would rise to 68 and leave yellow before anything is paid.
            PeekClientParams(c.persons[0])->bonusPatience = 0.0f;
            ASSERT_TRUE(floor.Serve(group, "0600"));
            EXPECT_EQ(group->GetState(), KtClient::kEating);
            // Unlike a standing customer, a group pays after eating, so nothing is booked yet.
            EXPECT_TRUE(floor.board.money.empty());
            floor.StepUntil([&] { return group->GetState() == KtClient::kAbsent; });
        } else {
            floor.StepUntil([&] { return group->GetState() == KtClient::kAbsent; });
        }
        EXPECT_EQ(floor.board.money, std::vector<int>({c.amount}));
    }
}

TEST(KtClientSit, EatsThenThinksOrWaitsAtOnceWithoutDecisionTime)
{
    struct Case
    {
        const char* skin;
        int afterEating;
    };
    const Case cases[] = {{"kid", KtClient::kThinking}, {"biz", KtClient::kWaiting}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        ClientFloor floor;
        // The second order keeps the group at the table after the meal; with a single one it would
        // pay and leave.
        KtClientSit* group = floor.Group({c.skin, "", "", ""}, {"0600", "0807"});
        ASSERT_TRUE(floor.Serve(group, ""));
        floor.StepUntil([&] { return group->GetState() == KtClient::kWaiting; });
        // Leaves room below the cap of 100, so the bonus can be seen in full: 55 for "kid", 52 for
        // "biz".
        group->SetPatience(40.0f);
        ASSERT_TRUE(floor.Serve(group, "0600"));
        EXPECT_EQ(group->GetCurrentClip(), "eating_process");
        EXPECT_FLOAT_EQ(group->GetPatience(), 40.0f + group->GetParams()->bonusPatience);
        // Eating costs no patience; paid when the eating time (4 s) is over.
        const float patience = group->GetPatience();
        // 3.99 s, one step before the end of the meal. Up to two more steps are allowed below
        // because the summed step times are rounded.
        floor.Step(399);
        EXPECT_EQ(group->GetState(), KtClient::kEating);
        EXPECT_FLOAT_EQ(group->GetPatience(), patience);
        EXPECT_TRUE(floor.board.money.empty());
        EXPECT_LE(floor.StepUntil([&] { return group->GetState() != KtClient::kEating; }), 2);
        EXPECT_EQ(floor.board.money.size(), 1u);
        EXPECT_EQ(group->GetState(), c.afterEating);
        // Without a decision time there is no thinking in between, so the second order already has
        // to be shown at this point.
        if (c.afterEating == KtClient::kWaiting) {
            EXPECT_EQ(group->GetProductCode(), "0807");
        }
    }
}

TEST(KtClientSit, SeatsShowThePersonsAndShadowsFollowTheCount)
{
    ClientFloor floor;
    KtClientSit* group = floor.Group({"kid", "", "gran", ""});
    ASSERT_NE(group, nullptr);
    // The list leaves out the free seats, so its positions are not seat numbers; seat 2 appears
    // here as entry 1.
    EXPECT_EQ(group->GetPersonSkins(), std::vector<std::string>({"kid", "gran"}));
    const char* const seatSkins[] = {"kid", "empty", "gran", "empty"};
    for (int seat = 0; seat < 4; ++seat) {
        SCOPED_TRACE(seat);
        for (const char* part : {"client_sitting_up", "client_sitting_down", "client_sitting_head"})
            EXPECT_EQ(group->FindPart(part, seat)->GetSkin(), seatSkins[seat]);
    }
    // Two persons: shadows 1 and 2.
    const bool shown[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(group->GetShadow(i)->IsVisible(), shown[i]) << i;
    ASSERT_TRUE(floor.Serve(group, ""));
    floor.StepUntil([&] { return group->GetState() == KtClient::kWaiting; });
    ASSERT_TRUE(floor.Serve(group, "0600"));
    floor.StepUntil([&] { return group->GetState() == KtClient::kAbsent; });
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(group->GetShadow(i)->IsVisible()) << i;
    EXPECT_FALSE(group->IsVisible());
}

TEST(KtClient, PoolFrontWaitsForItsReusePause)
{
    // A single standing place makes the pool run empty after one spawn.
    ClientFloor floor(StandingPlace("01") + SeatedPlace("01"));
    KtClientStand* client = floor.Stand("kid");
    ASSERT_NE(client, nullptr);
    // The only standing place is taken.
    EXPECT_EQ(floor.Stand("kid"), nullptr);
    ASSERT_TRUE(floor.Serve(client, ""));
    floor.StepUntil([&] { return client->GetState() == KtClient::kWaiting; });
    ASSERT_TRUE(floor.Serve(client, "0600"));
    ASSERT_TRUE(client->IsInPool());
    // Free again only once "client_pause" (2 s) has run out.
    const int steps = floor.StepUntil([&] { return TakeFreeStandingClient() != nullptr; });
    // The pause starts when the customer leaves, so 2 s are 200 steps. A result of -1 would fail
    // here as well.
    EXPECT_NEAR(steps, 200, 1);
    EXPECT_TRUE(client->IsPresent());
}

TEST(KtClient, PoolFrontIsNeverSkipped)
{
    ClientFloor floor;
    KtClientStand* first = floor.Stand("kid");
    KtClientStand* second = floor.Stand("kid");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(floor.Serve(first, ""));
    floor.StepUntil([&] { return first->GetState() == KtClient::kWaiting; });
    ASSERT_TRUE(floor.Serve(first, "0600"));
    // 1.5 s here and the 1 s that the second customer thinks add up to 2.5 s. The pause of the
    // first, 2 s, is then over while that of the second is only beginning.
    floor.Step(150);
    ASSERT_TRUE(floor.Serve(second, ""));
    floor.StepUntil([&] { return second->GetState() == KtClient::kWaiting; });
    ASSERT_TRUE(floor.Serve(second, "0600"));
    ASSERT_EQ(GetStandingPool().size(), 2u);
    EXPECT_EQ(GetStandingPool()[0], first);
    // Zero steps confirm that the timing above worked out and the front is free already.
    EXPECT_EQ(floor.StepUntil([&] { return !first->GetReusePause().IsRunning(); }), 0);
    // The front is free: it is taken first.
    EXPECT_EQ(TakeFreeStandingClient(), first);
    // The next one waits for its own pause.
    EXPECT_EQ(TakeFreeStandingClient(), nullptr);
}

TEST(KtClient, MissingPlaceAndPartsAreSkippedWithWarnings)
{
    // Has to exist before the floor, because the warnings expected here are written while the
    // floor is being built.
    LogCapture log;
    ClientFloor floor("<object class='client' name='client07'><part name='client_stand_up'/></object>"
                      "<object class='item' name='client_place05'/>"
                      "<object class='client' name='client05'><part name='client_stand_up'/></object>" +
                      SeatedPlace("01"));
    KtClient* homeless = FindClientByName("client07");
    ASSERT_NE(homeless, nullptr);
    // It can still be found by name but is switched off and kept out of the pool, so it can never
    // be spawned.
    EXPECT_FALSE(homeless->IsEnabled());
    ASSERT_EQ(GetStandingPool().size(), 1u);
    EXPECT_EQ(GetStandingPool()[0]->GetName(), "client05");
    const std::vector<std::string> expected = {
        "WARNING: Client 'client07' has no place; it sits out the level",
        "WARNING: Place 'client_place05' has no part 'client_money'",
        "WARNING: Place 'client_place05' has no part 'bar01_shadow05'",
        "WARNING: Place 'client_place05' has no part 'bar'",
    };
    // The whole log is compared, so further warnings and a changed order of the checks show up
    // too.
    EXPECT_EQ(log.Lines(), expected);
    // The customer of the bare place still plays and pays.
    KtClientStand* client = floor.Stand("kid");
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(floor.Serve(client, ""));
    floor.StepUntil([&] { return client->GetState() == KtClient::kWaiting; });
    ASSERT_TRUE(floor.Serve(client, "0600"));
    EXPECT_EQ(floor.board.money, std::vector<int>({12}));
    // A person without a skin is reported.
    log.Reset();
    // The first seat is empty and the second taken; the warning does not stop the group from being
    // spawned.
    EXPECT_NE(floor.Group({"", "kid", "", ""}), nullptr);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines()[0], "WARNING: Client skin not defined!");
}

TEST(KtClient, RestartAndDestructionLetGoOfEvents)
{
    ClientFloor floor;
    KtClientStand* client = floor.Stand("kid");
    KtClientSit* group = floor.Group({"kid"});
    ASSERT_NE(group, nullptr);
    // Fetched now because the customers forget their events on the restart, while the events live
    // on in the fixture.
    ClientEvent* standing = client->GetEvent();
    ClientEvent* seated = group->GetEvent();
    // Activating a second time is the restart: present customers are sent back to their pools and
    // give up their events.
    ActivateAllItems();
    EXPECT_EQ(standing->refCount, 0);
    EXPECT_EQ(seated->refCount, 0);
    EXPECT_FALSE(AnyClientPresent());
    EXPECT_EQ(GetStandingPool().size(), 2u);
    EXPECT_EQ(GetSittingPool().size(), 1u);
    // Spawned again, then destroyed with the level while present.
    ASSERT_NE(floor.Stand("kid"), nullptr);
    // The destructor of the fixture makes the same call again later, so it has to cope with an
    // item list that is already empty.
    DestroyAllItems();
    EXPECT_FALSE(AnyClientPresent());
    EXPECT_TRUE(GetStandingPool().empty());
    EXPECT_TRUE(GetSittingPool().empty());
    EXPECT_TRUE(GetClientMap().empty());
    // Covers the events of both rounds, the two from before the restart and the one spawned after
    // it.
    for (const ClientEvent& event : floor.events)
        EXPECT_EQ(event.refCount, 0);
}

} // namespace
