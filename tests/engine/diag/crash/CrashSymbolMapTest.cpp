#include "engine/diag/CrashSymbolMap.h"

#include "tests/engine/diag/crash/CrashProbeRun.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace Kesto {
namespace {

using CrashTests::ProbeFolder;
using CrashTests::RunProbe;
using ::testing::HasSubstr;

std::string Logical(CrashAddress address)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%08X", address.section, address.offset);
    return text;
}

// The probe's functions, each with its logical address as the probe itself computes it.
std::map<std::string, CrashAddress> ProbeAddresses()
{
    ProbeFolder folder("addresses", false);
    EXPECT_EXIT(RunProbe(folder.Path(), "addresses"), ::testing::ExitedWithCode(0), "");
    std::map<std::string, CrashAddress> addresses;
    std::istringstream lines(folder.Read("addresses.txt"));
    std::string name, logical;
    while (lines >> name >> logical) {
        CrashAddress address;
        address.section = static_cast<uint32_t>(std::stoul(logical.substr(0, 4), nullptr, 16));
        address.offset = static_cast<uint32_t>(std::stoul(logical.substr(5), nullptr, 16));
        addresses[name] = address;
    }
    return addresses;
}

size_t LongestLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    size_t longest = 0;
    while (std::getline(in, line))
        longest = std::max(longest, line.size());
    return longest;
}

// The map the real linker wrote for the probe: global, static (named only by its own code
// section), template and very long template names, and a function behind the long line.
TEST(CrashSymbolMap, ResolvesTheProbesFunctionsFromItsLinkerMap)
{
    ASSERT_GT(LongestLine(CRASH_PROBE_MAP), 4095u) << "the map must hold a line longer than 4095 characters";
    CrashSymbolMap map;
    ASSERT_TRUE(map.Load(CRASH_PROBE_MAP));
    std::map<std::string, CrashAddress> addresses = ProbeAddresses();

    struct Case
    {
        const char* function;
        std::string name;
    };
    const Case cases[] = {
        {"global", "CrashWithAccessViolation()"},
        {"static", "ReadTruncatedMapping()"},
        {"template", "int TrapIn<int>(int)"},
        {"after", "AfterTheLongName(int)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        ASSERT_EQ(addresses.count(c.function), 1u);
        CrashAddress address = addresses[c.function];
        EXPECT_EQ(address.section, 1u);
        EXPECT_EQ(map.Resolve(address), c.name);
        EXPECT_EQ(map.Resolve({address.section, address.offset + 3}), c.name + "+0x3");
    }

    ASSERT_EQ(addresses.count("long"), 1u);
    std::optional<std::string> longName = map.Resolve(addresses["long"]);
    ASSERT_TRUE(longName.has_value());
    // The demanglers give up on names this long; the linker's name is kept as it stands.
    EXPECT_THAT(*longName, ::testing::AnyOf(::testing::StartsWith("int LongNamedFunction<"),
                                            ::testing::StartsWith("_Z17LongNamedFunction")));
    EXPECT_THAT(
        *longName,
        HasSubstr(
            "ProbeTypeWithAVeryLongNameSoThatTheMangledAndDemangledNamesGrowBeyondAnyFixedLineBuffer59"));
    EXPECT_GT(longName->size(), 4095u);

    // A runtime library function lies in another module: the program's map cannot name it.
    ASSERT_EQ(addresses.count("library"), 1u);
    EXPECT_NE(addresses["library"].section, 1u);
    EXPECT_FALSE(map.Resolve(addresses["library"]).has_value());
}

class CrashSymbolMapRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map.AddSection(0x100, 0x200); // .text 0x100..0x300
        map.AddSection(0x400, 0x100); // .data 0x400..0x500
        map.AddSymbol({1, 0x100}, "first()");
        map.AddSymbol({1, 0x200}, "second()");
        map.AddSymbol({1, 0x480}, "gData");
        map.AddSymbol({3, 0x100}, "elsewhere()");
    }
    CrashSymbolMap map;
};

TEST_F(CrashSymbolMapRules, ResolvesByTheNearestSymbolBelow)
{
    struct Case
    {
        CrashAddress address;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{1, 0x120}, "first()+0x20"},  {{1, 0x100}, "first()"},    {{1, 0x200}, "second()"},
        {{1, 0x2FF}, "second()+0xFF"}, {{1, 0x0FF}, std::nullopt}, // below the first symbol
        {{1, 0x300}, std::nullopt},                                // past its output section
        {{1, 0x380}, std::nullopt},                                // between output sections
        {{1, 0x490}, "gData+0x10"},    {{1, 0x900}, std::nullopt}, // above the last symbol of its module
        {{2, 0x120}, std::nullopt},  // nearest symbol below is in another module
        {{3, 0x100}, "elsewhere()"}, // other modules resolve by module alone
        {{0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Logical(c.address));
        EXPECT_EQ(map.Resolve(c.address), c.expected);
    }
}

