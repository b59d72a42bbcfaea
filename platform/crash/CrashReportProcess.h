#pragma once
// The crashing process hands its report to a fresh copy of the program, started with the
// argument "--crash-report": that process has an undamaged heap, so it does what needs memory
// and libraries (symbol names from the map file, the report file, the clipboard, the window),
// while the crashing process only writes bytes.
#include <cstddef>
#include <string>

namespace Kesto::Platform {

// Crashing side, inside the signal handler: starts the report process, feeds it the report on
// its standard input and waits (at most timeoutMs) until it says the final report is written.
// True when it did; false when it could not be started or failed, and the caller reports alone.
bool RunReportProcess(const char* report, size_t size, unsigned timeoutMs);

// Report side.
bool IsReportProcess(int argc, char** argv);
// The report the crashing process sent (its standard input up to the end).
std::string ReadReportInput();
// Tells the crashing process that the final report is written, so it may end.
void SignalReportWritten();

} // namespace Kesto::Platform
