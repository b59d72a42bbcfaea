#pragma once
// Runs the crash probe in a folder of its own, inside a death test's child process.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace Kesto::CrashTests {

// A fresh, empty working folder for one probe run, removed afterwards.
class ProbeFolder
{
public:
    explicit ProbeFolder(const std::string& name, bool withMap = true)
        : mPath(std::filesystem::temp_directory_path() /
                ("kesto-crash-" + std::to_string(getpid()) + "-" + name))
    {
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
        if (withMap)
            std::filesystem::copy_file(CRASH_PROBE_MAP, mPath / "crash-probe.map");
    }
    ~ProbeFolder() { std::filesystem::remove_all(mPath); }
    ProbeFolder(const ProbeFolder&) = delete;
    ProbeFolder& operator=(const ProbeFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(mPath / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path mPath;
};

// Replaces the death test's child with the probe, working in folder. No window may open.
[[noreturn]] inline void RunProbe(const std::filesystem::path& folder, const char* mode)
{
    std::filesystem::current_path(folder);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    execl(CRASH_PROBE_PATH, CRASH_PROBE_PATH, mode, static_cast<char*>(nullptr));
    std::_Exit(99);
}

} // namespace Kesto::CrashTests
