#pragma once
// Facts about the system for the crash report, and the report's plain output, all usable
// inside a signal handler (no allocation).
#include "platform/crash/CrashText.h"

#include <cstddef>
#include <cstdint>

namespace Kesto::Platform {

// "Linux Ver: <release> <version> <machine>\n".
void AppendSystemVersion(CrashText& text);
// The version of the media library the program runs on: "SDL Ver: 2.26.5\n".
void AppendMediaLibraryVersion(CrashText& text);

// Creates or truncates the file and writes the bytes. False when it cannot be opened or
// written.
bool WriteCrashFile(const char* path, const char* data, size_t size);
void WriteToStandardError(const char* data, size_t size);

// A file written in pieces without allocating, through a fixed buffer: usable inside the crash
// handler. Created or truncated on construction.
class CrashFileWriter
{
public:
    explicit CrashFileWriter(const char* path);
    ~CrashFileWriter();
    CrashFileWriter(const CrashFileWriter&) = delete;
    CrashFileWriter& operator=(const CrashFileWriter&) = delete;

    bool IsOpen() const { return mFd >= 0; }
    void Write(const void* data, size_t size);
    void WriteByte(uint8_t value) { Write(&value, 1); }
    // Flushes and closes; false when the file could not be opened or any write failed.
    bool Close();

private:
    void Flush();

    int mFd = -1;
    bool mFailed = false;
    size_t mUsed = 0;
    char mBuffer[4096];
};

} // namespace Kesto::Platform
