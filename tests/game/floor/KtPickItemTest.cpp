/*
 * Checks how pickable scene objects decide what a click hits and what follows from it. The polygon
 * and region text tests need no scene: points or texts go straight into the calls under test. The
 * fixture tests write a scene and its level settings as XML, create the items, apply the settings,
 * activate everything and then question items fetched by name. Later steps rely on earlier ones,
 * for check marks are expected to be bound once activation has run. Children that take clicks from
 * a parent, linked highlighting and the name registry are all tested on items loaded this way.
 */
#include "game/floor/KtPickItem.h"

#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/LevelObjects.h"
#include "tests/game/floor/ItemTestSupport.h"
#include "tests/game/floor/LogCapture.h"

#include <gtest/gtest.h>

using namespace ItemTest;

namespace {

// Pairs a flat list of numbers into points, so {0, 0, 100, 0} gives (0,0) and (100,0). The list
// must hold an even count: the loop moves two values at a time and stops only when it lands
// exactly on the end.
std::vector<ItemPoint> Points(std::initializer_list<int> values)
{
    std::vector<ItemPoint> points;
    for (auto it = values.begin(); it != values.end(); it += 2)
        points.push_back({it[0], it[1]});
    return points;
}

} // namespace

TEST(HitPolygon, NonZeroWinding)
{
    struct Case
    {
        const char* name;
        std::vector<ItemPoint> polygon;
        std::vector<std::pair<ItemPoint, bool>> points;
    };
    // The square fixes the edge rule: points on the left and top edges count as inside, points on
    // the right and bottom edges do not. So (0,0) is in while (100,50) and (50,100) are out, and
    // two squares side by side never both claim a point on their shared edge. The U follows the
    // same rule at the floor of its notch, where y 59 is out and y 60 is in. Fewer than three
    // points enclose nothing, even for a point lying on the line between two of them.
    const Case cases[] = {
        {"square",
         Points({0, 0, 100, 0, 100, 100, 0, 100}),
         {{{50, 50}, true},
          {{150, 50}, false},
          {{0, 0}, true},
          {{99, 99}, true},
          {{100, 50}, false},
          {{50, 100}, false},
          {{-1, 50}, false}}},
        {"square the other way round", Points({0, 0, 0, 100, 100, 100, 100, 0}), {{{50, 50}, true}}},
        // A U: the notch between the arms is outside.
        {"concave",
         Points({0, 0, 30, 0, 30, 60, 70, 60, 70, 0, 100, 0, 100, 100, 0, 100}),
         {{{15, 10}, true}, {{50, 10}, false}, {{50, 59}, false}, {{50, 60}, true}, {{85, 10}, true}}},
        // A five-pointed star drawn in one stroke: its centre is wound twice, so it is inside under
        // the non-zero rule (the even-odd rule would leave it out).
        {"star",
         Points({50, 0, 79, 90, 2, 35, 98, 35, 21, 90}),
         {{{50, 50}, true}, {{50, 20}, true}, {{20, 80}, false}, {{5, 5}, false}}},
        // A square drawn twice round: inside everywhere it covers.
        {"twice round", Points({0, 0, 10, 0, 10, 10, 0, 10, 0, 0, 10, 0, 10, 10, 0, 10}), {{{5, 5}, true}}},
        // A bow tie: both lobes are inside though they wind in opposite directions.
        {"bow tie",
         Points({0, 0, 100, 100, 100, 0, 0, 100}),
         {{{10, 50}, true}, {{50, 20}, false}, {{50, 80}, false}, {{90, 50}, true}}},
        {"one point", Points({10, 20}), {{{10, 20}, false}}},
        {"two points", Points({0, 0, 10, 10}), {{{5, 5}, false}}},
        {"none", {}, {{{0, 0}, false}}},
        // Far corners: no overflow in the arithmetic.
        {"huge",
         Points({-2147483647 - 1, -2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647, 2147483647}),
         {{{1000, -1000}, true}, {{-1000, 1000}, false}}},
    };
    for (const Case& c : cases) {
        // One polygon answers all points of its case. In the huge case its sides are 4294967295
        // long, beyond 32 bits, and the diagonal runs along x = y: (1000,-1000) lies on the filled
        // side of it and (-1000,1000) on the other.
        const HitPolygon polygon(c.polygon);
        for (const auto& [point, inside] : c.points)
            EXPECT_EQ(polygon.Contains(point.x, point.y), inside)
                << c.name << " " << point.x << "," << point.y;
    }
}

