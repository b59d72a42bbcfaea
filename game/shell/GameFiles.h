#pragma once
// Files beside the program, read through the running application so that a demo records and
// replays what was found; the plain file calls when no application runs.
#include <cstddef>
#include <string>

// Whether the file exists.
bool GameFileExists(const std::string& path);
// The first maxBytes bytes of the file; "" when it is missing or unreadable.
std::string GameReadPlainFile(const std::string& path, size_t maxBytes);
