/*
 * Serves a PakFile record by handing its C stream to the matching stdio call, while the wide reads
 * are put together here from single bytes. Open ties the stream to a new record and Close ends
 * both, so a record must not be used afterwards.
 */
#include "engine/pak/PlainStream.h"

#include "platform/PlainFile.h"

#include <cstdio>

namespace Kesto::PlainStream {

PakFile* Open(const std::string& path, const std::string& mode)
{
    std::FILE* stream = Kesto::Platform::OpenPlainFile(path, mode.c_str());
    if (stream == nullptr)
        return nullptr;
    auto* file = new PakFile;
    file->file = stream;
    return file;
}

int Close(PakFile* file)
{
    int result = std::fclose(file->file);
    delete file;
    return result;
}

int Seek(PakFile* file, long offset, int origin)
{
    return std::fseek(file->file, offset, origin);
}

long Tell(PakFile* file)
{
    return std::ftell(file->file);
}

size_t Read(void* destination, size_t elementSize, size_t count, PakFile* file)
{
    return std::fread(destination, elementSize, count, file->file);
}

int GetChar(PakFile* file)
{
    return std::fgetc(file->file);
}

char16_t GetWideChar(PakFile* file)
{
    int low = std::fgetc(file->file);
    if (low == EOF)
        return u'\xFFFF';
    int high = std::fgetc(file->file);
    // A lone last byte is consumed and reported as the end; bytes 41 00 give 0x0041.
    if (high == EOF)
        return u'\xFFFF';
    return static_cast<char16_t>(low | (high << 8));
}

int UngetChar(int character, PakFile* file)
{
    return std::ungetc(character, file->file);
}

char16_t* GetWideLine(char16_t* destination, int capacity, PakFile* file)
{
    if (capacity < 1)
        return destination;
    int stored = 0;
    while (stored < capacity - 1) {
        char16_t unit = GetWideChar(file);
        if (unit == u'\xFFFF') {
            // Units stored before the end still come back as a line; only an empty result gives
            // null.
            if (stored == 0)
                return nullptr;
            break;
        }
        destination[stored++] = unit;
        if (unit == u'\n')
            break;
    }
    destination[stored] = 0;
    return destination;
}

char* GetLine(char* destination, int capacity, PakFile* file)
{
    return std::fgets(destination, capacity, file->file);
}

int AtEnd(PakFile* file)
{
    // Nonzero only once a read has run into the end, not when the last byte has just been read.
    return std::feof(file->file);
}

} // namespace Kesto::PlainStream
