#pragma once
// The words a test starts a program with: its environment (the test's own entries first, then
// the runner's without those the test replaces) and the pointer arrays exec and posix_spawn take.

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace KestoTest {

// The environment of a started program: `own` first (where a name comes twice the first entry
// wins), then every entry of this process's environment whose name starts with none of
// `replaced` (the drivers, the settings and data folders, the program's switches).
inline std::vector<std::string> ProgramEnvironment(std::vector<std::string> own,
                                                   const std::vector<std::string>& replaced)
{
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool kept = true;
        for (const std::string& prefix : replaced)
            kept = kept && entry.rfind(prefix, 0) != 0;
        if (kept)
            own.push_back(std::move(entry));
    }
    return own;
}

// The environment entries that give a started program folders of its own under `home`: its
// settings, data, runtime and home folders.
inline std::vector<std::string> OwnFolders(const std::filesystem::path& home)
{
    return {"XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_DATA_HOME=" + (home / "data").string(),
            "XDG_RUNTIME_DIR=" + home.string(), "HOME=" + home.string()};
}

// The null-terminated array of pointers to the words (an argv or envp) that exec and
// posix_spawn take; the words must outlive it.
inline std::vector<char*> WordPointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace KestoTest
