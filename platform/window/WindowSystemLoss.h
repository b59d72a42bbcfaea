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

} // namespace Kesto::Platform
