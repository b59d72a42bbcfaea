/*
 * Drives a list and its scroll bar together and checks selection, scrolling and the pixels drawn.
 * The bar holds the scroll position and the list takes it over as its top line in Update, so the
 * tests run a frame before they look at the top line or the thumb. Adding lines changes the bar's
 * range, and selecting a line can move its position. The last tests load broken XML and expect one
 * logged error and inert objects.
 */
#include "game/ui/KtList.h"

#include "game/ui/KtScrollBar.h"
#include "tests/game/ui/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace {

// A list 100 wide with 20-pixel lines, its text 10 pixels in, a green selection bar, a check
// picture of 6 x 6 red pixels, and a 12-pixel scroll bar: arrows 10 high, a thumb 8 high.
std::string ListXml(int height, bool withScroll = true, int lineSpacing = 20)
{
    std::string xml = "<element type=\"ktlist\" name=\"profiles\" x=\"0\" y=\"0\" width=\"100\" height=\"" +
                      std::to_string(height) + "\" line_spacing=\"" + std::to_string(lineSpacing) +
                      "\" left=\"10\" sel_color=\"ff00ff00\">";
    if (withScroll)
        xml +=
            R"(<element type="ktscroll" name="scroll" width="12" distx1="5" disty1="5" distx2="5" disty2="50">
                    <element type="ktbutton" name="up" width="12" height="10"/>
                    <element type="ktbutton" name="down" width="12" height="10"/>
                    <element type="ktbutton" name="slider" width="12" height="8"/>
                  </element>)";
    xml += R"(<textattr id="shadow" font="body" color="ff000001"/>
              <textattr id="stroke" font="body" color="ff000002"/>
              <textattr id="normal" font="body" color="ff0000ff" dcolor="ffffffff"/>
              <texture id="check" texture="red" width="6" height="6"/>
            </element>)";
    return xml;
}

struct ListFixture
{
    // Members are set up in declaration order, so library and document are ready before list, and
    // list is destroyed first, while the services it was loaded with still exist.
    explicit ListFixture(int height = 100, int lines = 10, bool withScroll = true)
        : library({"red", "blue"}), document(Parse(ListXml(height, withScroll)))
    {
        list.LoadFromXml(document.first_child(), library.services);
        for (int i = 1; i <= lines; ++i)
            list.AddLine(std::u16string(size_t(i % 3 + 1), u'x'));
    }

    int Position() const { return list.GetScrollBar()->GetPosition(); }
    // Lets the list read the scroll position and the bar clamp it, as a frame does.
    void Frame()
    {
        // The list updates twice because the bar may change the position in between; with one
        // update it could keep a top line out of range.
        list.Update();
        list.GetScrollBar()->Update();
        list.Update();
    }
    // Draws to a throwaway screen and returns the list's own picture, which outlives that screen.
    // Call it on a usable list only: a refused one has no picture, and the dereference would be of
    // null.
    Kesto::MemoryImage& Render()
    {
        Kesto::MemoryImage screen;
        screen.Create(120, 160);
        Kesto::Graphics g(&screen);
        list.Draw(&g);
        return *list.GetTextImage();
    }

    ColorLibrary library;
    XmlDocument document;
    KtList list{nullptr};
};

} // namespace

TEST(KtList, LaysOutItsScrollBar)
{
    ListFixture f;
    KtScrollBar* bar = f.list.GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(f.list.IsUsable());
    EXPECT_EQ(bar->GetStoredRect(), Kesto::IntRect(88, 0, 12, 100));
    EXPECT_EQ(f.list.GetTextWidth(), 100 - 12 - 10);
    EXPECT_EQ(bar->GetUpButton()->GetStoredRect(), Kesto::IntRect(0, 0, 12, 10));
    EXPECT_EQ(bar->GetDownButton()->GetStoredRect(), Kesto::IntRect(0, 90, 12, 10));
    // The distances 5 and 50 in the element do not count here: the thumb starts right under the up
    // button, at 10, and ends where its 8 pixels touch the down button, at 82.
    EXPECT_EQ(bar->GetThumbStart(), (KtControlGeometry::Point{0, 10}));
    EXPECT_EQ(bar->GetThumbEnd(), (KtControlGeometry::Point{0, 100 - 10 - 8}));
    // 100 / 20 + 1 rows; ten lines scroll by five.
    EXPECT_EQ(f.list.GetVisibleLines(), 6);
    // The sixth row is at best partly on screen, so the range counts whole rows: 10 - 5 = 5.
    EXPECT_EQ(bar->GetRange(), 5);
    EXPECT_EQ(f.list.GetSelectionColor(), Kesto::ColorRgba(0, 255, 0, 255));
    EXPECT_EQ(f.list.GetCheckTexture().GetSourceRect(), Kesto::IntRect(0, 0, 6, 6));
    EXPECT_EQ(f.list.GetChild("scroll"), bar);
}

