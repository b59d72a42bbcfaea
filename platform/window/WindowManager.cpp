// The window manager's frame and full-screen support, asked of the X server. (Kept apart:
// Xlib's macros must not reach other files of a batch.)
#include "platform/window/WindowManager.h"

#include "platform/window/WindowSystemLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <vector>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace Kesto::Platform {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
struct X11Window
{
    Display* display = nullptr;
    ::Window window = 0;
};

X11Window X11WindowOf(WindowHandle window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) ||
        info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return {};
    return {info.info.x11.display, info.info.x11.window};
}

bool ReadX11Frame(Display* display, ::Window window, WindowFrame* frame)
{
    XWindowAttributes client{};
    if (!XGetWindowAttributes(display, window, &client))
        return false;
    const ::Window root = client.root;
    int clientX = 0;
    int clientY = 0;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, window, root, 0, 0, &clientX, &clientY, &child))
        return false;
    // A reparenting window manager puts the window into a frame of its own (sometimes frames in
    // frames): the outermost is the ancestor that is a child of the root window.
    ::Window outer = window;
    for (;;) {
        ::Window treeRoot = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, outer, &treeRoot, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == 0 || parent == root)
            break;
        outer = parent;
    }
    XWindowAttributes outerAttributes = client;
    if (outer != window && !XGetWindowAttributes(display, outer, &outerAttributes))
        return false;
    // A window's x and y are those of its border's outer corner.
    frame->x = outerAttributes.x;
    frame->y = outerAttributes.y;
    frame->width = outerAttributes.width + 2 * outerAttributes.border_width;
    frame->height = outerAttributes.height + 2 * outerAttributes.border_width;
    frame->clientX = clientX;
    frame->clientY = clientY;
    frame->clientWidth = client.width;
    frame->clientHeight = client.height;
    return true;
}

bool gErrorSeen = false;

int NoteError(Display*, XErrorEvent*)
{
    gErrorSeen = true;
    return 0;
}

// One window property of 32-bit items (atoms, windows), empty when the window lacks it. A
// window that is gone (the property of a window manager that ended may still name its window)
// has none, without a word.
std::vector<unsigned long> Property(Display* display, ::Window window, Atom property, Atom type)
{
    std::vector<unsigned long> items;
    XSync(display, False);
    gErrorSeen = false;
    const XErrorHandler previous = XSetErrorHandler(NoteError);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int result = XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType,
                                          &format, &count, &after, &data);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (result == Success && !gErrorSeen && data && actualType == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data)
        XFree(data);
    return items;
}

bool X11ShowsFullScreen(Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    const ::Window root = attributes.root;
    // A window manager that follows the desktop conventions names a window of its own on the root
    // window, and on that window again: a name left behind by one that ended names a window that
    // is gone, or one without it.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const std::vector<unsigned long> named = Property(display, root, check, XA_WINDOW);
    if (named.size() != 1 || Property(display, ::Window(named[0]), check, XA_WINDOW) != named)
        return false;
    const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    for (const unsigned long supported :
         Property(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM))
        if (Atom(supported) == fullScreen)
            return true;
    return false;
}
#endif

} // namespace

bool ReadWindowFrame(WindowHandle window, WindowFrame* frame)
{
    if (!window)
        return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (const X11Window x11 = X11WindowOf(window); x11.display) {
        bool read = false;
        auto ask = [&] { read = ReadX11Frame(x11.display, x11.window, frame); };
        return RunAnsweredWindowCall(ask) && read;
    }
#endif
    // SDL's own reading also asks the window system (its X connection, when the X window could
    // not be had because the connection was just lost): an answered call like the others.
    auto* sdl = static_cast<SDL_Window*>(window);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    auto read = [&] {
        if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
        SDL_GetWindowPosition(sdl, &frame->clientX, &frame->clientY);
        SDL_GetWindowSize(sdl, &frame->clientWidth, &frame->clientHeight);
    };
    if (!RunAnsweredWindowCall(read))
        return false;
    frame->x = frame->clientX - left;
    frame->y = frame->clientY - top;
    frame->width = frame->clientWidth + left + right;
    frame->height = frame->clientHeight + top + bottom;
    return true;
}

