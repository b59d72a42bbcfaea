#pragma once
// SIGINT, SIGTERM and SIGHUP ask the program to shut down the normal way (no quit question), so
// a terminal (also one that is closed), a service manager or CI can stop it. The handler only raises the given flag;
// the main thread sees it at its next check and shuts down itself.
#include <atomic>

namespace Kesto::Platform {

// Routes the three signals to flag (which must outlive the handlers, or be unhooked first), and
// makes SIGPIPE harmless: a write to a pipe or socket without reader fails with EPIPE. Passing
// null restores the default handling. Returns false when a handler cannot be set.
bool SetTerminationFlag(std::atomic<bool>* flag);
// Whether the flag the signals raise is up (false while none is set).
bool TerminationRequested();
// A descriptor that turns readable each time a signal raises the flag (a byte for each, which
// the reader may drain), so a thread can wait for the request without looking again and again;
// -1 until a flag is set.
int TerminationWakeDescriptor();

// The window system is lost to the program (its connection went: the user logged out; or another
// client destroyed the program's window): the flag is raised as SIGHUP would, and from now on
// WindowSystemLost() tells the window code to make no call that waits for the window system's
// answer (it would wait for ever).
void OnWindowSystemLost();
bool WindowSystemLost();

} // namespace Kesto::Platform