TEST_F(CrashSymbolMapRules, RewritesEveryLogicalAddressButNothingElse)
{
    map.AddSourceLine({1, 0x118}, {"main.cpp", 17});
    map.AddSourceLine({1, 0x140}, {"main.cpp", 19});
    std::string report = "Logical Address: 0001:00000120\n"
                         "00007FFE00000010 0000555500000200 0001:00000200 game\n"
                         "00007FFE00000020 00007F0000001000 0021:00027249 libc.so.6\n"
                         "RAX:0000000000000120 RBX:0000000000000001\n"
                         "CS:0033 SS:002B FS:0000 GS:0000\n"
                         "Flags:0000000000010246\n"
                         "Time Loaded: 00:01:02\n";
    map.Rewrite(report);
    EXPECT_EQ(report, "Logical Address: first()+0x20\n    main.cpp line 17 +0x8\n"
                      "00007FFE00000010 0000555500000200 second() game\n"
                      "00007FFE00000020 00007F0000001000 0021:00027249 libc.so.6\n"
                      "RAX:0000000000000120 RBX:0000000000000001\n"
                      "CS:0033 SS:002B FS:0000 GS:0000\n"
                      "Flags:0000000000010246\n"
                      "Time Loaded: 00:01:02\n");
}

TEST_F(CrashSymbolMapRules, SourceLinesOnlyInsideTheResolvedFunction)
{
    // The line known for first() must not be shown for an address in second() (whose own
    // first line entry lies further on).
    map.AddSourceLine({1, 0x118}, {"main.cpp", 17});
    map.AddSourceLine({1, 0x280}, {"second.cpp", 30});
    std::string report = "at 0001:00000210\n";
    map.Rewrite(report);
    EXPECT_EQ(report, "at second()+0x10\n");
}

TEST_F(CrashSymbolMapRules, SourceLinesByTheSymbolLookupsRule)
{
    map.AddSourceLine({1, 0x110}, {"first.cpp", 4});
    map.AddSourceLine({1, 0x118}, {"first.cpp", 5});
    map.AddSourceLine({1, 0x210}, {"second.cpp", 9});
    struct Case
    {
        uint32_t offset;
        const char* expected;
    };
    const Case cases[] = {
        {0x110, "first()+0x10\n    first.cpp line 4 +0x0"},
        {0x11C, "first()+0x1C\n    first.cpp line 5 +0x4"},
        {0x104, "first()+0x4"}, // below the first line entry
        {0x210, "second()+0x10\n    second.cpp line 9 +0x0"},
        {0x250, "second()+0x50"}, // above every line entry: no line of other code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string report = Logical({1, c.offset});
        map.Rewrite(report);
        EXPECT_EQ(report, c.expected);
    }
}

TEST(CrashSymbolMap, FindsLogicalAddressesInOrder)
{
    std::vector<CrashAddress> found =
        CrashSymbolMap::FindAddresses("x 0001:00000010 y 0022:ABCDEF01 RAX:12 zz:");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (CrashAddress{1, 0x10}));
    EXPECT_EQ(found[1], (CrashAddress{0x22, 0xABCDEF01}));
}

