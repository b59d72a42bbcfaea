/*
 * Turns a linker's text map into tables ordered by address and uses them to put names and source
 * lines in place of the logical addresses in a report. Load and Parse fill the tables for the
 * program's own module; debug function names and source lines come in through their Add methods.
 * Rewrite finds each address by its shape, and ResolveStart picks the name and the start that
 * offsets are counted from. Everything must be added before Rewrite runs, because a named address
 * is gone from the text afterwards.
 */
#include "engine/diag/CrashSymbolMap.h"

#include "engine/core/StringUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>

namespace Kesto {
namespace {

// The program is module 1 of the report's logical addresses.
constexpr uint32_t kProgramModule = 1;

// "0x" and hexadecimal digits at text[position], skipping spaces before them.
bool ReadAddress(const std::string& text, size_t& position, uint64_t* value)
{
    while (position < text.size() && text[position] == ' ')
        ++position;
    // When position equals the text's length, compare sees an empty piece and reports a difference
    // instead of throwing, so a line that ends early just fails here.
    if (text.compare(position, 2, "0x") != 0)
        return false;
    size_t start = position + 2;
    size_t end = start;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])))
        ++end;
    // A bare "0x" is no address, and more than 16 digits would not fit the 64-bit value.
    if (end == start || end - start > 16)
        return false;
    *value = std::strtoull(text.substr(start, end - start).c_str(), nullptr, 16);
    // The caller's position moves past the digits, so a second call reads the next number on the
    // line, as takeSection does for address and size.
    position = end;
    return true;
}

// Also drops the '\r' of a map with Windows line ends, since the file is opened in binary mode.
std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The function a code section of its own is named after: ".text._ZL6helperv" -> "_ZL6helperv",
// ".text.unlikely.main" -> "main"; "" for sections that name no function.
std::string FunctionOfSection(const std::string& section)
{
    static const char kPrefix[] = ".text.";
    if (section.compare(0, sizeof kPrefix - 1, kPrefix) != 0)
        return "";
    std::string name = section.substr(sizeof kPrefix - 1);
    static const char* const kGroups[] = {"unlikely", "hot", "startup", "exit", "split", "sorted"};
    for (const char* group : kGroups) {
        std::string groupName = group;
        if (name == groupName)
            return "";
        // The dot is part of the comparison, so a function such as "hotel" is not mistaken for the
        // "hot" group.
        if (name.compare(0, groupName.size() + 1, groupName + ".") == 0)
            return name.substr(groupName.size() + 1);
    }
    return name;
}

bool ParseHexField(const std::string& text, size_t position, size_t length, uint32_t* value)
{
    // substr throws when it starts beyond the end of the text, so this is checked first.
    if (position > text.size())
        return false;
    return HexToInt(text.substr(position, length), value);
}

} // namespace

std::string ReadableSymbolName(const std::string& name)
{
    if (name.compare(0, 2, "_Z") != 0)
        return name;
    int status = 0;
    char* readable = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    // __cxa_demangle returns memory from malloc, so the text is copied before it is freed. A name
    // it cannot read stays as it was.
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

// False means the file could not be opened. A file without the memory map heading still gives true
// and adds nothing.
bool CrashSymbolMap::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    Parse(in);
    return true;
}

