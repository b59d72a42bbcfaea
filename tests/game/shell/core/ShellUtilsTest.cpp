/*
 * Checks the shell helpers for code pairs, logging, trace formatting and the working folder. The
 * log tests and the program-folder test move the process into a scratch folder through a scoped
 * guard, so relative file names resolve there and the old folder returns at scope end. The log
 * tests also swap in a debug output sink that collects lines, then put the previous one back
 * before comparing.
 */
#include "game/shell/ShellUtils.h"

#include "game/shell/GameLog.h"
#include "platform/DebugOutput.h"
#include "tests/game/shell/core/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode keeps line endings and high bytes exact for comparison; a file that cannot be
    // opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder that becomes the working folder for the test's lifetime.
class WorkingFolder
{
public:
    WorkingFolder() : mOld(std::filesystem::current_path()), mFolder(UniqueScratchFolder("shellcore-log"))
    {
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        std::filesystem::current_path(mFolder);
    }
    ~WorkingFolder()
    {
        // Leave the folder before deleting it, so the process never stands in a removed working
        // folder.
        std::filesystem::current_path(mOld);
        std::filesystem::remove_all(mFolder);
    }
    const std::filesystem::path& Path() const { return mFolder; }

private:
    std::filesystem::path mOld;
    std::filesystem::path mFolder;
};

} // namespace

TEST(SortCodePair, Table)
{
    // The two-digit halves swap when out of order: "0301" ascending gives "0103". A second half of
    // "00" stays put, so "0500" is unchanged even ascending, while input that isn't four digits
    // comes back as it was.
    const struct
    {
        const char* code;
        bool ascending;
        const char* expected;
    } cases[] = {
        {"0301", true, "0103"},   {"0301", false, "0301"}, {"0103", false, "0301"},  {"0103", true, "0103"},
        {"0505", true, "0505"},   {"0505", false, "0505"}, {"0500", true, "0500"},   {"0500", false, "0500"},
        {"12a4", true, "12a4"},   {"12a4", false, "12a4"}, {"031", true, "031"},     {"", true, ""},
        {"00301", true, "00301"}, {"9912", true, "1299"},  {"super", true, "super"}, {"0001", true, "0001"},
        {"0001", false, "0100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << (c.ascending ? " ascending" : " descending"));
        EXPECT_EQ(SortCodePair(c.code, c.ascending), c.expected);
    }
}

TEST(GameLog, SilentOutsideDeveloperMode)
{
    WorkingFolder folder;
    std::vector<std::string> debugLines;
    // The sink captures a local vector by reference, so it must be replaced before the test
    // returns.
    auto previous =
        Kesto::Platform::SetDebugOutputSink([&](const std::string& line) { debugLines.push_back(line); });
    Log("WARNING: %s", "nothing");
    DebugPrint("trace %d", 1);
    Kesto::Platform::SetDebugOutputSink(previous);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / kDeveloperLogFile));
    EXPECT_TRUE(debugLines.empty());
}

TEST(GameLog, LinesAppendAcrossOpenings)
{
    WorkingFolder folder;
    std::vector<std::string> debugLines;
    auto previous =
        Kesto::Platform::SetDebugOutputSink([&](const std::string& line) { debugLines.push_back(line); });
    WriteLogLine(kDeveloperLogFile, "ERROR: first");
    // The lone byte 0xE9 is not valid UTF-8, which shows that text reaches both outputs without
    // conversion.
    WriteLogLine(kDeveloperLogFile, "WARNING: second \xe9");
    Kesto::Platform::SetDebugOutputSink(previous);
    EXPECT_EQ(ReadText(folder.Path() / kDeveloperLogFile), "ERROR: first\nWARNING: second \xe9\n");
    EXPECT_EQ(debugLines, (std::vector<std::string>{"ERROR: first\n", "WARNING: second \xe9\n"}));
}

TEST(GameLog, TraceLineFormat)
{
    // The last case is 7384567 ms: 2 hours, 3 minutes, 4 seconds and 567 ms.
    const struct
    {
        uint32_t ms;
        const char* expected;
    } cases[] = {
        {0, "[00:00:00.000] go\n"},
        {1234, "[00:00:01.234] go\n"},
        {59999, "[00:00:59.999] go\n"},
        {61005, "[00:01:01.005] go\n"},
        {3600000u * 2 + 60000u * 3 + 4567, "[02:03:04.567] go\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDebugTraceLine(c.ms, "go"), c.expected);
    }
}

TEST(ShellUtils, WorkingFolderBecomesTheProgramFolder)
{
    const std::filesystem::path old = std::filesystem::current_path();
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    {
        // The inner scope ends the guard early, so the final check sees the restored folder.
        WorkingFolder elsewhere;
        ASSERT_TRUE(SetWorkingFolderToProgram());
        EXPECT_EQ(std::filesystem::current_path(), program.parent_path());
    }
    EXPECT_EQ(std::filesystem::current_path(), old);
}
