/*
 * Checks a slider built from XML: which parts it loads, how a press turns into a value, how the
 * thumb follows that value and what is left when parts are missing. Each test builds a fixture
 * that parses the XML, loads the slider and sets its maximum to 100. Presses and SetValue change
 * the value at once, while clamping and moving the thumb wait for Update on a visible slider. The
 * tests therefore call Update before they look at the thumb.
 */
#include "game/ui/KtSlider.h"

#include "game/ui/KtBar.h"
#include "game/ui/KtText.h"
#include "tests/game/ui/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace {

// 220 wide; the zone runs from x 20 to 200 with dead zones of 25 at both ends; the thumb (20 wide)
// starts at x 10, so the track between the margins is 200 wide.
std::string SliderXml(const std::string& zone = "mz_x=\"20\" mz_y=\"0\" mz_width=\"180\" mz_height=\"30\"",
                      bool withBar = true, bool withThumb = true)
{
    // The zone attributes are pasted in as raw text, so a test can leave one out or give it a bad
    // value. Bar and thumb are separate switches for the same reason.
    std::string xml =
        "<element type=\"ktslider\" name=\"music\" x=\"0\" y=\"0\" width=\"220\" height=\"30\" " + zone +
        " mz_dz1=\"25\" mz_dz2=\"25\" visible=\"1\">";
    xml +=
        R"(<element type="ktbutton" name="back" width="220" height="30"><texture id="normal" texture="blue"/></element>)";
    if (withBar)
        xml +=
            R"(<element type="ktbar" name="bar" x="10" y="10" width="200" height="10" seg_width="10" visible="1">
                    <texture id="fill" texture="red"/><texture id="empty" texture="blue"/></element>)";
    if (withThumb)
        xml += R"(<element type="kttext" name="thumb" x="10" y="5" width="20" height="20" visible="1">
                    <texture id="normal" texture="red"/></element>)";
    return xml + "</element>";
}

// The slider is declared last, so it is destroyed first, while the library and the document it was
// loaded from still exist.
struct SliderFixture
{
    explicit SliderFixture(const std::string& xml = SliderXml())
        : library({"red", "blue"}), document(Parse(xml))
    {
        usable = slider.LoadFromXml(document.first_child(), library.services);
        // This runs even when loading was refused, so SetMax has to cope with a slider that has no
        // bar.
        slider.SetMax(100);
    }

    ColorLibrary library;
    XmlDocument document;
    KtSlider slider{nullptr};
    bool usable = false;
};

} // namespace

TEST(KtSlider, LoadsItsPartsAsMouseInvisibleChildren)
{
    SliderFixture f;
    EXPECT_TRUE(f.usable);
    ASSERT_NE(f.slider.GetBar(), nullptr);
    ASSERT_NE(f.slider.GetThumb(), nullptr);
    ASSERT_NE(f.slider.GetBack(), nullptr);
    EXPECT_EQ(f.slider.GetBack()->AsText(), f.slider.GetBack()) << "a text whatever its element's type";
    EXPECT_EQ(f.slider.GetThumbMargin(), 10);
    // The back covers the slider's full 220 x 30, so a child that took the mouse would lie over
    // the whole zone.
    for (const char* name : {"back", "bar", "thumb"}) {
        ASSERT_NE(f.slider.GetChild(name), nullptr) << name;
        EXPECT_FALSE(f.slider.GetChild(name)->mMouseVisible) << name;
    }
    EXPECT_EQ(f.slider.GetZone().width, 180);
    EXPECT_EQ(f.slider.GetZone().deadRight, 25);
    // The fixture set 100 on the slider only, so this shows SetMax reaching the bar.
    EXPECT_EQ(f.slider.GetBar()->GetMax(), 100);
}

