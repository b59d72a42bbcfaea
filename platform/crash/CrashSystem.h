#pragma once
// Facts about the system for the crash report, and the report's plain output, all usable
// inside a signal handler (no allocation).
#include "platform/crash/CrashText.h"

#include <cstddef>

namespace Kesto::Platform {

// "Linux Ver: <release> <version> <machine>\n".
void AppendSystemVersion(CrashText& text);
// The version of the media library the program runs on: "SDL Ver: 2.26.5\n".
void AppendMediaLibraryVersion(CrashText& text);

// Creates or truncates the file and writes the bytes. False when it cannot be opened or
// written.
bool WriteCrashFile(const char* path, const char* data, size_t size);
void WriteToStandardError(const char* data, size_t size);

} // namespace Kesto::Platform