// The shapes of GNU ld's map text, written here so each one is pinned down.
TEST(CrashSymbolMap, ParsesTheShapesOfLinkerMapLines)
{
    std::string longName(5000, 'x');
    std::string text =
        "Discarded input sections\r\n"
        "\r\n"
        " .text._Z9discardedv\r\n"
        "                0x0000000000000000       0x10 old.o\r\n"
        "\r\n"
        "Linker script and memory map\r\n"
        "\r\n"
        "                0x0000000000001000                . = ALIGN (CONSTANT (MAXPAGESIZE))\r\n"
        "                [!provide]                        PROVIDE (__executable_start = .)\r\n"
        "\r\n"
        ".text           0x0000000000001000      0x800\r\n"
        " *(.text .stub .text.*)\r\n"
        " .text          0x0000000000001000       0x40 start.o\r\n"
        "                0x0000000000001000                _start\r\n"
        " *fill*         0x0000000000001040       0x10 \r\n"
        " .text._ZL6helperi\r\n"
        "                0x0000000000001050       0x20 game.o\r\n"
        " .text.unlikely._Z4coldv\r\n"
        "                0x0000000000001070       0x10 game.o\r\n"
        " .text.unlikely 0x0000000000001080       0x10 game.o\r\n"
        " .text._Z4longv 0x0000000000001100       0x20 game.o\r\n"
        "                0x0000000000001100                " +
        longName +
        "\r\n"
        "                0x0000000000001200                _Z7mangledPKc\r\n"
        "                0x0000000000001300                Kesto::Widget::operator=(Kesto::Widget const&)\r\n"
        "                0x0000000000001400                _etext = .\r\n"
        "\r\n"
        ".data           0x0000000000003000      0x100\r\n"
        "                0x0000000000003010                gCounter\r\n"
        "                0x0000000000003080                gLast\r\n";
    std::istringstream in(text);
    CrashSymbolMap map;
    map.Parse(in);

    struct Case
    {
        uint32_t offset;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {0x1004, "_start+0x4"},
        {0x1050, "helper(int)"},
        {0x1074, "cold()+0x4"},
        {0x1088, "game.o+0x8"},           // ".text.unlikely" alone names no function, only its object
        {0x1100, longName},               // the long line is read whole...
        {0x1200, "mangled(char const*)"}, // ...and so is everything after it
        {0x1300, "Kesto::Widget::operator=(Kesto::Widget const&)"},
        {0x1400, "Kesto::Widget::operator=(Kesto::Widget const&)+0x100"}, // an assignment is no symbol
        {0x1900, std::nullopt},                                           // past .text
        {0x3014, "gCounter+0x4"},
        {0x3084, std::nullopt}, // above the last symbol
        {0x0FF0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(map.Resolve({1, c.offset}), c.expected);
    }
    EXPECT_EQ(map.SymbolCount(), 8u) << "the discarded section must not count";
}

// Without function sections the map lists only global symbols: code of a static function lies
// in its object's part of .text, behind another object's global symbol, which must not name it.
TEST(CrashSymbolMap, StaticFunctionsAreNotGivenAnotherObjectsName)
{
    std::istringstream in(
        "Linker script and memory map\n"
        "\n"
        ".text           0x0000000000001000      0x400\n"
        " .text._ZN4Game6UpdateEv\n"
        "                0x0000000000001000       0x80 game/libgame.a(Game.cpp.o)\n"
        "                0x0000000000001000                Game::Update()\n"
        " .text          0x0000000000001080      0x100 platform/libkesto_platform.a(Clock.cpp.o)\n"
        "                0x0000000000001100                Kesto::Platform::SystemClock()\n");
    CrashSymbolMap map;
    map.Parse(in);
    map.AddDebugFunctionName({1, 0x10A0}, "(anonymous namespace)::NowMs()");
    map.AddSourceLine({1, 0x10A0}, {"Clock.cpp", 31});

    struct Case
    {
        uint32_t offset;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {0x1010, "Game::Update()+0x10"},
        {0x1090, "libkesto_platform.a(Clock.cpp.o)+0x10"},
        {0x10A0, "(anonymous namespace)::NowMs()"},
        {0x1100, "Kesto::Platform::SystemClock()"},
        {0x1110, "Kesto::Platform::SystemClock()+0x10"}, // inside the last symbol of the map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(map.Resolve({1, c.offset}), c.expected);
    }
    std::string report = "Logical Address: 0001:000010A0\n";
    map.Rewrite(report);
    EXPECT_EQ(report, "Logical Address: (anonymous namespace)::NowMs()\n    Clock.cpp line 31 +0x0\n");
}

TEST(CrashSymbolMap, ReadsTheFirstMapFileByName)
{
    CrashTests::ProbeFolder folder("find-map", false);
    EXPECT_EQ(FindFirstMapFile(folder.Path().string()), "");
    std::ofstream(folder.Path() / "b.map") << "";
    std::ofstream(folder.Path() / "a.map") << "";
    std::ofstream(folder.Path() / "0.txt") << "";
    std::filesystem::create_directory(folder.Path() / "0.map");
    EXPECT_EQ(FindFirstMapFile(folder.Path().string()), (folder.Path() / "a.map").string());
    EXPECT_EQ(FindFirstMapFile((folder.Path() / "missing").string()), "");
}

TEST(CrashSymbolMap, MissingFileLoadsNothing)
{
    CrashSymbolMap map;
    EXPECT_FALSE(map.Load("/nonexistent/crash-probe.map"));
    EXPECT_EQ(map.SymbolCount(), 0u);
}

} // namespace
} // namespace Kesto
