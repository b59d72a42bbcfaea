#pragma once

// The plain-file side of a PakFile record: the runtime library's stream functions, shared by
// the archive layer and by the file functions used while no archive layer is registered.

#include "engine/pak/PakFile.h"

#include <cstddef>
#include <string>

namespace Kesto::PlainStream {

// fopen through the platform's data-path rules; null stays null.
PakFile* Open(const std::string& path, const std::string& mode);
int Close(PakFile* file);
int Seek(PakFile* file, long offset, int origin);
long Tell(PakFile* file);
size_t Read(void* destination, size_t elementSize, size_t count, PakFile* file);
int GetChar(PakFile* file);
// Two bytes, little-endian, as a binary stream's wide read gives them; 0xFFFF at the end.
char16_t GetWideChar(PakFile* file);
int UngetChar(int character, PakFile* file);
char16_t* GetWideLine(char16_t* destination, int capacity, PakFile* file);
char* GetLine(char* destination, int capacity, PakFile* file);
int AtEnd(PakFile* file);

} // namespace Kesto::PlainStream
