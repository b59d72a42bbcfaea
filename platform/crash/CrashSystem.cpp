/*
 * Collects system facts and writes the crash report's files with plain system calls and fixed
 * buffers, so nothing here needs the heap. Text goes out in one go through WriteAll, while
 * CrashFileWriter gathers pieces in its buffer, sends them to a temporary file and renames that on
 * Close. A failed step sets mFailed, after which later writes are ignored and Close removes the
 * temporary file.
 */
#include "platform/crash/CrashSystem.h"

#include <SDL.h>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Kesto::Platform {
namespace {

// write may take only part of the data or be interrupted by a signal, so the loop goes on from
// where it stopped. A result of zero counts as failure, as it would otherwise loop for ever.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Copies text into a fixed buffer; false when it does not fit.
bool CopyText(char* out, size_t capacity, const char* text, const char* suffix = "")
{
    size_t at = 0;
    for (const char* part : {text, suffix}) {
        for (; *part; ++part) {
            // One byte stays reserved for the terminating zero: a capacity of 8 holds at most 7
            // characters.
            if (at + 1 >= capacity)
                return false;
            out[at++] = *part;
        }
    }
    out[at] = '\0';
    return true;
}

bool IsFolder(const char* path)
{
    struct stat info
    {};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool MakeParentFolders(const char* path)
{
    char folder[4096];
    if (!CopyText(folder, sizeof folder, path))
        return false;
    char* slash = nullptr;
    for (char* c = folder; *c; ++c) {
        if (*c == '/')
            slash = c;
    }
    // A bare file name, or a file directly under the root, has no folder to make.
    if (!slash || slash == folder)
        return true;
    *slash = '\0';
    // Each level from the top; one that exists already is fine.
    for (char* c = folder + 1; *c; ++c) {
        if (*c != '/')
            continue;
        *c = '\0';
        mkdir(folder, 0755);
        *c = '/';
    }
    // For "/a/b/c.txt" the loop makes "/a" and this call makes "/a/b". The results of mkdir are
    // ignored because an existing folder also reports an error; the final check decides.
    mkdir(folder, 0755);
    return IsFolder(folder);
}

void AppendSystemVersion(CrashText& text)
{
    utsname name{};
    text.Append("Linux Ver: ");
    if (uname(&name) == 0)
        text.Append(name.release).AppendChar(' ').Append(name.version).AppendChar(' ').Append(name.machine);
    text.AppendChar('\n');
}

void AppendMediaLibraryVersion(CrashText& text)
{
    SDL_version version{};
    SDL_GetVersion(&version);
    text.Append("SDL Ver: ").AppendDecimal(version.major).AppendChar('.').AppendDecimal(version.minor);
    text.AppendChar('.').AppendDecimal(version.patch).AppendChar('\n');
}

bool WriteCrashTextFile(const char* path, const char* text, size_t size)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, text, size) && WriteAll(fd, "\n", 1);
    // close comes first in the condition so that the descriptor is released even after a failed
    // write.
    return close(fd) == 0 && ok;
}

void WriteToStandardError(const char* data, size_t size)
{
    WriteAll(STDERR_FILENO, data, size);
}

CrashFileWriter::CrashFileWriter(const char* path)
{
    mPath[0] = '\0';
    mTemporary[0] = '\0';
    // A path too long for either buffer leaves mFd at -1, so the writer starts out failed and no
    // file is touched.
    if (CopyText(mPath, sizeof mPath, path) && CopyText(mTemporary, sizeof mTemporary, path, ".part"))
        mFd = open(mTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    mFailed = mFd < 0;
}

CrashFileWriter::~CrashFileWriter()
{
    // A writer that was never closed explicitly still puts its file in place here; after an
    // explicit Close this does nothing.
    Close();
}

void CrashFileWriter::Write(const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && !mFailed) {
        if (mUsed == sizeof mBuffer)
            Flush();
        size_t count = sizeof mBuffer - mUsed < size ? sizeof mBuffer - mUsed : size;
        for (size_t i = 0; i < count; ++i)
            mBuffer[mUsed + i] = bytes[i];
        mUsed += count;
        bytes += count;
        size -= count;
    }
}

void CrashFileWriter::Flush()
{
    if (mFd >= 0 && !mFailed && mUsed > 0)
        mFailed = !WriteAll(mFd, mBuffer, mUsed);
    // The buffer is emptied even after a failure, so mUsed never stays at the full size.
    mUsed = 0;
}

bool CrashFileWriter::Close()
{
    if (mFd < 0)
        return false;
    Flush();
    // The data reaches the disk before the rename, so the final name is not given to a file whose
    // contents are still unsaved.
    bool ok = !mFailed && fsync(mFd) == 0;
    ok = close(mFd) == 0 && ok;
    mFd = -1;
    ok = ok && rename(mTemporary, mPath) == 0;
    if (!ok)
        unlink(mTemporary);
    mFailed = !ok;
    return ok;
}

} // namespace Kesto::Platform
