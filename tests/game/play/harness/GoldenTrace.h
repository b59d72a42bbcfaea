#pragma once
// Golden files of play traces: the expected lines of a trace, one per line, kept in the source
// tree. A trace is compared with its file; with ZAVETTE_REGEN_GOLDEN=1 in the environment the
// file is written from the trace instead (never otherwise). A mismatch shows a line diff and
// leaves the actual trace in the build tree beside the test binaries for review.

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace PlayTest {

// The environment variable that makes MatchesGolden write the golden files.
inline constexpr const char* kRegenerateGoldenVariable = "ZAVETTE_REGEN_GOLDEN";

// A file in the build tree's folder for what play tests leave for review (tests/play).
std::string ReviewPath(const std::string& fileName);

// The golden file for a name: relative names lie in tests/game/play/golden.
std::string GoldenPath(const std::string& name);

// Compares the lines with the golden file (or writes it when regenerating).
::testing::AssertionResult MatchesGolden(const std::vector<std::string>& lines, const std::string& name);

// A readable diff: "@@ expected line a, actual line b @@" hunks with up to `context` equal
// lines around each change, "-" for expected lines missing from the actual ones and "+" for
// new ones. At most maxLines output lines; empty when both are equal.
std::string DiffLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                      size_t context = 3, size_t maxLines = 200);

// The file's lines (without line ends); false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>* lines);
// Writes the lines, each followed by "\n"; false on failure.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines);

} // namespace PlayTest
