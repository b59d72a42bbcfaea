#pragma once

// The developer log and the timestamped debugger trace. Both are silent unless developer mode
// is on; every loader that meets bad data writes one line beginning "WARNING: " or "ERROR: ".

#include "engine/core/StringUtils.h"

#include <cstdint>
#include <functional>
#include <string>

// The developer log's file, in the working folder.
inline constexpr const char* kDeveloperLogFile = "tovra.log";

// Formats the message (at most 1023 characters), appends it with a line end to the developer log
// and sends the same line to the debugger output. The line is on disk when Log returns; a log
// that cannot be opened loses the line. Does nothing unless developer mode is on.
void Log(const char* format, ...) KESTO_PRINTF_FORMAT(1, 2);

// Tests: while a capture is set, every Log line is handed to it as well, whether or not
// developer mode is on. An empty function ends the capture.
void SetLogCapture(std::function<void(const std::string& line)> capture);

// The writing half of Log, without the developer-mode test: appends line + "\n" to the file and
// to the debugger output.
void WriteLogLine(const std::string& path, const std::string& line);

// "[hh:mm:ss.mmm] message" to the debugger output only, with the time elapsed since the trace's
// time base. Does nothing unless developer mode is on.
void DebugPrint(const char* format, ...) KESTO_PRINTF_FORMAT(1, 2);

// The trace line for a message at the given elapsed milliseconds.
std::string FormatDebugTraceLine(uint32_t elapsedMs, const std::string& message);

// Sets the trace's time base to now; until the first call the trace counts from program start.
void RestartDebugClock();
