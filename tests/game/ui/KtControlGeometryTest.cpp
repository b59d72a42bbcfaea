#include "game/ui/KtControlGeometry.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

using namespace KtControlGeometry;

TEST(KtControlGeometry, ListVisibleLinesAndScrollRange)
{
    struct Case
    {
        int height;
        int lineHeight;
        int lines;
        int visible;
        int range;
    };
    const Case cases[] = {
        // 100 / 20 + 1 rows, the sixth cut: ten lines scroll by 10 - 6 + 1.
        {100, 20, 10, 6, 5},
        // The rows fit exactly: one spare row below, no extra step.
        {100, 25, 10, 5, 6},
        {100, 20, 6, 6, 1},
        {100, 20, 5, 6, 0},
        {100, 20, 0, 6, 0},
        {0, 20, 3, 1, 3},
        {19, 20, 1, 1, 1},
        // A line height that is not positive shows nothing and scrolls nowhere.
        {100, 0, 10, 0, 10},
        {100, -5, 10, 0, 10},
    };
    for (const Case& c : cases) {
        const int visible = ListVisibleLines(c.height, c.lineHeight);
        EXPECT_EQ(visible, c.visible) << c.height << "/" << c.lineHeight;
        EXPECT_EQ(ListScrollRange(c.lines, visible, c.lineHeight, c.height), c.range)
            << c.height << "/" << c.lineHeight << " lines " << c.lines;
    }
    EXPECT_EQ(ListScrollRange(INT_MAX, 0, 1, 0), INT_MAX);
}

