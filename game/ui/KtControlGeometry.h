#pragma once

// The arithmetic of the list, scroll bar, segmented bar and slider controls, kept apart from the
// widgets so that every rule can be checked on plain numbers: how many lines a list shows, how far
// it scrolls, which row a click hits, where a thumb sits, which segments of a bar are filled and
// which value a click on a slider picks.

#include <optional>

namespace KtControlGeometry {

struct Point
{
    int x = 0;
    int y = 0;

    constexpr bool operator==(const Point&) const = default;
};

// --- List ----------------------------------------------------------------------------------------

// Rows a list of that height shows, the last one possibly cut: height / line height + 1.
// 0 for a line height that is not positive.
int ListVisibleLines(int height, int lineHeight);

// How far a list of lineCount lines scrolls: the lines beyond the visible ones, plus one when the
// visible lines overrun the height (so the cut row can be scrolled fully into view); never below 0.
int ListScrollRange(int lineCount, int visibleLines, int lineHeight, int height);

// The line a click at y (the list's own coordinates) selects, or nothing: a click above the list,
// below the last line, or on a list without a positive line height selects nothing.
std::optional<int> ListRowAt(int y, int lineHeight, int topLine, int lineCount);

// The selected line ends below the list's bottom edge (it is shown cut or not at all).
bool ListRowCutOff(int selected, int topLine, int lineHeight, int height);

// The scroll position that brings a newly selected line into view: back to the line when it lies
// above the position; when it lies beyond the visible lines, far enough down to show it.
int ListPositionForSelection(int index, int position, int visibleLines, int range, int lineCount);

// --- Scroll bar ----------------------------------------------------------------------------------

// The thumb's top-left corner: from start (position 0) to end (position range) in proportion,
// each coordinate truncated. A range of 0 leaves the thumb where it is (nothing returned).
std::optional<Point> ScrollThumbPosition(Point start, Point end, int position, int range);

// --- Segmented bar -------------------------------------------------------------------------------

// Segments across the bar: width / segment width; 0 for a segment width that is not positive.
int BarSegmentCount(int width, int segmentWidth);

// Segment index of count is filled when index / count < value / maximum (in float). A maximum of 0
// fills every segment for a positive value and none otherwise.
bool BarSegmentFilled(int index, int count, int value, int maximum);

// --- Slider --------------------------------------------------------------------------------------

struct SliderZone
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Clicks left of deadLeft give 0; clicks right of (slider width - deadRight) the maximum.
    int deadLeft = 0;
    int deadRight = 0;
};

// The value a click at (x, y) sets on a slider of that width, or nothing when the click lies
// outside the zone (edges included in the zone) or the zone has no positive width.
std::optional<int> SliderValueAt(int x, int y, const SliderZone& zone, int sliderWidth, int maximum);

// The thumb's x along the track between the margins: centred on the value's share of the track,
// kept from running past either end. Nothing for a maximum of 0 (the thumb stays where it is).
std::optional<int> SliderThumbX(int sliderWidth, int margin, int thumbWidth, int value, int maximum);

} // namespace KtControlGeometry