TEST(KtList, ClicksSelectRows)
{
    struct Case
    {
        int height;
        int lines;
        int position;
        int y;
        int selected;
        int positionAfter;
    };
    const Case cases[] = {
        {100, 10, 0, 5, 0, 0},
        {100, 10, 0, 45, 2, 0},
        {100, 10, 3, 45, 5, 3},
        // The row under the bottom edge (110 high: row 5 shows 10 of its 20 pixels) scrolls in.
        {110, 10, 0, 105, 5, 1},
        // Below the last line: no change.
        {100, 3, 0, 70, 0, 0},
        // Above the list: no change, not row 0 of the top.
        {100, 10, 3, -5, 0, 3},
        {100, 10, 3, -30, 0, 3},
    };
    for (const Case& c : cases) {
        ListFixture f(c.height, c.lines);
        // The frame after this makes the position the list's top line; without it a click from 3
        // would still count from 0.
        f.list.GetScrollBar()->SetPosition(c.position);
        f.Frame();
        f.list.MouseDown(30, c.y, 0, 1);
        f.Frame();
        EXPECT_EQ(f.list.GetSelected(), c.selected) << "y " << c.y << " from " << c.position;
        EXPECT_EQ(f.Position(), c.positionAfter) << "y " << c.y << " from " << c.position;
        EXPECT_EQ(f.list.GetTopLine(), c.positionAfter);
    }
    // Any button selects.
    ListFixture f;
    f.list.MouseDown(30, 25, 1, 1);
    EXPECT_EQ(f.list.GetSelected(), 1);
    EXPECT_EQ(f.list.DescribeState(), "selected=1");
}

TEST(KtList, SetSelectedScrollsTheLineIntoView)
{
    struct Case
    {
        int position;
        int index;
        int positionAfter;
    };
    // Ten lines, six visible, range 5.
    const Case cases[] = {{0, 3, 0}, {0, 5, 1}, {0, 9, 5}, {4, 1, 1}, {5, 9, 5}, {2, 0, 0}};
    for (const Case& c : cases) {
        ListFixture f;
        f.list.GetScrollBar()->SetPosition(c.position);
        f.Frame();
        f.list.SetSelected(c.index);
        f.Frame();
        EXPECT_EQ(f.list.GetSelected(), c.index);
        EXPECT_EQ(f.Position(), c.positionAfter) << c.index << " from " << c.position;
        EXPECT_EQ(f.list.GetTopLine(), c.positionAfter);
    }
    // Without a scroll bar only the selection changes.
    ListFixture plain(100, 10, false);
    plain.list.SetSelected(8);
    plain.list.Update();
    EXPECT_EQ(plain.list.GetSelected(), 8);
    EXPECT_EQ(plain.list.GetTopLine(), 0);
}

TEST(KtList, ArrowsStepAndTheThumbFollows)
{
    ListFixture f;
    KtScrollBar& bar = *f.list.GetScrollBar();
    KtButton* thumb = bar.GetThumb();
    f.Frame();
    EXPECT_EQ(thumb->GetStoredRect().mY, 10) << "at its start";
    bar.ButtonPress(KtScrollBar::kUpId);
    EXPECT_EQ(bar.GetPosition(), 0);
    // Thumb from y 10 to y 82 over five steps.
    const int expected[] = {24, 38, 53, 67, 82, 82};
    // The travel of 72 pixels is divided by position and cut to whole pixels: position 1 gives 10
    // + 72 / 5 = 24.4, so 24, and position 2 gives 38.8, so 38. The sixth press finds the position
    // at its limit of 5, so 82 comes twice.
    for (int y : expected) {
        bar.ButtonPress(KtScrollBar::kDownId);
        f.Frame();
        EXPECT_EQ(thumb->GetStoredRect().mY, y) << "position " << bar.GetPosition();
    }
    EXPECT_EQ(bar.GetPosition(), 5);
    EXPECT_EQ(f.list.GetTopLine(), 5);
    bar.ButtonPress(KtScrollBar::kThumbId);
    EXPECT_EQ(bar.GetPosition(), 5);

    // Adding a line goes back to the top.
    f.list.AddLine(u"new");
    f.Frame();
    EXPECT_EQ(bar.GetPosition(), 0);
    EXPECT_EQ(f.list.GetTopLine(), 0);
    EXPECT_EQ(bar.GetRange(), 6);
}

