/*
 * Tests the archive tool by calling its entry function in the test process, with string streams
 * standing in for the console, and then opening the archives through PakInterface, a separate path
 * from the tool's own listing. Each test declares its ScratchFolder before it writes anything,
 * because the files are named by relative paths. Where entry times matter, a SourceDateEpoch
 * object must be alive before the pack command runs, since the tool takes the time from the
 * environment.
 */
#include "tools/pak/PakTool.h"

#include "engine/pak/PakInterface.h"
#include "tests/engine/pak/PakTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one call of the tool gave back. Output and errors are kept apart, so a test can demand that
// a failing command prints nothing on its normal output.
struct ToolRun
{
    int code;
    std::string out;
    std::string err;
};

ToolRun RunTool(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    int code = RunPakTool(arguments, out, err);
    return {code, out.str(), err.str()};
}

// Reads in binary mode so that archives compare byte for byte. A missing file gives an empty
// string.
std::string ReadPlainFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets or clears SOURCE_DATE_EPOCH for one test and restores it afterwards.
class SourceDateEpoch
{
public:
    explicit SourceDateEpoch(const char* value)
    {
        // The old value is copied into a string before the variable changes, because the pointer
        // from getenv may stop being valid after setenv.
        if (const char* old = std::getenv("SOURCE_DATE_EPOCH"))
            mOld = old;
        // A null value removes the variable, which is a different case from setting it to an empty
        // text.
        if (value)
            setenv("SOURCE_DATE_EPOCH", value, 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
    }
    ~SourceDateEpoch()
    {
        if (mOld)
            setenv("SOURCE_DATE_EPOCH", mOld->c_str(), 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
    }

private:
    // Empty when the variable was not set at all, so the destructor can remove it again instead of
    // leaving it defined.
    std::optional<std::string> mOld;
};

// Lists the stored times in directory order. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value; if the archive does not open, the caller's comparison with the
// expected times fails as well.
std::vector<uint64_t> EntryTimes(const std::string& archive)
{
    PakInterface pak;
    EXPECT_TRUE(pak.AddPakFile(archive));
    std::vector<uint64_t> times;
    // The listing can also hold a record for the archive itself, which is not a packed file and
    // has to be left out.
    for (const PakEntryInfo& entry : pak.ListEntries())
        if (!entry.isWholeArchive)
            times.push_back(entry.fileTime);
    return times;
}

TEST(PakTool, PacksAFolderInKeyOrderWithBackslashes)
{
    ScratchFolder folder;
    SourceDateEpoch epoch(nullptr);
    WritePlainFile("src/cfg/ui.xml", "<ui/>");
    WritePlainFile("src/Music/b.ogg", "bb");
    WritePlainFile("src/music/a.ogg", "a");
    WritePlainFile("src/readme.txt", "hello\r\n");
    // A file without data takes no room, so the next entry may share its offset; the check below
    // accepts equal neighbours.
    WritePlainFile("src/empty.bin", "");

    ToolRun pack = RunTool({"pack", "src", "out.pak"});
    ASSERT_EQ(pack.code, 0) << pack.err;

    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("out.pak"));
    std::vector<std::string> names;
    std::vector<int32_t> offsets;
    for (const PakEntryInfo& entry : pak.ListEntries()) {
        if (!entry.isWholeArchive) {
            names.push_back(entry.name);
            offsets.push_back(entry.offset);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"cfg\\ui.xml", "empty.bin", "music\\a.ogg", "Music\\b.ogg",
                                               "readme.txt"}));
    // Data lies in directory order, so offsets rise with the keys.
    EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));

    ToolRun list = RunTool({"list", "out.pak"});
    ASSERT_EQ(list.code, 0) << list.err;
    // The 5 is the length of "<ui/>". With the variable unset the stored time is 0, which the list
    // shows as the start of 1970.
    EXPECT_NE(list.out.find("         5  1970-01-01 00:00:00  cfg\\ui.xml\n"), std::string::npos);
    EXPECT_LT(list.out.find("music\\a.ogg"), list.out.find("Music\\b.ogg"));
    // One line per packed file and nothing else, so neither a heading nor a total may be added
    // without changing this.
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 5);
}

// Every entry carries one fixed time, whatever the files' own times: SOURCE_DATE_EPOCH when it
// is a number of seconds, else 0.
TEST(PakTool, StampsEveryEntryWithTheSourceDateEpochOrZero)
{
    // Entry times count steps of 100 nanoseconds from the year 1601, and this is the count at the
    // start of 1970. One second is 10000000 steps, so 86400 seconds give 116444736000000000 +
    // 864000000000 = 116445600000000000.
    constexpr uint64_t unixEpoch = 116444736000000000ull;
    struct Case
    {
        const char* epoch;
        uint64_t fileTime;
    };
    const Case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"86400", unixEpoch + 86400ull * 10000000ull},
        {"1700000000", unixEpoch + 1700000000ull * 10000000ull},
        {"soon", 0},
        {"-5", 0},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        SourceDateEpoch epoch(c.epoch);
        WritePlainFile("src/a.txt", "a");
        WritePlainFile("src/b/c.txt", "c");
        // Makes the two files' own times differ widely, so equal stamps can only come from the
        // tool.
        std::filesystem::last_write_time("src/a.txt", std::filesystem::file_time_type::clock::now() -
                                                          std::chrono::hours(5000));
        ToolRun pack = RunTool({"pack", "src", "out.pak"});
        ASSERT_EQ(pack.code, 0) << pack.err;
        EXPECT_EQ(EntryTimes("out.pak"), (std::vector<uint64_t>{c.fileTime, c.fileTime}))
            << (c.epoch ? c.epoch : "(unset)");
    }
}

