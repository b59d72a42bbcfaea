// Xlib's own answer to a broken connection is exit(1) from inside whatever call noticed it: its
// default error handler exits, and so does the connection's exit handler behind it. Both are
// replaced: the error handler says what happened (and leaves a call that met the loss, as below,
// also before SDL's connection has the program's exit handler), and the exit handler of SDL's
// connection asks for the shutdown, which the main loop carries out at its next check, with the
// exit save. Another connection keeps the default exit handler and still ends the process.
// The process must not talk with the server after that. Xlib answers later calls on the dead
// connection with nothing, and SDL goes on with the empty answers and crashes on some of them; a
// call that waits for a particular event (SDL waits for the map or unmap notice of a window it
// shows or hides, also inside the renderer's creation) goes round for ever, at full speed and
// deaf to the termination flag; and every request made is kept in Xlib's output buffer, which is
// never sent any more: once it is full, the next request crashes its caller. So every window,
// pointer and renderer call runs through RunAnsweredWindowCall, which makes none once the loss is
// known, and the exit handler jumps out of the call that meets it, back to
// RunAnsweredWindowCall. (Kept apart: Xlib's macros must not reach other files of a batch.)
//
// What Xlib (libX11 1.8) holds when it calls the exit handler, and what the handler puts right
// because the process goes on instead of exiting:
// - The display's user lock (the one XLockDisplay takes): Xlib takes it before the handlers, for
//   the exit that should follow, and never gives it back. Kept, it would block every other
//   thread's call on the display for good. The handler gives it back (XUnlockDisplay), whether
//   it returns or jumps.
// - The display's mutex: let go before the handlers, except while an event wait (XIfEvent and
//   its kin) runs on this thread: that wait marks the display (in_ifevent, with its thread) so
//   that its predicate may call Xlib again, and on this thread every lock and unlock is passed
//   over while the mark stands, the unlock before the handlers too. Left by a jump, the wait
//   would keep the mutex and the mark for ever (this thread's later calls would go unlocked,
//   every other thread's would block), so a jump first ends the wait's part as the wait itself
//   would: the mark is cleared and the mutex let go.
// What the left call held besides (Xlib's and SDL's frames, plain C) needs no unwinding.
#include "platform/window/WindowSystemLoss.h"

#include "platform/Signals.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlibint.h>
#include <pthread.h>
#endif

namespace Kesto::Platform {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
Display* gWatched = nullptr;

// A protocol error (a request about a window that is already gone, which a window remade during a
// mode switch can leave behind) ends the process in Xlib's default handler, with no exit save.
// Such an error concerns one request only: it is said, and the game goes on.
int OnProtocolError(Display* display, XErrorEvent* error)
{
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "WARNING: X request %d failed: %s (resource 0x%lx)\n", int(error->request_code), text,
                 static_cast<unsigned long>(error->resourceid));
    return 0;
}

// The program's windows whose destruction by another client ends the program.
std::vector<SDL_Window*> gWatchedWindows;

// The X window an SDL window has now (SDL makes a new one when a renderer needs another visual).
::Window XWindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

// Sees every X event SDL reads (as SDL_SYSWMEVENT, on the thread that reads them). Another client
// may destroy any window: one of the program's destroyed under it leaves the program with no
// window to show in and to take its input, and SDL would wait for ever for the window's unmap
// when it hides it at the end. That ends the program as a lost connection does, with its exit
// save, and nothing more is asked of the server.
int SDLCALL OnWindowSystemEvent(void*, SDL_Event* event)
{
    if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr ||
        event->syswm.msg->subsystem != SDL_SYSWM_X11)
        return 1;
    const XEvent& x = event->syswm.msg->msg.x11.event;
    if (x.type != DestroyNotify || WindowSystemLost())
        return 1;
    for (SDL_Window* window : gWatchedWindows) {
        if (XWindowOf(window) == x.xdestroywindow.window) {
            std::fputs("The game's window was destroyed by another program: the game ends.\n", stderr);
            OnWindowSystemLost();
            break;
        }
    }
    return 1;
}

// Where the answered call running on this thread (if any) is left from.
thread_local sigjmp_buf* gAnsweredCallExit = nullptr;

void OnConnectionLost(Display* display, void*)
{
    OnWindowSystemLost();
    XUnlockDisplay(display);
    if (sigjmp_buf* leave = gAnsweredCallExit) {
        gAnsweredCallExit = nullptr;
        if (display->in_ifevent != 0 && pthread_equal(display->ifevent_thread, pthread_self())) {
            display->in_ifevent = 0;
            UnlockDisplay(display);
        }
        siglongjmp(*leave, 1);
    }
}

// Xlib calls this before the connection's exit handler, with the locks as that handler finds them.
// SDL's connection gets the program's exit handler only with the first window (SDL tells the
// connection through a window): a loss met before that, between SDL's video start and the window,
// would reach Xlib's exit handler, which ends the process. So a call that meets the loss is left
// here already, as the exit handler leaves it; outside an answered call the exit handler decides.
int OnConnectionError(Display* display)
{
    std::fputs("The connection to the X server is lost: the game ends.\n", stderr);
    if (gAnsweredCallExit != nullptr)
        OnConnectionLost(display, nullptr);
    return 0;
}
#endif

} // namespace

void WatchWindowSystemConnection(WindowHandle window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    auto* sdlWindow = static_cast<SDL_Window*>(window);
    if (!window || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return;
    if (std::find(gWatchedWindows.begin(), gWatchedWindows.end(), sdlWindow) == gWatchedWindows.end())
        gWatchedWindows.push_back(sdlWindow);
    // SDL forgets both when its events stop: set again for each window (once each).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_DelEventWatch(OnWindowSystemEvent, nullptr);
    SDL_AddEventWatch(OnWindowSystemEvent, nullptr);
    if (info.info.x11.display == gWatched)
        return;
    gWatched = info.info.x11.display;
    XSetIOErrorExitHandler(gWatched, OnConnectionLost, nullptr);
    XSetIOErrorHandler(OnConnectionError);
    XSetErrorHandler(OnProtocolError);
#else
    (void)window;
#endif
}

void ForgetWatchedWindow(WindowHandle window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    std::erase(gWatchedWindows, static_cast<SDL_Window*>(window));
#else
    (void)window;
#endif
}

void HandleWindowSystemErrors()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    XSetErrorHandler(OnProtocolError);
    XSetIOErrorHandler(OnConnectionError);
#endif
}

bool RunAnsweredWindowCall(void (*call)(void* data), void* data)
{
    if (WindowSystemLost())
        return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    // A call made inside another one is left with it: the outer call's caller goes on.
    if (gAnsweredCallExit != nullptr) {
        call(data);
        return !WindowSystemLost();
    }
    sigjmp_buf leave;
    if (sigsetjmp(leave, 0) != 0)
        return false;
    gAnsweredCallExit = &leave;
    call(data);
    gAnsweredCallExit = nullptr;
    return !WindowSystemLost();
#else
    call(data);
    return true;
#endif
}

} // namespace Kesto::Platform