TEST(KtList, ShortListDisablesTheScrollBar)
{
    // Four lines fit in the five whole rows, so there is nothing to scroll, and pressing an arrow
    // must leave the position at 0.
    ListFixture f(100, 4);
    KtScrollBar& bar = *f.list.GetScrollBar();
    EXPECT_EQ(bar.GetRange(), 0);
    EXPECT_TRUE(bar.GetUpButton()->mDisabled);
    EXPECT_TRUE(bar.GetDownButton()->mDisabled);
    EXPECT_FALSE(bar.GetThumb()->mVisible);
    bar.ButtonPress(KtScrollBar::kDownId);
    f.Frame();
    EXPECT_EQ(bar.GetPosition(), 0);
    // Enough lines again: enabled and the thumb back.
    for (int i = 0; i < 4; ++i)
        f.list.AddLine(u"more");
    // Eight lines less five whole rows leave 3. The buttons change along with the range, with no
    // frame in between.
    EXPECT_EQ(bar.GetRange(), 3);
    EXPECT_FALSE(bar.GetUpButton()->mDisabled);
    EXPECT_TRUE(bar.GetThumb()->mVisible);
}

TEST(KtList, RendersSelectionCheckAndLines)
{
    ListFixture f(100, 10);
    f.list.SetSelected(1);
    f.list.SetCheckedLine(2);
    Kesto::MemoryImage& image = f.Render();
    ASSERT_EQ(image.GetWidth(), 100);
    ASSERT_EQ(image.GetHeight(), 100);
    // Row 1 (y 20..39): the green bar over left + text width = 88 pixels, text on top of it.
    EXPECT_EQ(Pixel(image, 0, 20), kGreen);
    EXPECT_EQ(Pixel(image, 87, 39), kGreen);
    EXPECT_EQ(Pixel(image, 88, 20) >> 24, 0u);
    EXPECT_EQ(Pixel(image, 0, 19) >> 24, 0u);
    // Text: blocks at x = left, from y = row + (20 - 6) / 2 + 5 - 5 down 5 rows, normal colour last.
    EXPECT_EQ(Pixel(image, 10, 7), 0xFF0000FFu);
    EXPECT_EQ(Pixel(image, 12, 11), 0xFF0000FFu);
    EXPECT_EQ(Pixel(image, 10, 6) >> 24, 0u);
    EXPECT_EQ(Pixel(image, 10, 12) >> 24, 0u);
    EXPECT_EQ(Pixel(image, 9, 7) >> 24, 0u);
    // Row 2 (y 40..59): the check picture centred in the line at x 0.
    EXPECT_EQ(Row(image, 47, 0, 8), "RRRRRR..");
    EXPECT_EQ(Pixel(image, 0, 46) >> 24, 0u);
    EXPECT_EQ(Pixel(image, 0, 53) >> 24, 0u);

    // Scrolled by two: row 2 is now the top one.
    f.list.GetScrollBar()->SetPosition(2);
    f.Frame();
    Kesto::MemoryImage& scrolled = f.Render();
    EXPECT_EQ(Row(scrolled, 7, 0, 8), "RRRRRR..");
    EXPECT_EQ(Pixel(scrolled, 0, 20) >> 24, 0u);

    // Disabled: the disabled colour.
    f.list.SetDisabled(true);
    f.list.SetSelected(f.list.GetSelected());
    Kesto::MemoryImage& disabled = f.Render();
    EXPECT_EQ(Pixel(disabled, 10, 27), 0xFFFFFFFFu);
}

