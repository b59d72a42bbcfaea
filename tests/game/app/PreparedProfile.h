#pragma once
// The profile file the program tests start the real program on: one player, Anna, and the window
// mode given, written into a profile folder made anew.
#include "game/shell/ProfileStore.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace ProgramTest {

// windowed 0: full screen.
inline void WriteOnePlayerProfile(const std::filesystem::path& folder, uint8_t windowed)
{
    std::filesystem::remove_all(folder);
    ProfileStore store(std::make_unique<DiskProfileStorage>(folder.string()));
    store.Load();
    store.GetHeader().windowed = windowed;
    store.CreateProfile(u"Anna", nullptr);
    store.Save();
}

} // namespace ProgramTest
