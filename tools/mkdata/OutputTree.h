#pragma once

// The generated tree: OUT/data, OUT/loc and OUT/mod become the three archives, OUT/review holds
// contact sheets that stay outside them. A file is written through a temporary file and a
// rename, and only when its bytes change, so an unchanged output keeps its time and nothing
// downstream rebuilds.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Mkdata {

class OutputTree
{
public:
    explicit OutputTree(std::string root) : mRoot(std::move(root)) {}

    const std::string& Root() const { return mRoot; }

    // Writes OUT/relative ('/' separators). Throws std::runtime_error when it cannot.
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes);
    void Write(const std::string& relative, const std::string& text);

    // Every file written (or found unchanged) in this run, in the order written.
    const std::vector<std::string>& Written() const { return mWritten; }
    // How many of them actually changed on disk.
    int Changed() const { return mChanged; }

    // Finishes a family: files the family wrote last time but not now are removed, the list is
    // kept in OUT/.family-NAME, and a summary line per file (path, size, checksum) goes to the
    // stamp file when one is given, again only when it changes.
    void FinishFamily(const std::string& family, const std::string& stampPath);

private:
    std::string mRoot;
    std::vector<std::string> mWritten;
    std::set<std::string> mSeen;
    std::vector<std::string> mSummary;
    int mChanged = 0;
};

// Writes the file (any path) through a temporary file and a rename unless it already holds the
// bytes; true when it changed.
bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace Mkdata
