#pragma once

// The commands of the pak tool, writing to the given streams so tests can run them in-process.
// Each returns the process exit code: 0 on success, 1 on failure, 2 on a usage error.

#include <ostream>
#include <string>
#include <vector>

// pack FOLDER ARCHIVE: every regular file below FOLDER, paths relative to it with '\' as
// separator, ordered by their upper-cased path, all stamped with one fixed time
// (SOURCE_DATE_EPOCH when set, else 0). An archive that already holds the same bytes is left
// untouched; a new one replaces the old through a temporary file.
int PakPackFolder(const std::string& folder, const std::string& archive, std::ostream& err);

// list ARCHIVE: one line per entry: size, last-write time (UTC), path.
int PakListArchive(const std::string& archive, std::ostream& out, std::ostream& err);

// cat ARCHIVE... PATH: mounts the archives in order and writes PATH to OUT, read through the
// pak-aware file functions (so a name no archive holds comes from the plain file system).
int PakCatFile(const std::vector<std::string>& archives, const std::string& path, std::ostream& out,
               std::ostream& err);

// The whole command line without the program name.
int RunPakTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
