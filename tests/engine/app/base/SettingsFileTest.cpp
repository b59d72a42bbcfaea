/*
 * Checks how settings are kept on disk: where the file for a registry-style key lies, that typed
 * values come back as they were set, and what loading does with missing, damaged, oversized or
 * special files. The tests work in a TempConfigHome folder, except the one about finding the home,
 * which saves and restores the environment itself. Values are made with Dword and Text, and files
 * are written and read directly with WriteFile and ReadFile, so that a test can plant any content
 * and look at the result without going through SettingsFile.
 */
#include "platform/SettingsFile.h"

#include "TestApp.h"
#include "platform/XdgFolders.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Kesto::Platform::SettingsFile;
using Kesto::Platform::SettingValue;
namespace fs = std::filesystem;

// Stores the number lowest byte first: 85 gives {85, 0, 0, 0}, and 0x01020304 gives {4, 3, 2, 1}.
SettingValue Dword(uint32_t n)
{
    return {Kesto::Platform::kSettingInteger,
            {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)}};
}

// The bytes are taken as they are, with no terminating zero added.
SettingValue Text(const std::string& text)
{
    return {Kesto::Platform::kSettingString, std::vector<uint8_t>(text.begin(), text.end())};
}

// Gives an empty string for a file that cannot be opened, so a missing file and an empty one look
// the same here.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    // The folders must exist first, as opening a stream creates only the file. The unnamed stream
    // closes at the end of its statement, so the text is in place when the function returns.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SettingsFile, PathFollowsTheRegistryKey)
{
    // Must exist before PathForKey is asked, since it points XDG_CONFIG_HOME at the folder the
    // expected paths start from.
    KestoTest::TempConfigHome home;
    EXPECT_EQ(SettingsFile::PathForKey("Ostrel Games\\Zavette Cafe Gloamtide"),
              (home.Folder() / "Ostrel Games/Zavette Cafe Gloamtide/settings.ini").string());
    // The trailing backslash adds no empty folder to the path.
    EXPECT_EQ(SettingsFile::PathForKey("Company\\Product\\"),
              (home.Folder() / "Company/Product/settings.ini").string());
    // Latin-1 key characters become UTF-8 file names.
    EXPECT_EQ(SettingsFile::PathForKey("Caf\xe9"), (home.Folder() / "Caf\xc3\xa9/settings.ini").string());
    // An empty key has no file: the path is empty, and SaveReportsFailure shows that saving to an
    // empty path fails.
    EXPECT_EQ(SettingsFile::PathForKey(""), "");
}

// The settings file lies in the configuration folder every other part of the program finds: a
// relative XDG_CONFIG_HOME is ignored, and without $HOME the user database's home stands in (as
// it does for the player's file and the locks), where before no settings were written at all.
TEST(SettingsFile, PathFindsTheSameHomeAsTheOtherFolders)
{
    const char* const names[] = {"HOME", "XDG_CONFIG_HOME"};
    // Null and empty are kept apart, so that a variable that was unset before is unset again at
    // the end.
    std::vector<std::optional<std::string>> old;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        old.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    struct Case
    {
        const char* name;
        const char* home;
        const char* config;
    };
    const Case cases[] = {
        {"HOME unset", nullptr, nullptr},
        {"HOME unset, a relative XDG_CONFIG_HOME", nullptr, "config"},
        {"a relative HOME", "home", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        const std::string folder = Kesto::Platform::NativeXdgConfigHome();
        // Both checks come before the comparison: with an empty or relative folder, equal paths
        // would prove nothing about where the file lies.
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(folder.front(), '/');
        EXPECT_EQ(SettingsFile::PathForKey("Ostrel Games\\Zavette Cafe Gloamtide"),
                  folder + "/Ostrel Games/Zavette Cafe Gloamtide/settings.ini");
    }
    for (size_t i = 0; i < old.size(); ++i)
        old[i] ? setenv(names[i], old[i]->c_str(), 1) : unsetenv(names[i]);
}

TEST(SettingsFile, EveryValueReadsBackAsWritten)
{
    KestoTest::TempConfigHome home;
    // The values try the limits of the text format: quotes, backslashes, line breaks and control
    // bytes inside a text, "=" and brackets inside a name, a section several levels deep. An
    // integer of two bytes must stay two bytes long and not be filled up to four, and a binary
    // value may have no bytes at all.
    const struct
    {
        std::string section;
        std::string name;
        SettingValue value;
    } cases[] = {
        {"", "MusicVolume", Dword(85)},
        {"", "Negative", Dword(0xFFFFFFFFu)},
        {"", "Empty", Text("")},
        {"", "Quoted", Text("say \"hi\" \\ [x] = y")},
        {"", "Bytes", Text(std::string("tab\tnl\ncr\r\x01\xff\xe9", 12))},
        {"", "Odd=Name [1]", Dword(7)},
        {"Test3D", "RuntimeError", Text("CreateDevice: E_FAIL")},
        {"Deep\\Sub\\Key", "Blob", {Kesto::Platform::kSettingBinary, {0, 1, 2, 0xfe}}},
        {"", "ShortDword", {Kesto::Platform::kSettingInteger, {1, 2}}},
        {"", "NoData", {Kesto::Platform::kSettingBinary, {}}},
    };
    // Nothing has made the folder "k" yet, so Save has to create it.
    std::string path = (home.Folder() / "k/settings.ini").string();
    SettingsFile written(path);
    for (const auto& c : cases)
        written.Set(c.section, c.name, c.value);
    ASSERT_TRUE(written.Save());

    // A second object is used so that the values can come only from the file, not from what Set
    // left in memory.
    SettingsFile read(path);
    ASSERT_EQ(read.Load(), SettingsFile::LoadResult::Loaded);
    for (const auto& c : cases) {
        const SettingValue* value = read.Find(c.section, c.name);
        ASSERT_NE(value, nullptr) << c.section << "\\" << c.name;
        EXPECT_EQ(*value, c.value) << c.section << "\\" << c.name;
    }
    // Names and sections ignore ASCII case, as registry names do.
    EXPECT_NE(read.Find("TEST3D", "runtimeerror"), nullptr);
    // MusicVolume was set in the unnamed section; a lookup in a named section does not fall back
    // to it.
    EXPECT_EQ(read.Find("Test3D", "MusicVolume"), nullptr);
}

TEST(SettingsFile, SaveLeavesNoTemporaryFileAndReplacesTheOldOne)
{
    KestoTest::TempConfigHome home;
    fs::path path = home.Folder() / "a/b/settings.ini";
    SettingsFile file(path.string());
    file.Set("", "X", Dword(1));
    ASSERT_TRUE(file.Save());
    // Saving again over an existing file is the point here: the second save must replace the first
    // and leave nothing else in the folder.
    file.Set("", "X", Dword(2));
    ASSERT_TRUE(file.Save());
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "settings.ini");
    }
    EXPECT_EQ(entries, 1);
    // The number is written in decimal. The line break in the pattern keeps it from matching a
    // longer number such as 20.
    EXPECT_NE(ReadFile(path).find("X=dword:2\n"), std::string::npos);
}