TEST(KtList, WithoutScrollBarTheSelectionBarIsLeftWide)
{
    ListFixture f(100, 10, false);
    f.list.SetSelected(0);
    Kesto::MemoryImage& image = f.Render();
    // Only the 10 pixels of left are filled; without a scroll bar nothing is added for the text.
    EXPECT_EQ(Row(image, 0, 0, 12), "GGGGGGGGGG..");
}

TEST(KtList, RefusesBadLineHeightsAndMissingFonts)
{
    // The line spacing is good, so only the fonts can cause the refusal: shadow is absent and
    // stroke names an unknown font, yet both together log one error.
    const std::string fontless =
        R"(<element type="ktlist" name="p" width="100" height="100" line_spacing="20">
        <textattr id="normal" font="body"/><textattr id="stroke" font="nosuch"/></element>)";
    const std::string cases[] = {
        R"(<element type="ktlist" name="p" width="100" height="100" line_spacing="0"><textattr id="shadow" font="body"/><textattr id="stroke" font="body"/><textattr id="normal" font="body"/></element>)",
        R"(<element type="ktlist" name="p" width="100" height="100" line_spacing="-20"><textattr id="shadow" font="body"/><textattr id="stroke" font="body"/><textattr id="normal" font="body"/></element>)",
        R"(<element type="ktlist" name="p" width="100" height="100"><textattr id="shadow" font="body"/><textattr id="stroke" font="body"/><textattr id="normal" font="body"/></element>)",
        fontless,
        // With a scroll bar as well.
        ListXml(100, true, 0),
    };
    for (const std::string& xml : cases) {
        ColorLibrary library({"red"});
        XmlDocument document = Parse(xml);
        LogCapture log;
        KtList list(nullptr);
        EXPECT_FALSE(list.LoadFromXml(document.first_child(), library.services)) << xml;
        EXPECT_EQ(log.Count("ERROR: "), 1) << xml;
        EXPECT_EQ(log.lines.size(), 1u) << xml;
        EXPECT_FALSE(list.IsUsable());
        // Inert and safe: lines, clicks, selection, updates and drawing.
        for (int i = 0; i < 5; ++i)
            list.AddLine(u"line");
        list.MouseDown(10, 30, 0, 1);
        // With 20-pixel lines y 30 would be row 1. A refused list has to ignore the click, since a
        // spacing of 0 would mean dividing by zero to find the row.
        EXPECT_EQ(list.GetSelected(), 0) << xml;
        list.SetSelected(3);
        list.SetCheckedLine(1);
        list.SetVisible(true);
        list.Update();
        Kesto::MemoryImage screen;
        screen.Create(120, 120);
        Kesto::Graphics g(&screen);
        list.Draw(&g);
        EXPECT_EQ(list.GetTextImage(), nullptr) << xml;
    }
}

TEST(KtList, ScrollBarNeedsAllThreeButtons)
{
    const char* const parts[] = {"up", "down", "slider"};
    for (const char* left : parts) {
        std::string xml = R"(<element type="ktscroll" name="scroll" width="12" height="100">)";
        for (const char* part : parts)
            if (std::string(part) != left)
                xml += std::string(R"(<element type="ktbutton" name=")") + part +
                       R"(" width="12" height="10"/>)";
        xml += "</element>";
        ColorLibrary library({"red"});
        XmlDocument document = Parse(xml);
        LogCapture log;
        KtScrollBar bar(nullptr);
        EXPECT_FALSE(bar.LoadFromXml(document.first_child(), library.services)) << left;
        EXPECT_EQ(log.Count("ERROR: "), 1) << left;
        EXPECT_EQ(log.lines.size(), 1u) << left;
        // Nothing is kept from a failed load: up is null even in the rounds where its element was
        // present.
        EXPECT_EQ(bar.GetUpButton(), nullptr);
        EXPECT_EQ(bar.GetThumb(), nullptr);
        // Safe to drive.
        bar.SetRange(4);
        // On a complete bar these calls move the thumb, disable the arrows and hide the thumb, so
        // each use of a button has to cope with null.
        bar.ButtonPress(KtScrollBar::kDownId);
        bar.SetRange(0);
        bar.Update();
    }
}
