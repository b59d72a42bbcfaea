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

// Creates or truncates the file and writes the text, then one line feed (as a text stream ends
// what it writes). False when it cannot be opened or written.
bool WriteCrashTextFile(const char* path, const char* text, size_t size);
void WriteToStandardError(const char* data, size_t size);

// Makes the folders above the file (as mkdir -p on the path's folder part), without allocating.
// False when the folder is still missing afterwards.
bool MakeParentFolders(const char* path);

// A file written in pieces without allocating, through a fixed buffer: usable inside the crash
// handler. The bytes go to a file beside it (the path and ".part"), which replaces the file only
// when every byte was written: a write that fails (a full disk) leaves no file behind.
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
    // Flushes, closes and puts the file in place; false (and no file) when it could not be
    // opened or any write failed.
    bool Close();

private:
    void Flush();

    int mFd = -1;
    bool mFailed = false;
    size_t mUsed = 0;
    char mBuffer[4096];
    char mPath[4096];
    char mTemporary[4096 + 8];
};

} // namespace Kesto::Platform
