#pragma once
// The orange of the game's buttons, by which the program tests on an X server tell a screen: one
// pixel of a window (or of the whole screen) read back from the server. Xlib: only the program
// tests compiled on their own include it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ProgramTest {

// Whether a pixel (0xRRGGBB) has a button's orange.
inline bool IsButtonOrange(unsigned long pixel)
{
    const int red = int((pixel >> 16) & 0xff);
    const int green = int((pixel >> 8) & 0xff);
    const int blue = int(pixel & 0xff);
    return red > 150 && red > green + 50 && green > blue;
}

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
