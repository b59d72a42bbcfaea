// The pause menu, the survival chooser and the upgrade shop built from small elements: what each
// reports missing at start-up, in one "ERROR: " line per part.
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/shell/GameLog.h"
#include "tests/game/shell/LogLines.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace {

using ShellTest::LogLines;

// The chooser's spread with every child, cafe 2's head and cafe 3's small photo left out.
const char* const kChooserWithoutTwo = R"(<root>
  <element type="ktdialog" name="survival_menu">
    <element type="ktdialog" name="survival_dlg">
      <element type="ktdialog" name="left_page">
        <element type="ktbutton" name="cafe1_button"/><element type="ktbutton" name="cafe2_button"/>
        <element type="ktbutton" name="cafe3_button"/>
        <element type="kttext" name="cafe1_text"/><element type="kttext" name="cafe2_text"/>
        <element type="kttext" name="cafe3_text"/>
        <element type="ktbutton" name="cafe1_small_photo"/><element type="ktbutton" name="cafe2_small_photo"/>
      </element>
      <element type="ktdialog" name="right_page">
        <element type="ktbutton" name="play_button"/><element type="ktbutton" name="cancel_button"/>
        <element type="kttext" name="cafe1_head"/><element type="kttext" name="cafe3_head"/>
        <element type="kttext" name="cafe1_desc"/><element type="kttext" name="cafe2_desc"/>
        <element type="kttext" name="cafe3_desc"/>
        <element type="kttext" name="cafe1_photo"/><element type="kttext" name="cafe2_photo"/>
        <element type="kttext" name="cafe3_photo"/>
      </element>
    </element>
  </element>
</root>)";

// The log and MissingParts must agree entry by entry and in order, so a part reported twice fails
// the test as surely as one left out.
TEST(KtBoard_Survival, ReportsEachMissingChildOnce)
{
    struct Case
    {
        const char* name;
        const char* document;
        std::vector<std::string> missing;
    };
    // The names come in the order the chooser looks for them, not in that of the element: the head
    // on the right page precedes the photo on the left one. When the whole page is missing only
    // the page is named, without a line for each child it would have held.
    const Case cases[] = {
        {"two children left out",
         kChooserWithoutTwo,
         {"survival_dlg/right_page/cafe2_head", "survival_dlg/left_page/cafe3_small_photo"}},
        {"no page",
         R"(<root><element type="ktdialog" name="survival_menu"><element type="kttext" name="x"/></element></root>)",
         {"survival_dlg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(c.document));
        // Must be listening before the chooser is built, since the lines are written during
        // construction.
        LogLines log;
        KtBoard_Survival chooser(nullptr, nullptr, document.child("root"));
        EXPECT_EQ(chooser.MissingParts(), c.missing);
        std::vector<std::string> expected;
        for (const std::string& part : c.missing)
            expected.push_back("ERROR: survival_menu lacks \"" + part + "\"; what needs it is skipped");
        EXPECT_EQ(log.lines, expected);
        // Without a player or the missing parts, choosing still falls back to cafe 1.
        chooser.SetChosenCafe(3);
        // Cafe 3 is asked for, but without services there is no player whose progress could have
        // opened it, so the choice drops to cafe 1, which needs none.
        chooser.SelectCafe();
        EXPECT_EQ(chooser.GetChosenCafe(), 1);
    }
}

// Three of the five buttons are present. Restart and settings are named with their full path below
// the menu, and the rest of the menu remains usable.
TEST(KtBoard_EscapeMenu, ReportsTheButtonsItLacks)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<root>
      <element type="ktdialog" name="escape_menu">
        <element type="ktdialog" name="escape_dlg">
          <element type="ktdialog" name="right_page">
            <element type="ktbutton" name="resume"/><element type="ktbutton" name="help"/>
            <element type="ktbutton" name="quit"/>
          </element>
        </element>
      </element>
    </root>)"));
    LogLines log;
    // As with the chooser, the board and services are null, so the report depends on the element
    // alone.
    KtBoard_EscapeMenu menu(nullptr, nullptr, document.child("root"));
    EXPECT_EQ(menu.MissingParts(),
              (std::vector<std::string>{"escape_dlg/right_page/restart", "escape_dlg/right_page/settings"}));
    EXPECT_EQ(log.lines.size(), 2u);
    // The page was found, so the two gaps inside it do not make the menu give up the page or the
    // buttons it has.
    ASSERT_NE(menu.GetPage(), nullptr);
    EXPECT_NE(menu.GetQuit(), nullptr);
}

// Trays may lie in the upgrade dialog or directly in the shop element. The numbers in their names
// are deliberately out of step with their places, to show that the places decide the order.
TEST(KtBoard_Upgrade, TraysComeFromThePanelOrTheShopInOrderAndGapsAreReported)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<root>
      <element type="ktdialog" name="upgrade_menu">
        <element type="ktdialog" name="upgrade_dialog">
          <element type="ktdialog" name="upgrade_tray2">
            <element type="ktbutton" name="button"/><element type="kttext" name="select"/>
          </element>
          <element type="ktdialog" name="upgrade_tray1"><element type="ktbutton" name="button"/></element>
          <element type="ktbutton" name="upgrade"/>
        </element>
        <element type="ktdialog" name="upgrade_tray3">
          <element type="ktbutton" name="button"/><element type="kttext" name="select"/>
        </element>
      </element>
    </root>)"));
    LogLines log;
    KtBoard_Upgrade shop(nullptr, nullptr, document.child("root"));
    std::vector<std::string> trays;
    for (const KtDialog* tray : shop.GetTrays())
        trays.push_back(tray->GetName());
    // Tray 2 comes before tray 1 because it stands first in the dialog, and tray 3 follows because
    // the shop's own children come after the dialog's. Tray 1 is kept although it lacks its select
    // text.
    EXPECT_EQ(trays, (std::vector<std::string>{"upgrade_tray2", "upgrade_tray1", "upgrade_tray3"}));
    // The dialog's missing description is named under the dialog, but the gap in a tray under the
    // tray's name alone. Both upgrade and the three tray buttons are present and so are not
    // listed.
    EXPECT_EQ(shop.MissingParts(),
              (std::vector<std::string>{"upgrade_dialog/upgrade_description", "upgrade_tray1/select"}));
    EXPECT_EQ(log.lines.size(), 2u);
    // Shown without a board or offers, nothing is selected and nothing breaks.
    shop.Show();
    // With no offers there is no valid index, and -1 stands for no selection; code that uses the
    // index has to check for it first.
    EXPECT_EQ(shop.GetSelectedIndex(), -1);
    EXPECT_EQ(shop.GetOfferCount(), 0);
    shop.Hide();
}

} // namespace