void MoveWindowFrame(WindowHandle window, int x, int y)
{
    if (!window)
        return;
#if defined(SDL_VIDEO_DRIVER_X11)
    // A window asks for a place of its own, and a window manager that framed it puts the frame
    // where the window's gravity says. With the default north-west gravity window managers
    // differ (twm puts the frame's corner its border's width above and to the left of the place
    // a move asks for, though not of the place a window is made at), so the window asks with the
    // static gravity instead: for the place of its client area, which the frame keeps where it
    // is asked to be. (SDL would take off the frame extents a window manager tells, and nothing
    // under one that tells none.)
    if (const X11Window x11 = X11WindowOf(window); x11.display) {
        auto move = [&] {
            WindowFrame frame;
            if (!ReadX11Frame(x11.display, x11.window, &frame))
                return;
            XSizeHints* hints = XAllocSizeHints();
            if (!hints)
                return;
            long supplied = 0;
            XGetWMNormalHints(x11.display, x11.window, hints, &supplied);
            hints->flags |= PWinGravity;
            hints->win_gravity = StaticGravity;
            XSetWMNormalHints(x11.display, x11.window, hints);
            XFree(hints);
            XMoveWindow(x11.display, x11.window, x + frame.clientX - frame.x, y + frame.clientY - frame.y);
            XFlush(x11.display);
        };
        RunAnsweredWindowCall(move);
        return;
    }
#endif
    auto* sdl = static_cast<SDL_Window*>(window);
    int top = 0;
    int left = 0;
    if (SDL_GetWindowBordersSize(sdl, &top, &left, nullptr, nullptr) != 0)
        top = left = 0;
    auto move = [&] { SDL_SetWindowPosition(sdl, x + left, y + top); };
    RunAnsweredWindowCall(move);
}

bool WindowManagerShowsFullScreen(WindowHandle window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (const X11Window x11 = X11WindowOf(window); x11.display) {
        bool shows = false;
        auto ask = [&] { shows = X11ShowsFullScreen(x11.display, x11.window); };
        RunAnsweredWindowCall(ask);
        return shows;
    }
#endif
    // Elsewhere SDL's full screen is the system's own.
    return window != nullptr;
}

void MakeTopLevelWindow(WindowHandle window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (const X11Window x11 = X11WindowOf(window); x11.display) {
        auto makeTopLevel = [&] {
            // SDL asks only whether the atom exists; once made it lasts as long as the server.
            XInternAtom(x11.display, "_MOTIF_WM_HINTS", False);
            XWindowAttributes attributes{};
            ::Window owner = 0;
            if (XGetWindowAttributes(x11.display, x11.window, &attributes) &&
                XGetTransientForHint(x11.display, x11.window, &owner) && owner == attributes.root)
                XDeleteProperty(x11.display, x11.window, XA_WM_TRANSIENT_FOR);
            XFlush(x11.display);
        };
        RunAnsweredWindowCall(makeTopLevel);
    }
#else
    (void)window;
#endif
}

void KeepFromWindowManager(WindowHandle window)
{
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
#if defined(SDL_VIDEO_DRIVER_X11)
    if (const X11Window x11 = X11WindowOf(window); x11.display) {
        auto keep = [&] {
            XSetWindowAttributes attributes{};
            attributes.override_redirect = True;
            XChangeWindowAttributes(x11.display, x11.window, CWOverrideRedirect, &attributes);
        };
        RunAnsweredWindowCall(keep);
    }
#else
    (void)window;
#endif
}

void AllowWindowManager()
{
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
}

} // namespace Kesto::Platform
