/*
 * Packs a folder into an archive, lists an archive's entries, or prints one file looked up through
 * mounted archives. RunPakTool picks the command from its word and the argument count, and the
 * commands report problems on err and return the exit code. Packing gathers all file contents in
 * memory and builds the complete archive before the output is touched, so an unreadable input
 * leaves an existing archive as it was.
 */
#include "tools/pak/PakTool.h"

#include "engine/pak/PakFile.h"
#include "engine/pak/PakInterface.h"
#include "engine/pak/PakWriter.h"
#include "platform/PlainFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace Kesto;

namespace {

namespace fs = std::filesystem;

// Changes only a to z, whatever the locale, so accented Latin-1 letters that differ in case stay
// different keys.
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// An empty file succeeds with empty data. After a failed read, data may hold part of the file, so
// callers must check the result.
bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// "YYYY-MM-DD HH:MM:SS" in UTC for a Windows file time.
std::string FormatFileTime(uint64_t fileTime)
{
    using namespace std::chrono;
    // The start of 1970 in 100-nanosecond steps since 1601. Earlier times, including the 0 packed
    // without SOURCE_DATE_EPOCH, are caught below because the unsigned subtraction would wrap.
    constexpr uint64_t unixEpoch = 116444736000000000ull;
    if (fileTime < unixEpoch)
        return "1970-01-01 00:00:00";
    // Fractions of a second are dropped. A file time 864000000000 above the epoch is 86400
    // seconds, printed as 1970-01-02 00:00:00.
    sys_seconds time{seconds{static_cast<int64_t>((fileTime - unixEpoch) / 10000000ull)}};
    auto day = floor<days>(time);
    year_month_day date{day};
    hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                  static_cast<long>(clock.seconds().count()));
    return text;
}

// The time every packed entry carries: SOURCE_DATE_EPOCH (seconds since 1970) as a Windows file
// time when it is set to a number, else 0. A fixed time keeps the archive's bytes a function of
// the packed files' names and contents alone, so two builds of the same data give the same archive.
uint64_t PackedFileTime()
{
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr || *epoch == '\0')
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long seconds = std::strtoull(epoch, &end, 10);
    // strtoull accepts a minus sign and wraps the value, hence the separate test for it. The upper
    // limit keeps the multiplication below in range: 10^12 seconds become 10^19 steps, which still
    // fits 64 bits with the epoch added.
    if (*end != '\0' || errno != 0 || *epoch == '-' || seconds > 1000000000000ull)
        return 0;
    constexpr uint64_t unixEpoch = 116444736000000000ull;
    return unixEpoch + seconds * 10000000ull;
}

