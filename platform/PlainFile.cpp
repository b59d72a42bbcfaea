/*
 * Translates between data paths and the names on disk, and searches folders with wildcards.
 * ResolvePlainPath is the centre: it converts the bytes, turns the separators and then corrects
 * the case one component at a time; OpenPlainFile and FindPlainFiles both go through it. Names
 * read from disk travel the other way through Utf8ToLatin1 before they are matched or reported. No
 * state is kept, so each call sees the folders as they are at that moment.
 */
#include "platform/PlainFile.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kesto::Platform {

namespace {

// Windows file times count 100 ns steps from 1601-01-01; this is 1970-01-01 on that scale.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

// Bytes from 0x80 on pass through unchanged, so accented letters that differ in case remain
// different names.
char FoldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

bool PathExists(const std::string& path)
{
    struct stat info
    {};
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // is gone.
    return ::lstat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& folder, const std::string& name)
{
    // An empty folder stands for the working directory, so the name alone stays a relative path.
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

// The entry of FOLDER whose name equals NAME without regard to ASCII case; the first such
// name in byte order, so the choice does not depend on the directory's own order.
std::optional<std::string> FindIgnoringCase(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        std::string candidate = entry->d_name;
        // With both "Data" and "DATA" on disk, a search for "data" picks "DATA", because 'A' sorts
        // before 'a'.
        if (EqualsIgnoringAsciiCase(candidate, name) && (!best || candidate < *best))
            best = std::move(candidate);
    }
    ::closedir(dir);
    return best;
}

uint64_t ToFileTime(const struct timespec& time)
{
    // Times before 1970 are clamped to 1970; the unsigned cast below would turn negative seconds
    // into a huge number.
    if (time.tv_sec < 0)
        return kUnixEpochAsFileTime;
    // One second and 500 ns add 10000000 + 5 steps to the epoch.
    return kUnixEpochAsFileTime + static_cast<uint64_t>(time.tv_sec) * 10000000ull +
           static_cast<uint64_t>(time.tv_nsec) / 100u;
}

} // namespace

