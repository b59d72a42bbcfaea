/*
 * Log and DebugPrint both format printf-style and leave early when nobody listens. Log passes its
 * message to the capture and, in developer mode, to WriteLogLine, which feeds the file and the
 * debugger. DebugPrint skips the file and stamps its line with the process clock minus a base that
 * RestartDebugClock moves.
 */
#include "game/shell/GameLog.h"

#include "engine/diag/DebugSettings.h"
#include "platform/AtomicFile.h"
#include "platform/DebugOutput.h"
#include "platform/PlainFile.h"

#include <atomic>
#include <chrono>
#include <cstdarg>

namespace {

constexpr size_t kMaxLogMessage = 1023;

// Milliseconds since the program started.
uint32_t ProcessMilliseconds()
{
    // The start is fixed by the first call, and later calls measure from it.
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// A base of 0 means the start of the process clock.
std::atomic<uint32_t> sTraceBaseMs{0};

std::function<void(const std::string& line)> sLogCapture;

// Starts the program clock with the program rather than with the first trace.
[[maybe_unused]] const uint32_t sProgramClockStarted = ProcessMilliseconds();

} // namespace

void WriteLogLine(const std::string& path, const std::string& line)
{
    // Text and line end are joined first, so they go out in one append.
    const std::string text = line + "\n";
    Kesto::Platform::AppendFileDurably(Kesto::Platform::Latin1ToUtf8(path), text);
    Kesto::Platform::OutputDebugText(text);
}

void SetLogCapture(std::function<void(const std::string& line)> capture)
{
    sLogCapture = std::move(capture);
}

void Log(const char* format, ...)
{
    // Testing before formatting keeps a silent call cheap.
    if (!DebugSettings::IsEnabled() && !sLogCapture) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string message = Kesto::FormatStringV(format, args);
    va_end(args);
    // The limit counts bytes and applies before the line end is added, so the capture and the file
    // get the same cut message.
    if (message.size() > kMaxLogMessage) {
        message.resize(kMaxLogMessage);
    }
    if (sLogCapture) {
        sLogCapture(message);
    }
    if (DebugSettings::IsEnabled()) {
        WriteLogLine(kDeveloperLogFile, message);
    }
}

std::string FormatDebugTraceLine(uint32_t elapsedMs, const std::string& message)
{
    const uint32_t hours = elapsedMs / 3600000u;
    const uint32_t minutes = elapsedMs / 60000u % 60u;
    // The remainder below a minute keeps its milliseconds: 3723045 ms gives 1 hour, 2 minutes and
    // 3.045 seconds, printed as [01:02:03.045].
    const double seconds = double(elapsedMs % 60000u) / 1000.0;
    return Kesto::FormatString("[%02u:%02u:%06.3f] ", hours, minutes, seconds) + message + "\n";
}

void DebugPrint(const char* format, ...)
{
    if (!DebugSettings::IsEnabled()) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string message = Kesto::FormatStringV(format, args);
    va_end(args);
    Kesto::Platform::OutputDebugText(
        FormatDebugTraceLine(ProcessMilliseconds() - sTraceBaseMs.load(), message));
}

void RestartDebugClock()
{
    sTraceBaseMs.store(ProcessMilliseconds());
}