TEST(KtControlGeometry, ListRowUnderClick)
{
    struct Case
    {
        int y;
        int top;
        int lines;
        std::optional<int> row;
    };
    const Case cases[] = {
        {0, 0, 10, 0},
        {19, 0, 10, 0},
        {20, 0, 10, 1},
        {99, 0, 10, 4},
        {5, 3, 10, 3},
        {45, 3, 10, 5},
        {99, 5, 10, 9},
        {100, 5, 10, std::nullopt},
        {60, 0, 3, std::nullopt},
        {0, 0, 0, std::nullopt},
        // Above the list: nothing, not the top row (y / 20 truncates -5 to 0).
        {-5, 0, 10, std::nullopt},
        {-25, 3, 10, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListRowAt(c.y, 20, c.top, c.lines), c.row) << "y " << c.y << " top " << c.top;
    EXPECT_EQ(ListRowAt(10, 0, 0, 10), std::nullopt);
    EXPECT_EQ(ListRowAt(INT_MAX, 1, INT_MAX, INT_MAX), std::nullopt);
}

TEST(KtControlGeometry, ListCutRowAndSelectionPosition)
{
    // 100 high, 20 per line: rows 0..4 are whole, row 5 is cut.
    EXPECT_FALSE(ListRowCutOff(4, 0, 20, 100));
    EXPECT_TRUE(ListRowCutOff(5, 0, 20, 100));
    EXPECT_FALSE(ListRowCutOff(5, 1, 20, 100));
    EXPECT_FALSE(ListRowCutOff(0, 3, 20, 100)) << "above the top line";

    struct Case
    {
        int index;
        int position;
        int position_after;
    };
    // Ten lines, six visible, range 5.
    const Case cases[] = {
        {0, 0, 0},
        {4, 0, 0},
        // Row 5 lies beyond visible + position - 2 = 4: the position goes to 5 - 10 + 5 + 1.
        {5, 0, 1},
        {9, 0, 5},
        {9, 5, 5},
        // Above the position: back to the line itself.
        {2, 4, 2},
        {0, 5, 0},
        // The position need not be kept within the range here; the scroll bar clamps it.
        {-1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListPositionForSelection(c.index, c.position, 6, 5, 10), c.position_after)
            << "index " << c.index << " from " << c.position;
}

TEST(KtControlGeometry, ScrollThumbFollowsPosition)
{
    const Point start{0, 20};
    const Point end{0, 70};
    struct Case
    {
        int position;
        int range;
        std::optional<Point> at;
    };
    const Case cases[] = {
        {0, 5, Point{0, 20}}, {5, 5, Point{0, 70}}, {1, 5, Point{0, 30}},
        {1, 3, Point{0, 36}}, {2, 3, Point{0, 53}}, {0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollThumbPosition(start, end, c.position, c.range), c.at) << c.position << "/" << c.range;
    // Both axes, and an end before the start (truncation toward zero).
    EXPECT_EQ(ScrollThumbPosition({10, 10}, {0, 40}, 1, 3), (Point{7, 20}));
}

TEST(KtControlGeometry, BarSegments)
{
    EXPECT_EQ(BarSegmentCount(100, 10), 10);
    EXPECT_EQ(BarSegmentCount(99, 10), 9);
    EXPECT_EQ(BarSegmentCount(5, 10), 0);
    EXPECT_EQ(BarSegmentCount(100, 0), 0);
    EXPECT_EQ(BarSegmentCount(100, -10), 0);
    EXPECT_EQ(BarSegmentCount(-100, 10), 0);

    struct Case
    {
        int value;
        int maximum;
        const char* filled; // one letter per segment of ten: F filled, . empty
    };
    const Case cases[] = {
        {3, 10, "FFF......."},
        {0, 10, ".........."},
        {10, 10, "FFFFFFFFFF"},
        {15, 10, "FFFFFFFFFF"},
        {-2, 10, ".........."},
        {1, 3, "FFFF......"},
        {2, 3, "FFFFFFF..."},
        {1, 100, "F........."},
        // A maximum of 0: every segment for a positive value, none otherwise.
        {1, 0, "FFFFFFFFFF"},
        {0, 0, ".........."},
        {-1, 0, ".........."},
        // A negative maximum turns the share around.
        {-5, -10, "FFFFF....."},
    };
    for (const Case& c : cases) {
        std::string got;
        for (int i = 0; i < 10; ++i)
            got += BarSegmentFilled(i, 10, c.value, c.maximum) ? 'F' : '.';
        EXPECT_EQ(got, c.filled) << c.value << "/" << c.maximum;
    }
    EXPECT_FALSE(BarSegmentFilled(0, 0, 5, 10));
}

TEST(KtControlGeometry, SliderClickValue)
{
    // A slider 200 wide, the zone 20..180 across and 0..30 down, dead zones of 25 on each side.
    const SliderZone zone{20, 0, 160, 30, 25, 25};
    struct Case
    {
        int x;
        int y;
        std::optional<int> value;
    };
    const Case cases[] = {
        {100, 15, 50},
        {20, 0, 0},
        {180, 30, 100},
        {24, 15, 0},
        {25, 15, 3},
        {175, 15, 96},
        {176, 15, 100},
        {19, 15, std::nullopt},
        {181, 15, std::nullopt},
        {100, -1, std::nullopt},
        {100, 31, std::nullopt},
        // In float, 58 / 160 * 100 is 36.25; 36 / 160 * 100 is 22.5.
        {78, 15, 36},
        {56, 15, 22},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderValueAt(c.x, c.y, zone, 200, 100), c.value) << c.x << "," << c.y;

    // A zone without width takes no click at all.
    EXPECT_EQ(SliderValueAt(0, 0, SliderZone{0, 0, 0, 30, 0, 0}, 100, 100), std::nullopt);
    EXPECT_EQ(SliderValueAt(0, 0, SliderZone{0, 0, -4, 30, 0, 0}, 100, 100), std::nullopt);
    // Huge maximums saturate instead of overflowing.
    EXPECT_EQ(SliderValueAt(100, 15, zone, 200, INT_MAX), 1073741824);
}

TEST(KtControlGeometry, SliderThumbPlacement)
{
    struct Case
    {
        int value;
        int maximum;
        std::optional<int> x;
    };
    // A slider 220 wide with margins of 10: a track of 200; the thumb is 20 wide.
    const Case cases[] = {
        {50, 100, 10 + 90},  {0, 100, 10},       {100, 100, 10 + 180}, {5, 100, 10 + 0},
        {99, 100, 10 + 180}, {25, 100, 10 + 40}, {1, 3, 10 + 56},      {0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderThumbX(220, 10, 20, c.value, c.maximum), c.x) << c.value << "/" << c.maximum;
    // A track narrower than the thumb: the far end wins.
    EXPECT_EQ(SliderThumbX(30, 10, 20, 50, 100), 10 - 10);
}