TEST(SettingsFile, SaveReportsFailure)
{
    KestoTest::TempConfigHome home;
    // A plain file where the folder should be: nothing can be written below it.
    WriteFile(home.Folder() / "blocked", "x");
    SettingsFile file((home.Folder() / "blocked/settings.ini").string());
    file.Set("", "X", Dword(1));
    EXPECT_FALSE(file.Save());
    EXPECT_FALSE(SettingsFile("").Save());
}

TEST(SettingsFile, MissingFileGivesNoValuesQuietly)
{
    KestoTest::TempConfigHome home;
    SettingsFile file((home.Folder() / "none/settings.ini").string());
    // A first start has no settings file, so this case must be told from damage by its result and
    // must print nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(file.Load(), SettingsFile::LoadResult::Missing);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SettingsFile, DamagedFileGivesDefaultsOneWarningAndIsKeptAside)
{
    // A whole file begins with the header and closes with "# end". The first case keeps 30
    // characters: 19 for the header line and 11 for "MusicVolume", so the cut falls just before
    // "=". The second case leaves only valid lines, and just the absent end mark shows that
    // something was lost.
    const std::string good = "# Kesto settings 1\nMusicVolume=dword:85\n[Test3D]\nA=sz:\"x\"\n# end\n";
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"cut in the middle of a line", good.substr(0, 30)},
        {"cut after a whole line", good.substr(0, good.find("[Test3D]"))},
        {"no header", "MusicVolume=dword:85\n# end\n"},
        {"empty file", ""},
        {"unknown type", "# Kesto settings 1\nA=float:1.5\n# end\n"},
        {"dword too large", "# Kesto settings 1\nA=dword:4294967296\n# end\n"},
        {"dword with sign", "# Kesto settings 1\nA=dword:-1\n# end\n"},
        {"unterminated text", "# Kesto settings 1\nA=sz:\"abc\n# end\n"},
        {"bad escape", "# Kesto settings 1\nA=sz:\"\\q1\"\n# end\n"},
        {"escape cut short", "# Kesto settings 1\nA=sz:\"\\x4\"\n# end\n"},
        {"odd hex", "# Kesto settings 1\nA=hex(3):abc\n# end\n"},
        {"line without =", "# Kesto settings 1\njunk\n# end\n"},
        {"bad section", "# Kesto settings 1\n[open\n# end\n"},
        {"binary junk", std::string("\0\xff\x01\n", 4)},
    };
    for (const auto& c : cases) {
        // Each case has a fresh folder, so the name ending in ".corrupt" is still free; in a
        // shared folder the second damaged file would get another name.
        KestoTest::TempConfigHome home;
        fs::path path = home.Folder() / "settings.ini";
        WriteFile(path, c.text);
        SettingsFile file(path.string());
        // Set before loading, to prove that a failed load also drops what the object already held.
        file.Set("", "Stale", Dword(1));
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.Load(), SettingsFile::LoadResult::Corrupt) << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        // Finding the prefix at position 0 means that the output starts with it; the single line
        // break counted next means there is only one warning.
        EXPECT_EQ(err.rfind("WARNING: ", 0), 0u) << c.what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
        EXPECT_EQ(file.Find("", "Stale"), nullptr) << c.what;
        // Loading is all or nothing: even the cut file whose MusicVolume line is valid yields no
        // value.
        EXPECT_EQ(file.Find("", "MusicVolume"), nullptr) << c.what;
        EXPECT_FALSE(fs::exists(path)) << c.what;
        // The damaged file is moved, not rewritten: its old path is free and its bytes are
        // unchanged under the new name.
        EXPECT_EQ(ReadFile(path.string() + ".corrupt"), c.text) << c.what;
    }
}

