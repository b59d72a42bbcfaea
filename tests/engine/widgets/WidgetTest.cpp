/*
 * Checks Widget mostly on its own: the colour table, coded clicks, digit counting, number and text
 * drawing, and rectangles. What a widget draws is read back either from a small memory image or
 * from the calls a fixed-width font records, so no window is needed. The later tests put logging
 * widgets into a WidgetManager, clear their dirty flags, make one change and compare which flags
 * came back, or press Tab and look at the focus. Expected positions are worked out from round
 * numbers such as 10-pixel characters and 2-pixel digit cells.
 */
#include "tests/engine/graphics/GraphicsTestSupport.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>

namespace Kesto {
namespace {

using namespace WidgetTesting;
using GraphicsTesting::FixedWidthFont;
using GraphicsTesting::MakeImage;
using GraphicsTesting::PixelAt;

// ---- Colours -------------------------------------------------------------------------------

TEST(Widget, ColourTableGrowsWithOpaqueBlack)
{
    Widget w;
    const ColorRgba red(255, 0, 0, 128);
    // Writing index 5 has to leave six entries, so the slots 0 to 4 that were never set must hold
    // a defined colour.
    w.SetColor(5, red);
    ASSERT_EQ(w.mColors.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.GetColor(i), ColorRgba(0, 0, 0, 255)) << i;
    }
    EXPECT_EQ(w.GetColor(5), red);
    // Index 6 is just past the end and -1 just before the start; both read as opaque black.
    // GetColorOr gives the caller's colour instead, but only outside the table: index 5 still
    // returns the stored red.
    EXPECT_EQ(w.GetColor(6), ColorRgba(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(-1), ColorRgba(0, 0, 0, 255));
    EXPECT_EQ(w.GetColorOr(9, ColorRgba(1, 2, 3, 4)), ColorRgba(1, 2, 3, 4));
    EXPECT_EQ(w.GetColorOr(5, ColorRgba(1, 2, 3, 4)), red);
    // A negative index writes nothing.
    w.SetColor(-1, red);
    EXPECT_EQ(w.mColors.size(), 6u);
}

TEST(Widget, ColourRowsReplaceTheTableThroughSetColor)
{
    struct CountingWidget : Widget
    {
        // Records the index, then passes the call on; without the base call the table would stay
        // unchanged and the size checks below would fail.
        void SetColor(int index, const ColorRgba& color) override
        {
            seen.push_back(index);
            Widget::SetColor(index, color);
        }
        std::vector<int> seen;
    } w;
    // Leaves eight entries behind, so the size of 2 after SetColorsRgb shows that the old table is
    // dropped and not just overwritten at the front. The index 7 logged here is cleared before the
    // real call.
    w.SetColor(7, ColorRgba(9, 9, 9));
    w.seen.clear();
    const int rgb[][3] = {{1, 2, 3}, {4, 5, 6}};
    w.SetColorsRgb(rgb, 2);
    EXPECT_EQ(w.seen, (std::vector<int>{0, 1}));
    ASSERT_EQ(w.mColors.size(), 2u);
    // Rows of three carry no alpha and become opaque; rows of four keep their own, here 4.
    EXPECT_EQ(w.GetColor(1), ColorRgba(4, 5, 6, 255));
    const int rgba[][4] = {{1, 2, 3, 4}};
    w.SetColorsRgba(rgba, 1);
    ASSERT_EQ(w.mColors.size(), 1u);
    EXPECT_EQ(w.GetColor(0), ColorRgba(1, 2, 3, 4));
}

// ---- Click decoding ------------------------------------------------------------------------

TEST(Widget, CodedClickCountsDecode)
{
    struct Case
    {
        int coded;
        const char* down;
        const char* up;
    };
    // The sign and size of the code pick button and count: 1 and 2 are button 0 pressed once or
    // twice, -1 and -2 the same for button 1, and 3 is button 2 pressed once. The strings are the
    // entries LoggingWidget writes.
    const Case cases[] = {
        {1, "w Down 3,4 b0 c1", "w Up 3,4 b0 c1"},  {2, "w Down 3,4 b0 c2", "w Up 3,4 b0 c2"},
        {-1, "w Down 3,4 b1 c1", "w Up 3,4 b1 c1"}, {-2, "w Down 3,4 b1 c2", "w Up 3,4 b1 c2"},
        {3, "w Down 3,4 b2 c1", "w Up 3,4 b2 c1"},
    };
    for (const Case& c : cases) {
        EventLog log;
        LoggingWidget w("w", &log);
        w.MouseDownEncoded(3, 4, c.coded);
        w.MouseUpEncoded(3, 4, c.coded);
        EXPECT_EQ(log, (EventLog{c.down, c.up})) << c.coded;
    }
}

// ---- Numbers -------------------------------------------------------------------------------

TEST(Widget, CountDigitsTable)
{
    struct Case
    {
        int64_t n;
        int digits;
    };
    // Negative numbers count as one digit, matching the single 0 they are drawn as. The other rows
    // sit on both sides of a power of ten, around the 32-bit limit and at the top of int64_t,
    // where 10^19 no longer fits and 19 digits is the most there can be.
    const Case cases[] = {
        {0, 1},
        {9, 1},
        {10, 2},
        {99, 2},
        {100, 3},
        {-5, 1},
        {INT_MIN, 1},
        {999999999, 9},
        {1000000000, 10},
        {INT_MAX, 10},
        {9876543210, 10},
        {999999999999999999, 18},
        {1000000000000000000, 19},
        {INT64_MAX, 19},
        {INT64_MIN, 1},
    };
    Widget w;
    for (const Case& c : cases) {
        EXPECT_EQ(w.CountDigits(c.n), c.digits) << c.n;
    }
}

// A strip of ten 2-pixel cells, 1 pixel high; digit d is the colour 0xFF0000d0 | d.
MemoryImage MakeDigitStrip()
{
    std::vector<uint32_t> pixels(20);
    for (int d = 0; d < 10; ++d) {
        // Both pixels of a cell share one colour whose low bits name the digit, so digit 7 is
        // 0xFF0000D7 and a wrong cell shows up as a wrong colour.
        pixels[size_t(2 * d)] = pixels[size_t(2 * d + 1)] = 0xFF0000D0u | uint32_t(d);
    }
    MemoryImage strip;
    strip.SetPixels(pixels.data(), 20, 1, true);
    return strip;
}

TEST(Widget, NumbersFromADigitStrip)
{
    constexpr uint32_t kBack = 0xFF101010u;
    struct Case
    {
        int64_t n;
        const char* shown; // digits drawn, one cell each
    };
    const Case cases[] = {
        {0, "0"},
        {1204, "1204"},
        {-37, "0"},                 // negative numbers draw as 0
        {9876543210, "9876543210"}, // beyond 32 bits
    };
    MemoryImage strip = MakeDigitStrip();
    Widget w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const int width = 40;
        // Three rows high, so that the rows above and below the number can be checked for stray
        // pixels.
        MemoryImage dest = MakeImage(width, 3, kBack);
        Graphics g(&dest);
        // The shift of (1, 1) adds to the position (1, 0) passed below, which puts the number at x
        // = 2 on row 1 and shows that drawing follows the translation.
        g.Translate(1, 1);
        w.WriteNumberFromStrip(&g, c.n, 1, 0, &strip, 1);
        // Cells of 2 pixels and 1 pixel of spacing, from x = 2 on row 1.
        std::vector<uint32_t> expected(size_t(width), kBack);
        const std::string shown = c.shown;
        for (size_t i = 0; i < shown.size(); ++i) {
            const uint32_t colour = 0xFF0000D0u | uint32_t(shown[i] - '0');
            // Digit i starts at 2 + 3 * i. For 1204 the "4" has i = 3 and fills x 11 and 12, while
            // x 13 stays background. The longest case, ten digits, ends at x = 30 and so fits the
            // 40 columns.
            expected[2 + 3 * i] = colour;
            expected[3 + 3 * i] = colour;
        }
        // Goes over the full width, so the gaps between cells and the space after the last digit
        // are checked too.
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(PixelAt(dest, x, 1), expected[size_t(x)]) << "x " << x;
            ASSERT_EQ(PixelAt(dest, x, 0), kBack) << "x " << x;
            ASSERT_EQ(PixelAt(dest, x, 2), kBack) << "x " << x;
        }
    }
}

