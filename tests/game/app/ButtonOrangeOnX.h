#pragma once
// A button's orange read back from the X server: one pixel of a window (or of the whole screen).
// Xlib: only the program tests compiled on their own include it.
#include "tests/game/app/ButtonOrange.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ProgramTest {

// Whether a button's orange shows at (x, y) of the drawable.
inline bool ButtonOrangeAt(Display* display, Drawable drawable, int x, int y)
{
    XImage* image = XGetImage(display, drawable, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return IsButtonOrange(pixel);
}

} // namespace ProgramTest
