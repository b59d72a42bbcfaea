// The main menu built from a small element: what it reports missing, and a turn that has no
// sheet or cover to animate with.
#include "game/screens/KtBoard_MainMenu.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

const char* const kWithoutSheet = R"(<root>
  <element type="ktdialog" name="main_menu" x="0" y="0" width="1024" height="768">
    <element type="ktdialog" name="main_menu_dlg" x="37" y="20" width="950" height="727" visible="1">
      <element type="ktdialog" name="left_page" x="0" y="0" width="475" height="727" visible="1"/>
      <element type="ktdialog" name="right_page" x="475" y="0" width="475" height="727" visible="1"/>
    </element>
  </element>
</root>)";

TEST(KtBoard_MainMenu, ATurnWithoutSheetOrCoverEndsAtOnceOnItsTarget)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(kWithoutSheet));
    KtBoard_MainMenu menu(nullptr, nullptr, document.child("root"));
    EXPECT_EQ(menu.MissingParts(), (std::vector<std::string>{"f_pages", "f_cover"}));
    ASSERT_NE(menu.GetBook(), nullptr);
    menu.SetVisible(false);
    menu.GetBook()->GetChild("left_page")->Resize(10, 0, 5, 727);

    menu.TurnPage(nullptr, true, KtBoard_MainMenu::kHelp);
    EXPECT_FALSE(menu.IsTurning());
    // A turn without a page ends on the main menu, with both halves whole.
    EXPECT_TRUE(menu.mVisible);
    EXPECT_TRUE(menu.GetBook()->mVisible);
    EXPECT_EQ(menu.GetTarget(), KtBoard_MainMenu::kNone);
    EXPECT_EQ(menu.GetBook()->GetChild("left_page")->GetStoredRect(), Kesto::IntRect(0, 0, 475, 727));
}

TEST(KtBoard_MainMenu, ReportsEveryPartATurnNeeds)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<root><element type="ktdialog" name="main_menu"/></root>)"));
    KtBoard_MainMenu menu(nullptr, nullptr, document.child("root"));
    EXPECT_EQ(menu.MissingParts(),
              (std::vector<std::string>{"main_menu_dlg", "main_menu_dlg/left_page",
                                        "main_menu_dlg/right_page", "f_pages", "f_cover"}));
}

} // namespace
