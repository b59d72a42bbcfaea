#pragma once
// Source file and line of code addresses, asked of binutils' addr2line, which reads the
// program's debug information. Used by the report process only (it allocates).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kesto::Platform {

struct SourceLine
{
    std::string file;
    int32_t line = 0;
};

struct SourceInfo
{
    std::string function; // "" when unknown
    std::optional<SourceLine> line;
};

// One entry per address (link-time addresses of the program file), with what addr2line knows
// of it; all empty when it cannot be run or takes longer than timeoutMs.
std::vector<SourceInfo> LookUpSourceLines(const std::string& program, const std::vector<uint64_t>& addresses,
                                          unsigned timeoutMs);

// One line of addr2line's output ("file:line", "file:line (discriminator 2)", "??:0").
std::optional<SourceLine> ParseSourceLine(const std::string& text);

} // namespace Kesto::Platform
