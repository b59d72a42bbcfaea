#pragma once

// Files the program writes for the player: whole-file replacement that never leaves a half
// written file behind, durable appends for logs, and moving a damaged file aside. Paths are
// native (UTF-8, '/' separators).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace Kesto::Platform {

// Replaces the file with the bytes: they go to a new temporary file in the same folder, which
// is flushed and synced to disk and then renamed over the old name, and the folder is synced.
// A crash at any moment leaves either the old file or the new one, whole. False (the old file
// untouched, the temporary removed) when any step fails, the rename included; *error (when given)
// then holds the system's reason for the first step that failed, and is cleared on success.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::error_code* error = nullptr);

// Whether the error says there is no room left: the disk is full or the user's share of it is
// used up.
bool IsNoRoomError(const std::error_code& error);

// The whole file, or nullopt when it cannot be opened or read, is no regular file (a pipe or
// a device would block the reader or never end) or holds more than maxBytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes = SIZE_MAX);

// Opens the file for reading only when it is a regular file (a pipe does not block the open).
// The descriptor, or -1.
int OpenRegularFile(const std::string& path);

// Appends the text and returns only once it is on disk (the file is created when missing).
bool AppendFileDurably(const std::string& path, const std::string& text);

// Renames the file to the first free name of path + suffix, path + suffix + "1", "2"... "999"
// (when all of those are taken, the number after the highest one taken), so an earlier backup is
// never replaced. The new name, or nullopt when nothing could be renamed.
std::optional<std::string> MoveFileAside(const std::string& path, const std::string& suffix);

// Writes the bytes to the first free name of path + suffix, path + suffix + "1", "2"... (as
// MoveFileAside finds it: an earlier file is never replaced) and syncs them, leaving the file at path as it is: the copy
// of a file about to be rewritten. The copy is written whole under a temporary name first, so
// a crash never leaves a part of it under the copy's name. The copy's name, or nullopt when
// none could be written.
std::optional<std::string> KeepCopyAside(const std::string& path, const std::string& suffix,
                                         const std::vector<uint8_t>& bytes);

// Removes temporary files that a write interrupted by a crash left beside the path.
void RemoveAtomicWriteLeftovers(const std::string& path);

// The test switch KESTO_TEST_FULL_DISK=<folder> in the environment: every write of a file in that
// folder (native path, not below it) runs out of room half-way as on a full disk, so the program's
// handling of a full disk is tested on the real program without filling one.
bool IsFullDiskSimulated(const std::string& path);

// Test seam: called with the temporary file's name after it is complete and synced, right before
// the rename. An empty function removes it. Returns the hook set before.
using AtomicWriteHook = std::function<void(const std::string& temporaryPath)>;
AtomicWriteHook SetAtomicWriteHook(AtomicWriteHook hook);

} // namespace Kesto::Platform
