/*
 * Checks how floor items are built from a scene document, configured from a level document,
 * activated, drawn and torn down. A scene node yields the items in document order, then the level
 * node decides by object name which of them take part and with what skin and animation. Items and
 * their lookup tables live in registries shared by the whole process, so the tests read results
 * through free functions instead of return values. Creation has to come before settings, and
 * settings before activation, because each step works on what the previous one left in the item
 * list.
 */
#include "game/floor/LevelObjects.h"

#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/ObjectTypeTable.h"
#include "tests/game/floor/ItemTestSupport.h"
#include "tests/game/floor/LogCapture.h"

#include <gtest/gtest.h>

using namespace ItemTest;

namespace {

// Item order here fixes the indices used in the assertions. The set mixes unknown classes, a
// repeated name, an object without a name, a name containing an apostrophe and "absent", which has
// no entry in the level.
const char* const kObjectsScene = R"(<root><objects>
  <object class="item" name="floor"><part name="floor"/></object>
  <object class="table" name="odd"><part name="floor"/></object>
  <object class="item" name="boss"><part name="floor"/></object>
  <object class="pickable" name="dup" rgn="0 0 10 0 10 10 0 10"><part name="floor"/></object>
  <object class="item" name="dup"><part name="floor"/></object>
  <object class="item"><part name="floor"/></object>
  <object class="item" name="stopper"><part name="lamp"/></object>
  <object class="item" name="bare"><part name="lamp"/></object>
  <object class="item" name="it's"><part name="floor"/></object>
  <object class="Item" name="caps"/>
  <object class="tray" name="tray01"/>
  <object class="item_bonus" name="bonus"/>
  <object class="item" name="absent"><part name="floor"/></object>
</objects></root>)";

// Lookup goes by name and also reaches into groups: the nested "dup" entry sets skin "b" on both
// items of that name. When a name is listed twice the first entry wins, so "floor" keeps skin "a"
// and not "b".
const char* const kObjectsLevel = R"(<level><objects>
  <object name="floor" skin="a"/>
  <group><object name="dup" skin="b"/></group>
  <object name="boss" skin="a"/>
  <object name="stopper" skin="a" anim="blink" stop="1"/>
  <object name="bare" skin="" anim=""/>
  <object name="it's" skin="b"/>
  <object name="tray01"/>
  <object name="bonus" stop="true"/>
  <object name="floor" skin="b"/>
</objects></level>)";

class LevelObjectsTest : public ::testing::Test
{
protected:
    LevelObjectsTest()
    {
        // Clip names are the part name, then the skin, then the animation, run together. Part
        // "lamp" with skin "a" and animation "blink" therefore needs "lampablink", while "lampa"
        // is its base clip.
        folder.WriteClips("floor", Clip("floora") + Clip("floorb"));
        folder.WriteClips("lamp", Clip("lamp") + Clip("lampa") + Clip("lampablink"));
    }

    // Runs creation and settings but not activation, so a test can look at the items or start a
    // trace around that last step.
    void Load()
    {
        scene = Document(kObjectsScene);
        level = Document(kObjectsLevel);
        CreateLevelObjects(scene->child("root"));
        ApplyLevelObjectSettings(level->child("level"));
    }

    ScratchFolder folder;
    ItemWorld world;
    LogCapture log;
    std::unique_ptr<XmlDocument> scene;
    std::unique_ptr<XmlDocument> level;
};

// The clip the item's first part shows, "-" when none.
std::string PlayingClip(const KtItem& item)
{
    // Only the first part is looked at. An item without parts, a part without a controller and a
    // controller with no current clip all give "-", so the table can state one value for them.
    if (item.GetParts().empty() || !item.GetParts()[0]->GetController())
        return "-";
    const KtAnimClip* clip = item.GetParts()[0]->GetController()->GetCurrentClip();
    return clip ? clip->name : "-";
}

} // namespace

