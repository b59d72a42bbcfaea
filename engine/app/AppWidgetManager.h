#pragma once
// What the application base asks of the widget manager: the update and draw walks of the
// main loop, the screen rectangles, and deleting the widgets queued for deferred deletion.
#include "engine/core/Rect.h"

#include <vector>

namespace Kesto {

class Widget;

class AppWidgetManager
{
public:
    virtual ~AppWidgetManager() = default;

    // Every widget's update once, in tree order; true when the tree is dirty.
    virtual bool UpdateFrame() = 0;
    // The fractional update of vsync-paced runs.
    virtual void UpdateFrameFractional(float fraction) = 0;
    // Draws the dirty widgets into the screen image; true when anything was drawn.
    virtual bool DrawScreen() = 0;
    // The screen areas the last DrawScreen painted; null when the manager does not tell (any
    // part of the screen may then have changed).
    virtual const std::vector<IntRect>* PaintedAreas() const { return nullptr; }
    virtual void SetScreenRects(const IntRect& screen, const IntRect& mouse) = 0;
    virtual void MarkAllDirty() = 0;
    // Deletes a widget that was queued for deletion (its parent let it go before).
    virtual void DeleteWidget(Widget* widget) = 0;
};

} // namespace Kesto