TEST(HitPolygon, RegionTextParsing)
{
    struct Case
    {
        const char* text;
        std::vector<ItemPoint> points;
    };
    // Reading stops at the first thing that is not a whole 32-bit number and keeps the complete
    // pairs found so far. In "1 2 3x 4" the 3 is left without a partner, so only (1,2) remains; in
    // "1,2 3 4" the comma comes after a single value and nothing remains. Signs and mixed white
    // space are accepted, a lone minus is not a number, and 2147483648 ends the reading because it
    // is one past the largest value.
    const Case cases[] = {
        {"0 0 100 0 100 100 0 100", Points({0, 0, 100, 0, 100, 100, 0, 100})},
        {"10 20 30", Points({10, 20})},
        {"10 20 30 ", Points({10, 20})},
        {"  -5\t+6\n7 8", Points({-5, 6, 7, 8})},
        {"1 2 x 3 4", Points({1, 2})},
        {"1 2 3x 4", Points({1, 2})},
        {"1,2 3 4", {}},
        {"1 2 2147483647 -2147483648", Points({1, 2, 2147483647, -2147483647 - 1})},
        {"1 2 2147483648 5", Points({1, 2})},
        {"1 2 99999999999999999999999 5", Points({1, 2})},
        {"1 2 - 3", Points({1, 2})},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseRegionPoints(c.text), c.points) << c.text;
}

