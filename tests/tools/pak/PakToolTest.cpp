#include "tools/pak/PakTool.h"

#include "engine/pak/PakInterface.h"
#include "tests/engine/pak/PakTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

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

TEST(PakTool, PacksAFolderInKeyOrderWithBackslashesAndFileTimes)
{
    ScratchFolder folder;
    WritePlainFile("src/cfg/ui.xml", "<ui/>");
    WritePlainFile("src/Music/b.ogg", "bb");
    WritePlainFile("src/music/a.ogg", "a");
    WritePlainFile("src/readme.txt", "hello\r\n");
    WritePlainFile("src/empty.bin", "");
    const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    std::filesystem::last_write_time("src/cfg/ui.xml", when);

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

    PakFindData data;
    PakSearchHandle search = pak.FindFirst("cfg\\ui*", &data);
    ASSERT_NE(search, nullptr);
    const uint64_t unixSeconds =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::file_clock::to_sys(when).time_since_epoch())
                                  .count());
    EXPECT_EQ(data.lastWriteTime / 10000000ull, unixSeconds + 11644473600ull);
    pak.FindClose(search);

    ToolRun list = RunTool({"list", "out.pak"});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_NE(list.out.find("         5  "), std::string::npos);
    EXPECT_NE(list.out.find("  cfg\\ui.xml\n"), std::string::npos);
    EXPECT_LT(list.out.find("music\\a.ogg"), list.out.find("Music\\b.ogg"));
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 5);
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
    WritePlainFile("clash/File.txt", "1");
    WritePlainFile("clash/FILE.TXT", "2");
    WritePlainFile("long/subdir/" + std::string(250, 'n'), "x"); // 257 bytes with its folder
    WritePlainFile("notpak.bin", "plain bytes");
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
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0] + " " + c.arguments.back());
        ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.code, c.code);
        EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists("long.pak"));
}

} // namespace
