#pragma once

#include <filesystem>
#include <random>
#include <string>

// A folder name under the system's temporary folder that no other test process uses, so test
// binaries of several build folders and parallel test runs never share files.
inline std::filesystem::path UniqueScratchFolder(const std::string& stem)
{
    static std::random_device device;
    return std::filesystem::temp_directory_path() /
           (stem + "-" + std::to_string(device()) + std::to_string(device()));
}
