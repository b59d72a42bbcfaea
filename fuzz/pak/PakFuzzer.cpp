// Mounts the input as an archive file and reads every entry it yields in every way a caller
// can: whole reads, seeks, byte, wide, line and wide-line reads. Then searches it as the
// program searches its folders: each entry's folder with "*", with its extension, the whole
// archive by extension, and the entry's own name. Each input runs in an empty folder of the
// fuzzer's own and the archive is written there under a relative name, so the whole-archive
// key names no host folder; patterns that would leave that folder (a leading separator, a
// parent step) are not searched, so searches that run past the archive into the plain file
// system see only the scratch folder.
#include "engine/pak/PakInterface.h"
#include "engine/pak/PakWriter.h"
#include "fuzz/common/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace Kesto;

namespace {

// Relative to the scratch folder the input runs in.
constexpr const char* kScratchArchive = "fuzz.pak";

// True when a search for PATTERN stays in the current folder and below it.
bool StaysInScratch(const std::string& pattern)
{
    const std::string normalized = PakInterface::NormalizePath(pattern);
    if (normalized.empty() || normalized[0] == '\\')
        return false;
    size_t start = 0;
    while (start <= normalized.size()) {
        size_t end = normalized.find('\\', start);
        if (end == std::string::npos)
            end = normalized.size();
        if (normalized.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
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

// Patterns a caller would give for the folder and name of key.
std::vector<std::string> PatternsFor(const std::string& key)
{
    const size_t slash = key.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : key.substr(0, slash + 1);
    const size_t dot = key.rfind('.');
    const std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : key.substr(dot);
    return {folder + "*", folder + "*" + extension, "*" + extension, folder + "*.*", key};
}

void SearchEveryWay(PakInterface& pak, const std::vector<PakEntryInfo>& entries)
{
    std::vector<std::string> patterns{"*", "*.*", "nothing\\*"};
    for (size_t i = 0; i < entries.size() && i < 8; ++i)
        for (std::string& pattern : PatternsFor(entries[i].key))
            patterns.push_back(std::move(pattern));
    for (const std::string& pattern : patterns) {
        if (!StaysInScratch(pattern))
            continue;
        PakFindData found;
        PakSearchHandle search = pak.FindFirst(pattern, &found);
        if (search == nullptr)
            continue;
        // Bounded like a folder listing: the first entries are enough to walk every branch.
        for (int count = 0; count < 64 && pak.FindNext(search, &found); ++count) {
        }
        pak.FindClose(search);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzScratch::InFolder inFolder(FuzzScratch::Folder("kesto-pak-fuzz-dir-"));
    const std::string path = kScratchArchive;
    if (!WritePakBytes(path, std::vector<uint8_t>(data, data + size)))
        return 0;
    {
        PakInterface pak;
        if (pak.AddPakFile(path)) {
            const std::vector<PakEntryInfo> entries = pak.ListEntries();
            for (const PakEntryInfo& info : entries) {
                // Keys that normalise to something else are unreachable by name; skip them
                // rather than let them reach the plain file system.
                if (!info.isWholeArchive && PakInterface::NormalizePath(info.key) == info.key)
                    ReadEveryWay(pak, info.key);
            }
            SearchEveryWay(pak, entries);
        }
    }
    std::remove(path.c_str());
    return 0;
}
