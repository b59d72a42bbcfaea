// Edit fields built by dialogs from their ui.xml elements: typing into one through the widget
// manager, and Enter reaching the dialog two levels up.
#include "game/ui/KtControlFactory.h"
#include "game/ui/KtDialog.h"
#include "game/ui/KtEditWidget.h"
#include "tests/game/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace UiTest;

namespace {

// Records the keys that reach it.
class KeyScreen : public KtDialog
{
public:
    using KtDialog::KtDialog;
    void KeyDown(int key) override { keys.push_back(key); }
    std::vector<int> keys;
};

// The field sits in box and box in profiles, so a key it passes on has to skip box to reach the
// screen. The last element differs from a known type only in its case.
const char* const kEditDialogDocument = R"(<root>
  <element type="ktdialog" name="profiles" width="400" height="300" visible="1">
    <element type="ktdialog" name="box" x="20" y="30" width="300" height="100" visible="1">
      <element type="ktedit" name="name" x="10" y="10" width="200" height="20" visible="1" hilite_color="0xFF00FF00">
        <textattr id="normal" color="0xFFFFFFFF" font="body"/>
      </element>
    </element>
    <element type="KtEdit" name="miscased"/>
  </element>
</root>)";

} // namespace

TEST(KtEditWidgetDialog, DialogBuildsTheFieldAndEnterReachesTheScreen)
{
    EXPECT_NE(FindControlCreator("ktedit"), nullptr);
    UiServicesFixture fixture;
    XmlDocument document = Parse(kEditDialogDocument);
    auto screen = std::make_unique<KeyScreen>(nullptr, &fixture.services);
    screen->LoadByName(document.child("root"), "profiles");
    fixture.manager.AddChild(screen.get());

    ASSERT_NE(screen->GetChild("box"), nullptr);
    auto* field = dynamic_cast<KtEditWidget*>(screen->GetChild("box")->GetChild("name"));
    ASSERT_NE(field, nullptr);
    // Type names match by exact case, so KtEdit yields no child.
    EXPECT_EQ(screen->GetChild("miscased"), nullptr);
    EXPECT_EQ(field->GetAttrFont(KtEditWidget::kNormalAttr), fixture.Body());
    // The attribute is alpha first: 0xFF00FF00 is alpha 255, red 0, green 255, blue 0.
    EXPECT_EQ(field->GetHighlightColor(), Kesto::ColorRgba(0, 255, 0, 255));
    EXPECT_EQ(field->GetCandyParent(), screen->GetChild("box"));

    fixture.manager.SetFocus(field);
    for (char16_t c : std::u16string(u"Ann\u0430"))
        fixture.manager.KeyChar(c);
    // 0x10 is Shift and 37 is Left. Held together they select the Cyrillic letter typed last, so
    // the next character replaces it and the text ends as Anne.
    fixture.manager.KeyDown(0x10);
    fixture.manager.KeyDown(37);
    fixture.manager.KeyUp(37);
    fixture.manager.KeyUp(0x10);
    fixture.manager.KeyChar(u'e');
    EXPECT_EQ(field->GetText(), u"Anne");
    EXPECT_EQ(field->DescribeState(), "text=\"Anne\"");
    fixture.manager.KeyDown(13);
    fixture.manager.KeyDown(27);
    // Only Enter and Escape arrive; Shift and Left did not get past the field.
    EXPECT_EQ(screen->keys, (std::vector<int>{13, 27}));

    // The manager was given plain pointers to the field and the screen, so both are let go before
    // the unique_ptr deletes the tree at the end of the scope.
    fixture.manager.SetFocus(nullptr);
    fixture.manager.RemoveChild(screen.get());
}
