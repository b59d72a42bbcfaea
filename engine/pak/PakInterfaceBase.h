#pragma once

#include "engine/pak/PakFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// What a search reports for one file, in the shape of the original platform's find data.
struct PakFindData
{
    uint32_t fileAttributes = 0;
    uint64_t creationTime = 0; // Windows file times (100 ns steps since 1601)
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
    uint32_t fileSizeHigh = 0;
    uint32_t fileSizeLow = 0;
    std::string fileName; // the name alone, without its folder
};

inline constexpr uint32_t kPakFileAttributeDirectory = 0x10;
inline constexpr uint32_t kPakFileAttributeNormal = 0x80;

// A running search; null stands for "no search" (the original platform's invalid handle).
struct PakSearch;
using PakSearchHandle = PakSearch*;

// The archive layer as the rest of the program sees it. Every operation takes the PakFile
// record where the runtime library takes a stream and answers as that function would.
class PakInterfaceBase
{
public:
    virtual ~PakInterfaceBase() = default;

    virtual int NoOp(int32_t first, int32_t second) = 0;
    virtual PakFile* OpenFile(const std::string& path, const std::string& mode) = 0;
    virtual int CloseFile(PakFile* file) = 0;
    virtual int Seek(PakFile* file, long offset, int origin) = 0;
    virtual long Tell(PakFile* file) = 0;
    virtual size_t Read(void* destination, size_t elementSize, size_t count, PakFile* file) = 0;
    virtual int GetChar(PakFile* file) = 0;
    virtual char16_t GetWideChar(PakFile* file) = 0;
    virtual int UngetChar(int character, PakFile* file) = 0;
    virtual char16_t* GetWideLine(char16_t* destination, int capacity, PakFile* file) = 0;
    virtual char* GetLine(char* destination, int capacity, PakFile* file) = 0;
    virtual int AtEnd(PakFile* file) = 0;
    virtual PakSearchHandle FindFirst(const std::string& pattern, PakFindData* findData) = 0;
    virtual bool FindNext(PakSearchHandle search, PakFindData* findData) = 0;
    virtual bool FindClose(PakSearchHandle search) = 0;
};