// ---- Text ----------------------------------------------------------------------------------

TEST(Widget, CentredLinesAndTheirRectangles)
{
    FixedWidthFont font(10); // ascent 8, height 12
    Graphics g(nullptr);
    g.SetFont(&font);
    Widget w;
    w.mWidth = 101;
    // "abc" is 30 wide, and (101 - 30) / 2 rounds down to 35. The y passed in is the baseline: the
    // top of the rectangle is 20 minus the ascent of 8.
    EXPECT_EQ(w.WriteCenteredLine(&g, 20, u"abc"), IntRect(35, 12, 30, 12));
    ASSERT_EQ(font.calls.size(), 1u);
    EXPECT_EQ(font.calls[0].x, 35);

    font.calls.clear();
    const ColorRgba text(255, 255, 255), shadow(0, 0, 0);
    // The rectangle spans text and shadow together. The text covers (35, 12, 30, 12) and the
    // shadow, moved by (2, -3), covers (37, 9, 30, 12), so the union runs from x 35 to 67 and from
    // y 9 to 24.
    EXPECT_EQ(w.WriteCenteredLineShadowed(&g, 20, u"abc", text, shadow, 2, -3), IntRect(35, 9, 32, 15));
    // The shadow has to be the first call, so that the text is drawn over it.
    ASSERT_EQ(font.calls.size(), 2u);
    EXPECT_EQ(font.calls[0].x, 37);
    EXPECT_EQ(font.calls[0].y, 17);
    EXPECT_EQ(font.calls[0].color, shadow.ToArgb());
    EXPECT_EQ(font.calls[1].x, 35);
    EXPECT_EQ(font.calls[1].color, text.ToArgb());

    // Wider than the widget: centred to the left of it.
    w.mWidth = 10;
    EXPECT_EQ(w.WriteCenteredLine(&g, 0, u"abc").mX, -10);

    Graphics noFont(nullptr);
    // With no font set there is nothing to measure, and the result is an empty rectangle.
    EXPECT_EQ(w.WriteCenteredLine(&noFont, 0, u"abc"), IntRect());
}

