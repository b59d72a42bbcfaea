// The upgrade catalogue: the flag slot of every kind of entry, entries refused at load, shared
// slots, the first entry answering a question, the shop's offers, and the skins it puts on the
// level's objects.
#include "game/board/UpgradeCatalogue.h"

#include "engine/pak/PakInterface.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/WorkerParams.h"
#include "game/shell/GameLog.h"
#include "tests/game/board/BoardXml.h"
#include "tests/game/shell/LogLines.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using BoardTest::Parse;

using ShellTest::LogLines;

// Seven cooks: the seventh has no slot of its own. A nameless and a repeated record are no
// records and take no number.
const char* const kWorkers = R"(<workers>
    <worker name="w1"/><worker/><worker name="w2"/><worker name="w1"/><worker name="w3"/>
    <worker name="w4"/><worker name="w5"/><worker name="w6"/><worker name="w7"/></workers>)";

// Wraps the entries in a root that also carries the worker list, because the slot of a worker's
// upgrade comes from that worker's number. Skipping the nameless and the repeated record, w1 to w7
// are numbered 1 to 7, so w3 is the third although it is the fifth record.
std::string Config(const std::string& entries)
{
    return std::string("<root>") + kWorkers + "<upgrade>" + entries + "</upgrade></root>";
}

// Items of a level, in the registry while the fixture lives.
struct LevelItems
{
    // The registry hands its items back here and the fixture deletes them, including those a test
    // passed to AddItem itself. The worker table goes too, so no link to a deleted item reaches
    // the next test. A catalogue declared after the fixture is destroyed before this runs.
    ~LevelItems()
    {
        for (KtItem* item : TakeAllItems())
            delete item;
        UnloadWorkerTable();
    }
    // The registry holds the new item until the fixture ends, so the returned pointer is for use
    // only and must not be deleted by the caller. The enabled state is set before the item is
    // registered.
    KtItem* Add(const std::string& name, bool enabled = true)
    {
        // The name goes into the XML unescaped, so it must not contain quotes or markup
        // characters.
        auto document = Parse("<object name=\"" + name + "\"/>");
        auto* item = new KtItem();
        item->LoadFromXml(document->first_child());
        item->SetEnabled(enabled);
        AddItem(item);
        return item;
    }
};

// A worker item that counts how often it re-reads its upgrades.
class CountingWorker : public KtItem
{
public:
    // Only notes the skin it was given and does not call the base class, so a test can check both
    // how often the worker was asked and with which argument.
    void ApplyUpgrade(const std::string& skin) override { readings.push_back(skin); }
    std::vector<std::string> readings;
};

