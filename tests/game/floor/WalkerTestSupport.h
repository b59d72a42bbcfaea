/*
 * Builds a small level in memory for one test, from the XML strings below and clip files written
 * to a scratch folder. WalkerWorld's constructor loads the definitions, creates the items, joins
 * their access points to the walk graph and switches the items on. A test then adds a customer or
 * worker if it needs one, queues targets with Click and moves time on with Step or RunUntilIdle.
 * Results are read from the call lists of the rules and targets. The clock, item list and loaded
 * tables are global, so one world at a time may live.
 */
#pragma once

// The fixture of the walker and heroine tests: a small cafe of clickable targets around a walk
// graph, the heroine from a scene object (body part and four held-item parts with clip files for
// every clip she and her hands play), her configuration, recording level rules, and targets and
// customers whose answers the test sets.

#include "game/floor/BossParams.h"
#include "game/floor/CharacterDef.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtWorker.h"
#include "game/floor/LevelRules.h"
#include "game/floor/ProductCode.h"
#include "game/floor/RouteMover.h"
#include "game/floor/WorkerParams.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameRandom.h"
#include "tests/game/floor/ItemTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace WalkerTest {

using namespace ItemTest;

// Records what the floor reports to the level's rules; upgrades answer as set.
class RecordingRules : public LevelRules
{
public:
    // The rules in force until now are kept for the destructor to put back. Recorders that overlap
    // must therefore end in reverse order, or a dead one would be reinstalled.
    RecordingRules() { mOld = SetLevelRules(this); }
    ~RecordingRules() override { SetLevelRules(mOld); }
    RecordingRules(const RecordingRules&) = delete;
    RecordingRules& operator=(const RecordingRules&) = delete;

    void FireTutorialEvent(int key) override { calls.push_back("tutorial " + std::to_string(key)); }
    void ResetRush() override { calls.push_back("rush reset"); }
    void OnMaterialTaken() override { calls.push_back("rush count"); }
    bool HasUpgrade(std::string_view object, std::string_view name) override
    {
        return speedUpgrade && object == "boss" && name == "speed";
    }

    std::vector<std::string> calls;
    bool speedUpgrade = false;

private:
    LevelRules* mOld = nullptr;
};

// A clickable target whose own test answers as set; it records the calls it gets.
class Target : public KtPickItem
{
public:
    // A test call just reports allows. A real call runs onAct, if one is set, and returns false
    // even when allows is true.
    bool Interact(KtItem* other, bool testOnly) override
    {
        calls.push_back(testOnly ? "test" : "act");
        if (!testOnly && onAct)
            onAct(other);
        return testOnly ? allows : false;
    }
    bool allows = true;
    std::function<void(KtItem*)> onAct;
    std::vector<std::string> calls;
};

// A customer at a place: its order is its product code.
class Customer : public KtItem, public ProductCustomer
{
public:
    bool IsWaitingForOrder() const override { return waiting; }
    bool AcceptsProduct(const std::string& a, const std::string& b) const override
    {
        // An unset order accepts nothing, not even "super". With order "1200" the pair "0500",
        // "1200" is accepted, because one match is enough.
        const std::string& order = mProductCode;
        return !order.empty() && (a == order || b == order || a == "super" || b == "super");
    }
    bool waiting = true;
};

inline const char* const kConfig = R"(
<root><perses>
  <pers name='boss' move_speed='1000' wash_time='1.5' speed_add_upgrade='500' speed_add_bonus='1000'
        bonus_speed_time3='8' bonus_speed_time4='14' idle_rastart_time_min='2' idle_rastart_time_max='3'
        idle_stop_frame='1'/>
</perses></root>)";

// Points 100 px apart around the hub; "island" has no edge.
inline const char* const kScene = R"(
<root>
  <objects>
    <object class='boss' name='boss' start_point='start'>
      <part name='boss'/>
      <part name='held_items'/><part name='held_items'/><part name='held_items'/><part name='held_items'/>
    </object>
  </objects>
  <graphs><graph name='boss'>
    <points>
      <point name='start' x='100' y='100' direction='b'/>
      <point name='hub' x='200' y='100'/>
    </points>
    <edges>
      <edge p1='start' p2='hub'/>
      <edge p1='hub' p2='material01'/>
      <edge p1='hub' p2='material02'/>
      <edge p1='hub' p2='wash_stand'/>
      <edge p1='hub' p2='trash_bin'/>
      <edge p1='hub' p2='client_place01'/>
      <edge p1='hub' p2='table01'/>
      <edge p1='hub' p2='refuser'/>
    </edges>
  </graph></graphs>
