#pragma once
// What the widget manager asks of a screen image that lives in a display surface: the
// surface is locked around the whole repaint of the dirty widgets.
namespace Kesto {

class ScreenSurface
{
public:
    virtual ~ScreenSurface() = default;

    // False when the surface could not be locked; the repaint then goes on without it.
    virtual bool LockSurface() = 0;
    virtual void UnlockSurface() = 0;
};

} // namespace Kesto