// A level's strict reading takes a region only when its reading leaves no point out: it may stop
// at a tail, and what it leaves unread after the stop holds no value that would complete another
// point (a value past 32 bits counts as unread); where its points lie is no fault (a region may
// reach past the board's edge), and an unpaired last value is dropped, read or not.
TEST(HitPolygon, RegionTextFaults)
{
    const char* const malformed = "is not a list of whole numbers";
    struct Case
    {
        const char* text;
        const char* fault; // empty: none
    };
    // Whether a tail is a fault depends on how many values are lost with it. "0 0 10 10 px 20"
    // leaves one loose value and passes, while a further 30 would make a pair and fails. In "0 0
    // 10 px 20" the 10 still waits for its partner, so the single 20 after the stop is enough for
    // a fault. The fraction left over from "10.5" does not count as a value, which is why "0 0 10
    // 10.5 px 20" passes.
    const Case cases[] = {
        {"0 0 100 0 100 100 0 100", ""},
        {"0 0 1024 0 1024 768 0 768", ""},
        {"10 20 30", ""},
        {"  10\t20\n30 40 ", ""},
        {"", ""},
        {"1 2 x 3 4", malformed},
        {"1 2 3x 4", malformed},
        {"1,2 3 4", malformed},
        {"+1 2", ""},
        {"+-1 2", ""},
        {"+-1 2 3", malformed},
        {"1 2 - 3", ""},
        {"1 2 - 3 4", malformed},
        {"1 2 2147483648 5", malformed},
        {"1 2 99999999999999999999999 5", malformed},
        {"1025 0 0 0", ""},
        {"0 769 0 0", ""},
        {"-1 0 5 5", ""},
        {"2000 225 2100 225 2100 300", ""},
        {"0 0 2147483647 -2147483648", ""},
        {"0 0 5 5 5000", ""},
        {"0 0 100 0 100 100 0 100 px", ""},
        {"0 0 100 0 100 100 0 100x", ""},
        {"0 0 10 10 20 20.5", ""},
        {"0 0 10 10 20 20. (four points)", ""},
        {"1 2 3.5 4", malformed},
        {"0 0 10 10 px 20", ""},
        {"0 0 10 10 x -20", ""},
        {"0 0 10 10 px 20 30", malformed},
        {"0 0 10 px 20", malformed},
        {"0 0 10 10.5 px 20", ""},
        {"0 0 5 99999999999", malformed},
        {"0 0 5 5 99999999999", ""},
        {"0 0 5 2147483648 px", malformed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegionTextFault(c.text), c.fault) << c.text;
}

namespace {

// Common ground for the tests that need real items. The parsed documents are kept as members
// because a test may apply the same elements a second time after loading.
class KtPickItemTest : public ::testing::Test
{
protected:
    // Takes only the inner elements and adds the wrapping itself. The order is fixed: settings are
    // matched to objects by name, so the objects must exist first, and activation works on items
    // that already have their settings.
    void Load(const std::string& objects, const std::string& settings)
    {
        scene = Document("<root><objects>" + objects + "</objects></root>");
        level = Document("<level><objects>" + settings + "</objects></level>");
        CreateLevelObjects(scene->child("root"));
        ApplyLevelObjectSettings(level->child("level"));
        ActivateAllItems();
    }
    // Gives a null pointer for a name that is not registered, so a test uses the result directly
    // only for items it has loaded.
    KtPickItem* Pick(const std::string& name) { return FindPickItem(name); }

    ScratchFolder folder;
    ItemWorld world;
    LogCapture log;
    std::unique_ptr<XmlDocument> scene;
    std::unique_ptr<XmlDocument> level;
};

} // namespace

TEST_F(KtPickItemTest, ChildPickItemsTakeTheirClicks)
{
    Load(R"(<object class="pickable" name="table" rgn="0 0 100 0 100 100 0 100">
              <picks pick="plate"/><picks pick=""/><picks pick="ghost"/></object>
            <object class="pickable" name="plate" rgn="20 20 40 20 40 40 20 40"/>)",
         R"(<object name="table"/><object name="plate"/>)");
    KtPickItem* table = Pick("table");
    KtPickItem* plate = Pick("plate");
    // The empty pick is dropped when the names are read. "ghost" stays in the list of names but
    // finds no item, so it is absent from the resolved children.
    EXPECT_EQ(table->GetChildNames(), (std::vector<std::string>{"plate", "ghost"}));
    EXPECT_EQ(table->GetChildPickItems(), std::vector<KtPickItem*>{plate});
    struct Case
    {
        bool plateVisible;
        bool plateEnabled;
        bool tableHit;
    };
    // A child takes the click from its parent only while it is both visible and enabled. The point
    // (30,30) lies inside both shapes, so the table's answer turns on the plate's state alone.
    const Case cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    for (const Case& c : cases) {
        plate->SetVisible(c.plateVisible);
        plate->SetEnabled(c.plateEnabled);
        EXPECT_EQ(table->HitTest(30, 30), c.tableHit) << c.plateVisible << c.plateEnabled;
        // The plate's own hit test looks at its shape and ignores its flags, so it holds in all
        // three cases. The next check uses (60,60), which lies outside the plate and therefore
        // stays with the table.
        EXPECT_TRUE(plate->HitTest(30, 30));
        EXPECT_TRUE(table->HitTest(60, 60));
    }
    EXPECT_FALSE(table->HitTest(150, 50));
}

// Each item asks its children before it claims a hit, so two items that name each other would ask
// back and forth without end unless an item already being asked is passed over.
TEST_F(KtPickItemTest, ChildrenNamingEachOtherDoNotLoop)
{
    Load(R"(<object class="pickable" name="a" rgn="0 0 10 0 10 10 0 10"><picks pick="b"/></object>
            <object class="pickable" name="b" rgn="0 0 10 0 10 10 0 10"><picks pick="a"/></object>)",
         R"(<object name="a"/><object name="b"/>)");
    // b holds the point and is not covered (a is already being asked), so a reports no hit.
    EXPECT_FALSE(Pick("a")->HitTest(5, 5));
    // Asking from the other end also shows that the first query left no mark behind: if a still
    // counted as being asked, it would no longer cover b, and b would report a hit.
    EXPECT_FALSE(Pick("b")->HitTest(5, 5));
}

