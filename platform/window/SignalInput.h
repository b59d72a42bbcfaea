#pragma once
// A test switch for the real program, which headless has no window anyone could type into or
// close: with KESTO_TEST_SIGNAL_INPUT=1 in the environment at start, SIGUSR1 asks for a key
// press (Space) and SIGUSR2 for a close request of the main window. The handlers only count
// the requests; the main window's message pump turns them into SDL events of the window, so
// the program sees them like input SDL delivered. The program turns the switch on first thing
// in main, so a request sent while it still starts is kept for its window instead of ending it.
// Off by default: the signals keep their default handling.
#include "platform/window/WindowMessages.h"

namespace Kesto::Platform {

// The switch's value: exactly "1" turns it on.
bool IsSignalInputWanted(const char* value);

// Installs both handlers (once; later calls do nothing) and unblocks both signals for the
// calling thread, so a request sent while a starter kept them blocked (it waits, pending, until
// the program is ready to count it) arrives now. False when a handler cannot be set.
bool EnableSignalInput();

// Posts the requests counted since the last call as events of the window (a key press is its
// key-down and key-up), in the order key presses, then close requests. Main thread.
void PostPendingSignalInput(WindowHandle window);

} // namespace Kesto::Platform
