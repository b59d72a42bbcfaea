#include "engine/core/FileUtils.h"

#include "platform/FileSystem.h"
#include "platform/PlainFile.h"

#include <optional>
#include <string_view>

namespace Kesto {

namespace {

constexpr std::string_view kSeparators = "\\/";

constexpr bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Index of the last '\' or '/', or npos.
size_t LastSeparator(const std::string& path)
{
    return path.find_last_of(kSeparators);
}

bool DeleteNativeTree(std::string folder)
{
    // A trailing '/' would make lstat look through a link, so it goes before the check.
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return false;

    // A link to a folder is removed as a link; what it points to is never entered.
    if (Platform::GetEntryKind(folder) == Platform::EntryKind::Symlink)
        return Platform::RemoveFile(folder);

    auto entries = Platform::ListDirectory(folder, Platform::FollowLinks::No);
    if (!entries)
        return false;

    bool ok = true;
    for (const Platform::DirectoryEntry& entry : *entries) {
        std::string path = folder + '/' + entry.mName;
        switch (entry.mKind) {
        case Platform::EntryKind::Directory:
            ok = DeleteNativeTree(path) && ok;
            break;
        case Platform::EntryKind::Missing:
            break; // gone since the folder was read
        default:
            ok = Platform::RemoveFile(path) && ok;
            break;
        }
    }
    return Platform::RemoveDirectory(folder) && ok;
}

std::string& AppDataFolder()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string GetFileName(const std::string& path)
{
    size_t separator = LastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string GetFileNamePart(const std::string& path, bool withoutExtension)
{
    std::string name = GetFileName(path);
    if (withoutExtension) {
        size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    return name;
}

std::string GetDirectoryPart(const std::string& path, bool withTrailingSeparator)
{
    size_t separator = LastSeparator(path);
    if (separator == std::string::npos)
        return {};
    return path.substr(0, withTrailingSeparator ? separator + 1 : separator);
}

std::string RemoveTrailingSlash(const std::string& path)
{
    if (!path.empty() && IsSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSlash(const std::string& path, bool backslash)
{
    if (path.empty() || IsSeparator(path.back()))
        return path;
    return path + (backslash ? '\\' : '/');
}

std::string ResolvePath(const std::string& relative, const std::string& base)
{
    if (relative.size() > 1 && relative[1] == ':')
        return relative;

    char separator = '/';
    if (relative.find('\\') != std::string::npos || base.find('\\') != std::string::npos)
        separator = '\\';

    std::string drive;
    std::string folder = base;
    if (base.size() > 1 && base[1] == ':') {
        drive = base.substr(0, 2);
        folder = base.substr(2);
    }
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder += separator;

    // Walk the leading "." and ".." segments of the relative path (and at most one plain
    // segment); later ones stay in the text.
    std::string rest = relative;
    while (!folder.empty()) {
        size_t end = rest.find_first_of(kSeparators);
        if (end == std::string::npos)
            break;
        std::string segment = rest.substr(0, end);
        rest.erase(0, end + 1);

        if (segment.empty()) {
            folder = std::string(1, separator);
            break;
        }
        if (segment == ".")
            continue;
        if (segment == "..") {
            // The folder always ends in a separator here; find the one before it.
            size_t last = folder.size() - 1;
            size_t previous = last == 0 ? std::string::npos : folder.find_last_of(kSeparators, last - 1);
            size_t begin = previous == std::string::npos ? 0 : previous + 1;
            if (folder.compare(begin, last - begin, "..") == 0)
                folder += std::string("..") + separator;
            else
                folder.resize(begin);
            continue;
        }
        folder += segment + separator;
        break;
    }

    std::string result = drive + folder + rest;
    char other = separator == '\\' ? '/' : '\\';
    for (char& c : result) {
        if (c == other)
            c = separator;
    }
    return result;
}

bool FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    // Names ignore case, as they did on the original platform: an exact match wins, else any
    // spelling of each folder and of the name.
    std::string name = GetFileName(path);
    if (name.find_first_of("*?") == std::string::npos)
        return Platform::GetEntryKind(Platform::ResolvePlainPath(path)) != Platform::EntryKind::Missing;

    std::string folder = GetDirectoryPart(path, true);
    auto entries =
        Platform::ListDirectory(folder.empty() ? std::string(".") : Platform::ResolvePlainPath(folder));
    if (!entries)
        return false;
    // The Windows finder also reported the folder's own "." and ".." entries.
    if (Platform::MatchPlainWildcard(name, ".") || Platform::MatchPlainWildcard(name, ".."))
        return true;
    for (const Platform::DirectoryEntry& entry : *entries) {
        std::optional<std::string> engineName = Platform::EnginePathFromNative(entry.mName);
        if (Platform::MatchPlainWildcard(name, engineName ? *engineName : entry.mName))
            return true;
    }
    return false;
}

void MakeDirectories(const std::string& path)
{
    for (size_t i = path.find_first_of(kSeparators); i != std::string::npos;
         i = path.find_first_of(kSeparators, i + 1)) {
        if (i > 0)
            Platform::MakeDirectory(Platform::ResolvePlainPath(path.substr(0, i)));
    }
    if (!path.empty())
        Platform::MakeDirectory(Platform::ResolvePlainPath(path));
}

bool DeleteTree(const std::string& folder)
{
    if (folder.size() < 2)
        return false;
    return DeleteNativeTree(Platform::ResolvePlainPath(folder));
}

std::string GetAppDataFolder()
{
    return AppDataFolder();
}

void SetAppDataFolder(const std::string& folder)
{
    if (!IsVistaOrLater())
        return;
    std::string& stored = AppDataFolder();
    stored = folder;
    // A folder written with '/' only gets a '/', so the path stays in one style.
    if (!stored.empty() && !IsSeparator(stored.back()))
        stored +=
            stored.find('/') != std::string::npos && stored.find('\\') == std::string::npos ? '/' : '\\';
}

bool IsWin9x()
{
    return false;
}

bool IsVistaOrLater()
{
    return true;
}

} // namespace Kesto
