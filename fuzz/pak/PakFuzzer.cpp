// Mounts the input as an archive file and reads every entry it yields in every way a caller
// can: whole reads, seeks, byte, wide, line and wide-line reads.
#include "engine/pak/PakInterface.h"
#include "engine/pak/PakWriter.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace Kesto;

namespace {

const std::string& ScratchArchivePath()
{
    static const std::string path = [] {
        std::random_device seed;
        return (std::filesystem::temp_directory_path() /
                ("kesto-pak-fuzz-" + std::to_string(seed()) + ".pak"))
            .string();
    }();
    return path;
}

void ReadEveryWay(PakInterface& pak, const std::string& key)
{
    PakFile* file = pak.OpenFile(key, "rb");
    if (file == nullptr || file->entry == nullptr) {
        if (file != nullptr)
            pak.CloseFile(file);
        return;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(file->entry->size) + 3);
    pak.Read(buffer.data(), 1, buffer.size(), file);
    pak.Seek(file, -7, SEEK_END);
    pak.Read(buffer.data(), 3, 5, file);
    pak.Seek(file, 0, SEEK_SET);
    char line[17];
    while (pak.GetLine(line, sizeof line, file) != nullptr) {
    }
    pak.Seek(file, 1, SEEK_SET);
    char16_t wideLine[9];
    while (pak.GetWideLine(wideLine, 9, file) != nullptr) {
    }
    pak.Seek(file, 0, SEEK_SET);
    while (pak.GetChar(file) != -1) {
        pak.UngetChar('x', file);
        pak.GetChar(file);
    }
    pak.Seek(file, 0, SEEK_SET);
    while (pak.GetWideChar(file) != u'\xFFFF') {
    }
    pak.AtEnd(file);
    pak.CloseFile(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ScratchArchivePath();
    if (!WritePakBytes(path, std::vector<uint8_t>(data, data + size)))
        return 0;
    {
        PakInterface pak;
        if (pak.AddPakFile(path)) {
            for (const PakEntryInfo& info : pak.ListEntries()) {
                // Keys that normalise to something else are unreachable by name; skip them
                // rather than let them reach the plain file system.
                if (!info.isWholeArchive && PakInterface::NormalizePath(info.key) == info.key)
                    ReadEveryWay(pak, info.key);
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