</root>)";

struct TargetSpec
{
    const char* name;
    const char* code;
    int x;
    int y;
    const char* direction;
};

// The names must match the edge ends in kScene. With the hub at 200,100, material01 lies 100 px to
// its right, while material02 at 300,0 is a diagonal of about 141 px.
inline const TargetSpec kTargets[] = {
    {"material01", "0500", 300, 100, "r"},  {"material02", "1200", 300, 0, "tr"},
    {"wash_stand", "wash", 200, 200, "l"},  {"trash_bin", "", 200, 0, "t"},
    {"client_place01", "", 100, 200, "bl"}, {"refuser", "", 100, 0, "tl"},
    {"island", "0100", 900, 900, "b"},
};

// Each name follows "boss" and an orientation, as in "bosstrboss_move_full". Nine names in eight
// orientations make 72 clips.
inline const char* const kWalkClips[] = {
    "boss_idle_empty1", "boss_idle_empty2",      "boss_idle_second",
    "boss_idle_full",   "boss_idle_full_second", "boss_move_empty",
    "boss_move_second", "boss_move_full",        "boss_move_full_second"};
inline const char* const kOrientations[] = {"t", "tr", "r", "br", "b", "bl", "l", "tl"};
// The codes the held-item parts can show in the tests.
inline const char* const kHeldCodes[] = {"0000", "wash", "0500", "1200", "0512", "0100", "super"};
// Here the code stands between orientation and suffix, as in "held_itemst0500boss_idle_full". A
// test that puts a new code in her hands needs an entry in kHeldCodes.
inline const char* const kHeldSuffixes[] = {"boss_idle_full", "boss_idle_second", "boss_move_full",
                                            "boss_move_second"};

class WalkerWorld
{
public:
    // The order matters: clip files and definitions are in place before the objects are created,
    // and the items with access points exist before LoadGraphs reads the registry.
    WalkerWorld()
    {
        frameTime = 0.01f;
        GameClock::Reset();
        SeedGameRandom(1);
        std::string body;
        std::string held;
        for (const char* orientation : kOrientations) {
            for (const char* clip : kWalkClips)
                body += Clip(std::string("boss") + orientation + clip, 4, 8);
            for (const char* code : kHeldCodes)
                for (const char* suffix : kHeldSuffixes)
                    held += Clip(std::string("held_items") + orientation + code + suffix);
        }
        folder.WriteClips("boss", body);
        folder.WriteClips("held_items", held);

        config = Document(kConfig);
        LoadCharacterDefs(config->child("root"));
        LoadBossParams(config->child("root"));
        scene = Document(kScene);
        CreateLevelObjects(scene->child("root"));
        for (const TargetSpec& spec : kTargets)
            AddTarget(spec);
        // A worker's table: a plain clickable item, whose interaction goes to its worker.
        auto table = Document("<object name='table01' rgn='0 0 10 0 10 10 0 10'><part name='checkmark' "
                              "zover='1'/><part name='checkmark' zover='1'/><point owner='boss' offs_x='300' "
                              "offs_y='200'/></object>");
        auto* tableItem = new KtPickItem();
        tableItem->LoadFromXml(table->first_child());
        AddItem(tableItem);
        // The board gets a pointer to the member, so the graph loaded into the mover afterwards is
        // seen through it too.
        world.board.movers["boss"] = &mover;
        LoadGraphs();
        for (KtItem* item : GetItemList())
            item->SetEnabled(true);
        ActivateAllItems();
    }
    // Items go first, while the mover, the rules and the loaded tables still exist, since members
    // are destroyed after this body. The rest resets global state for the next test, whether or
    // not a worker or customer was added.
    ~WalkerWorld()
    {
        DeactivateAllItems();
        DestroyAllItems();
        UnloadWorkerTable();
        GameClock::Reset();
        UnloadBossParams();
        UnloadCharacterDefs();
        PresentCustomers::Clear();
        frameTime = 0.0f;
    }
    WalkerWorld(const WalkerWorld&) = delete;
    WalkerWorld& operator=(const WalkerWorld&) = delete;

