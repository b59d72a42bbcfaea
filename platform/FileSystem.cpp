/*
 * Converts names between the engine's Latin-1 and the system's UTF-8, and wraps the POSIX calls
 * that inspect, list, create and remove entries. The wrappers turn an empty path or a failed call
 * into false, nullopt or Missing. KindOf is shared by the single-path query and the listing, so
 * both classify an entry alike.
 */
#include "platform/FileSystem.h"

#include "platform/PlainFile.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kesto::Platform {

namespace {

EntryKind KindOf(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return EntryKind::Symlink;
    if (S_ISDIR(info.st_mode))
        return EntryKind::Directory;
    if (S_ISREG(info.st_mode))
        return EntryKind::File;
    return EntryKind::Other;
}

} // namespace

std::string NativePath(std::string_view enginePath)
{
    std::string native = Latin1ToUtf8(std::string(enginePath));
    // Replacing after the conversion is sound because bytes of a multi-byte UTF-8 character are
    // all 0x80 or higher and never equal a backslash.
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::optional<std::string> EnginePathFromNative(std::string_view nativePath)
{
    std::string engine;
    engine.reserve(nativePath.size());
    for (size_t i = 0; i < nativePath.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(nativePath[i]);
        if (byte < 0x80) {
            engine += char(byte);
            continue;
        }
        // Only the two-byte forms of U+0080..U+00FF (lead bytes C2 and C3) fit in Latin-1.
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 >= nativePath.size())
            return std::nullopt;
        unsigned char next = static_cast<unsigned char>(nativePath[i + 1]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        // The lead byte gives the top two bits and the next byte the low six: C3 A9 becomes 0xC0 |
        // 0x29 = 0xE9.
        engine += char(((byte & 0x1F) << 6) | (next & 0x3F));
        ++i;
    }
    return engine;
}

EntryKind GetEntryKind(const std::string& nativePath)
{
    struct stat info;
    // Any lstat failure counts as Missing, so a path behind a folder that may not be searched
    // looks the same as one that does not exist.
    if (nativePath.empty() || ::lstat(nativePath.c_str(), &info) != 0)
        return EntryKind::Missing;
    return KindOf(info);
}

bool IsDirectory(const std::string& nativePath)
{
    struct stat info;
    return !nativePath.empty() && ::stat(nativePath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& nativePath, FollowLinks follow)
{
    if (nativePath.empty())
        return std::nullopt;
    // Opening with O_NOFOLLOW refuses a link even if one was swapped in after the caller
    // looked, so a walk that must stay inside a tree cannot be led out of it.
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow == FollowLinks::No ? O_NOFOLLOW : 0);
    int fd = ::open(nativePath.c_str(), flags);
    if (fd < 0)
        return std::nullopt;
    // On success the stream owns fd and closedir releases it; on failure fd still belongs to this
    // function and must be closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }

    std::vector<DirectoryEntry> entries;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        // Looking the name up relative to fd keeps the query in the opened folder even if its path
        // is renamed meanwhile. An entry deleted since readdir returned it stays in the list as
        // Missing.
        EntryKind kind =
            ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 ? KindOf(info) : EntryKind::Missing;
        entries.push_back({std::string(name), kind});
    }
    ::closedir(dir); // closes fd too
    return entries;
}

bool MakeDirectory(const std::string& nativePath)
{
    // False also when the name already exists or the parent folder is missing, since only the last
    // component is created.
    return !nativePath.empty() && ::mkdir(nativePath.c_str(), 0777) == 0;
}

bool RemoveFile(const std::string& nativePath)
{
    return !nativePath.empty() && ::unlink(nativePath.c_str()) == 0;
}

bool RemoveDirectory(const std::string& nativePath)
{
    return !nativePath.empty() && ::rmdir(nativePath.c_str()) == 0;
}

} // namespace Kesto::Platform
