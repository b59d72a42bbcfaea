#pragma once
// Function names for the logical addresses of a crash report, from the linker map file the
// build writes beside the program (GNU ld's -Map). A logical address "MMMM:OOOOOOOO" names
// module MMMM (0001 is the program) and the address OOOOOOOO the linker gave the code in it;
// the map holds the program's symbols by those addresses, so only module 0001 resolves.
#include <compare>
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Kesto {

struct CrashAddress
{
    uint32_t section = 0;
    uint32_t offset = 0;
    auto operator<=>(const CrashAddress&) const = default;
};

struct CrashSourceLine
{
    std::string file;
    int32_t line = 0;
};

class CrashSymbolMap
{
public:
    // Reads a map file; false when it cannot be opened.
    bool Load(const std::string& path);
    // Reads map text: the symbols and, from "-ffunction-sections" builds, the functions named
    // by their own code sections (static functions have no symbol line), and the ranges of the
    // output sections. Lines of any length are read.
    void Parse(std::istream& in);

    // A later symbol at the same address replaces the name.
    void AddSymbol(CrashAddress address, const std::string& name);
    void AddSourceLine(CrashAddress address, const CrashSourceLine& line);
    // An output section of the program: a symbol resolves only addresses in its own section.
    void AddSection(uint32_t start, uint32_t size);
    // The part one object file gives an output section. A global symbol resolves only
    // addresses in its own object's part; an address that no symbol of its part precedes (a
    // static function, which GNU ld's map does not list) is named by the debug information's
    // function name when one is known for it, else by the object file and the offset.
    void AddInputSection(uint32_t start, uint32_t size, const std::string& object);
    void AddDebugFunctionName(CrashAddress address, const std::string& name);

    // "name" for an address at a symbol, "name+0x1F" inside it; nullopt when the address lies
    // below the first symbol, above the last, in another module or in another output section
    // (and in no object's part of the map).
    std::optional<std::string> Resolve(CrashAddress address) const;
    // Replaces each logical address of the report it can resolve by the name, followed by a
    // line "    <file> line <n> +0x<d>" when a source line is known for it.
    void Rewrite(std::string& report) const;

    size_t SymbolCount() const { return mSymbols.size(); }

    // Every logical address of the report text, in order of appearance.
    static std::vector<CrashAddress> FindAddresses(const std::string& report);

private:
    // Where the named code starts (the difference is shown from there) and its name.
    struct Resolution
    {
        CrashAddress start;
        std::string name;
    };
    struct InputSection
    {
        uint32_t start;
        uint32_t end;
        std::string object;
    };
    using SymbolEntry = std::map<CrashAddress, std::string>::const_iterator;
    std::optional<SymbolEntry> FindSymbol(CrashAddress address) const;
    std::optional<Resolution> ResolveStart(CrashAddress address) const;
    const InputSection* FindInputSection(CrashAddress address) const;
    bool InOneSection(uint32_t a, uint32_t b) const;

    std::map<CrashAddress, std::string> mSymbols;
    std::map<CrashAddress, std::string> mDebugNames;
    std::map<uint32_t, InputSection> mInputSections; // by start
    std::map<CrashAddress, CrashSourceLine> mLines;
    std::vector<std::pair<uint32_t, uint32_t>> mSections; // start, end (exclusive)
};

// The first "*.map" file of the folder, in name order; "" when there is none.
std::string FindFirstMapFile(const std::string& folder);

// A symbol name as the report shows it: C++ names demangled, others unchanged.
std::string ReadableSymbolName(const std::string& name);

} // namespace Kesto