namespace {

// Counts its highlight calls.
class CountingItem : public KtItem
{
public:
    // Counts first and then hands on to the base class, so the item still changes its highlight
    // state and the test can check both the number of calls and the result.
    void SetHighlighted(ItemPoint mouse, bool on) override
    {
        ++calls;
        KtItem::SetHighlighted(mouse, on);
    }
    int calls = 0;
};

} // namespace

TEST_F(KtPickItemTest, LinkedHighlightingReachesEachItemOnce)
{
    // The place lists itself, its occupant, a lamp twice, a missing name and a second place that
    // lists the first one back.
    Load(R"(<object class="pickable" name="client_place01" rgn="0 0 10 0 10 10 0 10">
              <select_block pair_item="client_place01"/><select_block pair_item="client01"/>
              <select_block pair_item="lamp"/><select_block pair_item="lamp"/>
              <select_block pair_item=""/><select_block pair_item="nobody"/>
              <select_block pair_item="client_place02"/></object>
            <object class="pickable" name="client_place02"><select_block pair_item="client_place01"/></object>)",
         R"(<object name="client_place01"/><object name="client_place02"/>)");
    // These two are built by hand, since the scene loader would create ordinary items without a
    // counter. They join the world after the scene has been loaded, which is why the links have to
    // be resolved again further down.
    auto* occupant = new CountingItem();
    auto* lamp = new CountingItem();
    std::unique_ptr<XmlDocument> objects = Document("<o><object name='client01'/><object name='lamp'/></o>");
    occupant->LoadFromXml(objects->first_child().first_child());
    lamp->LoadFromXml(objects->first_child().last_child());
    AddItem(occupant);
    AddItem(lamp);
    world.occupants["client_place01"] = "client01";
    // Linked names resolve when the settings apply: apply them again now that all exist.
    KtPickItem* place = Pick("client_place01");
    // The place is cleared and then read again from the same scene element, so the list checked
    // below is that of a single reading.
    place->Clear();
    place->LoadFromXml(scene->child("root").child("objects").first_child());
    place->ApplyLevelSettings(level->child("level").child("objects").first_child());
    Pick("client_place02")->ApplyLevelSettings(level->child("level").child("objects").last_child());
    // The list of names is kept as written, with the lamp twice, the missing name and the place
    // itself; only the empty entry is gone. Doubles are dealt with when the highlight is passed
    // on, not here.
    EXPECT_EQ(place->GetLinkedNames(), (std::vector<std::string>{"client_place01", "client01", "lamp", "lamp",
                                                                 "nobody", "client_place02"}));

    // One call has to reach the lamp once despite its two entries, and has to come to an end
    // although the second place links back to this one.
    place->SetHighlighted({5, 5}, true);
    EXPECT_TRUE(place->IsHighlighted());
    EXPECT_EQ(occupant->calls, 1);
    EXPECT_EQ(lamp->calls, 1);
    EXPECT_TRUE(lamp->IsHighlighted());
    EXPECT_TRUE(Pick("client_place02")->IsHighlighted());
    // Switching off travels along the same links, so the linked items may not stay lit after the
    // place goes dark.
    place->SetHighlighted({5, 5}, false);
    EXPECT_FALSE(lamp->IsHighlighted());
    EXPECT_FALSE(occupant->IsHighlighted());
}

