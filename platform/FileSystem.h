#pragma once

// Thin layer over the POSIX file system. The engine names files with Latin-1 text that may
// use '\' or '/' as separators ("engine paths"); the system wants UTF-8 with '/' ("native
// paths"). NativePath converts at this edge; the other functions take native paths, so names
// read from a folder can be handed back unchanged whatever bytes they hold.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kesto::Platform {

// '\' becomes '/', Latin-1 becomes UTF-8.
std::string NativePath(std::string_view enginePath);
// The reverse ('/' is kept); nullopt when the bytes are not UTF-8 or a character lies above
// U+00FF.
std::optional<std::string> EnginePathFromNative(std::string_view nativePath);

enum class EntryKind
{
    Missing,
    File,
    Directory,
    Symlink,
    Other
};

// What the path names, without following a final symbolic link.
EntryKind GetEntryKind(const std::string& nativePath);
// True when the path names a folder, following symbolic links.
bool IsDirectory(const std::string& nativePath);

struct DirectoryEntry
{
    std::string mName; // native bytes
    EntryKind mKind;   // as GetEntryKind: a link is a Symlink, whatever it points to
};

enum class FollowLinks
{
    Yes,
    No
};

// The entries of a folder but "." and "..", in the order the system gives them; nullopt when
// the folder cannot be read. With FollowLinks::No a path that is itself a symbolic link is
// refused rather than entered.
std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& nativePath,
                                                         FollowLinks follow = FollowLinks::Yes);

// mkdir with the usual permissions (0777 less the umask).
bool MakeDirectory(const std::string& nativePath);
// unlink: a symbolic link is removed itself, never its target.
bool RemoveFile(const std::string& nativePath);
// rmdir: the folder must be empty.
bool RemoveDirectory(const std::string& nativePath);

} // namespace Kesto::Platform
