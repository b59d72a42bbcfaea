#pragma once
// Where a window of a size goes in the desktop's work area: at the preferred position pulled
// in to 4 pixels inside the area, or (preferred x of -1) centred across and at the golden
// section down, higher than the middle.
#include "engine/core/Rect.h"

#include <cstdint>

namespace Kesto {

// How far a window manager's frame reaches beyond a window's client area on each side.
struct FrameMargins
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct WindowPosition
{
    int x;
    int y;
};

// The work area a window is placed in: the part of the desktop's work area on the screen. One
// that does not meet the screen (empty, or wholly beside it, as a desktop may wrongly say) is
// taken as the screen: placed in it, the window would lie wholly off the screen.
inline IntRect WorkAreaOnScreen(const IntRect& workArea, const IntRect& screen)
{
    const IntRect shown = workArea.Intersection(screen);
    return shown.IsEmpty() ? screen : shown;
}

inline WindowPosition PlaceWindow(int preferredX, int preferredY, int width, int height, const IntRect& area)
{
    if (preferredX == -1)
        return {area.mX + (area.mWidth - width) / 2,
                area.mY + static_cast<int>(0.382 * (area.mHeight - height))};
    // The kept place may be any 32-bit number: the edges are summed in 64 bits.
    int64_t x = preferredX;
    int64_t y = preferredY;
    const int64_t right = int64_t(area.mX) + area.mWidth;
    const int64_t bottom = int64_t(area.mY) + area.mHeight;
    if (x < area.mX + int64_t(4))
        x = area.mX + int64_t(4);
    if (y < area.mY + int64_t(4))
        y = area.mY + int64_t(4);
    if (x + width >= right - 4)
        x = right - 4 - width;
    if (y + height >= bottom - 4)
        y = bottom - 4 - height;
    return {static_cast<int>(x), static_cast<int>(y)};
}

} // namespace Kesto