// Loads each entry alone in a fresh catalogue, so a result cannot depend on the entries before it.
// An accepted entry must load silently with the expected slot, and a refused one must leave both
// lists empty and log one error.
TEST(UpgradeCatalogue, EachEntryTakesTheSlotOfItsKindObjectAndName)
{
    struct Case
    {
        const char* entry;
        int slot; // -1: refused with one ERROR
    };
    // The slots run tidiness 0 to 5, speed 6 to 11, the boss 12, the bonus 13, then five visual
    // slots for each min_level from 14 on. A visual slot is 14 + 5 x (min_level - 1) + the
    // object's place among floor, worker_table, bar, decor and client_table: the bar at level 2
    // gives 14 + 5 + 2 = 21. The decor_x row shows that the object may carry a suffix. A
    // functional entry loads without min_level, a visual one does not.
    const Case cases[] = {
        {R"(<functional name="money" object="bonus" min_level="1" max_level="3"/>)", 13},
        {R"(<functional name="speed" object="boss" min_level="1" max_level="3"/>)", 12},
        {R"(<functional name="tidiness" object="w1"/>)", 0},
        {R"(<functional name="tidiness" object="w6"/>)", 5},
        {R"(<functional name="speed" object="w1"/>)", 6},
        {R"(<functional name="speed" object="w6"/>)", 11},
        {R"(<visual name="a" object="floor" min_level="1"/>)", 14},
        {R"(<visual name="a" object="worker_table" min_level="1"/>)", 15},
        {R"(<visual name="a" object="bar" min_level="2"/>)", 21},
        {R"(<visual name="a" object="decor_x" min_level="2"/>)", 22},
        {R"(<visual name="a" object="client_table" min_level="3"/>)", 28},
        {R"(<visual name="a" object="floor" min_level="3"/>)", 24},
        // Refused: nothing to name, no worker number 7, unknown workers and combinations, visual
        // min_level outside 1..3.
        {R"(<functional object="w1"/>)", -1},
        {R"(<functional name="speed"/>)", -1},
        {R"(<functional name="" object="w1"/>)", -1},
        {R"(<functional name="speed" object="w7"/>)", -1},
        {R"(<functional name="tidiness" object="w7"/>)", -1},
        {R"(<functional name="speed" object="nobody"/>)", -1},
        {R"(<functional name="money" object="w1"/>)", -1},
        {R"(<functional name="tidiness" object="boss"/>)", -1},
        {R"(<functional name="speed" object="bonus"/>)", -1},
        {R"(<visual name="a" object="floor" min_level="0"/>)", -1},
        {R"(<visual name="a" object="floor" min_level="4"/>)", -1},
        {R"(<visual name="a" object="floor"/>)", -1},
        {R"(<visual name="a" object="window" min_level="1"/>)", -1},
        {R"(<visual object="floor" min_level="1"/>)", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        auto config = Parse(Config(c.entry));
        // Must exist before Load to catch its messages, and is made anew for each case so that the
        // counts start at zero.
        LogLines log;
        UpgradeCatalogue catalogue;
        catalogue.Load(config->child("root"));
        const size_t entries = catalogue.GetFunctional().size() + catalogue.GetVisual().size();
        // One line in total and one line with the error prefix together mean that the error is the
        // only message.
        if (c.slot < 0) {
            EXPECT_EQ(entries, 0u);
            EXPECT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.Count("ERROR: "), 1);
            continue;
        }
        ASSERT_EQ(entries, 1u);
        EXPECT_TRUE(log.lines.empty());
        // Exactly one entry was loaded, so if the functional list is empty the visual one holds
        // it, and index 0 is valid in whichever list is picked.
        const UpgradeInfo& entry =
            catalogue.GetFunctional().empty() ? catalogue.GetVisual()[0] : catalogue.GetFunctional()[0];
        EXPECT_EQ(entry.slot, c.slot);
        // Buying it writes exactly its flag.
        UpgradeFlags flags{};
        catalogue.Bind(&flags);
        catalogue.SetBought(entry, true);
        // Comparing the whole flag set, not just the one slot, also catches a write to a
        // neighbouring flag.
        UpgradeFlags expected{};
        expected[size_t(c.slot)] = 1;
        EXPECT_EQ(flags, expected);
    }
}

// Guards the real configuration against gaps and collisions: an entry added, removed or moved to
// another min_level changes the count of some slot and fails here.
TEST(UpgradeCatalogue, TheShippedCatalogueFillsEverySlotOnce)
{
    // The built archives beside the program.
    PakInterface pak;
    // The archive has to be added before XmlOpen, which reads the configuration out of it. Without
    // data.pak in the program's directory the test stops here.
    ASSERT_TRUE(pak.AddPakFile((std::filesystem::path(ZAVETTE_PROGRAM).parent_path() / "data.pak").string()));
    const std::unique_ptr<XmlDocument> config = XmlOpen("cfg\\cfg.xml");
    ASSERT_TRUE(config);
    LogLines log;
    UpgradeCatalogue catalogue;
    catalogue.Load(config->child("root"));
    // The streamed front() is evaluated only when the check fails, that is when there is at least
    // one line, so it never touches an empty list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    // Counts the entries on each slot. In the comparison below a 0 would be a flag that no entry
    // sets and a 2 a flag shared by two entries. The slots index this vector unchecked, so they
    // must lie below kUpgradeFlagCount.
    std::vector<int> owners(kUpgradeFlagCount, 0);
    for (const auto* list : {&catalogue.GetFunctional(), &catalogue.GetVisual()})
        for (const UpgradeInfo& entry : *list)
            ++owners[size_t(entry.slot)];
    EXPECT_EQ(owners, std::vector<int>(kUpgradeFlagCount, 1));
}

