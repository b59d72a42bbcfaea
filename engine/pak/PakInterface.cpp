#include "engine/pak/PakInterface.h"

#include "engine/pak/PakFormat.h"
#include "engine/pak/PlainStream.h"
#include "platform/PakRegistration.h"
#include "platform/PlainFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

// The archive layer itself lives outside the engine namespace; its helpers live inside.
using namespace Kesto;

// A running search: archive entries first, in key order, then the plain file system.
struct PakSearch
{
    std::string pattern;
    std::string lastKey; // key of the last archive entry reported; empty before the first
    bool inFileSystem = false;
    std::vector<Platform::PlainFindResult> plainResults;
    size_t nextPlainResult = 0;
};

namespace {

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(const std::string& text)
{
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return UpperAscii(c); });
    return upper;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// True when PATH begins with PREFIX, ignoring ASCII case and the kind of separator.
bool StartsWithFolded(const std::string& path, const std::string& prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = path[i];
        char b = prefix[i];
        if (IsSeparator(a) && IsSeparator(b))
            continue;
        if (UpperAscii(a) != UpperAscii(b))
            return false;
    }
    return true;
}

bool IsReadMode(const std::string& mode)
{
    std::string upper = UpperAscii(mode);
    return upper == "R" || upper == "RB" || upper == "RT";
}

uint32_t LittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

constexpr size_t kReadAhead = 4096;

// Reads and decodes LENGTH bytes of the entry from AT (inside the entry); the number read,
// smaller only when the archive file was cut short under the program (reported once).
size_t ReadDecoded(const PakFile* file, int32_t at, uint8_t* destination, size_t length)
{
    const MountedPak& archive = *file->entry->archive;
    const size_t got =
        archive.file.ReadAt(static_cast<uint64_t>(file->entry->offset) + static_cast<uint64_t>(at), destination, length);
    PakDecodeCopy(destination, destination, got);
    if (got < length && !archive.shrinkReported.exchange(true))
        std::fprintf(stderr, "WARNING: archive \"%s\" changed while the program runs; \"%s\" cannot be read whole\n",
                     archive.fileName.c_str(), file->entry->name.c_str());
    return got;
}

// The decoded byte at AT (inside the entry) through the record's read-ahead window; nothing when
// the archive no longer holds it.
std::optional<uint8_t> DecodedByte(PakFile* file, int32_t at)
{
    if (at < file->windowStart || at - file->windowStart >= static_cast<int32_t>(file->window.size())) {
        const size_t wanted = std::min(kReadAhead, static_cast<size_t>(file->entry->size - at));
        file->window.resize(wanted);
        file->window.resize(ReadDecoded(file, at, file->window.data(), wanted));
        file->windowStart = at;
        if (file->window.empty())
            return std::nullopt;
    }
    return file->window[static_cast<size_t>(at - file->windowStart)];
}

// The decoded 16-bit unit at AT, or nothing when fewer than two bytes remain.
std::optional<char16_t> DecodedUnit(PakFile* file, int32_t at)
{
    if (file->entry->size - at < 2)
        return std::nullopt;
    const std::optional<uint8_t> low = DecodedByte(file, at);
    const std::optional<uint8_t> high = low ? DecodedByte(file, at + 1) : std::nullopt;
    if (!high)
        return std::nullopt;
    return static_cast<char16_t>(*low | (*high << 8));
}

void FillFromEntry(const PakEntry& entry, PakFindData* findData)
{
    size_t slash = entry.name.rfind('\\');
    findData->fileName = slash == std::string::npos ? entry.name : entry.name.substr(slash + 1);
    findData->fileAttributes = 0;
    findData->fileSizeLow = static_cast<uint32_t>(entry.size);
    uint64_t time = (static_cast<uint64_t>(entry.fileTimeHigh) << 32) | entry.fileTimeLow;
    findData->creationTime = time;
    findData->lastAccessTime = time;
    findData->lastWriteTime = time;
}

void FillFromPlain(const Platform::PlainFindResult& result, PakFindData* findData)
{
    findData->fileName = result.name;
    findData->fileAttributes = result.isDirectory ? kPakFileAttributeDirectory : kPakFileAttributeNormal;
    findData->fileSizeLow = static_cast<uint32_t>(result.size);
    findData->fileSizeHigh = static_cast<uint32_t>(result.size >> 32);
    findData->creationTime = result.lastWriteTime;
    findData->lastAccessTime = result.lastWriteTime;
    findData->lastWriteTime = result.lastWriteTime;
}

