/*
 * Holds a run's trace lines against a stored golden file and reports the differences as a diff in
 * hunks. The comparison reads the golden file, builds an edit script from a longest common
 * subsequence and prints only the changes with some lines around them; an empty diff means a
 * match. On a mismatch or a missing golden file the whole trace is written to a separate folder,
 * and its path goes into the failure message. When the regenerate variable is set, the golden file
 * is rewritten instead and nothing is compared.
 */
#include "tests/game/play/harness/GoldenTrace.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace PlayTest {

namespace fs = std::filesystem;

namespace {

bool Regenerating()
{
    // Only the exact text "1" switches regeneration on; unset, "0" or "true" all leave the
    // comparison in force. The null test must come first, since a std::string cannot be built from
    // null.
    const char* value = std::getenv(kRegenerateGoldenVariable);
    return value != nullptr && std::string(value) == "1";
}

// One step of the edit script: ' ' both, '-' expected only, '+' actual only.
struct Edit
{
    char kind;
    // A '+' edit also fills this in, with the place in expected where the line would go. That
    // serves the hunk header only and can be one past the last line.
    size_t expected; // index into expected (for ' ' and '-')
    size_t actual;   // index into actual (for ' ' and '+')
};

// The edit script of a longest common subsequence. The common head and tail are matched
// directly; the middle is solved by dynamic programming when it is small enough, else shown as
// one replaced block.
std::vector<Edit> EditScript(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    // Both bounds leave out the head, so no line is matched twice: for {x, x} against {x} the head
    // is 1, the tail stays 0, and one removed line remains.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const size_t n = a.size() - head - tail;
    const size_t m = b.size() - head - tail;

    std::vector<Edit> edits;
    for (size_t i = 0; i < head; ++i)
        edits.push_back({' ', i, i});
    // The table takes four bytes a cell, so the limit keeps it near 16 MB, enough for 2000 by 2000
    // differing lines.
    if (n * m <= 4'000'000) {
        // lcs[i][j]: length of the common subsequence of a[head+i..] and b[head+j..].
        std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
        auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
        // Filled from the end backwards because each cell needs its neighbours at i + 1 and j + 1;
        // the extra last row and column stay 0.
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                at(i, j) =
                    a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        size_t i = 0;
        size_t j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[head + i] == b[head + j]) {
                edits.push_back({' ', head + i++, head + j++});
            } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
                // Removed lines come before the added ones that replace them.
                edits.push_back({'-', head + i++, head + j});
            } else {
                edits.push_back({'+', head + i, head + j++});
            }
        }
    } else {
        for (size_t i = 0; i < n; ++i)
            edits.push_back({'-', head + i, head});
        for (size_t j = 0; j < m; ++j)
            edits.push_back({'+', head + n, head + j});
    }
    for (size_t k = 0; k < tail; ++k)
        edits.push_back({' ', a.size() - tail + k, b.size() - tail + k});
    return edits;
}

} // namespace

std::string ReviewPath(const std::string& fileName)
{
    std::error_code ignored;
    fs::create_directories(PLAY_ACTUAL_DIR, ignored);
    return (fs::path(PLAY_ACTUAL_DIR) / fileName).string();
}

std::string GoldenPath(const std::string& name)
{
    if (fs::path(name).is_absolute())
        return name;
    return (fs::path(PLAY_GOLDEN_DIR) / name).string();
}

bool ReadLines(const std::string& path, std::vector<std::string>* lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    lines->clear();
    std::string line;
    while (std::getline(in, line)) {
        // The file is read as binary, so a golden file with CRLF line ends still equals one with
        // LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
    }
    return true;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::error_code ignored;
    fs::create_directories(fs::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
    // A failed open or write leaves the stream in a failed state, so this one test reports either,
    // including a folder that could not be made.
    return static_cast<bool>(out.flush());
}

std::string DiffLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                      size_t context, size_t maxLines)
{
    const std::vector<Edit> edits = EditScript(expected, actual);
    std::vector<bool> shown(edits.size(), false);
    bool anyChange = false;
    for (size_t k = 0; k < edits.size(); ++k) {
        if (edits[k].kind == ' ')
            continue;
        anyChange = true;
        // With context 2 a change at edit 5 shows edits 3 to 7; windows that touch or overlap
        // become one hunk.
        const size_t from = k >= context ? k - context : 0;
        const size_t to = std::min(edits.size(), k + context + 1);
        for (size_t s = from; s < to; ++s)
            shown[s] = true;
    }
    if (!anyChange)
        return "";

    std::string out;
    size_t written = 0;
    for (size_t k = 0; k < edits.size(); ++k) {
        if (!shown[k])
            continue;
        // Hunk headers are not counted, and the closing note appears only when a further line
        // would have been shown.
        if (written >= maxLines) {
            out += "... (more differences)\n";
            break;
        }
        if (k == 0 || !shown[k - 1]) {
            out += "@@ expected line " + std::to_string(edits[k].expected + 1) + ", actual line " +
                   std::to_string(edits[k].actual + 1) + " @@\n";
        }
        const std::string& text =
            edits[k].kind == '+' ? actual[edits[k].actual] : expected[edits[k].expected];
        out += edits[k].kind;
        out += text;
        out += '\n';
        ++written;
    }
    return out;
}

::testing::AssertionResult MatchesGolden(const std::vector<std::string>& lines, const std::string& name)
{
    const std::string path = GoldenPath(name);
    if (Regenerating()) {
        if (!WriteLines(path, lines))
            return ::testing::AssertionFailure() << "cannot write the golden file " << path;
        std::printf("Golden file written: %s (%zu lines)\n", path.c_str(), lines.size());
        return ::testing::AssertionSuccess();
    }
    // The actual trace, for review and for copying over the golden file by hand.
    const fs::path actualPath = ReviewPath(fs::path(name).filename().string() + ".actual");
    std::vector<std::string> expected;
    if (!ReadLines(path, &expected)) {
        WriteLines(actualPath.string(), lines);
        return ::testing::AssertionFailure()
               << "no golden file " << path << " (the trace is in " << actualPath.string() << "; run with "
               << kRegenerateGoldenVariable << "=1 to write it)";
    }
    const std::string diff = DiffLines(expected, lines);
    if (diff.empty())
        return ::testing::AssertionSuccess();
    // Written only on failure, so a passing run leaves an earlier .actual file in place.
    WriteLines(actualPath.string(), lines);
    return ::testing::AssertionFailure()
           << "the trace differs from " << path << " (- expected, + actual; the whole trace is in "
           << actualPath.string() << "; " << kRegenerateGoldenVariable << "=1 rewrites the golden file):\n"
           << diff;
}

} // namespace PlayTest