TEST_F(LevelObjectsTest, FactoryAndSettings)
{
    Load();
    struct Case
    {
        const char* name;
        // Whether the object is a KtPickItem, tested by dynamic_cast. It tells the two "dup" items
        // apart, since their names and settings are equal.
        bool pick;
        bool enabled;
        bool visibleAfterActivation;
        const char* skin;
        const char* clip;
    };
    // In creation order: "odd" (class "table") and "caps" (class "Item") are not created.
    const Case cases[] = {
        {"floor", false, true, true, "a", "floora"},
        {"boss", false, true, true, "a", "floora"},
        {"dup", true, true, true, "b", "floorb"},
        {"dup", false, true, true, "b", "floorb"},
        {"", false, false, false, "", "-"},
        // Stopped: hidden and disabled, but its clip still starts.
        {"stopper", false, false, false, "a", "lampablink"},
        // An empty skin plays no base clip, though the file has one ("lamp").
        {"bare", false, true, true, "", "-"},
        {"it's", false, true, true, "b", "floorb"},
        {"tray01", true, true, true, "", "-"},
        {"bonus", false, false, false, "", "-"},
        {"absent", false, false, false, "", "-"},
    };
    const std::vector<KtItem*>& items = GetItemList();
    // Stops the test on a mismatch, because the loop below uses the item index to read the cases
    // table.
    ASSERT_EQ(items.size(), std::size(cases));
    ActivateAllItems();
    for (size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        const KtItem& item = *items[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(item.GetName(), c.name);
        EXPECT_EQ(dynamic_cast<const KtPickItem*>(&item) != nullptr, c.pick);
        EXPECT_EQ(item.IsEnabled(), c.enabled);
        EXPECT_EQ(item.IsVisible(), c.visibleAfterActivation);
        EXPECT_EQ(item.GetSkin(), c.skin);
        EXPECT_EQ(PlayingClip(item), c.clip);
    }

    // The first item of a name is the one found; the class alone does not make the heroine.
    EXPECT_EQ(FindItem("dup"), items[2]);
    EXPECT_EQ(FindPickItem("dup"), items[2]);
    EXPECT_EQ(FindItem("absent"), items[10]);
    EXPECT_EQ(GetHeroine(), items[1]);
    EXPECT_EQ(GetBonusItem(), items[9]);
    EXPECT_EQ(FindPickItem("tray01"), items[8]);
    // Eleven items give ten keys: the two "dup" items share one, and the unnamed item is stored
    // under the empty name.
    EXPECT_EQ(GetItemMap().size(), 10u);

    // The whole log is compared, so an extra warning, for instance about the repeated "dup" or the
    // missing "absent", would fail here too.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "WARNING: Unknown class 'table' of object 'odd'; the object is skipped",
                               "WARNING: Unknown class 'Item' of object 'caps'; the object is skipped",
                           }));

    // The reference held in items follows the live list, but pointers copied out of it must not be
    // used after this call.
    DestroyAllItems();
    EXPECT_TRUE(GetItemList().empty());
    EXPECT_TRUE(GetItemMap().empty());
    EXPECT_TRUE(GetPickItemRegistry().empty());
    EXPECT_EQ(GetHeroine(), nullptr);
    EXPECT_EQ(GetBonusItem(), nullptr);
}

// Pins the class table row by row, including its order and the kind of item each factory makes. A
// new class needs a row here at the same position.
TEST_F(LevelObjectsTest, ClassTableRowsAndNamedObjects)
{
    // Until the floor's special objects have classes of their own, the clickable ones are pick
    // items and the others plain items.
    const std::pair<const char*, bool> rows[] = {
        {"item", false},
        {"pickable", true},
        {"boss", false},
        {"worker", false},
        {"tray", true},
        {"status_bubble", false},
        {"trash_bin", true},
        {"status_hp_worker", false},
        {"status_hp_client", false},
        {"period_item", true},
        {"client", false},
        {"client_sit", false},
        {"item_bonus", false},
    };
    ASSERT_EQ(kObjectTypeCount, std::size(rows));
    for (size_t i = 0; i < kObjectTypeCount; ++i) {
        EXPECT_STREQ(kObjectTypeTable[i].className, rows[i].first);
        // The factory hands over ownership, so the item is deleted at the end of each pass.
        std::unique_ptr<KtItem> item(kObjectTypeTable[i].create());
        EXPECT_EQ(dynamic_cast<KtPickItem*>(item.get()) != nullptr, rows[i].second) << rows[i].first;
    }
    // A shortened class name finds nothing, so matching is on the full name; the empty string is
    // not a class either.
    EXPECT_EQ(FindObjectType("pickabl"), nullptr);
    EXPECT_EQ(FindObjectType(""), nullptr);
}

