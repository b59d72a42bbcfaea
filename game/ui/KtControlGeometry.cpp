/*
 * Plain arithmetic without state: what a function returns depends on its arguments alone. The list
 * functions work in int64_t and clamp or range-check before narrowing, so extreme heights and
 * indexes cannot overflow. ListVisibleLines yields the count that ListScrollRange and
 * ListPositionForSelection take. Thumb and slider proportions are computed in float and come back
 * to int through TruncToInt.
 */
#include "game/ui/KtControlGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace KtControlGeometry {

namespace {

// Truncation toward zero that stays inside the int range (NaN gives 0): data may hold any number.
int TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Both bounds are tested before the cast, because converting a double outside the int range is
    // undefined behaviour.
    if (value >= double(INT_MAX))
        return INT_MAX;
    if (value <= double(INT_MIN))
        return INT_MIN;
    return int(value);
}

} // namespace

int ListVisibleLines(int height, int lineHeight)
{
    if (lineHeight <= 0)
        return 0;
    // Height 100 with lines of 30 gives 3 + 1 = 4. An exact fit of 90 also gives 4, the last row
    // then having no pixels.
    return int(std::min<int64_t>(int64_t(height) / lineHeight + 1, INT_MAX));
}

int ListScrollRange(int lineCount, int visibleLines, int lineHeight, int height)
{
    int64_t range = int64_t(lineCount) - visibleLines;
    if (int64_t(lineHeight) * visibleLines > height)
        ++range;
    return int(std::clamp<int64_t>(range, 0, INT_MAX));
}

std::optional<int> ListRowAt(int y, int lineHeight, int topLine, int lineCount)
{
    // Negative y is refused first, since division truncates toward zero and y = -5 would otherwise
    // hit the top row.
    if (lineHeight <= 0 || y < 0)
        return std::nullopt;
    const int64_t row = int64_t(y) / lineHeight + topLine;
    if (row < 0 || row >= lineCount)
        return std::nullopt;
    return int(row);
}

bool ListRowCutOff(int selected, int topLine, int lineHeight, int height)
{
    return (int64_t(selected) - topLine + 1) * lineHeight > height;
}

int ListPositionForSelection(int index, int position, int visibleLines, int range, int lineCount)
{
    int64_t result = position;
    if (index < result)
        result = index;
    // The last two visible rows count as out of view, as the bottom one may be cut. With 10 lines,
    // 4 visible, range 7 and position 0, index 3 exceeds 2 and gives 7 - 10 + 3 + 1 = 1.
    if (int64_t(index) > int64_t(visibleLines) + result - 2)
        result = int64_t(range) - lineCount + index + 1;
    return int(std::clamp<int64_t>(result, INT_MIN, INT_MAX));
}

std::optional<Point> ScrollThumbPosition(Point start, Point end, int position, int range)
{
    if (range == 0)
        return std::nullopt;
    const float t = float(position) / float(range);
    return Point{start.x + TruncToInt(double(t * float(int64_t(end.x) - start.x))),
                 start.y + TruncToInt(double(t * float(int64_t(end.y) - start.y)))};
}

int BarSegmentCount(int width, int segmentWidth)
{
    if (segmentWidth <= 0)
        return 0;
    return std::max(width / segmentWidth, 0);
}

bool BarSegmentFilled(int index, int count, int value, int maximum)
{
    if (count <= 0)
        return false;
    if (maximum == 0)
        return value > 0;
    const float filled = float(value) / float(maximum);
    // Value 25 of 100 over 10 segments fills indexes 0, 1 and 2 (0.2 < 0.25) but not 3.
    return float(index) / float(count) < filled;
}

std::optional<int> SliderValueAt(int x, int y, const SliderZone& zone, int sliderWidth, int maximum)
{
    if (zone.width <= 0)
        return std::nullopt;
    if (int64_t(y) < zone.y || int64_t(y) > int64_t(zone.y) + zone.height)
        return std::nullopt;
    if (int64_t(x) < zone.x || int64_t(x) > int64_t(zone.x) + zone.width)
        return std::nullopt;
    if (int64_t(x) > int64_t(sliderWidth) - zone.deadRight)
        return maximum;
    if (x < zone.deadLeft)
        return 0;
    const float share = float(int64_t(x) - zone.x) / float(zone.width);
    return TruncToInt(double(share * float(maximum)));
}

std::optional<int> SliderThumbX(int sliderWidth, int margin, int thumbWidth, int value, int maximum)
{
    if (maximum == 0)
        return std::nullopt;
    const int64_t track = int64_t(sliderWidth) - 2 * int64_t(margin);
    // Half the thumb is taken off to centre it. Width 220, margin 10, thumb 20 and value 50 of
    // 100: track 200, p = 100 - 10 = 90, result 100.
    int64_t p = int64_t(TruncToInt(double(float(track) * (float(value) / float(maximum))))) - thumbWidth / 2;
    if (p < 0)
        p = 0;
    if (p > track - thumbWidth)
        p = track - thumbWidth;
    return int(std::clamp<int64_t>(margin + p, INT_MIN, INT_MAX));
}

} // namespace KtControlGeometry