TEST(Widget, WriteStringSwitchesColourCodesOnForTheCallOnly)
{
    FixedWidthFont font(10);
    Graphics g(nullptr);
    g.SetFont(&font);
    // Starts with colour codes off. The width of 30 is three characters, so the call itself must
    // have turned them on; taken literally, the four characters would be 40 wide. Afterwards the
    // flag must be off again.
    g.mWriteColoredString = false;
    Widget w;
    // "^^" is one caret with colour codes on.
    EXPECT_EQ(w.WriteString(&g, u"a^^b", 0, 0, 0, -1), 30);
    EXPECT_FALSE(g.mWriteColoredString);
}

// ---- Geometry and dirty marking ------------------------------------------------------------

// From the bottom: low and lowNew lie below mover; high1 lies over mover's old place, high2
// over its new place (62, 62).
class WidgetMove : public testing::Test
{
protected:
    void SetUp() override
    {
        manager.SetScreenRects(IntRect(0, 0, 100, 100), IntRect(0, 0, 100, 100));
        for (LoggingWidget* w : All()) {
            manager.AddChild(w);
        }
        // Whatever adding the children marked is dropped here, so each test sees only the marks of
        // its own change.
        ClearDirty(manager);
    }
    // In the order they are added, lowest first.
    std::vector<LoggingWidget*> All() { return {&low, &lowNew, &mover, &high1, &high2}; }
    std::set<std::string> DirtyNames()
    {
        std::set<std::string> names;
        for (LoggingWidget* w : All()) {
            if (w->mDirty) {
                names.insert(w->mName);
            }
        }
        return names;
    }

    WidgetManager manager{nullptr};
    LoggingWidget low{"low", nullptr, {0, 0, 30, 30}};
    LoggingWidget lowNew{"lowNew", nullptr, {55, 55, 30, 30}};
    LoggingWidget mover{"mover", nullptr, {5, 5, 10, 10}};
    LoggingWidget high1{"high1", nullptr, {0, 0, 20, 20}};
    LoggingWidget high2{"high2", nullptr, {60, 60, 20, 20}};
};

TEST_F(WidgetMove, ResizeMarksWhatLiesOverTheOldAndTheNewPlace)
{
    // low is repainted because the move uncovers it. lowNew is not: the opaque mover hides what it
    // covers at the new place.
    mover.Move(62, 62);
    EXPECT_EQ(mover.GetRect(), IntRect(62, 62, 10, 10));
    EXPECT_EQ(DirtyNames(), (std::set<std::string>{"mover", "low", "high1", "high2"}));
}

