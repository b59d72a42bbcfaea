/*
 * Keeps settings as sections of named, typed values in memory and stores them as a line-based text
 * file. Load reads the text and hands it to Parse, which fills the sections; Save runs Serialize
 * and puts the result in place of the old file by a rename. The fixed first and last lines let
 * Parse recognise a foreign or truncated file. A damaged file is moved aside and leaves the object
 * empty. Find, Set and Erase touch memory only, so changes reach the disk only through Save.
 */
#include "platform/SettingsFile.h"

#include "platform/AtomicFile.h"
#include "platform/PlainFile.h"
#include "platform/XdgFolders.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Kesto::Platform {
namespace {

constexpr const char* kFirstLine = "# Kesto settings 1";
constexpr const char* kLastLine = "# end";
// Far above anything the engine stores; a bigger file is not a settings file.
constexpr long kMaxFileBytes = 1 << 20;

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes outside printable ASCII and the characters that carry meaning in the file are
// written as \xHH, so every value and name fits on its line and reads back unchanged.
std::string Escape(const std::string& text)
{
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        // An equals sign becomes \x3d and a quote \x22, so neither can be taken for the file's own
        // punctuation.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"' && c != '=' && c != '[' && c != ']') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Unescape(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // An escape takes four characters, all of which must be present before they are indexed.
        // For "\x3d" the digits 3 and 13 give 61, which is '='.
        if (text.size() - i < 4 || text[i + 1] != 'x')
            return false;
        int hi = HexDigit(text[i + 2]);
        int lo = HexDigit(text[i + 3]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return true;
}

std::string ToHex(const std::vector<uint8_t>& data)
{
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : data) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

bool FromHex(const std::string& text, std::vector<uint8_t>& out)
{
    // Two digits make one byte, so an odd count is damage. Empty text is valid and gives empty
    // data.
    if (text.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = HexDigit(text[i]);
        int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
}

std::string FormatValue(const SettingValue& value)
{
    // An integer whose data is not exactly four bytes falls through to the hex form, which keeps
    // its type number and its bytes as they are.
    if (value.type == kSettingInteger && value.data.size() == 4) {
        // The lowest byte comes first: 2C 01 00 00 is 44 + 256, written as "dword:300". The last
        // byte is widened before its shift so that it cannot run into the sign bit of an int.
        uint32_t n = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                     (static_cast<uint32_t>(value.data[3]) << 24);
        return "dword:" + std::to_string(n);
    }
    if (value.type == kSettingString) {
        return "sz:\"" + Escape(std::string(value.data.begin(), value.data.end())) + "\"";
    }
    return "hex(" + std::to_string(value.type) + "):" + ToHex(value.data);
}

// Reads the three forms that FormatValue writes. After a failure the value may be partly filled,
// so the caller must discard it.
bool ParseValue(const std::string& text, SettingValue& value)
{
    if (text.rfind("dword:", 0) == 0) {
        std::string digits = text.substr(6);
        // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; the range check
        // after the loop rejects the rest, such as 9999999999.
        if (digits.empty() || digits.size() > 10)
            return false;
        uint64_t n = 0;
        for (char c : digits) {
            if (c < '0' || c > '9')
                return false;
            n = n * 10 + static_cast<uint64_t>(c - '0');
        }
        if (n > 0xFFFFFFFFu)
            return false;
        value.type = kSettingInteger;
        value.data = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                      static_cast<uint8_t>(n >> 24)};
        return true;
    }
    if (text.rfind("sz:\"", 0) == 0) {
        // The shortest valid text is sz:"" with five characters. Without the length check, the
        // opening quote of a four-character text would also pass as the closing one.
        if (text.size() < 5 || text.back() != '"')
            return false;
        std::string raw;
        if (!Unescape(text.substr(4, text.size() - 5), raw))
            return false;
        value.type = kSettingString;
        value.data.assign(raw.begin(), raw.end());
        return true;
    }
    if (text.rfind("hex(", 0) == 0) {
        size_t close = text.find("):", 4);
        // The type number starts at index 4, so a closing bracket at 14 at the latest allows one
        // to ten digits.
        if (close == std::string::npos || close == 4 || close > 14)
            return false;
        uint64_t type = 0;
        for (size_t i = 4; i < close; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            type = type * 10 + static_cast<uint64_t>(text[i] - '0');
        }
        if (type > 0xFFFFFFFFu)
            return false;
        value.type = static_cast<uint32_t>(type);
        return FromHex(text.substr(close + 2), value.data);
    }
    return false;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // write may accept only part of the text, so the loop goes on from where it stopped; a
        // signal that interrupts it is no failure.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates each missing level from the top: "/a/b" tries "/a" and then "/a/b". New folders are open
// to their owner only.
bool MakeDirectories(const std::string& folder)
{
    if (folder.empty())
        return true;
    std::string partial;
    size_t pos = 0;
    while (pos <= folder.size()) {
        size_t slash = folder.find('/', pos);
        if (slash == std::string::npos)
            slash = folder.size();
        partial = folder.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        pos = slash + 1;
    }
    struct stat st
    {};
    // EEXIST is also what mkdir reports when a plain file has the name, so the final result is
    // checked to be a folder.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Orders text by its lower-case ASCII form, so "Video" and "VIDEO" are the same section. Bytes are
// compared unsigned, which keeps the order independent of whether char is signed, and a prefix
// sorts before the longer text.
bool SettingsFile::NoCaseLess::operator()(const std::string& a, const std::string& b) const
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char ca = ToLowerAscii(a[i]);
        char cb = ToLowerAscii(b[i]);
        if (ca != cb)
            return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    }
    return a.size() < b.size();
}

// Turns a registry-style key into a file path: "\Software\Game\" becomes "Software/Game" below the
// configuration folder, followed by the file name. The result is empty when there is no such
// folder or the key holds nothing but separators; Save refuses an empty path.
std::string SettingsFile::PathForKey(const std::string& registryKey)
{
    // The same configuration folder as every other part of the program finds (without $HOME,
    // the user database's home).
    std::string base = NativeXdgConfigHome();
    if (base.empty())
        return "";

    std::string key = registryKey;
    for (char& c : key) {
        if (c == '\\')
            c = '/';
    }
    while (!key.empty() && key.back() == '/')
        key.pop_back();
    while (!key.empty() && key.front() == '/')
        key.erase(0, 1);
    if (key.empty())
        return "";
    return base + "/" + Latin1ToUtf8(key) + "/settings.ini";
}

// The pointer leads into the stored values, so it must not be kept across an Erase of that value,
// a Load or a successful Parse.
const SettingValue* SettingsFile::Find(const std::string& section, const std::string& name) const
{
    auto s = mSections.find(section);
    if (s == mSections.end())
        return nullptr;
    auto v = s->second.find(name);
    return v == s->second.end() ? nullptr : &v->second;
}

void SettingsFile::Set(const std::string& section, const std::string& name, SettingValue value)
{
    // Creates the section and the value when missing and replaces the value otherwise. A section
    // that already exists under another case keeps its first spelling.
    mSections[section][name] = std::move(value);
}

bool SettingsFile::Erase(const std::string& section, const std::string& name)
{
    auto s = mSections.find(section);
    if (s == mSections.end() || s->second.erase(name) == 0)
        return false;
    // A named section goes with its last value, so Serialize writes no empty heading for it. The
    // unnamed one has no heading and may stay.
    if (s->second.empty() && !section.empty())
        mSections.erase(s);
    return true;
}

std::string SettingsFile::Serialize() const
{
    std::string text = std::string(kFirstLine) + "\n";
    // The key's own values first (section ""), then the sub-keys in order.
    for (const auto& [section, values] : mSections) {
        if (!section.empty()) {
            // Appended piece by piece: GCC 12 warns (-Wrestrict) of an overlap that cannot
            // happen inside libstdc++ when a string is built as "[" + name + "]\n".
            text += '[';
            text += Escape(section);
            text += "]\n";
        }
        for (const auto& [name, value] : values)
            text += Escape(name) + "=" + FormatValue(value) + "\n";
    }
    text += std::string(kLastLine) + "\n";
    return text;
}

// Works on local sections and replaces the members only at the very end, so damaged text changes
// nothing in the object. When it fails, error holds the reason that Load prints.
bool SettingsFile::Parse(const std::string& text, std::string& error)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // Serialize ends every line with a newline, so text after the last one means that the file
        // was cut off.
        if (end == std::string::npos) {
            error = "the last line is cut short";
            return false;
        }
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    if (lines.empty() || lines.front() != kFirstLine) {
        error = "it does not start with \"" + std::string(kFirstLine) + "\"";
        return false;
    }
    // At least two lines are needed, so the first cannot serve as the last as well.
    if (lines.size() < 2 || lines.back() != kLastLine) {
        error = "it does not end with \"" + std::string(kLastLine) + "\"";
        return false;
    }

    std::map<std::string, Values, NoCaseLess> sections;
    std::string section;
    // Starts behind the first line and stops before the last, both checked above. Values ahead of
    // any heading go to the unnamed section.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        // Counted from one, as editors show it.
        std::string where = "line " + std::to_string(i + 1);
        if (line[0] == '[') {
            if (line.size() < 2 || line.back() != ']' ||
                !Unescape(line.substr(1, line.size() - 2), section)) {
                error = where + " is not a valid section";
                return false;
            }
            continue;
        }
        // The first '=' is the separator, because Escape writes one inside a name as \x3d.
        size_t eq = line.find('=');
        std::string name;
        SettingValue value;
        if (eq == std::string::npos || !Unescape(line.substr(0, eq), name) ||
            !ParseValue(line.substr(eq + 1), value)) {
            error = where + " is not a valid value";
            return false;
        }
        // When a name occurs twice in a section, the later line wins.
        sections[section][name] = std::move(value);
    }
    mSections = std::move(sections);
    return true;
}

