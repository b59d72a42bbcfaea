#pragma once

// The pak-aware file functions: the runtime library's stream functions with a PakFile record
// in place of the stream. While an archive layer is registered they read names held by the
// mounted archives from there and everything else from the plain file system; without one
// they use the plain file system alone. Every data file of the game is read through them.
//
// A record belongs to the caller that opened it; different records may be used from
// different threads at the same time.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class PakInterfaceBase;
struct PakEntry;

// An open file: inside an archive (entry set, file null) or a plain file (file set).
struct PakFile
{
    const PakEntry* entry = nullptr;
    int32_t position = 0; // read position within the entry, 0..size
    std::FILE* file = nullptr;
    // Archive entries: decoded bytes from windowStart, read ahead for the byte-wise reads.
    std::vector<uint8_t> window;
    int32_t windowStart = 0;
};

// The registered archive layer, or null.
PakInterfaceBase* GetPakInterface();

// Opens PATH ('\' or '/' separators, any case) with an fopen MODE. Read modes ("r", "rb",
// "rt") look in the archives first; null when the file is found nowhere.
PakFile* PakOpen(const std::string& path, const std::string& mode);
// Watches every PakOpen call (path and mode, before the open, on the caller's thread; loading
// threads call it too, so it must be safe to call from any thread). For tests and diagnostics
// that check which files are read when; an empty function stops watching.
using PakOpenObserver = std::function<void(const std::string& path, const std::string& mode)>;
void SetPakOpenObserver(PakOpenObserver observer);
// Closes and frees the record; 0 on success.
int PakClose(PakFile* file);
// ORIGIN as fseek: 0 from the start, 1 from the current position, 2 from the end. 0 on success.
int PakSeek(PakFile* file, long offset, int origin);
long PakTell(PakFile* file);
// Whole elements read, as fread.
size_t PakRead(void* destination, size_t elementSize, size_t count, PakFile* file);
// The next 16-bit little-endian unit, or 0xFFFF at the end.
char16_t PakGetWideChar(PakFile* file);
// Non-zero at the end of the file.
int PakAtEnd(PakFile* file);