    KtBoss& Boss() const { return *static_cast<KtBoss*>(FindItem("boss")); }
    // The cast is unchecked, so the name must come from kTargets: table01 is a plain KtPickItem
    // and client01 a Customer.
    Target& T(const std::string& name) const { return *static_cast<Target*>(FindItem(name)); }

    // A customer standing at client_place01 with that order.
    Customer& AddCustomer(const std::string& order, bool visible = true)
    {
        // Meant for one call per world: a second customer would share the name client01 and
        // overwrite the same occupants entry.
        auto* customer = new Customer();
        auto document = Document("<object name='client01'/>");
        customer->LoadFromXml(document->first_child());
        customer->SetProductCode(order);
        customer->SetEnabled(true);
        customer->SetVisible(visible);
        AddItem(customer);
        world.occupants["client_place01"] = "client01";
        return *customer;
    }

    // The cook at table01, making "1200" in half a second.
    KtWorker& AddWorker()
    {
        // This local document hides the member config, which goes on holding the heroine's data.
        // The table is loaded before ApplyLevelSettings, whose skin 'cook' names this entry. A
        // work_time of 0.5 is about 50 steps.
        auto config = Document("<root><workers><worker name='cook' work_time='0.5' tidiness_up='8' "
                               "tidiness_down='6' product='1200' product_type='word'/></workers></root>");
        LoadWorkersConfig(config->child("root"));
        auto object = Document("<object name='worker01'><part name='worker_up'/></object>");
        auto* worker = new KtWorker();
        worker->LoadFromXml(object->first_child());
        AddItem(worker);
        auto settings = Document("<object name='worker01' skin='cook'/>");
        worker->ApplyLevelSettings(settings->first_child());
        worker->SetActive(true);
        world.occupants["table01"] = "worker01";
        return *worker;
    }

    // One update of 10 ms of game time.
    void Step()
    {
        GameClock::Advance();
        UpdateAllItems();
    }
    // Steps until the heroine has nothing left to do (at most maxSteps).
    int RunUntilIdle(int maxSteps = 1000)
    {
        // An empty queue alone is not enough, as she may still be busy with her last target. The
        // result is 0 if she was idle already, and maxSteps if the limit stopped the loop; the
        // default limit is 10 s of game time.
        int steps = 0;
        while (steps < maxSteps && (!Boss().GetQueue().empty() || Boss().IsBusy())) {
            Step();
            ++steps;
        }
        return steps;
    }
    // Queues the item directly, with no mouse event or hit test. A Customer is no KtPickItem and
    // must not be passed.
    void Click(const std::string& name) { Boss().QueueTarget(static_cast<KtPickItem*>(FindItem(name))); }

    ScratchFolder folder;
    ItemWorld world;
    RecordingRules rules;
    RouteMover mover{"boss"};
    std::unique_ptr<XmlDocument> config;
    std::unique_ptr<XmlDocument> scene;

private:
    void AddTarget(const TargetSpec& spec)
    {
        // For material01 the point reads direction='r' offs_x='300' offs_y='100', which LoadGraphs
        // turns into a walk point of that name.
        const std::string text = std::string("<object name='") + spec.name + "' rgn='0 0 10 0 10 10 0 10'>" +
                                 "<part name='checkmark' zover='1'/><part name='checkmark' zover='1'/>" +
                                 "<point owner='boss' direction='" + spec.direction + "' offs_x='" +
                                 std::to_string(spec.x) + "' offs_y='" + std::to_string(spec.y) +
                                 "'/></object>";
        auto document = Document(text);
        auto* target = new Target();
        target->LoadFromXml(document->first_child());
        target->SetProductCode(spec.code);
        AddItem(target);
    }
    void LoadGraphs()
    {
        // The scene lists just start and hub as points, yet its edges also name items. The
        // coordinates of those come from the access points added below.
        mover.LoadSceneGraph(scene->child("root"));
        std::vector<WalkPoint> points;
        for (const auto& [name, item] : GetPickItemRegistry()) {
            ItemPoint offset;
            std::string direction;
            // Items without an access point for "boss" get no walk point.
            if (item->GetAccessPoint("boss", offset, direction))
                points.push_back({offset.x, offset.y, name, direction});
        }
        mover.AddAccessPoints(points);
        mover.LoadLevelGraph(XmlNode());
    }
};

} // namespace WalkerTest
