#pragma once

#include "engine/pak/PakInterfaceBase.h"
#include "platform/ReadOnlyFile.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

// One mounted archive: its file held open for the life of the archive layer. Entries are read
// with positional reads, so an archive overwritten or cut short while the program runs gives an
// error (one WARNING line) and short reads, never a fault.
struct MountedPak
{
    std::string fileName;
    Kesto::Platform::ReadOnlyFile file;
    // The warning about a short read was written.
    mutable std::atomic<bool> shrinkReported{false};
};

// One file inside an archive (or, with offset 0, a whole archive file).
struct PakEntry
{
    const MountedPak* archive = nullptr;
    std::string name; // as stored, in the stored case
    uint32_t fileTimeLow = 0;
    uint32_t fileTimeHigh = 0;
    int32_t offset = 0; // from the start of the archive file
    int32_t size = 0;
};

// A directory entry as tools and tests see it.
struct PakEntryInfo
{
    std::string key;
    std::string name;
    std::string archiveName;
    uint64_t fileTime = 0;
    int32_t offset = 0;
    int32_t size = 0;
    bool isWholeArchive = false;
};

// The archive layer: mounts archives by mapping them, keeps one directory of all their entries
// keyed by normalised upper-cased path (the archive mounted last wins a shared path), and reads
// those entries; other names and every open for writing go to the plain file system.
//
// Mount every archive before the first file is opened; afterwards the directory is only read,
// so any number of threads may open and read files at once, each with its own records.
class PakInterface : public PakInterfaceBase
{
public:
    // Registers itself as the process's archive layer when none is registered yet.
    PakInterface();
    // Withdraws the registration when it holds this instance.
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Maps and mounts the archive FILENAME; false when it cannot be mapped or is no archive.
    // An archive cut short is mounted with its whole entries, listed in CutShortArchives and
    // reported in one WARNING line on stderr.
    bool AddPakFile(const std::string& fileName);

    // One line for each mounted archive that holds less than its directory says ("data.pak is
    // shorter than its directory says"), in mounting order.
    const std::vector<std::string>& CutShortArchives() const { return cutShort_; }

    int NoOp(int32_t first, int32_t second) override;
    PakFile* OpenFile(const std::string& path, const std::string& mode) override;
    int CloseFile(PakFile* file) override;
    int Seek(PakFile* file, long offset, int origin) override;
    long Tell(PakFile* file) override;
    size_t Read(void* destination, size_t elementSize, size_t count, PakFile* file) override;
    int GetChar(PakFile* file) override;
    char16_t GetWideChar(PakFile* file) override;
    int UngetChar(int character, PakFile* file) override;
    char16_t* GetWideLine(char16_t* destination, int capacity, PakFile* file) override;
    char* GetLine(char* destination, int capacity, PakFile* file) override;
    int AtEnd(PakFile* file) override;
    PakSearchHandle FindFirst(const std::string& pattern, PakFindData* findData) override;
    bool FindNext(PakSearchHandle search, PakFindData* findData) override;
    bool FindClose(PakSearchHandle search) override;

    // Every directory entry in key order.
    std::vector<PakEntryInfo> ListEntries() const;
    // How many opens an archive entry has answered so far (plain files not counted): what a
    // caller checks when a step must read nothing from the archives.
    uint64_t EntryOpens() const { return entryOpens_.load(std::memory_order_relaxed); }

    // The directory key for a caller's path: an absolute path inside the current folder becomes
    // relative, runs of '\' and '/' become one '\', ASCII letters are upper-cased and "\.."
    // removes the segment before it. Paths of any length are kept whole.
    static std::string NormalizePath(const std::string& path);

private:
    bool MatchPattern(PakSearch& search, PakFindData* findData) const;

    std::list<MountedPak> paks_;
    std::map<std::string, PakEntry> directory_;
    std::vector<std::string> cutShort_;
    std::atomic<uint64_t> entryOpens_{0};
};
