#pragma once
// A lost connection to the window system (the X server went away: the user logged out) ends the
// program as SIGHUP does: the termination flag is raised and the main thread shuts down the
// normal way, with its exit save (see Signals.h). Without this, Xlib would end the process at
// once.
#include "platform/window/WindowMessages.h"

namespace Kesto::Platform {

// Watches the connection the window belongs to (X11 only; elsewhere nothing happens). Safe to
// call for every window made: a connection is watched once.
void WatchWindowSystemConnection(WindowHandle window);

// Runs a window call that waits for the window system's answer (showing, hiding, restoring or
// destroying a window waits until the server has mapped or unmapped it). Should the watched
// connection be lost while it waits, no answer can come and the wait would go round for ever:
// the call is left there and false returned, and the shutdown the loss asked for goes on. False
// at once when the connection is already known to be lost. `call` must own nothing that needs
// destroying (it may be left midway).
bool RunAnsweredWindowCall(void (*call)(void* data), void* data);

template <class Call>
bool RunAnsweredWindowCall(Call& call)
{
    return RunAnsweredWindowCall([](void* data) { (*static_cast<Call*>(data))(); }, &call);
}

} // namespace Kesto::Platform