TEST(KtSlider, PressesSetTheValue)
{
    struct Case
    {
        int x;
        int y;
        int value;
    };
    // Between the dead zones the value is the share of the zone's width, rounded down: x 110 gives
    // (110 - 20) * 100 / 180 = 50, x 25 gives 2.7 and so 2, x 195 gives 97.2 and so 97. The zone's
    // far edges, x 200 and y 30, still count as inside.
    const Case cases[] = {
        {110, 15, 50},
        // Dead zones: beyond 220 - 25 the maximum, below 25 zero.
        {196, 15, 100},
        {200, 0, 100},
        {22, 30, 0},
        {25, 15, 2},
        {195, 15, 97},
        // Outside the zone: unchanged.
        {19, 15, 33},
        {201, 15, 33},
        {110, 31, 33},
        {110, -1, 33},
    };
    for (const Case& c : cases) {
        SliderFixture f;
        // 33 is a value that no press in the table produces, so an ignored press can be told from
        // one that set something.
        f.slider.SetValue(33);
        for (int button : {0, 1}) {
            f.slider.MouseDown(c.x, c.y, button, 1);
            EXPECT_EQ(f.slider.GetValue(), c.value) << c.x << "," << c.y << " button " << button;
            // No Update runs before this, so the value has to reach the bar directly.
            EXPECT_EQ(f.slider.GetBar()->GetValue(), c.value);
        }
        EXPECT_EQ(f.slider.DescribeState(), "value=" + std::to_string(c.value));
    }
    // Dragging does not move it.
    SliderFixture f;
    f.slider.SetValue(33);
    f.slider.MouseDrag(150, 15);
    EXPECT_EQ(f.slider.GetValue(), 33);
}

TEST(KtSlider, ThumbFollowsTheValueWhileShown)
{
    SliderFixture f;
    KtText* thumb = f.slider.GetThumb();
    struct Case
    {
        int value;
        int clamped;
        int thumbX;
    };
    // The thumb travels 200 - 20 = 180 pixels from x 10, which puts the maximum at 190. The
    // position is not a plain proportion: 3 of 100 would be 5 pixels along, yet the thumb is
    // expected to stay at 10.
    const Case cases[] = {
        {50, 50, 10 + 90}, {0, 0, 10}, {100, 100, 10 + 180}, {3, 3, 10}, {150, 100, 190}, {-7, 0, 10},
    };
    for (const Case& c : cases) {
        f.slider.SetValue(c.value);
        f.slider.Update();
        EXPECT_EQ(f.slider.GetValue(), c.clamped) << c.value;
        EXPECT_EQ(thumb->GetStoredRect().mX, c.thumbX) << c.value;
        EXPECT_EQ(thumb->GetStoredRect().mY, 5);
    }
    // Hidden: left alone.
    f.slider.SetVisible(false);
    // 150 is above the maximum and stays as it is, because only an Update of a visible slider
    // clamps.
    f.slider.SetValue(150);
    f.slider.Update();
    EXPECT_EQ(f.slider.GetValue(), 150);
    EXPECT_EQ(thumb->GetStoredRect().mX, 10);
    // Maximum 0: the value clamps to 0 and the thumb stays.
    f.slider.SetVisible(true);
    f.slider.SetMax(0);
    f.slider.Update();
    EXPECT_EQ(f.slider.GetValue(), 0);
    EXPECT_EQ(thumb->GetStoredRect().mX, 10);
}

TEST(KtSlider, RefusesMissingParts)
{
    // In order: no zone width, a negative width, no bar, no thumb, and neither of the two. The
    // last still logs a single error.
    const std::string cases[] = {
        SliderXml("mz_x=\"20\" mz_height=\"30\""),
        SliderXml("mz_x=\"20\" mz_width=\"-5\" mz_height=\"30\""),
        SliderXml("mz_width=\"180\" mz_height=\"30\"", false, true),
        SliderXml("mz_width=\"180\" mz_height=\"30\"", true, false),
        SliderXml("mz_width=\"180\" mz_height=\"30\"", false, false),
    };
    for (const std::string& xml : cases) {
        // The capture has to exist before the fixture, whose constructor does the loading that
        // logs.
        LogCapture log;
        SliderFixture f(xml);
        EXPECT_FALSE(f.usable) << xml;
        EXPECT_EQ(log.Count("ERROR: "), 1) << xml;
        EXPECT_EQ(log.lines.size(), 1u) << xml;
        // A refused slider still stores and clamps its value, but the press at x 100 no longer
        // changes it.
        f.slider.SetValue(10);
        f.slider.MouseDown(100, 10, 0, 1);
        EXPECT_EQ(f.slider.GetValue(), 10) << xml;
        f.slider.Update();
        f.slider.SetMax(5);
        f.slider.Update();
        EXPECT_EQ(f.slider.GetValue(), 5);
    }
}
