#pragma once
// A lost connection to the window system (the X server went away: the user logged out), or the
// program's window destroyed by another client, ends the program as SIGHUP does: the termination
// flag is raised and the main thread shuts down the normal way, with its exit save (see
// Signals.h). Without this, Xlib would end the process at once, or the program would run on
// unseen.
#include "platform/window/WindowMessages.h"

namespace Kesto::Platform {

// Watches the connection the window belongs to (X11 only; elsewhere nothing happens). Safe to
// call for every window made: a connection is watched once. The window itself is watched too:
// destroyed by another client, it ends the program as the connection's loss does (every later
// call on the server is left out, so none waits for that window's answer).
void WatchWindowSystemConnection(WindowHandle window);
// The program destroys the window itself: from now on its end is no loss.
void ForgetWatchedWindow(WindowHandle window);

// Puts in place the program's own handlers of the window system's protocol errors (X11: one
// failed request is said, and the game goes on) and of a lost connection, before SDL's video
// starts. SDL puts back, when it stops, the error handler it found there, and the last requests
// of the program may still be answered with an error then (destroying its window, which another
// client destroyed just before), where Xlib's default handler would end the process with exit
// code 1. And the server may go away between SDL's video start and the first window (whose
// making watches the connection): Xlib's default would end the process there too, with no exit
// save. The call that meets the loss then must run through RunAnsweredWindowCall (SDL's video
// start and the window's making do), which it leaves as the shutdown goes on.
void HandleWindowSystemErrors();

// Runs a window or renderer call that talks with the window system and may wait for its answer
// (showing, hiding, restoring or destroying a window waits until the server has mapped or
// unmapped it; making a renderer may make the window again; presenting and going full screen
// wait for the server too). Should the watched connection be lost meanwhile, no answer can come:
// a wait would go round for ever and a call given an empty answer may crash on it. The call is
// left there and false returned, and the shutdown the loss asked for goes on. False at once, the
// call not made, when the connection is already known to be lost: from then on nothing may talk
// with the server. `call` must own nothing that needs destroying (it may be left midway), and
// what it made may be half made: after a loss it is left to the ending process. A call made
// inside another is left with the outer one.
bool RunAnsweredWindowCall(void (*call)(void* data), void* data);

template <class Call>
bool RunAnsweredWindowCall(Call& call)
{
    return RunAnsweredWindowCall([](void* data) { (*static_cast<Call*>(data))(); }, &call);
}

} // namespace Kesto::Platform
