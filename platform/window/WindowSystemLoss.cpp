// Xlib's own answer to a broken connection is exit(1) from inside whatever call noticed it: its
// default error handler exits, and so does the connection's exit handler behind it. Both are
// replaced: the error handler only says what happened, and the exit handler of SDL's connection
// asks for the shutdown and returns; Xlib then fails every later call on that connection
// quietly, so the main loop reaches its next check and shuts down with the exit save. Another
// connection keeps the default exit handler and still ends the process.
// A call that waits for a particular event (SDL waits for the map or unmap notice of a window it
// shows or hides) cannot fail quietly: Xlib's wait would go round for ever on the dead
// connection, at full speed and deaf to the termination flag. Such calls run through
// RunAnsweredWindowCall, and the exit handler jumps out of them back to it. (Kept apart: Xlib's
// macros must not reach other files of a batch.)
#include "platform/window/WindowSystemLoss.h"

#include "platform/Signals.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <csetjmp>
#include <cstdio>

namespace Kesto::Platform {
namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
Display* gWatched = nullptr;

int OnConnectionError(Display*)
{
    std::fputs("The connection to the X server is lost: the game ends.\n", stderr);
    return 0;
}

// Where the answered call running on this thread (if any) is left from.
thread_local sigjmp_buf* gAnsweredCallExit = nullptr;

void OnConnectionLost(Display*, void*)
{
    OnWindowSystemLost();
    // Xlib has let go of the display's lock before calling this; what the left call held on
    // the stack (Xlib's and SDL's frames, plain C) needs no unwinding.
    if (sigjmp_buf* leave = gAnsweredCallExit) {
        gAnsweredCallExit = nullptr;
        siglongjmp(*leave, 1);
    }
}
#endif

} // namespace

void WatchWindowSystemConnection(WindowHandle window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) ||
        info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display || info.info.x11.display == gWatched)
        return;
    gWatched = info.info.x11.display;
    XSetIOErrorExitHandler(gWatched, OnConnectionLost, nullptr);
    XSetIOErrorHandler(OnConnectionError);
#else
    (void)window;
#endif
}

bool RunAnsweredWindowCall(void (*call)(void* data), void* data)
{
    if (WindowSystemLost())
        return false;
#if defined(SDL_VIDEO_DRIVER_X11)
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