std::string Latin1ToUtf8(const std::string& latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (char c : latin1) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // Two bytes are enough for 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToLatin1(const std::string& utf8, bool* lossless)
{
    std::string out;
    bool kept = true;
    for (size_t i = 0; i < utf8.size();) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        // Length of the sequence from its lead byte; a stray continuation byte counts as one.
        size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // Lead bytes above 0xC3 start characters beyond 0xFF, which Latin-1 cannot hold. 0xC3 0xA9
        // passes and gives 0xC0 | 0x29 = 0xE9.
        if (length == 2 && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80 &&
            byte <= 0xC3) {
            out += static_cast<char>(((byte & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            i += 2;
            continue;
        }
        out += '?';
        kept = false;
        // A whole sequence costs a single '?'. The minimum stops a sequence cut off by the end of
        // the text from carrying the index past it.
        i += std::min(length, utf8.size() - i);
    }
    if (lossless != nullptr)
        *lossless = kept;
    return out;
}

std::string ResolvePlainPath(const std::string& path)
{
    std::string system = Latin1ToUtf8(path);
    // Safe to do after the conversion, since UTF-8 never uses the byte of '\' inside a longer
    // sequence.
    std::replace(system.begin(), system.end(), '\\', '/');
    if (system.empty() || PathExists(system))
        return system;

    std::vector<std::string> components;
    size_t start = 0;
    while (start <= system.size()) {
        size_t end = system.find('/', start);
        if (end == std::string::npos)
            end = system.size();
        // Leading and doubled slashes give empty pieces, which are dropped; the root slash is put
        // back when resolved is set up.
        if (end > start)
            components.push_back(system.substr(start, end - start));
        start = end + 1;
    }

    std::string resolved = system[0] == '/' ? "/" : "";
    for (size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        std::string exact = Join(resolved, component);
        if (component == "." || component == ".." || PathExists(exact)) {
            resolved = std::move(exact);
            continue;
        }
        // The search runs in the folder as corrected so far, so one wrong-case folder does not
        // spoil the components after it: for "DATA\MAPS" with "data/maps" on disk, "data" is
        // settled first and "MAPS" is then looked up inside it.
        if (auto match = FindIgnoringCase(resolved, component)) {
            resolved = Join(resolved, *match);
            continue;
        }
        // Nothing under any spelling: keep the rest as given.
        for (size_t j = i; j < components.size(); ++j)
            resolved = Join(resolved, components[j]);
        break;
    }
    // Splitting lost a trailing slash; put it back so that a folder path still reads as one.
    if (system.back() == '/' && !resolved.empty() && resolved.back() != '/')
        resolved += '/';
    return resolved;
}

std::FILE* OpenPlainFile(const std::string& path, const char* mode)
{
    // With a writing mode, a file that exists only in another case is the one opened, rather than
    // a second one being created beside it.
    return std::fopen(ResolvePlainPath(path).c_str(), mode);
}

std::optional<uint64_t> PlainFileTime(const std::string& systemPath)
{
    struct stat info
    {};
    // Takes the path as it is, without resolving case, and follows links, unlike PathExists.
    if (::stat(systemPath.c_str(), &info) != 0)
        return std::nullopt;
    return ToFileTime(info.st_mtim);
}

bool MatchPlainWildcard(const std::string& pattern, const std::string& name)
{
    auto matches = [&name](const std::string& glob) {
        size_t p = 0;
        size_t n = 0;
        size_t starAt = std::string::npos;
        size_t resumeAt = 0;
        while (n < name.size()) {
            if (p < glob.size() && glob[p] == '*') {
                starAt = p++;
                resumeAt = n;
            } else if (p < glob.size() && (glob[p] == '?' || FoldAscii(glob[p]) == FoldAscii(name[n]))) {
                ++p;
                // On a mismatch the latest '*' takes in one more character and matching resumes
                // behind it. For "a*c" and "abcc", the star first takes "b", the pattern runs out
                // with one "c" left over, and the star then takes "bc", which matches.
                ++n;
            } else if (starAt != std::string::npos) {
                p = starAt + 1;
                n = ++resumeAt;
            } else {
                return false;
            }
        }
        // The name is used up, so only stars, which can match nothing, may remain in the pattern.
        while (p < glob.size() && glob[p] == '*')
            ++p;
        return p == glob.size();
    };
    if (matches(pattern))
        return true;
    // "NAME.*" also finds "NAME": a name without an extension has an empty one.
    return pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
           name.find('.') == std::string::npos && matches(pattern.substr(0, pattern.size() - 2));
}

std::vector<PlainFindResult> FindPlainFiles(const std::string& pattern)
{
    std::string dataPath = pattern;
    std::replace(dataPath.begin(), dataPath.end(), '/', '\\');
    size_t cut = dataPath.rfind('\\');
    // The separator stays with the folder part, so "\*.txt" searches the root and not the working
    // directory.
    std::string folderPart = cut == std::string::npos ? std::string() : dataPath.substr(0, cut + 1);
    std::string namePattern = cut == std::string::npos ? dataPath : dataPath.substr(cut + 1);

    std::string folder = folderPart.empty() ? std::string(".") : ResolvePlainPath(folderPart);
    std::vector<PlainFindResult> results;
    if (namePattern.empty())
        return results;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return results;
    while (const dirent* entry = ::readdir(dir)) {
        std::string systemName = entry->d_name;
        if (systemName == "." || systemName == "..")
            continue;
        std::string name = Utf8ToLatin1(systemName);
        if (!MatchPlainWildcard(namePattern, name))
            continue;
        struct stat info
        {};
        // The name as read from disk is used here, because the Latin-1 one may hold '?' in place
        // of lost characters. Entries that vanished meanwhile and links without a target are left
        // out.
        if (::stat(Join(folder, systemName).c_str(), &info) != 0)
            continue;
        PlainFindResult result;
        result.name = std::move(name);
        result.isDirectory = S_ISDIR(info.st_mode);
        result.size = result.isDirectory ? 0 : static_cast<uint64_t>(info.st_size);
        result.lastWriteTime = ToFileTime(info.st_mtim);
        results.push_back(std::move(result));
    }
    ::closedir(dir);
    std::sort(results.begin(), results.end(),
              [](const PlainFindResult& a, const PlainFindResult& b) { return a.name < b.name; });
    return results;
}

} // namespace Kesto::Platform