// Deletes the temporary files that Save names after its process, such as "settings.ini.tmp1234",
// once that process is gone.
void SettingsFile::RemoveStaleTemporaries() const
{
    const size_t slash = mPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : mPath.substr(0, slash);
    const std::string prefix = (slash == std::string::npos ? mPath : mPath.substr(slash + 1)) + ".tmp";
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        // Anything but digits after the prefix is not a name Save makes. Nine digits at most keep
        // the number within a 32-bit process id.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The save of a process that still runs may be writing it right now.
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 delivers nothing and only tests for the process; EPERM means that it exists
        // under another user. A file with this process's own number counts as left over from an
        // earlier process that had the same number.
        const bool running = pid != getpid() && pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
        if (!running)
            stale.push_back(folder + "/" + name);
    }
    closedir(directory);
    for (const std::string& path : stale)
        unlink(path.c_str());
}

// Missing means the file could not be opened, Corrupt that its content or kind was refused. In
// both cases the sections stay empty, since they are cleared first and Parse fills them only on
// success.
SettingsFile::LoadResult SettingsFile::Load()
{
    mSections.clear();
    // What a save killed half-way left beside the file.
    RemoveStaleTemporaries();
    std::string text;
    std::string error;
    // A pipe or a device would block the start or never end: only a regular file is read.
    const int fd = OpenRegularFile(mPath);
    // EINVAL goes on to the damaged-file path below as something that is not a regular file; other
    // failures to open count as missing.
    if (fd < 0 && errno != EINVAL)
        return LoadResult::Missing;
    FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
    if (fd >= 0 && !file) {
        close(fd);
        return LoadResult::Missing;
    }
    if (!file)
        error = "it is not a regular file";
    char buffer[4096];
    size_t n;
    while (file && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
        // Checked after each block, so at most 4096 bytes beyond the limit are ever held.
        if (static_cast<long>(text.size()) > kMaxFileBytes) {
            error = "it is larger than " + std::to_string(kMaxFileBytes) + " bytes";
            break;
        }
    }
    bool readFailed = file && std::ferror(file) != 0;
    if (file)
        std::fclose(file);
    // A reason found earlier is kept, and Parse runs only when there is none, so a partly read
    // file is never parsed.
    if (error.empty() && readFailed)
        error = "it cannot be read";
    if (error.empty() && Parse(text, error))
        return LoadResult::Loaded;

    // Keep the damaged file for whoever wants to look at it (an earlier one is never replaced);
    // the next save starts afresh.
    const std::optional<std::string> aside = MoveFileAside(mPath, ".corrupt");
    std::fprintf(stderr, "WARNING: settings file \"%s\" is damaged (%s)%s; using the defaults\n",
                 mPath.c_str(), error.c_str(), aside ? (", kept as \"" + *aside + "\"").c_str() : "");
    return LoadResult::Corrupt;
}

// Replaces the file in one step: the new text is completed in a temporary file beside it and then
// renamed over it. A reader sees either the old or the new content, and a failure before the
// rename leaves the old file alone.
bool SettingsFile::Save() const
{
    if (mPath.empty())
        return false;
    size_t slash = mPath.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : mPath.substr(0, slash);
    if (!MakeDirectories(folder))
        return false;

    // The same folder means the same file system, which rename requires. The process id keeps two
    // running programs from writing to one temporary file.
    std::string temp = mPath + ".tmp" + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The data must be on disk before the rename; otherwise a crash could leave the new name on
    // incomplete content.
    bool ok = WriteAll(fd, Serialize()) && fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even when writing
    // failed.
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), mPath.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a folder that cannot be synced does not undo the save.
    int dirFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

} // namespace Kesto::Platform
