/*
 * Finds the file that holds an address by parsing /proc/self/maps into static tables, using system
 * calls and no heap. FindCrashModule and IsWritableMemory each reload the tables first, so their
 * answers follow libraries that are loaded or unloaded. A found module gets its path, its load
 * bias from the ELF headers in memory, and a number from its place among the mapped files. The
 * tables are shared and unlocked, so calls must not overlap, and a Mapping is valid only until the
 * next load.
 */
#include "platform/crash/CrashModules.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace Kesto::Platform {
namespace {

char gProgramPath[512];

// One line of /proc/self/maps.
struct Mapping
{
    uintptr_t start;
    uintptr_t end;
    uintptr_t offset;
    bool readable;
    bool writable;
    const char* path; // into gMapsText, not terminated
    size_t pathLength;
};

// Static storage, because neither the heap nor a small signal stack can be counted on to hold a
// megabyte of text.
constexpr size_t kMapsTextSize = 1 << 20;
constexpr size_t kMaxMappings = 8192;
char gMapsText[kMapsTextSize];
Mapping gMappings[kMaxMappings];
size_t gMappingCount = 0;

// Moves p past the digits and stops at the first other character, so "7f00-" yields 0x7f00 with p
// left on the dash. False when there is no digit at all.
bool ReadHex(const char*& p, const char* end, uintptr_t* value)
{
    const char* first = p;
    uintptr_t result = 0;
    while (p < end) {
        char c = *p;
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0)
            break;
        result = result << 4 | static_cast<uintptr_t>(digit);
        ++p;
    }
    *value = result;
    return p != first;
}

void SkipSpaces(const char*& p, const char* end)
{
    while (p < end && *p == ' ')
        ++p;
}

void SkipField(const char*& p, const char* end)
{
    while (p < end && *p != ' ')
        ++p;
    SkipSpaces(p, end);
}

// Splits a line such as "7f00-8f00 r-xp 1000 08:01 42 /lib/a.so" into its fields. The path runs to
// the end of the line, so it may contain spaces, and it is empty for anonymous memory.
bool ParseMapping(const char* line, const char* end, Mapping* mapping)
{
    const char* p = line;
    if (!ReadHex(p, end, &mapping->start) || p >= end || *p++ != '-')
        return false;
    if (!ReadHex(p, end, &mapping->end))
        return false;
    SkipSpaces(p, end);
    if (end - p < 4)
        return false;
    mapping->readable = p[0] == 'r';
    mapping->writable = p[1] == 'w';
    SkipField(p, end);
    if (!ReadHex(p, end, &mapping->offset))
        return false;
    SkipSpaces(p, end);
    SkipField(p, end); // device
    SkipField(p, end); // inode
    mapping->path = p;
    mapping->pathLength = static_cast<size_t>(end - p);
    return true;
}

// Reads the whole map table afresh: modules come and go while the program runs.
bool LoadMappings()
{
    gMappingCount = 0;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t length = 0;
    // One read may return only part of the table, so reading goes on until the end of the file, an
    // error or a full buffer.
    while (length < kMapsTextSize) {
        ssize_t got = read(fd, gMapsText + length, kMapsTextSize - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    close(fd);
    const char* p = gMapsText;
    const char* end = gMapsText + length;
    while (p < end && gMappingCount < kMaxMappings) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd)
            break; // a line cut off by the buffer's end is not used
        // A line that does not parse leaves the count alone, and the next line overwrites its
        // slot.
        if (ParseMapping(p, lineEnd, &gMappings[gMappingCount]))
            ++gMappingCount;
        p = lineEnd + 1;
    }
    return gMappingCount > 0;
}

bool SamePath(const Mapping& a, const Mapping& b)
{
    return a.pathLength == b.pathLength && std::memcmp(a.path, b.path, a.pathLength) == 0;
}

// Anonymous memory has an empty path, and the kernel's own entries such as "[stack]" do not begin
// with a slash.
bool IsFileMapping(const Mapping& mapping)
{
    return mapping.pathLength > 0 && mapping.path[0] == '/';
}

bool IsProgram(const Mapping& mapping)
{
    size_t length = std::strlen(gProgramPath);
    if (length == 0 || mapping.pathLength < length || std::memcmp(mapping.path, gProgramPath, length) != 0)
        return false;
    // Linux adds this suffix once the file has been removed or replaced on disk, and the running
    // program must still be recognized then.
    static const char kDeleted[] = " (deleted)";
    return mapping.pathLength == length ||
           (mapping.pathLength == length + sizeof kDeleted - 1 &&
            std::memcmp(mapping.path + length, kDeleted, sizeof kDeleted - 1) == 0);
}