// A collision is not a refusal: both visual entries stay in the catalogue, and the warning names
// the later entry first and then the one that already had the slot. Both are floors at level 2, so
// both get 14 + 5 + 0 = 19.
TEST(UpgradeCatalogue, TwoEntriesOnOneSlotShareItWithOneWarning)
{
    auto config = Parse(Config(R"(
        <functional name="speed" object="w2"/>
        <visual name="a" object="floor" min_level="2" max_level="2"/>
        <visual name="b" object="floor_two" min_level="2" max_level="2"/>)"));
    LogLines log;
    UpgradeCatalogue catalogue;
    catalogue.Load(config->child("root"));
    ASSERT_EQ(catalogue.GetVisual().size(), 2u);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"WARNING: Upgrade 'b' of 'floor_two' shares flag 19 with 'a' of "
                                        "'floor'"}));
    UpgradeFlags flags{};
    catalogue.Bind(&flags);
    // Whether an entry is bought is read from its flag, so buying the first floor makes the second
    // count as bought. The speed of w2 sits on flag 7 and stays unbought.
    catalogue.SetBought(catalogue.GetVisual()[0], true);
    EXPECT_TRUE(catalogue.IsBought(catalogue.GetVisual()[1]));
    EXPECT_FALSE(catalogue.HasUpgrade("w2", "speed"));
}

