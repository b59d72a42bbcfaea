#pragma once

// Plain files under the program's data naming rules: data paths use '\' as separator and
// ignore case, as they did on the original platform. Narrow paths hold Latin-1 bytes; they
// become UTF-8 only here, at the file-system edge.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace Kesto::Platform {

// Latin-1 text to UTF-8 and back. Characters beyond Latin-1 become '?'; LOSSLESS (when given)
// tells whether every character could be kept.
std::string Latin1ToUtf8(const std::string& latin1);
std::string Utf8ToLatin1(const std::string& utf8, bool* lossless = nullptr);

// The operating-system path for a data path: '\' becomes '/', and each component that does not
// exist under its exact name is looked up without regard to ASCII case (the first match in byte
// order wins). Components that exist under no spelling are kept as given, so a path for a new
// file comes out usable too.
std::string ResolvePlainPath(const std::string& path);

// fopen on the resolved path.
std::FILE* OpenPlainFile(const std::string& path, const char* mode);

// Last-write time of a file as a Windows file time (100 ns steps since 1601-01-01, UTC).
std::optional<uint64_t> PlainFileTime(const std::string& systemPath);

// One match of a file-system search.
struct PlainFindResult
{
    std::string name; // Latin-1, as stored on disk
    bool isDirectory = false;
    uint64_t size = 0;
    uint64_t lastWriteTime = 0; // Windows file time
};

// Every entry of one folder matching PATTERN (a data path whose last component may hold the
// wildcards '*' and '?'; a trailing ".*" also matches names without a dot), compared without
// regard to ASCII case and sorted by name. "." and ".." are never reported.
std::vector<PlainFindResult> FindPlainFiles(const std::string& pattern);

// True when NAME matches the wildcard PATTERN under the rules above.
bool MatchPlainWildcard(const std::string& pattern, const std::string& name);

} // namespace Kesto::Platform