// Starts the file-system part of a search; false when the file system has no match.
bool StartPlainSearch(PakSearch& search, PakFindData* findData)
{
    search.inFileSystem = true;
    search.plainResults = Platform::FindPlainFiles(search.pattern);
    search.nextPlainResult = 0;
    if (search.plainResults.empty())
        return false;
    FillFromPlain(search.plainResults[search.nextPlainResult++], findData);
    return true;
}

} // namespace

PakInterface::PakInterface()
{
    Platform::RegisterPakOnce(static_cast<PakInterfaceBase*>(this));
}

PakInterface::~PakInterface()
{
    // Withdrawn so that a late file function falls back to plain files instead of reaching a
    // destroyed layer.
    Platform::WithdrawPakRegistration(static_cast<PakInterfaceBase*>(this));
    directory_.clear();
    paks_.clear();
}

bool PakInterface::AddPakFile(const std::string& fileName)
{
    Platform::ReadOnlyFile opened;
    if (!opened.Open(Platform::ResolvePlainPath(fileName)))
        return false;
    // Offsets and sizes are signed 32-bit: a larger file cannot be addressed.
    if (opened.Size() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const uint64_t fileSize = opened.Size();
    MountedPak& pak = paks_.emplace_back();
    pak.fileName = fileName;
    pak.file = std::move(opened);

    // The archive itself is an entry too, so its header and directory are read through the
    // same decoding reads as everything else.
    const std::string archiveKey = UpperAscii(fileName);
    std::optional<PakEntry> displaced;
    if (auto found = directory_.find(archiveKey); found != directory_.end())
        displaced = found->second;
    PakEntry& whole = directory_[archiveKey];
    whole = PakEntry{&pak, fileName, 0, 0, 0, static_cast<int32_t>(fileSize)};

    PakFile record;
    record.entry = &whole;
    uint8_t header[8];
    if (Read(header, 1, sizeof header, &record) != sizeof header || LittleEndian32(header) != kPakMagic ||
        LittleEndian32(header + 4) != kPakVersion) {
        // Not an archive: forget it entirely, so its name reads as the plain file it is.
        if (displaced)
            directory_[archiveKey] = *displaced;
        else
            directory_.erase(archiveKey);
        paks_.pop_back();
        return false;
    }

    struct Listed
    {
        std::string name;
        uint32_t size;
        uint32_t timeLow;
        uint32_t timeHigh;
    };
    std::vector<Listed> listed;
    bool directoryEnded = false;
    for (;;) {
        uint8_t flags = 0;
        if (Read(&flags, 1, 1, &record) != 1)
            break;
        if ((flags & kPakEndFlag) != 0) {
            directoryEnded = true;
            break;
        }
        uint8_t nameLength = 0;
        if (Read(&nameLength, 1, 1, &record) != 1)
            break;
        std::string name(nameLength, '\0');
        if (Read(name.data(), 1, nameLength, &record) != nameLength)
            break;
        uint8_t fields[12];
        if (Read(fields, 1, sizeof fields, &record) != sizeof fields)
            break;
        listed.push_back({std::move(name), LittleEndian32(fields), LittleEndian32(fields + 4),
                          LittleEndian32(fields + 8)});
    }

    // The data follows the end marker, each file where the previous one ends. Sums are kept in
    // 64 bits; an entry that would reach past the end of the file is left out.
    const uint64_t dataStart = static_cast<uint64_t>(record.position);
    uint64_t running = 0;
    size_t leftOut = 0;
    for (Listed& item : listed) {
        uint64_t offset = dataStart + running;
        running += item.size;
        if (offset + item.size > fileSize) {
            ++leftOut;
            continue;
        }
        std::string key = UpperAscii(item.name);
        directory_[key] =
            PakEntry{&pak,          std::move(item.name),         item.timeLow,
                     item.timeHigh, static_cast<int32_t>(offset), static_cast<int32_t>(item.size)};
    }
    // Mounted with what it holds whole, yet an archive shorter than its own directory says was
    // cut short (a broken copy or download): it is said once, and the files it lacks are looked
    // for elsewhere.
    if (!directoryEnded)
        cutShort_.push_back(fileName + " ends inside its directory");
    else if (leftOut > 0)
        cutShort_.push_back(fileName + " is shorter than its directory says");
    if (!directoryEnded || leftOut > 0)
        std::fprintf(stderr, "WARNING: The archive %s; %zu of the %zu entries read are left out\n",
                     cutShort_.back().c_str(), leftOut, listed.size());
    return true;
}

std::string PakInterface::NormalizePath(const std::string& path)
{
    size_t start = 0;
    if (!path.empty() && path[0] == '/') {
        // An absolute path inside the current folder becomes relative to it.
        std::error_code error;
        std::string current = Platform::Utf8ToLatin1(std::filesystem::current_path(error).string());
        if (!error && !current.empty()) {
            if (!IsSeparator(current.back()))
                current += '/';
            if (StartsWithFolded(path, current))
                start = current.size();
        }
    }

    std::string key;
    key.reserve(path.size() - start);
    size_t i = start;
    while (i < path.size()) {
        char c = path[i];
        if (IsSeparator(c)) {
            if (key.empty() || key.back() != '\\')
                key += '\\';
            ++i;
            continue;
        }
        bool parentSegment = c == '.' && i + 1 < path.size() && path[i + 1] == '.' &&
                             (i + 2 == path.size() || IsSeparator(path[i + 2]));
        if (parentSegment && !key.empty() && key.back() == '\\') {
            key.pop_back();
            size_t previous = key.rfind('\\');
            key.resize(previous == std::string::npos ? 0 : previous + 1);
            i += 2;
            while (i < path.size() && IsSeparator(path[i]))
                ++i;
            continue;
        }
        key += UpperAscii(c);
        ++i;
    }
    return key;
}

int PakInterface::NoOp(int32_t, int32_t)
{
    return 0;
}

PakFile* PakInterface::OpenFile(const std::string& path, const std::string& mode)
{
    if (IsReadMode(mode)) {
        if (auto found = directory_.find(NormalizePath(path)); found != directory_.end()) {
            auto* file = new PakFile;
            file->entry = &found->second;
            entryOpens_.fetch_add(1, std::memory_order_relaxed);
            return file;
        }
    }
    return PlainStream::Open(path, mode);
}

int PakInterface::CloseFile(PakFile* file)
{
    if (file->entry == nullptr)
        return PlainStream::Close(file);
    delete file;
    return 0;
}

int PakInterface::Seek(PakFile* file, long offset, int origin)
{
    if (file->entry == nullptr)
        return PlainStream::Seek(file, offset, origin);
    int64_t from = 0;
    switch (origin) {
    case SEEK_SET:
        from = 0;
        break;
    case SEEK_CUR:
        from = file->position;
        break;
    case SEEK_END:
        from = file->entry->size;
        break;
    default:
        return 0;
    }
    // Any offset beyond the entry's size clamps the same way, so bound it before adding.
    constexpr int64_t bound = int64_t{1} << 40;
    int64_t target = from + std::clamp<int64_t>(offset, -bound, bound);
    file->position = static_cast<int32_t>(std::clamp<int64_t>(target, 0, file->entry->size));
    return 0;
}

long PakInterface::Tell(PakFile* file)
{
    if (file->entry == nullptr)
        return PlainStream::Tell(file);
    return file->position;
}

size_t PakInterface::Read(void* destination, size_t elementSize, size_t count, PakFile* file)
{
    if (file->entry == nullptr)
        return PlainStream::Read(destination, elementSize, count, file);
    if (elementSize == 0 || count == 0)
        return 0;
    const auto remaining = static_cast<size_t>(file->entry->size - file->position);
    // count × elementSize exceeds what remains exactly when count > remaining / elementSize.
    const size_t length = count > remaining / elementSize ? remaining : elementSize * count;
    const size_t got = ReadDecoded(file, file->position, static_cast<uint8_t*>(destination), length);
    // What the archive no longer holds reads as the end of the entry.
    file->position = got < length ? file->entry->size : file->position + static_cast<int32_t>(got);
    return got / elementSize;
}

int PakInterface::GetChar(PakFile* file)
{
    if (file->entry == nullptr)
        return PlainStream::GetChar(file);
    while (file->position < file->entry->size) {
        const std::optional<uint8_t> byte = DecodedByte(file, file->position++);
        if (!byte) {
            file->position = file->entry->size;
            break;
        }
        if (*byte != '\r')
            return *byte;
    }
    return -1;
}

char16_t PakInterface::GetWideChar(PakFile* file)
{
    if (file->entry == nullptr)
        return PlainStream::GetWideChar(file);
    while (auto unit = DecodedUnit(file, file->position)) {
        file->position += 2;
        if (*unit != u'\r')
            return *unit;
    }
    return u'\xFFFF';
}

int PakInterface::UngetChar(int character, PakFile* file)
{
    if (file->entry == nullptr)
        return PlainStream::UngetChar(character, file);
    file->position = std::max(file->position - 1, 0);
    return character;
}

char16_t* PakInterface::GetWideLine(char16_t* destination, int capacity, PakFile* file)
{
    if (file->entry == nullptr)
        return PlainStream::GetWideLine(destination, capacity, file);
    if (capacity < 1)
        return destination;
    int stored = 0;
    while (stored < capacity - 1) {
        auto unit = DecodedUnit(file, file->position);
        if (!unit) {
            if (stored == 0)
                return nullptr;
            break;
        }
        file->position += 2;
        if (*unit == u'\r')
            continue;
        destination[stored++] = *unit;
        if (*unit == u'\n')
            break;
    }
    destination[stored] = 0;
    return destination;
}

char* PakInterface::GetLine(char* destination, int capacity, PakFile* file)
{
    if (file->entry == nullptr)
        return PlainStream::GetLine(destination, capacity, file);
    if (capacity < 1)
        return destination;
    int stored = 0;
    while (stored < capacity - 1) {
        if (file->position >= file->entry->size) {
            if (stored == 0)
                return nullptr;
            break;
        }
        const std::optional<uint8_t> decoded = DecodedByte(file, file->position++);
        if (!decoded) {
            file->position = file->entry->size;
            if (stored == 0)
                return nullptr;
            break;
        }
        auto byte = static_cast<char>(*decoded);
        if (byte == '\r')
            continue;
        destination[stored++] = byte;
        if (byte == '\n')
            break;
    }
    destination[stored] = 0;
    return destination;
}

int PakInterface::AtEnd(PakFile* file)
{
    if (file->entry == nullptr)
        return PlainStream::AtEnd(file);
    return file->position >= file->entry->size ? 1 : 0;
}

bool PakInterface::MatchPattern(PakSearch& search, PakFindData* findData) const
{
    auto it = directory_.begin();
    if (!search.lastKey.empty()) {
        it = directory_.find(search.lastKey);
        if (it == directory_.end())
            return false;
        ++it;
    }
    // Only the first '*' is a wildcard; it may stand for any run of characters, separators
    // included, and a tail of ".*" matches every key.
    const size_t star = search.pattern.find('*');
    if (star == std::string::npos)
        return false;
    const std::string head = search.pattern.substr(0, star);
    const std::string tail = search.pattern.substr(star + 1);
    for (; it != directory_.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, head.size(), head) != 0)
            continue;
        bool tailMatches =
            tail.empty() || tail == ".*" ||
            (key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0);
        if (!tailMatches)
            continue;
        FillFromEntry(it->second, findData);
        search.lastKey = key;
        return true;
    }
    return false;
}