TEST(UpgradeCatalogue, QuestionsAnswerFromTheBoundFlags)
{
    // The bar's visual entry is named speed on purpose: HasUpgrade must look through the visual
    // list as well, and must tell entries of the same name apart by their object.
    auto config = Parse(Config(R"(
        <functional name="speed" object="boss" min_level="1" max_level="3"/>
        <functional name="tidiness" object="w3" min_level="1" max_level="3"/>
        <visual name="speed" object="bar" min_level="1" max_level="1"/>)"));
    UpgradeCatalogue catalogue;
    catalogue.Load(config->child("root"));
    // Unbound: nothing is bought and buying writes nowhere.
    EXPECT_FALSE(catalogue.HasUpgrade("boss", "speed"));
    catalogue.SetBought(catalogue.GetFunctional()[0], true);
    EXPECT_FALSE(catalogue.HasUpgrade("boss", "speed"));

    // Two separate flag sets show that the catalogue keeps no bought state of its own: after each
    // Bind the answers come from the set bound last.
    UpgradeFlags career{};
    UpgradeFlags survival{};
    career[2] = 1;  // w3 tidiness
    career[16] = 1; // the bar
    catalogue.Bind(&career);
    EXPECT_TRUE(catalogue.HasUpgrade("w3", "tidiness"));
    EXPECT_FALSE(catalogue.HasUpgrade("boss", "speed"));
    EXPECT_TRUE(catalogue.HasUpgrade("bar", "speed"));
    // The catalogue has no speed entry for w3, and a question without an entry is answered with
    // false.
    EXPECT_FALSE(catalogue.HasUpgrade("w3", "speed"));
    // Another mode's flags: the career's are untouched.
    catalogue.Bind(&survival);
    EXPECT_FALSE(catalogue.HasUpgrade("w3", "tidiness"));
    // The first functional entry is the boss's speed, flag 12, which must now be set in the
    // survival flags and still be 0 in the career's.
    catalogue.SetBought(catalogue.GetFunctional()[0], true);
    EXPECT_TRUE(catalogue.HasUpgrade("boss", "speed"));
    EXPECT_EQ(career[12], 0);
}

TEST(UpgradeCatalogue, OffersFollowCafeBoughtFlagsAndTheLevelsWorkers)
{
    const std::string config = std::string("<root>") + kWorkers + R"(<upgrade>
        <functional name="tidiness" object="w1" min_level="1" max_level="3"/>
        <functional name="tidiness" object="w2" min_level="1" max_level="3"/>
        <functional name="tidiness" object="w3" min_level="2" max_level="3"/>
        <functional name="tidiness" object="w4" min_level="1" max_level="1"/>
        <functional name="speed" object="w1" min_level="1" max_level="3"/>
        <functional name="speed" object="w2" min_level="1" max_level="3"/>
        <functional name="speed" object="w3" min_level="1" max_level="3"/>
        <functional name="speed" object="boss" min_level="1" max_level="3"/>
        <functional name="money" object="bonus" min_level="1" max_level="3"/>
        <visual name="a" object="floor" min_level="1" max_level="1"/>
        <visual name="b" object="bar" min_level="1" max_level="1"/>
        <visual name="c" object="bar" min_level="2" max_level="2"/>
        </upgrade></root>)";
    auto document = Parse(config);
    // The worker table is loaded first, so that FindWorkerParams below finds each worker's record
    // to link with its item. The catalogue is loaded after the links are made.
    LoadWorkersConfig(document->child("root"));
    LevelItems items;
    // w1 and w2 work in the level, w3 stands disabled, w4 is absent; w5..w7 have no upgrades.
    FindWorkerParams("w1", items.Add("w1"));
    FindWorkerParams("w2", items.Add("w2"));
    FindWorkerParams("w3", items.Add("w3", false));
    UpgradeCatalogue catalogue;
    catalogue.Load(document->child("root"));
    UpgradeFlags flags{};
    catalogue.Bind(&flags);

    auto offered = [&](int kind, int cafe) {
        // The vector starts with a null entry that GetOffers has to clear away. If it only
        // appended, the size would differ from the returned count and the null would be read in
        // the loop.
        std::vector<UpgradeInfo*> offers{nullptr};
        const int count = catalogue.GetOffers(kind, cafe, offers);
        EXPECT_EQ(count, int(offers.size()));
        std::vector<std::string> names;
        for (const UpgradeInfo* entry : offers)
            names.push_back(entry->object + " " + entry->name);
        return names;
    };
    using Names = std::vector<std::string>;
    // Kind 1 asks for functional upgrades, kind 2 for visual ones. In cafe 1 the tidiness of w3 is
    // below its min_level, w3 is disabled as well and w4 has no item. The boss and the bonus need
    // no worker item. Offers keep the order of the catalogue.
    EXPECT_EQ(offered(1, 1),
              (Names{"w1 tidiness", "w2 tidiness", "w1 speed", "w2 speed", "boss speed", "bonus money"}));
    EXPECT_EQ(offered(2, 1), (Names{"floor a", "bar b"}));
    EXPECT_EQ(offered(2, 2), (Names{"bar c"}));
    // Kinds other than 1 and 2 give an empty list, not an error.
    EXPECT_EQ(offered(0, 1), Names{});
    EXPECT_EQ(offered(3, 1), Names{});
    flags[0] = 1;  // w1 tidiness
    flags[12] = 1; // boss speed
    // The two bought entries drop out and the rest keep their order. Cafe 2 now lies within the
    // range of w3's tidiness, but w3 is still disabled.
    EXPECT_EQ(offered(1, 2), (Names{"w2 tidiness", "w1 speed", "w2 speed", "bonus money"}));
    // Enabled later in the level (a survival stage): offered from then on.
    FindItem("w3")->SetEnabled(true);
    EXPECT_EQ(offered(1, 2),
              (Names{"w2 tidiness", "w3 tidiness", "w1 speed", "w2 speed", "w3 speed", "bonus money"}));
}