// Reads the map line by line and sorts each line by its indentation: output section, input
// section, or a deeper line holding an address. Entries are added to what the tables already hold;
// nothing is cleared first.
void CrashSymbolMap::Parse(std::istream& in)
{
    std::string line;
    bool inMemoryMap = false;
    // A section whose name filled its line: its address and size follow on the next line.
    std::string pendingSection;
    bool pendingIsOutput = false;

    auto takeSection = [&](const std::string& name, bool output, const std::string& text, size_t position) {
        uint64_t address = 0;
        uint64_t size = 0;
        // position is the lambda's own copy. After both reads it stands behind the size, where an
        // input section's line names its object file.
        if (!ReadAddress(text, position, &address) || !ReadAddress(text, position, &size))
            return;
        // Sections at address 0, such as debug information, take no place in the running program.
        // The upper limits keep the casts to 32 bits below from cutting an address.
        if (address == 0 || size == 0 || address > 0xFFFFFFFFu || address + size > 0x100000000u)
            return;
        if (output) {
            AddSection(static_cast<uint32_t>(address), static_cast<uint32_t>(size));
        } else {
            while (position < text.size() && text[position] == ' ')
                ++position;
            std::string object = text.substr(position);
            size_t slash = object.rfind('/');
            // Keeps the file name without its folders: "/usr/lib/libc.a(abort.o)" becomes
            // "libc.a(abort.o)".
            if (slash != std::string::npos)
                object.erase(0, slash + 1);
            if (!object.empty())
                AddInputSection(static_cast<uint32_t>(address), static_cast<uint32_t>(size), object);
            std::string function = FunctionOfSection(name);
            // Gives a function without a symbol line, such as a static one, a name taken from its
            // section. A symbol line that follows for the same address replaces it.
            if (!function.empty())
                AddSymbol({kProgramModule, static_cast<uint32_t>(address)}, ReadableSymbolName(function));
        }
    };

    while (std::getline(in, line)) {
        line = TrimRight(line);
        if (!inMemoryMap) {
            // Everything before (discarded sections, archive members) has no addresses of ours.
            inMemoryMap = line.compare(0, 28, "Linker script and memory map") == 0;
            continue;
        }
        if (line.empty()) {
            pendingSection.clear();
            continue;
        }
        if (line[0] != ' ' || (line.size() > 1 && line[1] != ' ')) {
            // A section line: an output section at the start of the line, an input section
            // after one space. Patterns ("*(.text)") and fill ("*fill*") name nothing.
            bool output = line[0] != ' ';
            size_t start = output ? 0 : 1;
            size_t end = line.find(' ', start);
            std::string name = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // A new section line ends the wait for an earlier name's address, so a later address
            // cannot go to the wrong section.
            pendingSection.clear();
            if (name.empty() || name[0] == '*')
                continue;
            if (end == std::string::npos) {
                pendingSection = name;
                pendingIsOutput = output;
                continue;
            }
            takeSection(name, output, line, end);
            continue;
        }
        size_t position = 0;
        uint64_t address = 0;
        if (!ReadAddress(line, position, &address)) {
            pendingSection.clear();
            continue;
        }
        if (!pendingSection.empty()) {
            // Reads the line again from its start, because the address read above was needed just
            // to tell what kind of line this is.
            takeSection(pendingSection, pendingIsOutput, line, 0);
            pendingSection.clear();
            continue;
        }
        // A symbol line: the address, then the name up to the line's end. Assignments of the
        // linker script ("_edata = .") are no symbols.
        while (position < line.size() && line[position] == ' ')
            ++position;
        std::string name = line.substr(position);
        if (name.empty() || name.find(" = ") != std::string::npos || name.compare(0, 9, "PROVIDE (") == 0)
            continue;
        if (address == 0 || address > 0xFFFFFFFFu)
            continue;
        AddSymbol({kProgramModule, static_cast<uint32_t>(address)}, ReadableSymbolName(name));
    }
}

void CrashSymbolMap::AddSymbol(CrashAddress address, const std::string& name)
{
    // A later name for the same address replaces the earlier one, so of several aliases the last
    // in the map is shown.
    mSymbols[address] = name;
}

void CrashSymbolMap::AddSourceLine(CrashAddress address, const CrashSourceLine& line)
{
    mLines[address] = line;
}

void CrashSymbolMap::AddSection(uint32_t start, uint32_t size)
{
    mSections.emplace_back(start, start + size);
}

void CrashSymbolMap::AddInputSection(uint32_t start, uint32_t size, const std::string& object)
{
    mInputSections[start] = InputSection{start, start + size, object};
}

void CrashSymbolMap::AddDebugFunctionName(CrashAddress address, const std::string& name)
{
    mDebugNames[address] = name;
}

// Steps back from the first section that starts above the address to the nearest one starting at
// or below it. Ends are exclusive: a section at 0x2000 of size 0x100 holds 0x20FF but not 0x2100.
const CrashSymbolMap::InputSection* CrashSymbolMap::FindInputSection(CrashAddress address) const
{
    if (address.section != kProgramModule)
        return nullptr;
    auto entry = mInputSections.upper_bound(address.offset);
    if (entry == mInputSections.begin())
        return nullptr;
    --entry;
    return address.offset < entry->second.end ? &entry->second : nullptr;
}

// Keeps a symbol from naming code in another output section. Without any known sections there is
// nothing to compare, so every pair passes.
bool CrashSymbolMap::InOneSection(uint32_t a, uint32_t b) const
{
    if (mSections.empty())
        return true;
    for (const auto& [start, end] : mSections) {
        if (a >= start && a < end)
            return b >= start && b < end;
    }
    return false;
}

// Finds the nearest symbol at or below the address, in the same module and output section. With
// symbols at 0x1000 and 0x1200, 0x1100 gives the first, while 0x1300 lies above the last symbol
// and gives none.
std::optional<CrashSymbolMap::SymbolEntry> CrashSymbolMap::FindSymbol(CrashAddress address) const
{
    auto entry = mSymbols.lower_bound(address);
    if (entry == mSymbols.end())
        return std::nullopt;
    if (entry->first != address) {
        // An address below the first symbol is left as it is.
        if (entry == mSymbols.begin())
            return std::nullopt;
        --entry;
    }
    if (entry->first.section != address.section)
        return std::nullopt;
    if (entry->first.section == kProgramModule && !InOneSection(entry->first.offset, address.offset))
        return std::nullopt;
    return entry;
}