PakSearchHandle PakInterface::FindFirst(const std::string& pattern, PakFindData* findData)
{
    auto* search = new PakSearch;
    search->pattern = NormalizePath(pattern);
    if (MatchPattern(*search, findData) || StartPlainSearch(*search, findData))
        return search;
    delete search;
    return nullptr;
}

bool PakInterface::FindNext(PakSearchHandle search, PakFindData* findData)
{
    if (search->inFileSystem) {
        if (search->nextPlainResult >= search->plainResults.size())
            return false;
        FillFromPlain(search->plainResults[search->nextPlainResult++], findData);
        return true;
    }
    return MatchPattern(*search, findData) || StartPlainSearch(*search, findData);
}

bool PakInterface::FindClose(PakSearchHandle search)
{
    delete search;
    return true;
}

std::vector<PakEntryInfo> PakInterface::ListEntries() const
{
    std::vector<PakEntryInfo> entries;
    entries.reserve(directory_.size());
    for (const auto& [key, entry] : directory_) {
        PakEntryInfo info;
        info.key = key;
        info.name = entry.name;
        info.archiveName = entry.archive->fileName;
        info.fileTime = (static_cast<uint64_t>(entry.fileTimeHigh) << 32) | entry.fileTimeLow;
        info.offset = entry.offset;
        info.size = entry.size;
        info.isWholeArchive = entry.offset == 0;
        entries.push_back(std::move(info));
    }
    return entries;
}
