#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Kesto::Platform {

namespace {

AtomicWriteHook& Hook()
{
    static AtomicWriteHook hook;
    return hook;
}

// Retries writes that the system cut short or interrupted.
bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename inside the folder durable.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The names tried first for a file kept aside: path + suffix, then with 1, 2... appended.
constexpr int kNumberedNames = 1000;

std::string AsideName(const std::string& path, const std::string& suffix, int number)
{
    return number == 0 ? path + suffix : path + suffix + std::to_string(number);
}

// The number after the highest one that a name path + suffix + digits in the folder holds (at
// least kNumberedNames): where every numbered name is taken, a free one is still found, so a
// damaged file is always kept and never holds up the saves that follow.
int NumberPastTaken(const std::string& path, const std::string& suffix)
{
    const size_t slash = path.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + suffix;
    int highest = kNumberedNames - 1;
    DIR* directory = ::opendir(FolderOf(path).c_str());
    if (directory == nullptr) {
        return kNumberedNames;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        const std::string_view digits = name.substr(std::min(prefix.size(), name.size()));
        // Up to nine digits: the next number still fits an int with room to count on.
        if (name.substr(0, prefix.size()) != prefix || digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        int number = 0;
        for (const char digit : digits) {
            number = number * 10 + (digit - '0');
        }
        highest = std::max(highest, number);
    }
    ::closedir(directory);
    return highest + 1;
}

enum class Attempt
{
    Done,
    Taken,
    Failed
};

// Tries the names for a file kept aside in turn until one is done or one fails: first the
// numbered names, then, when they are all taken, the numbers past the highest one taken. The name
// done, or nullopt.
std::optional<std::string> KeepUnderFreeName(const std::string& path, const std::string& suffix,
                                             const std::function<Attempt(const std::string&)>& attempt)
{
    int first = 0;
    for (int round = 0; round < 2; ++round) {
        for (int number = first; number < first + kNumberedNames; ++number) {
            const std::string target = AsideName(path, suffix, number);
            switch (attempt(target)) {
            case Attempt::Done:
                return target;
            case Attempt::Failed:
                return std::nullopt;
            case Attempt::Taken:
                break;
            }
        }
        first = NumberPastTaken(path, suffix);
    }
    return std::nullopt;
}

} // namespace

bool IsFullDiskSimulated(const std::string& path)
{
    const char* folder = std::getenv("KESTO_TEST_FULL_DISK");
    if (folder == nullptr || *folder == '\0') {
        return false;
    }
    std::string wanted = folder;
    while (wanted.size() > 1 && wanted.back() == '/') {
        wanted.pop_back();
    }
    return FolderOf(path) == wanted;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::error_code* error)
{
    // The reason of the first step that failed; 0 while all went well.
    int failure = 0;
    auto report = [&] {
        if (error != nullptr)
            *error = failure == 0 ? std::error_code() : std::error_code(failure, std::generic_category());
        if (failure != 0)
            errno = failure;
        return failure == 0;
    };
    if (path.empty() || (data == nullptr && size > 0)) {
        failure = EINVAL;
        return report();
    }
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        failure = errno;
        return report();
    }
    // mkstemp creates the file private to the user; a player file keeps the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    if (IsFullDiskSimulated(path)) {
        // Part of the bytes reach the disk, then there is no room for the rest.
        WriteAll(fd, data, size / 2);
        failure = ENOSPC;
    } else if (!WriteAll(fd, data, size) || ::fsync(fd) != 0) {
        failure = errno;
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0) {
        if (const AtomicWriteHook& hook = Hook()) {
            hook(temporary);
        }
        // The temporary may be gone (another program tidied the folder) or the name may be
        // taken by a folder: the file is then not replaced, and the caller hears of it.
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            failure = errno;
    }
    if (failure != 0) {
        ::unlink(temporary.c_str());
        return report();
    }
    SyncFolder(FolderOf(path));
    return report();
}

bool IsNoRoomError(const std::error_code& error)
{
    return error.category() == std::generic_category() &&
           (error.value() == ENOSPC || error.value() == EDQUOT);
}

int OpenRegularFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        if (size_t(got) > maxBytes - bytes.size()) {
            ::close(fd);
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return bytes;
}

bool AppendFileDurably(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_DSYNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool ok = WriteAll(fd, text.data(), text.size());
    return ::close(fd) == 0 && ok;
}

std::optional<std::string> MoveFileAside(const std::string& path, const std::string& suffix)
{
    if (!Exists(path)) {
        return std::nullopt;
    }
    return KeepUnderFreeName(path, suffix, [&](const std::string& target) {
        if (Exists(target)) {
            return Attempt::Taken;
        }
        if (::rename(path.c_str(), target.c_str()) != 0) {
            return Attempt::Failed;
        }
        SyncFolder(FolderOf(path));
        return Attempt::Done;
    });
}

std::optional<std::string> KeepCopyAside(const std::string& path, const std::string& suffix,
                                         const std::vector<uint8_t>& bytes)
{
    // The bytes go to a temporary file first (a name the leftover cleanup knows), synced, and only
    // then take a free name: a copy is there whole or not at all, whenever the program is killed.
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    const std::optional<std::string> kept = KeepUnderFreeName(path, suffix, [&](const std::string& target) {
        // A second name for the finished file: link never replaces a name that is taken (one
        // taken meanwhile included), the next one is tried then.
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            ::unlink(temporary.c_str());
            SyncFolder(FolderOf(path));
            return Attempt::Done;
        }
        if (errno == EEXIST) {
            return Attempt::Taken;
        }
        // A file system without hard links: the finished file is renamed to a name that is free.
        if ((errno == EPERM || errno == EOPNOTSUPP) && !Exists(target) &&
            ::rename(temporary.c_str(), target.c_str()) == 0) {
            SyncFolder(FolderOf(path));
            return Attempt::Done;
        }
        return Attempt::Failed;
    });
    if (!kept) {
        ::unlink(temporary.c_str());
    }
    return kept;
}

void RemoveAtomicWriteLeftovers(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = FolderOf(path);
    // The temporary names are the path, ".tmp-" and six characters chosen by mkstemp.
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix) {
            leftovers.emplace_back(name);
        }
    }
    ::closedir(directory);
    for (const std::string& name : leftovers) {
        ::unlink((folder + "/" + name).c_str());
    }
}

AtomicWriteHook SetAtomicWriteHook(AtomicWriteHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

} // namespace Kesto::Platform