TEST_F(KtPickItemTest, CheckMarksShowInOrderAndHideFromTheSecond)
{
    // Written before loading, because activation already plays the clip. The name in the file is
    // the part's name followed by the clip's, so "checkmarkidle" is the clip that the part reports
    // as "idle".
    folder.WriteClips("checkmark", Clip("checkmarkidle"));
    Load(R"(<object class="pickable" name="store"><part name="body"/><part name="checkmark"/>
              <part name="checkmark"/></object>
            <object class="pickable" name="bare"/>)",
         R"(<object name="store"/><object name="bare"/>)");
    KtPickItem* store = Pick("store");
    KtItemPart* first = store->GetCheckmark(0);
    KtItemPart* second = store->GetCheckmark(1);
    // Marks are counted among the parts called "checkmark" only: part 0 is the body, so marks 0
    // and 1 are parts 1 and 2.
    ASSERT_EQ(first, store->GetParts()[1]);
    ASSERT_EQ(second, store->GetParts()[2]);
    // Bound on activation: hidden, playing "idle".
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(first->GetCurrentClip(), "idle");

    // Reads both flags anew at each call, so one helper serves after every click.
    const auto shown = [&] { return std::vector<bool>{first->IsVisible(), second->IsVisible()}; };
    store->ShowCheckmark();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false}));
    store->ShowCheckmark();
    EXPECT_EQ(shown(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(log.Lines().empty());
    // Both marks are already showing, so the third click has none left to turn on and is answered
    // with a warning in the log.
    store->ShowCheckmark();
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"Warning: object <store> is over clicked... oh... slowly, please!"});
    // Marks go out in the reverse order of their appearance. Once none is left, a further call
    // changes nothing.
    store->HideCheckmark();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false}));
    store->HideCheckmark();
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));
    store->HideCheckmark();
    EXPECT_FALSE(store->IsCheckmarkShown(0));

    // Without marks nothing shows, and every further click is over the limit.
    log.Reset();
    Pick("bare")->ShowCheckmark();
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(KtPickItemTest, PickabilityAccessPointsClicksAndTheRegistry)
{
    Load(R"(<object class="pickable" name="stove" rgn="0 0 10 0 10 10 0 10">
              <point owner="boss" direction="l" offs_x="5" offs_y="-6"/>
              <point owner="boss" direction="r" offs_x="1" offs_y="1"/>
              <point owner="worker" direction="t"/></object>
            <object class="pickable" name="unnamed_by_level" rgn="0 0 10 0 10 10 0 10"/>
            <object class="pickable" name="stove"/>)",
         R"(<object name="stove"/>)");
    KtPickItem* stove = Pick("stove");
    EXPECT_TRUE(stove->IsPickable(true));
    EXPECT_FALSE(stove->IsPickable(false));
    // Not named by the level: disabled, so not pickable even when visible.
    KtPickItem* other = Pick("unnamed_by_level");
    other->SetVisible(true);
    EXPECT_FALSE(other->IsPickable(true));

    ItemPoint offset;
    std::string direction;
    // The boss has two points and the first one listed is used, with its offset and direction. The
    // worker's point names no offsets and gives (0,0), which also shows that the values of the
    // earlier query do not linger. An owner without a point gets false.
    EXPECT_TRUE(stove->GetAccessPoint("boss", offset, direction));
    EXPECT_EQ(offset, (ItemPoint{5, -6}));
    EXPECT_EQ(direction, "l");
    EXPECT_TRUE(stove->GetAccessPoint("worker", offset, direction));
    EXPECT_EQ(offset, (ItemPoint{0, 0}));
    EXPECT_FALSE(stove->GetAccessPoint("client", offset, direction));

    stove->IncClickCount();
    stove->IncClickCount();
    EXPECT_EQ(stove->GetClickCount(), 2);
    stove->ResetClickCount();
    EXPECT_EQ(stove->GetClickCount(), 0);

    // The second "stove" is an item of its own that the registry does not reach.
    ASSERT_EQ(GetItemList().size(), 3u);
    // Three items but two names: the first "stove" and the item the level does not name are
    // registered, the later "stove" is not.
    EXPECT_EQ(GetPickItemRegistry().size(), 2u);
    EXPECT_EQ(GetPickItemRegistry().at("stove"), GetItemList()[0]);
    // An item that leaves may remove the registry entry only if the entry is its own. Removal by
    // name alone would make the first stove unreachable here, although it is still in the level.
    GetItemList()[2]->DestroyParts();
    EXPECT_EQ(FindPickItem("stove"), stove) << "the second leaving keeps the first registered";
    stove->DestroyParts();
    EXPECT_EQ(FindPickItem("stove"), nullptr);
}
