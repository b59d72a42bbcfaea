/*
 * Tests a check box control built from XML against small fixture images. The first test sets the
 * state fields directly, calls Update and looks at which texture has become visible, the second
 * drives the box through mouse presses and releases, and the last loads elements whose textures
 * are partly or wholly absent. ShownTexture is the shared probe: it turns the visibility flags of
 * the textures into one short name that can be compared.
 */
#include "game/ui/KtCheckBox.h"

#include "game/ui/KtTexture.h"
#include "tests/game/ui/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace {

// Each texture id has its own image name, so the image name found by ShownTexture identifies the
// id, for example "co" for check_over.
const char* const kBox = R"(<element type="ktcheckbox" name="mute" width="10" height="10" visible="1">
  <texture id="normal" texture="n"/>
  <texture id="over" texture="o"/>
  <texture id="disabled" texture="d"/>
  <texture id="check_normal" texture="cn"/>
  <texture id="check_over" texture="co"/>
  <texture id="check_disabled" texture="cd"/>
</element>)";

// The id of the one texture that shows, or "" / "several".
std::string ShownTexture(KtCheckBox& box)
{
    std::string shown;
    int count = 0;
    for (const auto& [id, texture] : box.GetTextures())
        if (texture->IsVisible()) {
            ++count;
            // The stem drops folder and extension, leaving just the image name. A later visible
            // texture overwrites an earlier one, which does no harm because a count above 1
            // replaces the result with "several".
            shown = std::filesystem::path(texture->GetFrames()[0].GetDesc()->path).stem().string();
        }
    return count > 1 ? "several" : shown;
}

} // namespace

TEST(KtCheckBox, ShowsTheTextureOfItsState)
{
    struct Case
    {
        bool checked;
        bool disabled;
        bool over;
        const char* shown;
    };
    const Case cases[] = {
        {false, false, false, "n"}, {false, false, true, "o"},  {false, true, false, "d"},
        {false, true, true, "d"},   {true, false, false, "cn"}, {true, false, true, "co"},
        {true, true, false, "cd"},  {true, true, true, "cd"},
    };
    ColorLibrary fixture({"n", "o", "d", "cn", "co", "cd"});
    XmlDocument document = Parse(kBox);
    KtCheckBox box(nullptr);
    ASSERT_TRUE(box.LoadFromXml(document.first_child(), fixture.services));
    EXPECT_EQ(box.GetTextures().size(), 6u);
    // One box goes through all eight rows, so each step also checks that the texture of the row
    // before was hidden again; a leftover would give "several".
    for (const Case& c : cases) {
        box.SetChecked(c.checked);
        // These are plain field writes, so the textures follow only once Update runs.
        box.mDisabled = c.disabled;
        box.mIsOver = c.over;
        box.Update();
        EXPECT_EQ(ShownTexture(box), c.shown) << c.checked << c.disabled << c.over;
    }

    // Over with an over texture that has no image: the normal one.
    const std::string noOver =
        R"(<e width="10" height="10"><texture id="normal" texture="n"/>)"
        R"(<texture id="over" texture="nosuch"/><texture id="disabled" texture="d"/>)"
        R"(<texture id="check_normal" texture="cn"/><texture id="check_over" texture="co"/>)"
        R"(<texture id="check_disabled" texture="cd"/></e>)";
    XmlDocument second = Parse(noOver);
    KtCheckBox plain(nullptr);
    plain.LoadFromXml(second.first_child(), fixture.services);
    plain.mIsOver = true;
    plain.Update();
    EXPECT_EQ(ShownTexture(plain), "n");
}

TEST(KtCheckBox, TogglesOnReleaseOverIt)
{
    ColorLibrary fixture({"n", "o", "d", "cn", "co", "cd"});
    XmlDocument document = Parse(kBox);
    KtCheckBox box(nullptr);
    box.LoadFromXml(document.first_child(), fixture.services);
    EXPECT_FALSE(box.IsChecked());
    EXPECT_EQ(box.DescribeState(), "checked=0");

    box.mIsOver = true;
    box.MouseDown(2, 2, 0, 1);
    EXPECT_FALSE(box.IsChecked()) << "the press does nothing";
    // Each of the three buttons toggles once, so the box goes from unchecked to true, false, true
    // and ends checked.
    for (int button : {0, 1, 2}) {
        const bool before = box.IsChecked();
        box.MouseUp(2, 2, button, 1);
        EXPECT_NE(box.IsChecked(), before) << "button " << button;
    }
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(box.DescribeState(), "checked=1");

    // Released elsewhere: no change.
    box.mIsOver = false;
    box.MouseUp(50, 50, 0, 1);
    EXPECT_TRUE(box.IsChecked());
}

TEST(KtCheckBox, MissingTexturesAreReportedAndTheBoxStillToggles)
{
    ColorLibrary fixture({"n", "cn"});
    XmlDocument document = Parse(
        R"(<e name="mute" width="10" height="10"><texture id="normal" texture="n"/><texture id="check_normal" texture="cn"/></e>)");
    LogCapture log;
    KtCheckBox box(nullptr);
    EXPECT_FALSE(box.LoadFromXml(document.first_child(), fixture.services));
    // Four of the six textures are absent, yet they are reported together in a single error, which
    // is also the only line logged.
    EXPECT_EQ(log.Count("ERROR: "), 1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(box.GetLookTexture(false, KtCheckBox::kOver), nullptr);
    // Every state is safe to show.
    for (bool disabled : {false, true})
        for (bool over : {false, true}) {
            box.mDisabled = disabled;
            box.mIsOver = over;
            box.Update();
        }
    box.mDisabled = false;
    box.mIsOver = true;
    box.MouseUp(1, 1, 0, 1);
    EXPECT_TRUE(box.IsChecked());
    // The state is now checked, over and enabled. Its own texture, check_over, is absent, so the
    // expected picture is that of check_normal.
    box.Update();
    EXPECT_EQ(ShownTexture(box), "cn");

    // No textures at all.
    XmlDocument bare = Parse(R"(<e name="bare" width="10" height="10"/>)");
    KtCheckBox empty(nullptr);
    EXPECT_FALSE(empty.LoadFromXml(bare.first_child(), fixture.services));
    empty.mIsOver = true;
    empty.MouseUp(1, 1, 0, 1);
    empty.Update();
    EXPECT_TRUE(empty.IsChecked());
    // The draw needs a real destination; the test passes here if drawing a box without textures
    // simply returns.
    Kesto::MemoryImage image;
    image.Create(10, 10);
    Kesto::Graphics g(&image);
    empty.Draw(&g);
}