// Writes the archive through a temporary file and a rename, and leaves an archive that already
// holds exactly these bytes untouched (its time too), so a build sees no change.
bool WriteArchiveIfChanged(const std::string& archive, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> old;
    std::error_code error;
    // A missing or unreadable old archive is no failure here; it just leads to a fresh write.
    if (fs::is_regular_file(archive, error) && ReadWholeFile(archive, old) && old == bytes)
        return true;
    // The temporary file sits beside the archive, so the rename stays within one folder and need
    // not copy data.
    const std::string temporary = archive + ".tmp";
    if (!WritePakBytes(temporary, bytes)) {
        fs::remove(temporary, error);
        return false;
    }
    fs::rename(temporary, archive, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

int Usage(std::ostream& err)
{
    err << "usage: pak pack FOLDER OUT.pak\n"
           "       pak list ARCHIVE.pak\n"
           "       pak cat ARCHIVE.pak [MORE.pak ...] PATH\n";
    return 2;
}

} // namespace

int PakPackFolder(const std::string& folder, const std::string& archive, std::ostream& err)
{
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        err << "ERROR: not a folder: " << folder << "\n";
        return 1;
    }
    // Keyed by the directory key, so the archive lists its entries in the order the game
    // enumerates them and two names the game cannot tell apart are caught.
    std::map<std::string, PakWriterEntry> byKey;
    const uint64_t fileTime = PackedFileTime();
    // A failed start or increment turns the iterator into the end, so the loop simply stops; the
    // test of error after it tells a broken walk from a finished one.
    for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error)) {
        if (error)
            break;
        if (!it->is_regular_file(error))
            continue;
        bool lossless = true;
        std::string name =
            Kesto::Platform::Utf8ToLatin1(fs::relative(it->path(), folder).generic_string(), &lossless);
        // generic_string always separates with '/', so this one replacement gives the archive's
        // separator on every platform.
        std::replace(name.begin(), name.end(), '/', '\\');
        if (!lossless) {
            err << "ERROR: file name not representable in Latin-1: " << it->path().string() << "\n";
            return 1;
        }
        PakWriterEntry entry;
        entry.name = name;
        entry.fileTime = fileTime;
        if (!ReadWholeFile(it->path(), entry.data)) {
            err << "ERROR: cannot read " << it->path().string() << "\n";
            return 1;
        }
        // emplace keeps the first entry when the key exists: Cfg/UI.xml and cfg/ui.xml both give
        // CFG\UI.XML. The message uses name because entry may already be moved from.
        auto [place, inserted] = byKey.emplace(UpperAscii(name), std::move(entry));
        if (!inserted) {
            err << "ERROR: two files differ only in case: " << place->second.name << " and " << name << "\n";
            return 1;
        }
    }
    if (error) {
        err << "ERROR: cannot walk " << folder << ": " << error.message() << "\n";
        return 1;
    }

    std::vector<PakWriterEntry> entries;
    // The map's order becomes the archive's order. The entries are moved to spare a second copy of
    // the file contents, so byKey must not be used afterwards.
    entries.reserve(byKey.size());
    for (auto& [key, entry] : byKey)
        entries.push_back(std::move(entry));
    std::string reason;
    auto bytes = BuildPakArchive(entries, &reason);
    if (!bytes) {
        err << "ERROR: " << reason << "\n";
        return 1;
    }
    if (!WriteArchiveIfChanged(archive, *bytes)) {
        err << "ERROR: cannot write " << archive << "\n";
        return 1;
    }
    return 0;
}

int PakListArchive(const std::string& archive, std::ostream& out, std::ostream& err)
{
    PakInterface pak;
    if (!pak.AddPakFile(archive)) {
        err << "ERROR: not a readable archive: " << archive << "\n";
        return 1;
    }
    for (const PakEntryInfo& entry : pak.ListEntries()) {
        if (entry.isWholeArchive)
            continue;
        char size[16];
        // Sizes are right-aligned in ten columns; the longest int takes eleven characters, so the
        // buffer has room.
        std::snprintf(size, sizeof size, "%10d", entry.size);
        out << size << "  " << FormatFileTime(entry.fileTime) << "  " << entry.name << "\n";
    }
    return 0;
}

int PakCatFile(const std::vector<std::string>& archives, const std::string& path, std::ostream& out,
               std::ostream& err)
{
    PakInterface pak;
    // A failed mount only warns, since the path may still be found in another archive or in the
    // plain file system.
    for (const std::string& archive : archives)
        if (!pak.AddPakFile(archive))
            err << "WARNING: not mounted (not a readable archive): " << archive << "\n";
    PakFile* file = PakOpen(path, "rb");
    if (file == nullptr) {
        err << "ERROR: no such file: " << path << "\n";
        return 1;
    }
    char buffer[65536];
    // With an element size of 1 the result is a byte count, so a short last block is written at
    // its true length.
    while (size_t got = PakRead(buffer, 1, sizeof buffer, file))
        out.write(buffer, static_cast<std::streamsize>(got));
    PakClose(file);
    // Flushing before the test lets a write error that was still buffered show up in the exit
    // code.
    out.flush();
    return out ? 0 : 1;
}

// A known command with the wrong number of arguments falls through to the usage text, just like an
// unknown one.
int RunPakTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.empty())
        return Usage(err);
    const std::string& command = arguments[0];
    if (command == "pack" && arguments.size() == 3)
        return PakPackFolder(arguments[1], arguments[2], err);
    if (command == "list" && arguments.size() == 2)
        return PakListArchive(arguments[1], out, err);
    // The last argument is the path and those between are archives: "cat a.pak b.pak x.txt" mounts
    // two and prints x.txt.
    if (command == "cat" && arguments.size() >= 3)
        return PakCatFile(std::vector<std::string>(arguments.begin() + 1, arguments.end() - 1),
                          arguments.back(), out, err);
    return Usage(err);
}
