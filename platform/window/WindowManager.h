#pragma once
// What the desktop's window manager does with the program's windows: where it put a window's
// frame, and whether it shows a window full screen when asked to. Read from the window system
// itself (X11), since a window manager need not say it: one that sets no frame extents leaves
// SDL's border sizes at 0. Main thread only; nothing is asked once the window system is lost.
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

// Moves a window so that its frame's corner (the window's own without a frame) lies at x, y in
// desktop coordinates, as a window made there lies. Nothing once the window system is lost.
void MoveWindowFrame(WindowHandle window, int x, int y);

// Whether a window manager runs that shows a window full screen on request (it names the
// full-screen state among those it supports). A window manager without it, or none, leaves a
// full-screen window where and as it was made: with a frame and title bar, if any, and moved
// by them.
bool WindowManagerShowsFullScreen(WindowHandle window);

// Makes a window SDL has just made (not shown yet) a top-level window of its own, framed with a
// title bar like any other, under every window manager. SDL 2 makes each window on X a transient
// of the root window (a dialog of no window, which twm as it comes leaves without a title bar)
// where the X server knows no Motif decoration hints yet, as before any window manager that reads
// them ran: that mark is taken off, and the hints are made known so that the windows SDL makes
// later (anew for another renderer, too) carry none. A window that is a transient of one of the
// program's windows (a message box) keeps that.
void MakeTopLevelWindow(WindowHandle window);

// Makes a window not shown yet one that no window manager takes in (X11's override-redirect):
// it is shown where it was made, at its size, without a frame, whatever window manager runs now
// or later. SDL makes it so again when it makes the window system's window anew (for another
// renderer) until AllowWindowManager is called.
void KeepFromWindowManager(WindowHandle window);
// Windows made from now on are the window manager's again.
void AllowWindowManager();

} // namespace Kesto::Platform