// Chooses the name in order of precision: a symbol inside the same input section, then a debug
// name stored for exactly this address, then the object file. Addresses outside the known input
// sections fall back to FindSymbol.
std::optional<CrashSymbolMap::Resolution> CrashSymbolMap::ResolveStart(CrashAddress address) const
{
    const InputSection* input = FindInputSection(address);
    if (!input) {
        std::optional<SymbolEntry> symbol = FindSymbol(address);
        if (!symbol)
            return std::nullopt;
        return Resolution{(*symbol)->first, (*symbol)->second};
    }
    // Inside an object's part of the map: its own nearest symbol below, if any.
    auto symbol = mSymbols.upper_bound(address);
    if (symbol != mSymbols.begin()) {
        --symbol;
        // A symbol below the input section's start belongs to another object's code, so it must
        // not name this address.
        if (symbol->first.section == address.section && symbol->first.offset >= input->start)
            return Resolution{symbol->first, symbol->second};
    }
    auto debugName = mDebugNames.find(address);
    // The start is the address itself, so Resolve adds no offset to a debug name.
    if (debugName != mDebugNames.end())
        return Resolution{address, debugName->second};
    // With "util.o" placed at 0x2000 and no better name, address 0x2010 reads "util.o+0x10".
    return Resolution{CrashAddress{kProgramModule, input->start}, input->object};
}

std::optional<std::string> CrashSymbolMap::Resolve(CrashAddress address) const
{
    std::optional<Resolution> resolution = ResolveStart(address);
    if (!resolution)
        return std::nullopt;
    std::string text = resolution->name;
    if (address.offset != resolution->start.offset)
        text += FormatString("+0x%X", address.offset - resolution->start.offset);
    return text;
}

void CrashSymbolMap::Rewrite(std::string& report) const
{
    // Starting at 4 leaves room for the four digits before the colon, so p - 4 cannot wrap below
    // zero.
    for (size_t p = 4; p < report.size(); ++p) {
        if (report[p] != ':')
            continue;
        CrashAddress address;
        if (!ParseHexField(report, p - 4, 4, &address.section) ||
            !ParseHexField(report, p + 1, 8, &address.offset))
            continue;
        std::optional<Resolution> resolution = ResolveStart(address);
        if (!resolution)
            continue;
        // Resolve repeats the lookup that just succeeded on unchanged tables, so it has a value
        // here.
        std::string text = *Resolve(address);
        // The source line, by the rule of the symbol lookup: the nearest known line at or below
        // the address, and none for an address above every line entry (the last entry belongs
        // to other code) or below the first. The line must lie inside the resolved function.
        auto line = mLines.lower_bound(address);
        bool found = line != mLines.end();
        if (found && line->first != address) {
            found = line != mLines.begin();
            if (found)
                --line;
        }
        // With the function at 0x1000 and a line entry at 0x1018, address 0x1020 adds that entry's
        // line and "+0x8". An entry below 0x1000 would belong to other code and is left out.
        if (found && line->first.section == address.section && line->first >= resolution->start) {
            text += FormatString("\n    %s line %d +0x%X", line->second.file.c_str(), line->second.line,
                                 address.offset - line->first.offset);
        }
        // Replaces 13 characters: four digits, the colon and eight digits. p stays where it was;
        // even after a one-letter name, the colon of an address directly behind it would be at p +
        // 1, so the scan does not miss it.
        report.replace(p - 4, 13, text);
    }
}

// Uses the same pattern as Rewrite and must see the report before it. Addresses come in report
// order, and repeated ones are kept.
std::vector<CrashAddress> CrashSymbolMap::FindAddresses(const std::string& report)
{
    std::vector<CrashAddress> addresses;
    for (size_t p = 4; p < report.size(); ++p) {
        if (report[p] != ':')
            continue;
        CrashAddress address;
        if (ParseHexField(report, p - 4, 4, &address.section) &&
            ParseHexField(report, p + 1, 8, &address.offset))
            addresses.push_back(address);
    }
    return addresses;
}

std::string FindFirstMapFile(const std::string& folder)
{
    std::error_code error;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty walk instead of an
    // exception, and the result is "".
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::filesystem::path path = entry.path();
        if (path.extension() == ".map" && entry.is_regular_file(error))
            names.push_back(path.string());
    }
    if (names.empty())
        return "";
    // Directory order is unspecified, so the smallest path is taken to make the choice the same on
    // each run.
    return *std::min_element(names.begin(), names.end());
}

} // namespace Kesto
