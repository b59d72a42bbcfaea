#pragma once
// Where a window of a size goes in the desktop's work area: at the preferred position pulled
// in to 4 pixels inside the area, or (preferred x of -1) centred across and at the golden
// section down, higher than the middle.
#include "engine/core/Rect.h"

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

inline WindowPosition PlaceWindow(int preferredX, int preferredY, int width, int height, const IntRect& area)
{
    if (preferredX == -1)
        return {area.mX + (area.mWidth - width) / 2,
                area.mY + static_cast<int>(0.382 * (area.mHeight - height))};
    int x = preferredX;
    int y = preferredY;
    const int right = area.mX + area.mWidth;
    const int bottom = area.mY + area.mHeight;
    if (x < area.mX + 4)
        x = area.mX + 4;
    if (y < area.mY + 4)
        y = area.mY + 4;
    if (x + width >= right - 4)
        x = right - 4 - width;
    if (y + height >= bottom - 4)
        y = bottom - 4 - height;
    return {x, y};
}

} // namespace Kesto
