#pragma once

// The hit region of a clickable item: a polygon in board pixels filled by the non-zero winding
// rule (a point is inside when the outline winds around it at least once, counting direction, so
// the overlap of a self-crossing outline that winds twice is inside too).

#include "game/floor/ItemPoint.h"

#include <string>
#include <string_view>
#include <vector>

class HitPolygon
{
public:
    HitPolygon() = default;
    // With fewer than two points the polygon holds no point.
    explicit HitPolygon(std::vector<ItemPoint> points);

    bool IsEmpty() const { return mPoints.size() < 2; }
    // Pixel (x, y) is inside: its centre (x + 0.5, y + 0.5) has a non-zero winding number.
    bool Contains(int x, int y) const;
    const std::vector<ItemPoint>& Points() const { return mPoints; }

private:
    std::vector<ItemPoint> mPoints;
    int mMinX = 0;
    int mMinY = 0;
    int mMaxX = 0;
    int mMaxY = 0;
};

// The integers of an "rgn" text in pairs (x, y): read one after another, separated by white
// space, until the text ends or a value is not an integer (one out of the int range included);
// an unpaired last value is dropped. stop, when asked for, receives where the reading stopped:
// the start of the value that could not be read, or the text's size.
std::vector<ItemPoint> ParseRegionPoints(std::string_view text, size_t* stop = nullptr);

// What is wrong with an "rgn" text for a strict reading, empty when nothing: the reading must not
// leave out a point the text holds. It may stop at a tail ("... 334 px", "334.5" read as 334),
// and words after the stop are left unread as the reading leaves them, so long as the values
// among them (words that begin with a number) would not have completed another point: "... 334
// px 5" reads the points of "... 334 5", whose last value is unpaired and dropped. A stop at a
// value past 32 bits counts that value as unread. Where the points lie is no fault (a region may
// reach past the board's edge).
std::string RegionTextFault(std::string_view text);
