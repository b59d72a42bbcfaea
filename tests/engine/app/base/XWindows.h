#pragma once
// What an X server shows of a process the test started: its top-level windows. Xlib's macros
// (None, Success, Status...) stay in XWindows.cpp, which is compiled on its own.
#include <string>
#include <sys/types.h>
#include <vector>

namespace KestoTest {

// For each top-level window of the process (by its _NET_WM_PID) on the display: whether it is
// viewable. Empty when the display cannot be opened or the process has no window there.
std::vector<bool> WindowsOfProcess(const std::string& displayName, pid_t pid);

} // namespace KestoTest
