// An empty folder of the fuzz target's own, made once per process, that a run of the code under
// test works in: its plain-file lookups and searches then see only what the target put there.
// The folder the process was in is restored afterwards, so libFuzzer's relative paths (its
// corpus folders, crash files) keep their meaning.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace FuzzScratch {

inline const std::filesystem::path& Folder(const char* prefix)
{
    static const std::filesystem::path folder = [prefix] {
        std::random_device seed;
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(seed()));
        std::error_code error;
        std::filesystem::create_directories(made, error);
        return made;
    }();
    return folder;
}

// Works in the folder while it lives.
class InFolder
{
public:
    explicit InFolder(const std::filesystem::path& folder)
    {
        std::error_code error;
        mPrevious = std::filesystem::current_path(error);
        std::filesystem::current_path(folder, error);
    }
    ~InFolder()
    {
        std::error_code error;
        std::filesystem::current_path(mPrevious, error);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path mPrevious;
};

} // namespace FuzzScratch
