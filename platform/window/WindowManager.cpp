// The window manager's frame, asked of the X server. (Kept apart:
// Xlib's macros must not reach other files of a batch.)
#include "platform/window/WindowManager.h"

#include "platform/window/WindowSystemLoss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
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
    auto* sdl = static_cast<SDL_Window*>(window);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    SDL_GetWindowPosition(sdl, &frame->clientX, &frame->clientY);
    SDL_GetWindowSize(sdl, &frame->clientWidth, &frame->clientHeight);
    frame->x = frame->clientX - left;
    frame->y = frame->clientY - top;
    frame->width = frame->clientWidth + left + right;
    frame->height = frame->clientHeight + top + bottom;
    return true;
}

} // namespace Kesto::Platform