// The load bias: where the module's first segment lies minus the address the linker gave it.
uintptr_t LoadBias(const Mapping& any)
{
    // For a file linked at 0x400000 and mapped there the bias is 0; for a position-independent one
    // linked at 0 it is the mapping's start.
    for (size_t i = 0; i < gMappingCount; ++i) {
        const Mapping& m = gMappings[i];
        if (!SamePath(m, any) || m.offset != 0 || !m.readable)
            continue;
        size_t size = m.end - m.start;
        const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(m.start);
        if (size < sizeof *header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0)
            return m.start;
        // The segment table must lie wholly inside this mapping, since reading past its end could
        // fault.
        size_t tableEnd = header->e_phoff + size_t(header->e_phnum) * header->e_phentsize;
        if (header->e_phentsize != sizeof(ElfW(Phdr)) || tableEnd > size)
            return m.start;
        const auto* segments = reinterpret_cast<const ElfW(Phdr)*>(m.start + header->e_phoff);
        for (int s = 0; s < header->e_phnum; ++s) {
            if (segments[s].p_type == PT_LOAD && segments[s].p_offset == 0)
                return m.start - segments[s].p_vaddr;
        }
        return m.start;
    }
    // Without a readable mapping of the file's beginning, the start is worked out from the offset:
    // 0x7000 at offset 0x2000 gives 0x5000.
    return any.start - any.offset;
}

} // namespace

void RememberProgramPath()
{
    ssize_t length = readlink("/proc/self/exe", gProgramPath, sizeof gProgramPath - 1);
    // readlink adds no terminator, and a failure returns -1, which leaves the path empty.
    gProgramPath[length > 0 ? length : 0] = '\0';
}

const char* ProgramPath()
{
    return gProgramPath;
}

bool FindCrashModule(uintptr_t address, CrashModule* module)
{
    *module = CrashModule{};
    if (gProgramPath[0] == '\0')
        RememberProgramPath();
    if (address == 0 || !LoadMappings())
        return false;
    const Mapping* hit = nullptr;
    for (size_t i = 0; i < gMappingCount; ++i) {
        if (address >= gMappings[i].start && address < gMappings[i].end) {
            hit = &gMappings[i];
            break;
        }
    }
    if (!hit || !IsFileMapping(*hit))
        return false;

    // A path longer than 511 characters is cut to fit, with room kept for the terminator.
    size_t copied = hit->pathLength < sizeof module->path - 1 ? hit->pathLength : sizeof module->path - 1;
    std::memcpy(module->path, hit->path, copied);
    module->path[copied] = '\0';
    const char* slash = std::strrchr(module->path, '/');
    module->fileName = slash ? slash + 1 : module->path;
    module->bias = LoadBias(*hit);

    if (IsProgram(*hit)) {
        module->number = 1;
        return true;
    }
    // Number the other files by their first mapping; the program keeps number 1.
    constexpr size_t kMaxModules = 1024;
    // Static to keep these 8 KB of pointers (on a 64-bit machine) off the signal stack.
    static const Mapping* distinct[kMaxModules];
    size_t distinctCount = 0;
    uint32_t number = 0;
    for (size_t i = 0; i < gMappingCount && number == 0 && distinctCount < kMaxModules; ++i) {
        const Mapping& m = gMappings[i];
        if (!IsFileMapping(m) || IsProgram(m))
            continue;
        bool seen = false;
        // Searched from the newest entry back, since a file's mappings usually follow one another.
        for (size_t j = distinctCount; j > 0 && !seen; --j)
            seen = SamePath(*distinct[j - 1], m);
        if (seen)
            continue;
        distinct[distinctCount++] = &m;
        // The first file other than the program makes the count 1 and so gets number 2. The number
        // stays 0 if the list fills up before the file is reached.
        if (SamePath(m, *hit))
            number = static_cast<uint32_t>(distinctCount + 1);
    }
    module->number = number;
    return true;
}

bool IsWritableMemory(uintptr_t address, size_t size)
{
    // A range that wraps past the top of the address space is refused, as its end would compare as
    // a low address.
    if (address + size < address || !LoadMappings())
        return false;
    for (size_t i = 0; i < gMappingCount; ++i) {
        const Mapping& m = gMappings[i];
        // A range that spans two adjacent mappings matches neither and gives false, even when both
        // are writable.
        if (address >= m.start && address + size <= m.end)
            return m.readable && m.writable;
    }
    return false;
}

} // namespace Kesto::Platform
