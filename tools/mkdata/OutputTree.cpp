/*
 * Puts generated files on disk so that only real changes touch them, and remembers what was
 * produced. WriteIfChanged does the disk work for outputs, family lists and stamps alike.
 * OutputTree::Write also records the name and a summary line, and FinishFamily reads those
 * records, so it has to come after the family's last Write. Nothing clears the records in between,
 * so the list and the stamp cover whatever this object has written so far.
 */
#include "tools/mkdata/OutputTree.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace Mkdata {

namespace fs = std::filesystem;

namespace {

uint64_t Checksum(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::vector<uint8_t> ReadAll(const std::string& path, bool& found)
{
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    if (!found)
        return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes)
{
    bool found = false;
    const std::vector<uint8_t> old = ReadAll(path, found);
    // Without found, a missing file would look the same as an empty one, and a new empty output
    // would never be created.
    if (found && old == bytes)
        return false;
    const fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream before the rename. The temporary file sits next to the
        // target, so a failed write leaves the old file as it was.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        throw std::runtime_error("cannot rename " + temporary + " to " + path);
    }
    return true;
}

void OutputTree::Write(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    // The second output would silently replace the first. Names are compared exactly, so case
    // counts.
    if (!mSeen.insert(relative).second)
        throw std::runtime_error("two outputs of the same name: " + relative);
    if (WriteIfChanged(mRoot + "/" + relative, bytes))
        ++mChanged;
    mWritten.push_back(relative);
    char line[64];
    std::snprintf(line, sizeof line, " %zu %016llx", bytes.size(),
                  static_cast<unsigned long long>(Checksum(bytes)));
    mSummary.push_back(relative + line);
}

void OutputTree::Write(const std::string& relative, const std::string& text)
{
    Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

void OutputTree::FinishFamily(const std::string& family, const std::string& stampPath)
{
    const std::string listPath = mRoot + "/.family-" + family;
    std::ifstream oldList(listPath);
    std::string name;
    // The old list has to be read before it is replaced below. A listed name that is not in mSeen
    // was not written this time, so its file goes; one that is already gone is no error.
    while (std::getline(oldList, name))
        if (!name.empty() && mSeen.count(name) == 0) {
            std::error_code ignored;
            fs::remove(mRoot + "/" + name, ignored);
        }
    std::string list;
    for (const std::string& written : mWritten)
        list += written + "\n";
    WriteIfChanged(listPath, std::vector<uint8_t>(list.begin(), list.end()));
    if (!stampPath.empty()) {
        std::string summary;
        for (const std::string& line : mSummary)
            summary += line + "\n";
        WriteIfChanged(stampPath, std::vector<uint8_t>(summary.begin(), summary.end()));
    }
}

} // namespace Mkdata
