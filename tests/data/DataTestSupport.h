#pragma once

// Paths and small readers shared by the data tests.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace DataTest {

namespace fs = std::filesystem;

// The generated tree of this build: data/, loc/, mod/ (the archives' contents) and review/.
inline fs::path Out()
{
    return fs::path(KESTO_DATA_OUT);
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every regular file below root, relative, '/' separators, sorted.
inline std::vector<std::string> FilesBelow(const fs::path& root)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), root).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace DataTest
