#pragma once
// The built archives' documents as the program tests read and change them: a document's text out
// of data.pak, and days of the sample career made short (no guests: each is over once it starts;
// won with a goal of $0, or lost) for a "mod.pak" of the test's own; and the player file the
// program tests start from.
#include "engine/pak/PakInterface.h"
#include "engine/pak/PakWriter.h"
#include "game/shell/ProfileStore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace ProgramTest {

// A fresh player file in the folder: one player, "Anna", with the days up to `progress` open,
// playing windowed.
inline void WriteWindowedPlayer(const std::filesystem::path& folder, int progress = 0)
{
    std::filesystem::remove_all(folder);
    ProfileStore store(std::make_unique<DiskProfileStorage>(folder.string()));
    store.Load();
    store.GetHeader().windowed = 1;
    store.CreateProfile(u"Anna", nullptr);
    if (progress > 0)
        store.GetProfile().progress = progress;
    store.Save();
}

// A copy of the program beside copies of the built archives named (its own folder, where it reads
// them); returns the copy. Hard links where the file system has them: nothing changes the copies.
inline std::filesystem::path CopyProgram(const std::filesystem::path& folder,
                                         const std::vector<std::string>& archives)
{
    const std::filesystem::path built = std::filesystem::path(ZAVETTE_PROGRAM).parent_path();
    std::filesystem::create_directories(folder);
    auto copy = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        std::error_code linked;
        std::filesystem::create_hard_link(from, to, linked);
        if (linked)
            std::filesystem::copy_file(from, to);
    };
    copy(ZAVETTE_PROGRAM, folder / "zavette-cafe");
    for (const std::string& archive : archives)
        copy(built / archive, folder / archive);
    return folder / "zavette-cafe";
}

// The built archive's text of a document.
inline std::string BuiltDocument(const std::filesystem::path& archive, const std::string& name)
{
    PakInterface pak;
    EXPECT_TRUE(pak.AddPakFile(archive.string()));
    PakFile* file = pak.OpenFile(name, "rb");
    EXPECT_NE(file, nullptr) << name;
    std::string text;
    char buffer[4096];
    for (size_t got; file && (got = pak.Read(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, got);
    if (file)
        pak.CloseFile(file);
    return text;
}

// A day of the sample career made short: no guests, so that it is over once it starts. Won, its
// goal is $0 (with `expertToo` the expert goal as well: the day is won as an expert, which the
// player's record keeps); lost, it keeps its goal and ends with "The day is over".
struct ShortDay
{
    std::string document; // e.g. "cfg\\l001.xml"
    bool won = true;
    bool expertToo = false;
};

// Writes `modPak` holding the days of the built data.pak made short.
inline void WriteShortDays(const std::filesystem::path& dataPak, const std::vector<ShortDay>& days,
                           const std::filesystem::path& modPak)
{
    std::vector<Kesto::PakWriterEntry> entries;
    for (const ShortDay& shortDay : days) {
        const std::string& document = shortDay.document;
        std::string day = BuiltDocument(dataPak, document);
        ASSERT_TRUE(std::regex_search(day, std::regex("<events_queue>"))) << document;
        day = std::regex_replace(day, std::regex("<events_queue>[\\s\\S]*</events_queue>"), "");
        if (shortDay.won) {
            day = std::regex_replace(day, std::regex("<params normal=\"[0-9]+\""), "<params normal=\"0\"");
            ASSERT_NE(day.find("<params normal=\"0\""), std::string::npos) << document;
        } else {
            ASSERT_EQ(day.find("<params normal=\"0\""), std::string::npos) << document << " has no goal to miss";
        }
        if (shortDay.expertToo) {
            day = std::regex_replace(day, std::regex("(<params normal=\"0\" expert=)\"[0-9]+\""), "$1\"0\"");
            ASSERT_NE(day.find("<params normal=\"0\" expert=\"0\""), std::string::npos) << document;
        }
        entries.push_back({document, 0, std::vector<uint8_t>(day.begin(), day.end())});
    }
    std::string error;
    const auto bytes = Kesto::BuildPakArchive(entries, &error);
    ASSERT_TRUE(bytes && Kesto::WritePakBytes(modPak.string(), *bytes)) << error;
}

// Writes `modPak` holding the one day `document` of the built data.pak made short and won.
inline void WriteShortDay(const std::filesystem::path& dataPak, const std::string& document,
                          const std::filesystem::path& modPak, bool expertToo = false)
{
    WriteShortDays(dataPak, {{document, true, expertToo}}, modPak);
}

} // namespace ProgramTest