TEST(SettingsFile, OversizedFileIsRefused)
{
    KestoTest::TempConfigHome home;
    fs::path path = home.Folder() / "settings.ini";
    // The filler between header and end mark is 2 << 20 characters, that is 2097152.
    WriteFile(path, "# Kesto settings 1\n" + std::string(2 << 20, '#') + "\n# end\n");
    SettingsFile file(path.string());
    testing::internal::CaptureStderr();
    EXPECT_EQ(file.Load(), SettingsFile::LoadResult::Corrupt);
    // Ends the capture and drops the text; the wording of the warning does not matter to this
    // test.
    testing::internal::GetCapturedStderr();
}

TEST(SettingsFile, PipesAndDevicesAreSetAsideUnread)
{
    // A pipe would block the start for ever, /dev/zero would never end.
    const struct
    {
        const char* what;
        // Makes the special file at the given path; a failed mkfifo is reported from inside the
        // function.
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"pipe", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KestoTest::TempConfigHome home;
        fs::path path = home.Folder() / "settings.ini";
        c.make(path);
        SettingsFile file(path.string());
        testing::internal::CaptureStderr();
        // That this call returns at all is half of the test: the type must be checked before the
        // file is opened for reading.
        EXPECT_EQ(file.Load(), SettingsFile::LoadResult::Corrupt);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
        file.Set("", "MusicVolume", Dword(85));
        EXPECT_TRUE(file.Save());
        // symlink_status looks at the entry itself and does not follow a link, so Save must have
        // put a real file here instead of writing through to /dev/zero.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        // The name beside it holds no regular file, so nothing was read from the pipe or device
        // and copied there.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(path.string() + ".corrupt")));
    }
}

TEST(SettingsFile, DamagedFilesKeptAsideNeverReplaceEachOther)
{
    KestoTest::TempConfigHome home;
    fs::path path = home.Folder() / "settings.ini";
    // Both rounds use the same folder and path, so the second damaged file meets the one already
    // set aside. Neither text has the header, so both count as damaged.
    for (const std::string text : {"first", "second"}) {
        WriteFile(path, text);
        SettingsFile file(path.string());
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.Load(), SettingsFile::LoadResult::Corrupt);
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(ReadFile(path.string() + ".corrupt"), "first");
    EXPECT_EQ(ReadFile(path.string() + ".corrupt1"), "second");
}

TEST(SettingsFile, LoadRemovesWhatKilledSavesLeftBehind)
{
    KestoTest::TempConfigHome home;
    fs::path path = home.Folder() / "settings.ini";
    WriteFile(path, "# Kesto settings 1\nMusicVolume=dword:85\n# end\n");
    // A child that has ended: its number names no process (until the system reuses it).
    const pid_t gone = fork();
    // The child leaves by _exit, so that it neither runs the test program's exit handlers nor
    // flushes buffers copied from the parent.
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    // The child must be waited for: until then its number still belongs to a process, and the file
    // named after it would not count as left behind.
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string stale = path.string() + ".tmp" + std::to_string(gone);
    // This process is not saving at the moment, so a file with its own number can only be a
    // leftover, perhaps of an earlier process that had the same number.
    const std::string ours = path.string() + ".tmp" + std::to_string(getpid());
    // A process that runs (this test's parent) may be saving right now: its file stays.
    const std::string running = path.string() + ".tmp" + std::to_string(getppid());
    // Shares the beginning ".tmp" but has no process number after it, so a match on the beginning
    // alone would remove it wrongly.
    const std::string unrelated = path.string() + ".tmpl";
    for (const std::string& name : {stale, ours, running, unrelated})
        WriteFile(name, "half");

    SettingsFile file(path.string());
    EXPECT_EQ(file.Load(), SettingsFile::LoadResult::Loaded);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_TRUE(fs::exists(path));
}

} // namespace