TEST(UpgradeCatalogue, SixOffersAtMost)
{
    std::string entries;
    // The inner loop runs over the cafes, so the order is floor 1, floor 2, table 1, table 2, bar
    // 1, bar 2 and so on. With max_level 3, cafe 1 matches five of the ten entries and cafe 2
    // matches all ten, of which the first six are offered.
    for (const char* object : {"floor", "worker_table", "bar", "decor", "client_table"})
        for (int cafe = 1; cafe <= 2; ++cafe)
            entries += std::string("<visual name=\"n\" object=\"") + object + "\" min_level=\"" +
                       std::to_string(cafe) + "\" max_level=\"3\"/>";
    auto config = Parse(Config(entries));
    UpgradeCatalogue catalogue;
    catalogue.Load(config->child("root"));
    UpgradeFlags flags{};
    catalogue.Bind(&flags);
    std::vector<UpgradeInfo*> offers;
    EXPECT_EQ(catalogue.GetOffers(2, 1, offers), 5);
    EXPECT_EQ(catalogue.GetOffers(2, 2, offers), 6);
    // Catalogue order: the sixth is cafe 2's bar.
    EXPECT_EQ(offers.back()->slot, 21);
}

TEST(UpgradeCatalogue, VisualUpgradesPutTheSkinsOnTheirObjects)
{
    auto config = Parse(Config(R"(
        <functional name="speed" object="w1" min_level="1" max_level="3"/>
        <visual name="a" object="bar" min_level="1" max_level="1"><object name="bar1"/><object name="gone"/></visual>
        <visual name="b" object="floor" min_level="2" max_level="2"><object name="floor1"/></visual>)"));
    LoadWorkersConfig(config->child("root"));
    LevelItems items;
    KtItem* bar = items.Add("bar1");
    KtItem* floor = items.Add("floor1");
    // This worker is registered without a name and is tied to w1 only through FindWorkerParams.
    // The fixture deletes it with the other items.
    auto* worker = new CountingWorker();
    AddItem(worker);
    FindWorkerParams("w1", worker);
    UpgradeCatalogue catalogue;
    catalogue.Load(config->child("root"));
    UpgradeFlags flags{};
    flags[16] = 1; // the bar, cafe 1
    flags[19] = 1; // the floor, cafe 2
    catalogue.Bind(&flags);
    {
        // At level load in cafe 1: only cafe 1's bought upgrade; a missing object is reported.
        LogLines log;
        // The floor's flag is set too, but its entry belongs to cafe 2, so its skin stays empty.
        // The missing object costs one error and does not keep bar1 from getting its skin.
        catalogue.ApplyBought(1, "c1u");
        EXPECT_EQ(bar->GetSkin(), "c1u");
        EXPECT_EQ(floor->GetSkin(), "");
        EXPECT_EQ(log.lines, std::vector<std::string>{"ERROR: Cannot find upgrade item 'gone'"});
    }
    // The shop deselects and selects.
    const UpgradeInfo& barEntry = catalogue.GetVisual()[0];
    // Deselecting puts on the last argument, the plain skin, and clears the flag; selecting puts
    // on the third and sets it. The skin and the flag have to change together.
    catalogue.ApplyVisualUpgrade(barEntry, false, "c1u", "c1");
    EXPECT_EQ(bar->GetSkin(), "c1");
    EXPECT_EQ(flags[16], 0);
    catalogue.ApplyVisualUpgrade(barEntry, true, "c1u", "c1");
    EXPECT_EQ(bar->GetSkin(), "c1u");
    EXPECT_EQ(flags[16], 1);
    // A worker's upgrade makes the worker read its upgrades again.
    ASSERT_EQ(catalogue.GetFunctional()[0].interface, worker);
    catalogue.ApplyVisualUpgrade(catalogue.GetFunctional()[0], true, "c1u", "c1");
    // The worker is called once and gets an empty skin, not c1u. The single reading also shows
    // that ApplyBought did not call it while flag 6 was unset.
    EXPECT_EQ(worker->readings, std::vector<std::string>{""});
    EXPECT_EQ(flags[6], 1);
}

} // namespace