// A null scene node creates no items. A null level node is treated like a level that lists nobody:
// the items exist but stay disabled and hidden.
TEST_F(LevelObjectsTest, MissingDocumentsLeaveTheLevelEmptyOrSittingOut)
{
    CreateLevelObjects(XmlNode());
    EXPECT_TRUE(GetItemList().empty());
    scene = Document(kObjectsScene);
    CreateLevelObjects(scene->child("root"));
    // A level without its element: every item sits out.
    ApplyLevelObjectSettings(XmlNode());
    for (KtItem* item : GetItemList()) {
        EXPECT_FALSE(item->IsEnabled()) << item->GetName();
        EXPECT_FALSE(item->IsVisible()) << item->GetName();
    }
}

TEST_F(LevelObjectsTest, LifeCycleVisitsOnlyEnabledItemsAndTracesChanges)
{
    // Tracing starts before Load so that changes made while settings are applied are captured as
    // well as those from activation.
    TraceCapture trace;
    Load();
    RegisterAllPartsForZOrder();
    // Entries read "item:part", and a single "solve" closes the list once the parts are
    // registered.
    EXPECT_EQ(world.board.order.front(), "floor:floor");
    EXPECT_EQ(world.board.order.back(), "solve");
    // Disabled items stay registered for drawing.
    EXPECT_NE(std::find(world.board.order.begin(), world.board.order.end(), "absent:floor"),
              world.board.order.end());
    ActivateAllItems();
    // Picks the trace lines of one item. The trailing space is part of the comparison, so the
    // subject "floor" does not match a line starting with a longer name such as "floor2".
    const auto linesOf = [&trace](const std::string& subject) {
        std::vector<std::string> lines;
        for (const std::string& line : trace.lines)
            if (line.compare(0, subject.size() + 1, subject + " ") == 0)
                lines.push_back(line);
        return lines;
    };
    EXPECT_EQ(linesOf("floor"),
              (std::vector<std::string>{"floor clip ", "floor enabled 1", "floor visible 1"}));
    // Stopped: both clips start, and it stays hidden and disabled, so nothing changes there.
    EXPECT_EQ(linesOf("stopper"), (std::vector<std::string>{"stopper clip ", "stopper clip blink"}));
    EXPECT_TRUE(linesOf("absent").empty());

    // Clearing hands every loaded picture of the enabled items to the board.
    ClearAllItems();
    EXPECT_FALSE(world.board.released.empty());
    for (KtItem* item : GetItemList()) {
        for (KtItemPart* part : item->GetParts()) {
            // Parts without a clip file have no pictures to check, and disabled items are left out
            // because clearing skips them.
            if (!part->GetController() || !item->IsEnabled())
                continue;
            for (const KtAnimClip& clip : part->GetController()->GetFile().clips)
                EXPECT_EQ(clip.image.GetImage(), nullptr) << item->GetName();
        }
    }
}

// Drawing order follows items, then parts within an item. The zover flag, given as "1" or "true",
// only marks the entry and does not move it: "b:top zover" still precedes "b:leg". The
// "held_items" part is not registered at all.
TEST_F(LevelObjectsTest, PartsRegisterForDrawingInListOrder)
{
    scene = Document(R"(<root><objects>
      <object class="item" name="a"><part name="body"/><part name="held_items"/><part name="mark" zover="1"/></object>
      <object class="pickable" name="b"><part name="top" zover="true"/><part name="leg"/></object>
    </objects></root>)");
    CreateLevelObjects(scene->child("root"));
    RegisterAllPartsForZOrder();
    EXPECT_EQ(world.board.order,
              (std::vector<std::string>{"a:body", "a:mark zover", "b:top zover", "b:leg", "solve"}));
    // Without a board nothing is registered and nothing breaks.
    world.board.order.clear();
    // The previous board is kept and put back afterwards, since the setting is global. The order
    // list was emptied first, so any entry found at the end would have come from the calls made
    // without a board.
    ItemBoard* board = SetItemBoard(nullptr);
    RegisterAllPartsForZOrder();
    ClearAllItems();
    SetItemBoard(board);
    EXPECT_TRUE(world.board.order.empty());
}
