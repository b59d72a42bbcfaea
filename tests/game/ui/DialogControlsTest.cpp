/*
 * Builds a dialog holding one control of each tested type from a single XML text and follows it
 * through loading, input, an update and a draw. The shared library supplies the textures and the
 * font, and a log capture started before the load counts what the loading reports. The test then
 * works the list, the slider and the check box directly and reads the result back through their
 * state text.
 */
#include "game/ui/KtAnim.h"
#include "game/ui/KtBar.h"
#include "game/ui/KtCheckBox.h"
#include "game/ui/KtDialog.h"
#include "game/ui/KtList.h"
#include "game/ui/KtScrollBar.h"
#include "game/ui/KtSlider.h"
#include "tests/game/ui/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace {

// The textures and the font named here must be ones the fixture offers ("red", "blue" and "body"),
// since the test expects a load without a single error line.
const char* const kOptions = R"(<element type="ktdialog" name="options" width="400" height="300" visible="1">
  <element type="ktbar" name="meter" width="100" height="10" seg_width="10" visible="1">
    <texture id="fill" texture="red"/><texture id="empty" texture="blue"/>
  </element>
  <element type="ktlist" name="profiles" y="20" width="100" height="100" line_spacing="20" visible="1">
    <element type="ktscroll" name="scroll" width="12">
      <element type="ktbutton" name="up" width="12" height="10"/>
      <element type="ktbutton" name="down" width="12" height="10"/>
      <element type="ktbutton" name="slider" width="12" height="8"/>
    </element>
    <textattr id="shadow" font="body"/><textattr id="stroke" font="body"/><textattr id="normal" font="body"/>
  </element>
  <element type="ktscroll" name="loose" x="300" width="12" height="100">
    <element type="ktbutton" name="up" width="12" height="10"/>
    <element type="ktbutton" name="down" width="12" height="10"/>
    <element type="ktbutton" name="slider" width="12" height="8"/>
  </element>
  <element type="ktcheckbox" name="mute" x="200" width="10" height="10" visible="1">
    <texture id="normal" texture="red"/><texture id="over" texture="red"/><texture id="disabled" texture="red"/>
    <texture id="check_normal" texture="blue"/><texture id="check_over" texture="blue"/>
    <texture id="check_disabled" texture="blue"/>
  </element>
  <element type="ktslider" name="music" y="150" width="220" height="30" mz_width="220" mz_height="30" visible="1">
    <element type="kttext" name="back" width="220" height="30"/>
    <element type="ktbar" name="bar" width="200" height="10" seg_width="10"/>
    <element type="kttext" name="thumb" x="10" width="20" height="20"/>
  </element>
  <element type="ktanim" name="spinner" x="300" y="200" width="20" height="20" fps="10" visible="1">
    <texture texture="red"/><texture texture="blue"/>
  </element>
  <element type="ktSlider" name="miscased" mz_width="10"/>
</element>)";

} // namespace

TEST(DialogControls, DialogsBuildEveryControlType)
{
    // The dialog keeps using the fixture's services, so the fixture is declared first and is
    // destroyed last.
    ColorLibrary fixture({"red", "blue"});
    XmlDocument document = Parse(kOptions);
    LogCapture log;
    KtDialog dialog(nullptr, &fixture.services);
    dialog.LoadFromXml(document.first_child());
    EXPECT_NE(dynamic_cast<KtBar*>(dialog.GetChild("meter")), nullptr);
    EXPECT_NE(dynamic_cast<KtList*>(dialog.GetChild("profiles")), nullptr);
    EXPECT_NE(dynamic_cast<KtScrollBar*>(dialog.GetChild("loose")), nullptr);
    EXPECT_NE(dynamic_cast<KtCheckBox*>(dialog.GetChild("mute")), nullptr);
    EXPECT_NE(dynamic_cast<KtSlider*>(dialog.GetChild("music")), nullptr);
    EXPECT_NE(dynamic_cast<KtAnim*>(dialog.GetChild("spinner")), nullptr);
    // Type names are case-sensitive: "ktSlider" creates no child and accounts for the one warning
    // counted below.
    EXPECT_EQ(dialog.GetChild("miscased"), nullptr);
    // Only the miscased type is reported: every control loaded cleanly.
    EXPECT_EQ(log.Count("ERROR: "), 0);
    EXPECT_EQ(log.Count("WARNING: "), 1);

    auto* list = dynamic_cast<KtList*>(dialog.GetChild("profiles"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsUsable());
    ASSERT_NE(list->GetScrollBar(), nullptr);
    for (int i = 0; i < 10; ++i)
        list->AddLine(u"line");
    // A height of 100 at a line spacing of 20 shows five lines, so ten lines leave five to scroll
    // through.
    EXPECT_EQ(list->GetScrollBar()->GetRange(), 5);

    // The states tools print.
    list->SetSelected(3);
    auto* slider = dynamic_cast<KtSlider*>(dialog.GetChild("music"));
    slider->SetMax(100);
    // With the maximum at 100, a press at x 55 has to give 25, so SetMax comes before the press.
    slider->MouseDown(55, 10, 0, 1);
    auto* box = dynamic_cast<KtCheckBox*>(dialog.GetChild("mute"));
    // No mouse movement is sent in this test, so the hover flag is set by hand before the button
    // is released over the box.
    box->mIsOver = true;
    box->MouseUp(1, 1, 0, 1);
    EXPECT_EQ(list->DescribeState(), "selected=3");
    EXPECT_EQ(slider->DescribeState(), "value=25");
    EXPECT_EQ(box->DescribeState(), "checked=1");

    // A frame of the whole dialog runs and draws without trouble.
    dialog.Update();
    // The test steps and draws the children itself after the dialog. No pixel is compared, so this
    // part fails only on a crash.
    for (auto& child : dialog.GetChildren())
        child->Update();
    Kesto::MemoryImage screen;
    screen.Create(400, 300);
    Kesto::Graphics g(&screen);
    dialog.Draw(&g);
    for (auto& child : dialog.GetChildren())
        child->Draw(&g);
}
