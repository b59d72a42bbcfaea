#pragma once
// What the desktop's window manager does with the program's windows: where it put a window's
// frame. Read from the window system itself (X11), since a window manager need not say it: one
// that sets no frame extents leaves SDL's border sizes at 0. Main thread only; nothing is asked once the window system is lost.
#include "platform/window/WindowMessages.h"

namespace Kesto::Platform {

// A window's place on the desktop: its outer frame (the window manager's decoration around it,
// its border included; the window itself where there is none) and its client area, in desktop
// coordinates.
struct WindowFrame
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int clientX = 0;
    int clientY = 0;
    int clientWidth = 0;
    int clientHeight = 0;
};

// False when it cannot be read (no window, the window system lost). Outside X11 the frame is
// what SDL knows of the borders.
bool ReadWindowFrame(WindowHandle window, WindowFrame* frame);

} // namespace Kesto::Platform
