#pragma once

// Path, folder and system helpers. Paths are narrow (Latin-1) text in which '\' and '/' both
// separate folders; the path functions only look at the text. The folder functions work on the
// plain file system, not on the archives, and find existing names in any ASCII spelling, as the
// original platform did.

#include <string>

namespace Kesto {

// The part after the last separator; the whole path when there is none.
std::string GetFileName(const std::string& path);
// As GetFileName; with withoutExtension, the text from the last '.' of the name on is dropped.
std::string GetFileNamePart(const std::string& path, bool withoutExtension = false);
// The part before the last separator (including it with withTrailingSeparator); "" when there
// is none.
std::string GetDirectoryPart(const std::string& path, bool withTrailingSeparator = false);
// Drops one final separator.
std::string RemoveTrailingSlash(const std::string& path);
// Appends '\' (backslash) or '/' unless the path already ends in a separator; "" stays "".
std::string AddTrailingSlash(const std::string& path, bool backslash = false);
// Resolves the leading "." and ".." segments of relative against the folder base:
// "..\img\a.png" against "fonts\big" gives "fonts\img\a.png". A path with a drive ("C:...")
// is returned unchanged.
std::string ResolvePath(const std::string& relative, const std::string& base);

// True when the path names something (a file, a folder or a link), ignoring ASCII case where
// the exact name is missing; '*' and '?' in the last segment match any entry of its folder.
bool FileExists(const std::string& path);
// Creates every folder along the path; failures are ignored.
void MakeDirectories(const std::string& path);
// Removes the folder and everything below it. Symbolic links are removed as links: their
// targets are never entered or touched. Returns false when anything could not be removed (the
// rest is still removed) or when the name is shorter than two characters.
bool DeleteTree(const std::string& folder);

// The per-user application-data folder: "" until set, else ending in a separator.
std::string GetAppDataFolder();
// Stores the folder, adding a separator when it is not empty and does not end in one.
void SetAppDataFolder(const std::string& folder);

// Operating-system version tests: this is never Windows 9x, and it has everything Vista had.
bool IsWin9x();
bool IsVistaOrLater();

} // namespace Kesto
