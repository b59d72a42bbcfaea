// The heroine: her action table at each kind of target, her two hands, the strict and lenient
// take, her clips and the items drawn in her hands, her speed and her parameters.
#include "game/floor/KtBoss.h"

#include "game/floor/HeroineHands.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "tests/game/floor/LogCapture.h"
#include "tests/game/floor/WalkerTestSupport.h"

#include <gtest/gtest.h>

using namespace WalkerTest;

namespace {

using Strings = std::vector<std::string>;

// A visit: she walks to the target and acts; returns the level-rule calls of the visit.
Strings Visit(WalkerWorld& w, const std::string& target)
{
    w.rules.calls.clear();
    w.Click(target);
    w.RunUntilIdle();
    return w.rules.calls;
}

} // namespace

// What one visit does with her hands, and what it tells the rush counter and the tutorial.
TEST(KtBoss, ActionTable)
{
    struct Case
    {
        const char* name;
        const char* hand1;
        const char* hand2;
        const char* target;
        const char* after1;
        const char* after2;
        Strings calls;
        bool refused;
    };
    const Case cases[] = {
        {"material into hand 1", "", "", "material01", "0500", "", {"tutorial 10", "rush count"}, false},
        {"material into hand 2",
         "1200",
         "",
         "material01",
         "1200",
         "0500",
         {"tutorial 10", "rush count"},
         false},
        {"material into hand 1 before hand 2",
         "",
         "1200",
         "material01",
         "0500",
         "1200",
         {"tutorial 10", "rush count"},
         false},
        // Both hands full at a material: no pick-up, the rush resets and the walker refuses.
        {"material with both hands full", "1200", "0100", "material01", "1200", "0100", {"rush reset"}, true},
        // The wash stand resets the rush in her test call too.
        {"brush", "", "", "wash_stand", "wash", "", {"rush reset", "tutorial 10", "rush reset"}, false},
        {"brush into hand 2",
         "0500",
         "",
         "wash_stand",
         "0500",
         "wash",
         {"rush reset", "tutorial 10", "rush reset"},
         false},
        {"brush with both hands full", "0500", "0100", "wash_stand", "0500", "0100", {"rush reset"}, true},
        // The trash empties hand 2 first, one hand per visit.
        {"trash hand 2 first", "0500", "0100", "trash_bin", "0500", "", {"tutorial 10", "rush reset"}, false},
        {"trash hand 1", "0500", "", "trash_bin", "", "", {"tutorial 10", "rush reset"}, false},
        {"trash only hand 2", "", "wash", "trash_bin", "", "", {"tutorial 10", "rush reset"}, false},
        {"trash with empty hands", "", "", "trash_bin", "", "", {}, true},
        {"no rule for the name", "0500", "", "refuser", "0500", "", {}, true},
        // A place without a customer.
        {"empty customer place", "0500", "", "client_place01", "0500", "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerWorld w;
        w.Boss().SetHands(c.hand1, c.hand2);
        const Strings calls = Visit(w, c.target);
        EXPECT_EQ(w.Boss().GetHand1(), c.after1);
        EXPECT_EQ(w.Boss().GetHand2(), c.after2);
        EXPECT_EQ(calls, c.calls);
        const Strings targetCalls = c.refused ? Strings{"test"} : Strings{"test", "act"};
        EXPECT_EQ(w.T(c.target).calls, targetCalls);
    }
}

TEST(KtBoss, TrashTwiceEmptiesBothHands)
{
    WalkerWorld w;
    w.Boss().SetHands("0500", "1200");
    Visit(w, "trash_bin");
    EXPECT_EQ(w.Boss().GetHand1(), "0500");
    EXPECT_EQ(w.Boss().GetHand2(), "");
    Visit(w, "trash_bin");
    EXPECT_EQ(w.Boss().GetHand1(), "");
    EXPECT_EQ(w.Boss().GetHand2(), "");
}

// Machines and the super store are materials too, each with its sound; a tray is not.
TEST(KtBoss, MaterialNames)
{
    struct Case
    {
        const char* name;
        bool material;
    };
    const Case cases[] = {{"material07", true},    {"candymachine", true},   {"colamachine", true},
                          {"coffeemachine", true}, {"super_material", true}, {"materia", false},
                          {"colamachine2", false}, {"tray01", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerWorld w;
        auto document = Document(std::string("<object name='") + c.name + "'/>");
        auto* target = new Target();
        target->LoadFromXml(document->first_child());
        target->SetProductCode("0300");
        AddItem(target);
        EXPECT_EQ(w.Boss().Interact(target, true), c.material);
        w.Boss().Interact(target, false);
        EXPECT_EQ(w.Boss().GetHand1(), c.material ? "0300" : "");
    }
}

// Taking a worker's product: the strict pass makes only wanted combinations and may use the empty
// second hand; the lenient pass, only when the strict one took nothing, makes any combination.
TEST(KtBoss, TakeProductIntoHands)
{
    struct Case
    {
        const char* name;
        const char* hand1;
        const char* hand2;
        const char* product;
        const char* wanted; // a waiting customer's order, or null
        bool taken;
        const char* after1;
        const char* after2;
    };
    const Case cases[] = {
        {"empty hands", "", "", "1200", nullptr, true, "1200", ""},
        {"0500 + 1200, 1205 wanted", "0500", "", "1200", "1205", true, "1205", ""},
        {"0500 + 1200, 1205 not wanted", "0500", "", "1200", nullptr, true, "0500", "1200"},
        {"0500 + 1200 wanted by a thinking customer", "0500", "", "1200", "1205-thinking", true, "0500",
         "1200"},
        {"hand 2 joins when wanted", "0100", "0500", "1200", "1205", true, "0100", "1205"},
        {"hand 1 joins leniently", "0500", "0100", "1200", nullptr, true, "1205", "0100"},
        {"hand 2 joins leniently", "1205", "0100", "1200", nullptr, true, "1205", "1201"},
        {"nothing combines", "1205", "0301", "1200", nullptr, false, "1205", "0301"},
        {"same product twice", "1200", "1200", "1200", nullptr, false, "1200", "1200"},
        {"the brush does not combine", "wash", "0301", "1200", nullptr, false, "wash", "0301"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Customer customer;
        if (c.wanted) {
            const std::string wanted = c.wanted;
            customer.SetProductCode(wanted.substr(0, 4));
            customer.waiting = wanted.size() == 4;
            PresentCustomers::Add(&customer);
        }
        std::string hand1 = c.hand1;
        std::string hand2 = c.hand2;
        EXPECT_EQ(TakeProductIntoHands(hand1, hand2, c.product), c.taken);
        EXPECT_EQ(hand1, c.after1);
        EXPECT_EQ(hand2, c.after2);
        PresentCustomers::Clear();
    }
}

TEST(KtBoss, JoinLogLines)
{
    LogCapture log;
    std::string hand1 = "0500";
    std::string hand2 = "0100";
    ASSERT_TRUE(TakeProductIntoHands(hand1, hand2, "1200", true));
    EXPECT_EQ(log.Lines(),
              (Strings{"\nPRIMARY HAND Joining parts:'0500', '1200'", "PRIMARY HAND Result:'1205'\n"}));
    log.Reset();
    hand1 = "1205";
    ASSERT_TRUE(TakeProductIntoHands(hand1, hand2, "1200", true));
    EXPECT_EQ(log.Lines(),
              (Strings{"\nSECONDARY HAND Joining parts:'0100', '1200'", "SECONDARY HAND Result:'1201'\n"}));
    log.Reset();
    ASSERT_TRUE(TakeProductIntoHands(hand1 = "0500", hand2 = "", "1200", false));
    EXPECT_TRUE(log.Lines().empty());
}

// At a worker's table (its test comes first, through the table): she starts an idle worker, takes
// a ready product into her hands, and cleans with the brush, waiting only when it was broken.
TEST(KtBoss, WorkerRules)
{
    {
        WalkerWorld w;
        KtWorker& worker = w.AddWorker();
        // The worker fires its own event as it starts.
        EXPECT_EQ(Visit(w, "table01"), (Strings{"tutorial 7", "tutorial 10", "rush count"}));
        EXPECT_EQ(worker.GetState(), KtWorker::kWorking);
        for (int i = 0; i < 100 && worker.GetState() != KtWorker::kReady; ++i)
            w.Step();
        ASSERT_EQ(worker.GetState(), KtWorker::kReady);
        ASSERT_EQ(worker.GetProductCode(), "1200");
        // 0500 in hand 1: with nobody wanting 1205 the product goes to hand 2.
        w.Boss().SetHands("0500", "");
        EXPECT_EQ(Visit(w, "table01"), (Strings{"tutorial 10", "rush count"}));
        EXPECT_EQ(w.Boss().GetHand1(), "0500");
        EXPECT_EQ(w.Boss().GetHand2(), "1200");
        EXPECT_EQ(worker.GetProductCode(), "");
        EXPECT_EQ(worker.GetState(), KtWorker::kIdle);
    }
    {
        // Two unrelated codes at a ready worker whose product combines with neither: the worker
        // refuses, her own test and actions never run, the worker keeps its product and the queue
        // empties.
        WalkerWorld w;
        KtWorker& worker = w.AddWorker();
        worker.HandleEvent(KtWorker::kWorking);
        for (int i = 0; i < 100 && worker.GetState() != KtWorker::kReady; ++i)
            w.Step();
        ASSERT_EQ(worker.GetState(), KtWorker::kReady);
        w.Boss().SetHands("1205", "0301");
        w.Click("table01");
        w.Click("material01");
        EXPECT_TRUE(Visit(w, "table01").empty());
        EXPECT_TRUE(w.Boss().GetQueue().empty());
        EXPECT_EQ(w.Boss().GetHand1(), "1205");
        EXPECT_EQ(w.Boss().GetHand2(), "0301");
        EXPECT_EQ(worker.GetProductCode(), "1200");
        EXPECT_EQ(worker.GetState(), KtWorker::kReady);
    }
    struct Case
    {
        const char* name;
        bool broken;
        int busySteps;
    };
    // wash_time 1.5 s keeps her busy after a broken worker only.
    const Case cases[] = {{"broken", true, 150}, {"working", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerWorld w;
        KtWorker& worker = w.AddWorker();
        worker.HandleEvent(KtWorker::kWorking);
        if (c.broken) {
            worker.AddTidiness(-100.0f);
            for (int i = 0; i < 10 && worker.GetState() != KtWorker::kBroken; ++i)
                w.Step();
            ASSERT_EQ(worker.GetState(), KtWorker::kBroken);
        }
        w.Boss().SetHands("0100", "wash");
        w.Click("table01");
        while (w.Boss().GetQueue().size() == 1u && w.Boss().GetCurrentPoint() != "table01")
            w.Step();
        while (!w.Boss().GetQueue().empty())
            w.Step();
        EXPECT_EQ(w.Boss().GetHand1(), "0100");
        EXPECT_EQ(w.Boss().GetHand2(), "");
        EXPECT_EQ(worker.GetState(), KtWorker::kWorking);
        EXPECT_NEAR(w.Boss().GetCountdown(), c.busySteps * 0.01f, 0.011f);
        EXPECT_EQ(w.Boss().IsBusy(), c.broken);
        // Her queue waits for the wash, then goes on.
        w.Click("material01");
        w.RunUntilIdle();
        EXPECT_EQ(w.Boss().GetHand2(), "0500");
    }
}

// Customers at their place: a hidden one resets the rush, one without an order lets her take it,
// one that accepts what she holds is served and counted once.
TEST(KtBoss, CustomerRules)
{
    {
        WalkerWorld w;
        w.AddCustomer("0500", false);
        w.Boss().SetHands("0500", "");
        EXPECT_EQ(Visit(w, "client_place01"), (Strings{"rush reset"}));
    }
    {
        WalkerWorld w;
        w.AddCustomer("");
        EXPECT_EQ(Visit(w, "client_place01"), (Strings{"tutorial 10", "rush count"}));
    }
    {
        // The customer takes the product from her hands in its own acting call, before hers.
        WalkerWorld w;
        w.AddCustomer("0500");
        w.Boss().SetHands("0100", "0500");
        auto* place = &w.T("client_place01");
        place->onAct = [&](KtItem*) { w.Boss().SetHands("0100", ""); };
        EXPECT_EQ(Visit(w, "client_place01"), (Strings{"tutorial 10", "rush count"}));
        EXPECT_FALSE(w.Boss().IsCustomerAccepted());
    }
    {
        // Nothing she holds is wanted: refused.
        WalkerWorld w;
        w.AddCustomer("0700");
        w.Boss().SetHands("0100", "0500");
        w.Click("client_place01");
        w.Click("material01");
        w.rules.calls.clear();
        w.RunUntilIdle();
        EXPECT_TRUE(w.rules.calls.empty());
        EXPECT_EQ(w.Boss().GetCurrentPoint(), "client_place01");
    }
}

// The walk clip follows her hands; standing turns her to "b"; walking plays the step sound.
TEST(KtBoss, WalkStateClips)
{
    struct Case
    {
        const char* hand1;
        const char* hand2;
        const char* standing;
        const char* walking;
    };
    const Case cases[] = {
        {"", "", nullptr, "boss_move_empty"},
        {"", "0500", "boss_idle_second", "boss_move_second"},
        {"0500", "", "boss_idle_full", "boss_move_full"},
        {"0500", "wash", "boss_idle_full_second", "boss_move_full_second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hand1) + "|" + c.hand2);
        WalkerWorld w;
        KtBoss& boss = w.Boss();
        boss.SetHands(c.hand1, c.hand2);
        boss.SetOrientation("tr", true);
        boss.SetWalkState(1);
        EXPECT_EQ(boss.GetCurrentClip(), c.walking);
        EXPECT_EQ(boss.GetOrientation(), "tr");
        EXPECT_EQ(boss.GetBodyPart()->GetCurrentClip(), c.walking);
        boss.SetWalkState(0);
        EXPECT_EQ(boss.GetOrientation(), "b");
        EXPECT_EQ(boss.GetBodyPart()->GetOrientation(), "b");
        EXPECT_EQ(boss.GetWalkState(), 0);
        if (c.standing) {
            EXPECT_EQ(boss.GetCurrentClip(), c.standing);
        } else {
            // Either empty-handed idle, chosen at random.
            EXPECT_TRUE(boss.GetCurrentClip() == "boss_idle_empty1" ||
                        boss.GetCurrentClip() == "boss_idle_empty2")
                << boss.GetCurrentClip();
        }
        boss.SetWalkState(7);
        EXPECT_EQ(boss.GetWalkState(), 7);
        EXPECT_EQ(boss.GetCurrentClip() == c.walking, false);
    }
}

// Walking starts the walk clip once per route; arrival stands her facing "b".
TEST(KtBoss, WalkClipFollowsTheRoute)
{
    WalkerWorld w;
    TraceCapture trace;
    w.Click("material01");
    UpdateAllItems();
    EXPECT_EQ(w.Boss().GetCurrentClip(), "boss_move_empty");
    EXPECT_EQ(w.Boss().GetWalkState(), 1);
    w.RunUntilIdle();
    EXPECT_EQ(w.Boss().GetWalkState(), 0);
    EXPECT_EQ(w.Boss().GetCurrentClip(), "boss_idle_full");
    EXPECT_EQ(w.Boss().GetOrientation(), "b");
    int walkClips = 0;
    for (const std::string& line : trace.lines)
        walkClips += line == "boss clip boss_move_empty";
    EXPECT_EQ(walkClips, 1);
}

// The items in her hands: an item part with "0000" and a product part with the code, smaller
// half first, on the clip of their hand; only the brush for "wash".
TEST(KtBoss, HeldItemClips)
{
    struct Case
    {
        const char* hand1;
        const char* hand2;
        int walkState;
        // hand 1 item, hand 1 product, hand 2 item, hand 2 product; null: hidden
        const char* clips[4];
    };
    const Case cases[] = {
        {"", "", 0, {nullptr, nullptr, nullptr, nullptr}},
        {"0500", "", 0, {"0000boss_idle_full", "0500boss_idle_full", nullptr, nullptr}},
        {"", "0500", 1, {nullptr, nullptr, "0000boss_move_second", "0500boss_move_second"}},
        {"1205",
         "0100",
         0,
         {"0000boss_idle_full", "0512boss_idle_full", "0000boss_idle_second", "0100boss_idle_second"}},
        {"1205", "wash", 1, {"0000boss_move_full", "0512boss_move_full", nullptr, "washboss_move_second"}},
        {"wash", "", 0, {nullptr, "washboss_idle_full", nullptr, nullptr}},
        {"super", "", 1, {"0000boss_move_full", "superboss_move_full", nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hand1) + "|" + c.hand2);
        WalkerWorld w;
        KtBoss& boss = w.Boss();
        boss.SetHands(c.hand1, c.hand2);
        boss.SetOrientation("br", true);
        boss.SetWalkState(c.walkState);
        boss.ShowHeldItems();
        for (int slot = 0; slot < KtBoss::kHeldSlots; ++slot) {
            KtItemPart* part = boss.GetHeldPart(slot);
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->IsOwnVisible(), c.clips[slot] != nullptr) << slot;
            if (c.clips[slot]) {
                EXPECT_EQ(part->GetCurrentClip(), c.clips[slot]) << slot;
                EXPECT_EQ(part->GetOrientation(), boss.GetOrientation()) << slot;
            }
        }
    }
}

// A bonus started while a longer one runs keeps the longer one; it adds to her speed, and so
// does the upgrade; the trail runs with the bonus.
TEST(KtBoss, SpeedBonusAndUpgrade)
{
    WalkerWorld w;
    KtBoss& boss = w.Boss();
    EXPECT_EQ(boss.GetSpeed(), 1000.0f);
    w.rules.speedUpgrade = true;
    EXPECT_EQ(boss.GetSpeed(), 1500.0f);
    boss.StartSpeedBonus(8.0f);
    EXPECT_EQ(boss.GetSpeed(), 2500.0f);
    boss.StartSpeedBonus(5.0f);
    EXPECT_EQ(boss.GetSpeedBonusLeft(), 8.0f);
    UpdateAllItems();
    EXPECT_TRUE(boss.IsTrailOn());
    EXPECT_EQ(boss.GetTrailFadeRate(), 500.0f);
    EXPECT_FLOAT_EQ(boss.GetSpeedBonusLeft(), 7.99f);
    boss.StartSpeedBonus(9.0f);
    EXPECT_EQ(boss.GetSpeedBonusLeft(), 9.0f);
    for (int i = 0; i < 900; ++i)
        UpdateAllItems();
    EXPECT_FALSE(boss.IsSpeedBonusOn());
    UpdateAllItems();
    EXPECT_FALSE(boss.IsTrailOn());
    EXPECT_EQ(boss.GetSpeed(), 1500.0f);
}

// Cleaning a broken worker keeps her busy for wash_time; the queue waits, then goes on.
TEST(KtBoss, WashCountdownKeepsHerBusy)
{
    WalkerWorld w;
    w.Boss().StartTimer(w.Boss().GetParams()->washTime, KtBoss::kWashTimer);
    w.Click("material01");
    for (int i = 0; i < 149; ++i)
        UpdateAllItems();
    EXPECT_FALSE(w.Boss().IsMoving());
    w.RunUntilIdle();
    EXPECT_EQ(w.Boss().GetHand1(), "0500");
}

TEST(BossParams, LoadsTheHeroinesParameters)
{
    LogCapture log;
    auto config = Document(R"(<root><perses>
      <pers name='boss' move_speed='230' wash_time='1.2' speed_add_upgrade='45' speed_add_bonus='130'
            bonus_speed_time3='8' bonus_speed_time4='14' idle_rastart_time_min='3' idle_rastart_time_max='7'
            idle_stop_frame='2'/>
      <pers name='boss' wash_time='9'/>
      <pers wash_time='9'/>
      <pers name='cat' move_speed='10'/>
    </perses></root>)");
    LoadBossParams(config->child("root"));
    const BossParams* boss = FindBossParams("boss");
    ASSERT_NE(boss, nullptr);
    EXPECT_FLOAT_EQ(boss->washTime, 1.2f);
    EXPECT_FLOAT_EQ(boss->speedAddUpgrade, 45.0f);
    EXPECT_FLOAT_EQ(boss->speedAddBonus, 130.0f);
    EXPECT_FLOAT_EQ(boss->bonusSpeedTime3, 8.0f);
    EXPECT_FLOAT_EQ(boss->bonusSpeedTime4, 14.0f);
    EXPECT_FLOAT_EQ(boss->idleRestartMin, 3.0f);
    EXPECT_FLOAT_EQ(boss->idleRestartMax, 7.0f);
    EXPECT_EQ(boss->idleStopFrame, 2);
    // A record without its numbers keeps the defaults, one warning each.
    const BossParams* cat = FindBossParams("cat");
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->washTime, BossParams().washTime);
    EXPECT_EQ(log.Lines().size(), 8u);
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.rfind("WARNING: Character 'cat' has no ", 0), 0u) << line;
    UnloadBossParams();
    EXPECT_EQ(FindBossParams("boss"), nullptr);
}

// Without parameters or parts she still plays, with the defaults and one warning each.
TEST(KtBoss, MissingParametersAndParts)
{
    WalkerWorld w;
    LogCapture log;
    UnloadBossParams();
    auto document = Document("<object name='boss2' start_point='start'><part name='held_items'/></object>");
    auto* boss = new KtBoss();
    boss->LoadFromXml(document->first_child());
    AddItem(boss);
    boss->SetEnabled(true);
    boss->SetActive(true);
    boss->SetActive(true);
    EXPECT_EQ(boss->GetParams(), nullptr);
    EXPECT_EQ(boss->GetBodyPart(), nullptr);
    boss->SetHands("0500", "0100");
    boss->Update();
    boss->SetWalkState(1);
    EXPECT_GT(boss->GetSpeed(), 0.0f);
    Strings warnings;
    for (const std::string& line : log.Lines())
        if (line.rfind("WARNING: ", 0) == 0)
            warnings.push_back(line);
    // No character definition, no parameters, no parts: once each.
    EXPECT_EQ(warnings.size(), 3u) << ::testing::PrintToString(log.Lines());
}