// Packing the same contents again gives the same bytes and leaves the archive file untouched,
// so the build sees no change; a changed file replaces the archive.
TEST(PakTool, RepackingUnchangedContentsLeavesTheArchiveAlone)
{
    ScratchFolder folder;
    SourceDateEpoch epoch(nullptr);
    WritePlainFile("src/cfg/ui.xml", "<ui/>");
    WritePlainFile("src/x.bin", "xyz");
    ASSERT_EQ(RunTool({"pack", "src", "out.pak"}).code, 0);
    const std::string first = ReadPlainFile("out.pak");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(100);
    std::filesystem::last_write_time("out.pak", old);

    // A file touched but not changed.
    std::filesystem::last_write_time("src/x.bin", std::filesystem::file_time_type::clock::now());
    ASSERT_EQ(RunTool({"pack", "src", "out.pak"}).code, 0);
    EXPECT_EQ(ReadPlainFile("out.pak"), first);
    EXPECT_EQ(std::filesystem::last_write_time("out.pak"), old);

    // The new text has the same length as the old, so a comparison by size alone would miss the
    // change.
    WritePlainFile("src/x.bin", "xyw");
    ASSERT_EQ(RunTool({"pack", "src", "out.pak"}).code, 0);
    EXPECT_NE(ReadPlainFile("out.pak"), first);
    EXPECT_NE(std::filesystem::last_write_time("out.pak"), old);
    EXPECT_FALSE(std::filesystem::exists("out.pak.tmp"));
}

TEST(PakTool, CatReadsAsTheGameDoesWithTheLastArchiveWinning)
{
    ScratchFolder folder;
    WritePlainFile("a/cfg/ui.xml", "from a");
    WritePlainFile("a/only-a.txt", "line\r\n");
    WritePlainFile("b/CFG/UI.XML", "from b");
    WritePlainFile("loose.txt", "loose");
    ASSERT_EQ(RunTool({"pack", "a", "a.pak"}).code, 0);
    ASSERT_EQ(RunTool({"pack", "b", "b.pak"}).code, 0);

    // The last argument is the name to read and those before it are archives, searched so that a
    // later one wins. Names match whatever their case and slash direction. A name that no archive
    // holds is read from disk, and an archive that cannot be opened does not stop that.
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        std::string out;
    } cases[] = {
        {{"cat", "a.pak", "b.pak", "cfg/ui.xml"}, 0, "from b"},
        {{"cat", "b.pak", "a.pak", "Cfg\\Ui.Xml"}, 0, "from a"},
        {{"cat", "a.pak", "b.pak", "only-a.txt"}, 0, "line\r\n"},
        {{"cat", "a.pak", "loose.txt"}, 0, "loose"},
        {{"cat", "a.pak", "missing.txt"}, 1, ""},
        {{"cat", "not-there.pak", "loose.txt"}, 0, "loose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(PakTool, RefusesWhatItCannotPackOrRead)
{
    ScratchFolder folder;
    // Both files can exist only where file names are case-sensitive, but inside an archive their
    // names would be the same key.
    WritePlainFile("clash/File.txt", "1");
    WritePlainFile("clash/FILE.TXT", "2");
    WritePlainFile("long/subdir/" + std::string(250, 'n'), "x"); // 257 bytes with its folder
    WritePlainFile("notpak.bin", "plain bytes");
    // Code 1 means that a well-formed command failed at its work, code 2 that the command line
    // itself was wrong.
    struct Case
    {
        std::vector<std::string> arguments;
        int code;
        std::string errorPart;
    } cases[] = {
        {{"pack", "clash", "clash.pak"}, 1, "differ only in case"},
        {{"pack", "long", "long.pak"}, 1, "255"},
        {{"pack", "missing", "missing.pak"}, 1, "not a folder"},
        {{"pack", "clash", "/no/such/folder/x.pak"}, 1, ""},
        {{"list", "notpak.bin"}, 1, "not a readable archive"},
        {{"list"}, 2, "usage"},
        {{"frobnicate", "x"}, 2, "usage"},
        {{}, 2, "usage"},
    };
    for (const Case& c : cases) {
        // The row without arguments needs its own label, because back() on an empty vector is
        // undefined.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0] + " " + c.arguments.back());
        ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    }
    // The name is refused before an archive is left on disk, so no half-made file remains.
    EXPECT_FALSE(std::filesystem::exists("long.pak"));
}

} // namespace