TEST_F(WidgetMove, ResizeOfASeeThroughWidgetAlsoMarksWhatLiesBelowTheNewPlace)
{
    // With alpha, lowNew shows through the mover and has to be repainted before it.
    mover.mHasAlpha = true;
    mover.ResizeToRect(IntRect(62, 62, 10, 10));
    EXPECT_EQ(DirtyNames(), (std::set<std::string>{"mover", "low", "lowNew", "high1", "high2"}));
}

TEST_F(WidgetMove, ResizeToTheSamePlaceMarksNothing)
{
    mover.Resize(5, 5, 10, 10);
    EXPECT_TRUE(DirtyNames().empty());
    // The manager must stay clean as well, or an unchanged resize would still cause a repaint.
    EXPECT_FALSE(manager.mDirty);
}

TEST_F(WidgetMove, HidingRepaintsBelowShowingOnlyAbove)
{
    // Hiding uncovers low, and high1 lies over low, so both need painting again. Nothing at the
    // other place is touched.
    mover.SetVisible(false);
    EXPECT_EQ(DirtyNames(), (std::set<std::string>{"mover", "low", "high1"}));
    ClearDirty(manager);
    mover.SetVisible(false);
    EXPECT_TRUE(DirtyNames().empty());
    // low is left alone this time, since the opaque mover paints over its part of it.
    mover.SetVisible(true);
    EXPECT_EQ(DirtyNames(), (std::set<std::string>{"mover", "high1"}));
}

TEST(Widget, ContainsPointAndInsetRectAreInTheParentsCoordinates)
{
    Widget w;
    w.mX = 10;
    w.mY = 20;
    w.mWidth = 5;
    w.mHeight = 4;
    EXPECT_TRUE(w.ContainsPoint(10, 20));
    // The right and bottom edges are outside: x runs from 10 to 14 and y from 20 to 23.
    EXPECT_TRUE(w.ContainsPoint(14, 23));
    EXPECT_FALSE(w.ContainsPoint(15, 23));
    EXPECT_FALSE(w.ContainsPoint(14, 24));
    // (0, 0) would be inside if points were taken relative to the widget itself.
    EXPECT_FALSE(w.ContainsPoint(0, 0));
    w.mInsetLeft = 1;
    w.mInsetTop = 2;
    w.mInsetRight = 1;
    w.mInsetBottom = 1;
    // Left and top insets move the corner to (11, 22); the width is 5 - 1 - 1 = 3 and the height 4
    // - 2 - 1 = 1.
    EXPECT_EQ(w.GetInsetRect(), IntRect(11, 22, 3, 1));
}

// ---- Tab links -------------------------------------------------------------------------------

TEST(Widget, TabMovesTheFocusAlongTheLinks)
{
    EventLog log;
    WidgetManager manager(nullptr);
    LoggingWidget a("a", &log), b("b", &log), c("c", &log), lone("lone", &log);
    for (LoggingWidget* w : {&a, &b, &c, &lone}) {
        manager.AddChild(w);
    }
    // Only b is given links, so the focus is put back on b before the second direction is tried.
    b.mTabNext = &c;
    b.mTabPrevious = &a;
    manager.SetFocus(&b);
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &c);
    manager.KeyUp(9);
    manager.SetFocus(&b);
    // While this key is held, Tab follows mTabPrevious instead of mTabNext.
    manager.KeyDown(0x10);
    manager.KeyDown(9);
    EXPECT_EQ(manager.mFocusWidget, &a);
    // Released so that the last case is a plain Tab again.
    manager.KeyUp(0x10);
    manager.SetFocus(&lone);
    log.clear();
    manager.KeyDown(9); // no links: nothing moves
    EXPECT_EQ(manager.mFocusWidget, &lone);
    // The single entry shows that lone received the key and that no LostFocus or GotFocus
    // followed.
    EXPECT_EQ(log, (EventLog{"lone KeyDown 9"}));
    // The widgets are declared after the manager and are destroyed before it, so they are taken
    // out while they still exist.
    manager.RemoveAllChildren();
}

} // namespace
} // namespace Kesto
