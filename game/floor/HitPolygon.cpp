#include "game/floor/HitPolygon.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

HitPolygon::HitPolygon(std::vector<ItemPoint> points) : mPoints(std::move(points))
{
    if (mPoints.empty())
        return;
    mMinX = mMaxX = mPoints[0].x;
    mMinY = mMaxY = mPoints[0].y;
    for (const ItemPoint& p : mPoints) {
        mMinX = std::min(mMinX, p.x);
        mMaxX = std::max(mMaxX, p.x);
        mMinY = std::min(mMinY, p.y);
        mMaxY = std::max(mMaxY, p.y);
    }
}

bool HitPolygon::Contains(int x, int y) const
{
    if (IsEmpty() || x < mMinX || x >= mMaxX || y < mMinY || y >= mMaxY)
        return false;
    // Doubled coordinates: the pixel centre (2x + 1, 2y + 1) never lies on a corner's row, so
    // every edge crossing is counted once without tie rules.
    const int64_t px = 2 * int64_t(x) + 1;
    const int64_t py = 2 * int64_t(y) + 1;
    int winding = 0;
    const size_t count = mPoints.size();
    for (size_t i = 0; i < count; ++i) {
        const ItemPoint& a = mPoints[i];
        const ItemPoint& b = mPoints[(i + 1) % count];
        const int64_t ax = 2 * int64_t(a.x);
        const int64_t ay = 2 * int64_t(a.y);
        const int64_t bx = 2 * int64_t(b.x);
        const int64_t by = 2 * int64_t(b.y);
        if ((ay < py) == (by < py))
            continue;
        // The side of the point against the edge a -> b (the products need more than 64 bits).
        const __int128 side = __int128(bx - ax) * (py - ay) - __int128(px - ax) * (by - ay);
        if (ay < py && side > 0)
            ++winding; // upward edge with the point on its left
        else if (ay > py && side < 0)
            --winding; // downward edge with the point on its right
    }
    return winding != 0;
}

namespace {

// The values of an "rgn" text read one after another until the text ends or a value is not an
// integer of the int range; stop receives where the reading stopped (see ParseRegionPoints).
std::vector<int> ReadRegionValues(std::string_view text, size_t* stop)
{
    std::vector<int> values;
    size_t i = 0;
    *stop = text.size();
    for (;;) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == text.size())
            break;
        *stop = i;
        bool negative = false;
        if (text[i] == '-' || text[i] == '+') {
            negative = text[i] == '-';
            ++i;
        }
        const size_t digits = i;
        // Saturates just beyond the int range, so a long number stays out of range.
        constexpr int64_t kBeyond = int64_t(INT_MAX) + 2;
        int64_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = std::min(value * 10 + (text[i] - '0'), kBeyond);
            ++i;
        }
        if (i == digits)
            break;
        if (negative)
            value = -value;
        if (value > INT_MAX || value < INT_MIN)
            break;
        values.push_back(int(value));
        *stop = text.size();
    }
    return values;
}

// Whether the text begins with a number as the region reading takes one: a sign, then a digit.
bool BeginsWithNumber(std::string_view text)
{
    const size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

} // namespace

std::vector<ItemPoint> ParseRegionPoints(std::string_view text, size_t* stop)
{
    size_t stopped = 0;
    const std::vector<int> values = ReadRegionValues(text, &stopped);
    if (stop)
        *stop = stopped;
    std::vector<ItemPoint> points;
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        points.push_back({values[i], values[i + 1]});
    return points;
}

std::string RegionTextFault(std::string_view text)
{
    size_t i = 0;
    const size_t read = ReadRegionValues(text, &i).size();
    // The values the reading never reaches: the one it stopped at when that begins with a number
    // (one past 32 bits), then each later word that begins with one. The rest of the word the
    // reading stopped in is a tail ("334.5" read as 334).
    size_t unread = BeginsWithNumber(text.substr(i)) ? 1 : 0;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    for (;;) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == text.size())
            break;
        if (BeginsWithNumber(text.substr(i)))
            ++unread;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    }
    // A value left unread loses a point only when it would have completed one; an unpaired last
    // value is dropped by a whole reading too ("... 334 px 5" holds the points of "... 334 5").
    if ((read + unread) / 2 > read / 2)
        return "is not a list of whole numbers";
    return {};
}
