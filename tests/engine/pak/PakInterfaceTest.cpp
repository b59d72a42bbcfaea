/*
 * Builds small archives and plain files in a scratch folder, mounts the archives and checks how
 * lookups, reads, seeks, listings and searches answer. The fixture makes that folder the current
 * one before its PakInterface exists, so the relative names in the tests resolve inside it. Some
 * tests call the instance directly. Others go through ReadThroughPak, whose free functions take no
 * instance and reach the fixture's one, the first to register. Damaged archives are put together
 * byte by byte, because the normal writer produces only well-formed ones.
 */
#include "engine/pak/PakInterface.h"

#include "tests/engine/pak/PakTestSupport.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Kesto;

namespace {

class PakInterfaceTest : public ::testing::Test
{
protected:
    // Declared before pak on purpose of order: members are built top down and destroyed bottom up.
    // The current folder is therefore switched before pak is constructed, and the folder is
    // deleted only after pak is gone.
    ScratchFolder folder;
    PakInterface pak;

    // Mounts a one-file archive and opens that file.
    PakFile* OpenSingle(const std::string& content)
    {
        // The checks here are EXPECT, since ASSERT expands to a plain return and cannot be used in
        // a function that returns a value. A failed open therefore reaches the caller as null. The
        // caller closes the returned record.
        WriteArchive("one.pak", {Entry("file.bin", content)});
        EXPECT_TRUE(pak.AddPakFile("one.pak"));
        PakFile* file = pak.OpenFile("file.bin", "rb");
        EXPECT_NE(file, nullptr);
        return file;
    }
};

TEST_F(PakInterfaceTest, LookupsFindTheStoredEntryWhateverTheSpelling)
{
    // The stored names mix case and use backslashes, so a hit for images/logo.png shows that the
    // stored name and the requested path are both folded to the same key.
    WriteArchive("data.pak", {Entry("cfg\\ui.xml", "archived ui"), Entry("images\\Logo.PNG", "logo")});
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    WritePlainFile(folder.Path() / "plain.txt", "plain text");

    // An absolute path into the current folder. It matches because the folder part is stripped,
    // leaving the same key as the relative spelling.
    const std::string inside = folder.Path().string() + "/cfg/ui.xml";
    struct Case
    {
        std::string path;
        std::string mode;
        std::string expected;
    } cases[] = {
        {"cfg\\ui.xml", "rb", "archived ui"},
        {"cfg/ui.xml", "rb", "archived ui"},
        {"CFG\\UI.XML", "r", "archived ui"},
        {"cfg\\sub\\..\\ui.xml", "rt", "archived ui"},
        {"cfg//\\ui.xml", "RB", "archived ui"},
        {"images/logo.png", "Rt", "logo"},
        {inside, "rb", "archived ui"},
        // A single dot segment stays in the key, so this goes to the (empty) file system.
        {"./cfg/ui.xml", "rb", "<null>"},
        {"/nowhere/cfg/ui.xml", "rb", "<null>"},
        {"cfg\\missing.xml", "rb", "<null>"},
        {"plain.txt", "rb", "plain text"},
        {"PLAIN.TXT", "rb", "plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " mode " + c.mode);
        PakFile* file = pak.OpenFile(c.path, c.mode);
        // The marker keeps a failed open apart from a file that opens but holds nothing, which
        // would give an empty string.
        std::string got = "<null>";
        if (file != nullptr) {
            got.clear();
            char buffer[32];
            // Read returns the number of one-byte elements copied, so a final short block is
            // appended by its real length and 0 ends the loop.
            while (size_t n = pak.Read(buffer, 1, sizeof buffer, file))
                got.append(buffer, n);
            EXPECT_EQ(pak.CloseFile(file), 0);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(PakInterfaceTest, OtherModesGoToThePlainFileEvenForArchivedNames)
{
    // The same name exists in the archive and on disk with different contents, so the text read
    // back tells which source answered.
    WriteArchive("data.pak", {Entry("cfg\\ui.xml", "archived")});
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    WritePlainFile(folder.Path() / "cfg" / "ui.xml", "plain");

    PakFile* update = pak.OpenFile("cfg\\ui.xml", "r+");
    ASSERT_NE(update, nullptr);
    // A null entry marks a record that is backed by a plain file and not by archive data.
    EXPECT_EQ(update->entry, nullptr);
    char buffer[16] = {};
    // Sixteen bytes are requested but the plain file holds five, so the count is 5. The archived
    // text would have given 8.
    EXPECT_EQ(pak.Read(buffer, 1, sizeof buffer, update), 5u);
    EXPECT_EQ(std::string(buffer, 5), "plain");
    EXPECT_EQ(pak.CloseFile(update), 0);

    PakFile* write = pak.OpenFile("CFG\\UI.XML", "w");
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->entry, nullptr);
    EXPECT_EQ(pak.CloseFile(write), 0);
    // The existing plain file was found case-insensitively and truncated; the archive is untouched.
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "cfg" / "ui.xml"), 0u);
    // The default mode of ReadThroughPak is "rb", which looks in the archive first, so the now
    // empty plain file stays hidden.
    EXPECT_EQ(ReadThroughPak("cfg\\ui.xml"), "archived");
}

TEST_F(PakInterfaceTest, OnlyOpensAnsweredFromAnArchiveAreCounted)
{
    WriteArchive("data.pak", {Entry("cfg\\ui.xml", "archived")});
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    WritePlainFile(folder.Path() / "plain.txt", "plain");
    EXPECT_EQ(pak.EntryOpens(), 0u);

    struct Case
    {
        std::string path;
        std::string mode;
        uint64_t counted;
    };
    // The last row asks for an archived name with "w". That mode bypasses the archives, so the
    // counter must stay put although the key exists.
    const Case cases[] = {
        {"cfg\\ui.xml", "rb", 1}, {"CFG/UI.XML", "r", 1},  {"plain.txt", "rb", 0},
        {"missing.txt", "rb", 0}, {"cfg\\ui.xml", "w", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " mode " + c.mode);
        // Each row compares the counter with its value just before the open, so the rows don't
        // depend on what earlier ones added.
        const uint64_t before = pak.EntryOpens();
        // A null result, as for missing.txt, must not be closed.
        if (PakFile* file = pak.OpenFile(c.path, c.mode))
            pak.CloseFile(file);
        EXPECT_EQ(pak.EntryOpens() - before, c.counted);
    }
}

TEST_F(PakInterfaceTest, TheArchiveMountedLastWins)
{
    WriteArchive("data.pak",
                 {Entry("cfg\\shared.xml", "from data"), Entry("cfg\\only-data.xml", "data only")});
    // The three archives spell the shared name differently. The spellings fold to one key, so
    // these are replacements and not three separate entries.
    WriteArchive("loc.pak", {Entry("CFG\\SHARED.XML", "from loc")});
    WriteArchive("mod.pak", {Entry("cfg\\Shared.xml", "from mod")});
    // The mount order is what is tested: each later mount takes over the shared key, while
    // only-data.xml stays reachable because no later archive has that name.
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    ASSERT_TRUE(pak.AddPakFile("loc.pak"));
    ASSERT_TRUE(pak.AddPakFile("mod.pak"));

    EXPECT_EQ(ReadThroughPak("cfg/shared.xml"), "from mod");
    EXPECT_EQ(ReadThroughPak("cfg/only-data.xml"), "data only");
}

TEST_F(PakInterfaceTest, ReadCopiesWholeElementsAndStopsAtTheEnd)
{
    PakFile* file = OpenSingle("0123456789");
    uint8_t buffer[16] = {};
    // The request is 4 * 3 = 12 bytes with 10 left. All 10 are copied, and the result is 10 / 4 =
    // 2 whole elements. The position counts bytes, so it ends at 10 and not at 8.
    EXPECT_EQ(pak.Read(buffer, 4, 3, file), 2u); // 10 bytes copied, two whole elements
    EXPECT_EQ(std::string(buffer, buffer + 10), "0123456789");
    EXPECT_EQ(pak.Tell(file), 10);
    EXPECT_NE(pak.AtEnd(file), 0);
    EXPECT_EQ(pak.Read(buffer, 1, 1, file), 0u);

    pak.Seek(file, 0, SEEK_SET);
    // A zero element size or a zero count returns 0 and leaves the position alone. The size must
    // not be used as a divisor in that case.
    EXPECT_EQ(pak.Read(buffer, 0, 5, file), 0u);
    EXPECT_EQ(pak.Read(buffer, 5, 0, file), 0u);
    EXPECT_EQ(pak.Tell(file), 0);
    // Counts whose product overflows read what remains.
    EXPECT_EQ(pak.Read(buffer, 3, SIZE_MAX, file), 3u);
    EXPECT_EQ(pak.Tell(file), 10);
    pak.Seek(file, 4, SEEK_SET);
    // From position 4 the remaining 6 bytes are consumed, yet they don't make up one element of
    // SIZE_MAX bytes. The result is 0 while the position still moves to 10.
    EXPECT_EQ(pak.Read(buffer, SIZE_MAX, 2, file), 0u);
    EXPECT_EQ(pak.Tell(file), 10);
    pak.CloseFile(file);
}

TEST_F(PakInterfaceTest, SeekClampsToTheEntry)
{
    // With 100 bytes the valid positions run from 0 to 100, where 100 is the end itself. For
    // example, 50 - 200 from the current position gives -150 and is clamped to 0.
    PakFile* file = OpenSingle(std::string(100, 'x'));
    struct Case
    {
        int32_t start;
        long offset;
        int origin;
        // The LONG_MAX row would overflow a long if it were simply added to 50, so the clamp has
        // to work without that sum. The last row uses an unknown origin, 7, which leaves the
        // position at 50.
        long expected;
    } cases[] = {
        {50, 10, SEEK_SET, 10},        {50, 0, SEEK_END, 100},      {50, -30, SEEK_END, 70},
        {50, 10, SEEK_CUR, 60},        {50, -10, SEEK_CUR, 40},     {50, 500, SEEK_SET, 100},
        {50, -1, SEEK_SET, 0},         {50, 20, SEEK_END, 100},     {50, -200, SEEK_CUR, 0},
        {50, LONG_MAX, SEEK_CUR, 100}, {50, LONG_MIN, SEEK_END, 0}, {50, 5, 7, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " from origin " + std::to_string(c.origin));
        // Sets the position directly, so a row starts at 50 whatever the previous one left behind
        // and without relying on the function being tested.
        file->position = c.start;
        // The result is 0 even when the target was clamped or the origin unknown, so callers learn
        // the real position only from Tell.
        EXPECT_EQ(pak.Seek(file, c.offset, c.origin), 0);
        EXPECT_EQ(pak.Tell(file), c.expected);
    }
    pak.CloseFile(file);
}

TEST_F(PakInterfaceTest, CharacterAndLineReadsDropCarriageReturns)
{
    // Five bytes: the first line ends in CR LF and the second has no line end. GetLine keeps the
    // newline, drops the carriage return and still returns the unterminated rest.
    PakFile* file = OpenSingle("ab\r\nc");
    char line[16];
    ASSERT_NE(pak.GetLine(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "ab\n");
    ASSERT_NE(pak.GetLine(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "c");
    // Null means that nothing was left to read, which differs from a last line that merely lacks
    // its newline.
    EXPECT_EQ(pak.GetLine(line, sizeof line, file), nullptr);

    pak.Seek(file, 0, SEEK_SET);
    std::vector<int> chars;
    // The end is signalled by -1, so the result must stay an int. Stored in a char, a byte 0xFF
    // could look like the end.
    for (int c = pak.GetChar(file); c != -1; c = pak.GetChar(file))
        chars.push_back(c);
    EXPECT_EQ(chars, (std::vector<int>{'a', 'b', '\n', 'c'}));
    pak.CloseFile(file);

    // Read returns every byte, carriage returns included.
    EXPECT_EQ(ReadThroughPak("file.bin"), "ab\r\nc");
}

TEST_F(PakInterfaceTest, GetLineHonoursItsCapacity)
{
    // The rows below share this record and its position, so their order matters: each one
    // continues where the one before stopped.
    PakFile* file = OpenSingle("abcdef\n\r\r");
    char line[16];
    struct Case
    {
        int capacity;
        // Capacity 4 takes "abc" plus the terminator, and capacity 1 has room for the terminator
        // alone and consumes nothing. Zero and negative capacities return the buffer untouched.
        // The next row then gets "def\n". What remains is two carriage returns, which are dropped,
        // so no character is found and the call returns null.
        const char* expected; // null: the call returns null
    } cases[] = {
        {4, "abc"}, {1, ""}, {0, "unchanged"}, {-3, "unchanged"}, {8, "def\n"}, {8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        // Refilled for each row, so a call that must not write to the buffer can be told from one
        // that does.
        std::snprintf(line, sizeof line, "unchanged");
        char* got = pak.GetLine(line, c.capacity, file);
        if (c.expected == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            EXPECT_EQ(got, line);
            EXPECT_STREQ(line, c.expected);
        }
    }
    pak.CloseFile(file);
}

TEST_F(PakInterfaceTest, WideReadsWorkOnLittleEndianUnits)
{
    // "A", CR, LF, U+20AC, then one odd byte that is no whole unit.
    PakFile* file = OpenSingle(std::string("A\0\r\0\n\0\xAC\x20\x7F", 9));
    char16_t line[8];
    ASSERT_EQ(pak.GetWideLine(line, 8, file), line);
    EXPECT_EQ(std::u16string(line), u"A\n");
    ASSERT_EQ(pak.GetWideLine(line, 8, file), line);
    EXPECT_EQ(std::u16string(line), u"\u20AC");
    EXPECT_EQ(pak.GetWideLine(line, 8, file), nullptr);
    // Four whole units take 8 bytes. The ninth byte can't form a unit, so the position stays in
    // front of it.
    EXPECT_EQ(pak.Tell(file), 8);

    pak.Seek(file, 0, SEEK_SET);
    std::u16string units;
    // 0xFFFF marks the end of wide reads. The loop stops there without consuming the odd byte,
    // which is why the byte read after it still finds 0x7F.
    for (char16_t unit = pak.GetWideChar(file); unit != u'\xFFFF'; unit = pak.GetWideChar(file))
        units += unit;
    EXPECT_EQ(units, u"A\n\u20AC");
    EXPECT_EQ(pak.GetChar(file), 0x7F);
    pak.CloseFile(file);
}

TEST_F(PakInterfaceTest, UngetCharStepsBackOneByteAndNeverBelowZero)
{
    PakFile* file = OpenSingle("xy");
    // At position 0 there is nothing to step back over. The call still returns its argument, so
    // the result doesn't tell whether the position moved.
    EXPECT_EQ(pak.UngetChar('q', file), 'q');
    EXPECT_EQ(pak.Tell(file), 0);
    EXPECT_EQ(pak.GetChar(file), 'x');
    EXPECT_EQ(pak.GetChar(file), 'y');
    EXPECT_EQ(pak.UngetChar('z', file), 'z');
    EXPECT_EQ(pak.Tell(file), 1);
    EXPECT_EQ(pak.GetChar(file), 'y'); // the character given back is not stored
    pak.CloseFile(file);
}

// The key a path gets when nothing is stripped from it: separators folded, ASCII upper-cased.
std::string Folded(const std::string& path)
{
    // A run of separators becomes one backslash, and one at the start is kept, so "/a//b" gives
    // "\A\B". Segments of dots are left as they are.
    std::string key;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (key.empty() || key.back() != '\\')
                key += '\\';
        } else {
            // Only a to z change. Bytes above 127 pass through, whatever the locale, so Latin-1
            // letters keep their case.
            key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return key;
}

TEST_F(PakInterfaceTest, NormalizePathBuildsDirectoryKeys)
{
    // The fixture has already switched folders, so this is the scratch folder, the prefix that
    // NormalizePath strips.
    const std::string cwd = std::filesystem::current_path().string();
    struct Case
    {
        std::string path;
        // In a/b/../../c the first pair of dots removes b and the second removes a, leaving C. A
        // leading pair has nothing to remove and stays, and "..b" is an ordinary name. The row
        // with cwd + "x" shares its text with the current folder but names a sibling, so a plain
        // prefix comparison without a separator check would strip it wrongly.
        std::string key;
    } cases[] = {
        {"cfg/ui.xml", "CFG\\UI.XML"},
        {"cfg\\\\//ui.xml", "CFG\\UI.XML"},
        {"\\ONE\\..\\TWO", "\\TWO"},
        {"DIR\\SUB\\..\\X", "DIR\\X"},
        {"ONE\\..\\TWO", "TWO"},
        {"a/b/../../c", "C"},
        {"dir\\..", ""},
        {"..\\x", "..\\X"},
        {".\\x", ".\\X"},
        {"a\\..b\\c", "A\\..B\\C"},
        {"caf\xe9.png", "CAF\xe9.PNG"},
        // Absolute paths inside the current folder become relative; others keep their root.
        {cwd + "/Cfg/Ui.xml", "CFG\\UI.XML"},
        {cwd + "x/ui.xml", Folded(cwd + "x/ui.xml")},
        {"/elsewhere/ui.xml", "\\ELSEWHERE\\UI.XML"},
        // No length limit: long paths are kept whole.
        {"d/" + std::string(300, 'a') + "/f", "D\\" + std::string(300, 'A') + "\\F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PakInterface::NormalizePath(c.path), c.key);
    }
}

TEST_F(PakInterfaceTest, LongPathsAreLookedUpWhole)
{
    // Two names that agree in their first 256 bytes must stay apart.
    const std::string stem = "deep\\" + std::string(260, 'n');
    // The name is 250 + 4 = 254 bytes long, just within the 255 that a directory entry can hold.
    WriteArchive("data.pak", {Entry(stem.substr(0, 250) + "\\one", "first")});
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    EXPECT_EQ(ReadThroughPak(stem.substr(0, 250) + "\\one"), "first");
    // This spelling is 565 bytes long before folding and comes down to the stored 254-byte name,
    // so the length of the input must not limit the lookup.
    EXPECT_EQ(ReadThroughPak(stem.substr(0, 250) + "\\one\\..\\" + std::string(300, 'z') + "\\..\\one"),
              "first");
    // One byte shorter than the stored name: keys must match in full and not just as a prefix.
    EXPECT_EQ(ReadThroughPak(stem.substr(0, 250) + "\\on"), "<null>");
}

TEST_F(PakInterfaceTest, MountingRejectsWhatIsNoArchive)
{
    // The end marker makes this a complete archive without entries, so the version is the one
    // thing left to reject. The magic case is built the same way.
    std::vector<uint8_t> badVersion = RawHeader(0xBAC04AC0u, 1);
    badVersion.push_back(0x80);
    std::vector<uint8_t> badMagic = RawHeader(0xBAC04AC1u, 0);
    badMagic.push_back(0x80);
    // A correct magic followed by one byte: 5 of the 8 header bytes, so the version can't be read
    // in full.
    std::vector<uint8_t> shortHeader = {0xC0, 0x4A, 0xC0, 0xBA, 0};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> decoded;
    } cases[] = {
        {"version.pak", badVersion},
        {"magic.pak", badMagic},
        {"short.pak", shortHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRawArchive(c.name, c.decoded);
        EXPECT_FALSE(pak.AddPakFile(c.name));
        // Nothing of it stays mounted: its own name reads as the plain file it is.
        std::vector<uint8_t> stored = c.decoded;
        // WriteRawArchive encodes its own copy, so the table still holds decoded bytes. They are
        // encoded again here to match what is on disk.
        PakEncodeInPlace(stored);
        EXPECT_EQ(ReadThroughPak(c.name), std::string(stored.begin(), stored.end()));
    }
    WritePlainFile(folder.Path() / "empty.pak", "");
    EXPECT_FALSE(pak.AddPakFile("empty.pak"));
    EXPECT_FALSE(pak.AddPakFile("missing.pak"));
    std::filesystem::create_directory(folder.Path() / "folder.pak");
    EXPECT_FALSE(pak.AddPakFile("folder.pak"));
    // A refused mount must not leave its whole-archive entry behind either, since that would show
    // up in this list.
    EXPECT_TRUE(pak.ListEntries().empty());
}

TEST_F(PakInterfaceTest, ArchivesAreFoundCaseInsensitivelyAndListThemselves)
{
    std::vector<uint8_t> empty = RawHeader();
    empty.push_back(0x80); // end marker first: no entries
    WriteRawArchive("Empty.PAK", empty);
    ASSERT_TRUE(pak.AddPakFile("empty.pak"));
    auto entries = pak.ListEntries();
    // An archive without files still adds one entry, the archive itself under its own name.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].key, "EMPTY.PAK");
    EXPECT_TRUE(entries[0].isWholeArchive);
    // Eight header bytes plus the end marker.
    EXPECT_EQ(entries[0].size, 9);
}

// Every entry that stays mounted must be readable in full without leaving the mapped file;
// the sanitizers watch the reads.
void ExpectEveryEntryReadable(PakInterface& pak)
{
    for (const PakEntryInfo& info : pak.ListEntries()) {
        PakFile* file = pak.OpenFile(info.key, "rb");
        ASSERT_NE(file, nullptr) << info.key;
        // One byte more than the entry claims is requested, so a read running past its end returns
        // too large a count. It also keeps the buffer non-empty for entries of size zero.
        std::vector<uint8_t> buffer(static_cast<size_t>(info.size) + 1);
        EXPECT_EQ(pak.Read(buffer.data(), 1, buffer.size(), file), static_cast<size_t>(info.size));
        pak.CloseFile(file);
    }
}

TEST_F(PakInterfaceTest, EntriesReachingPastTheEndAreLeftOut)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> decoded;
        std::vector<std::string> kept;
        // Mounting succeeds for these archives, so this text is how a caller learns that something
        // was left out.
        const char* cutShort; // how CutShortArchives describes it
    };
    std::vector<Case> cases;
    {
        // The directory claims more data than the file holds.
        std::vector<uint8_t> bytes = RawHeader();
        // The three data bytes of a.txt are present, so it is kept. For b.txt only two of 1000
        // bytes exist, and it is dropped whole rather than shortened.
        PutRawEntry(bytes, "a.txt", 3);
        PutRawEntry(bytes, "b.txt", 1000);
        PutRawEntry(bytes, "c.txt", 0);
        bytes.push_back(0x80);
        for (char c : std::string("AAAbb"))
            bytes.push_back(static_cast<uint8_t>(c));
        // c.txt begins after the 1000 bytes claimed, so it is past the end as well.
        cases.push_back({"claims.pak", bytes, {"A.TXT"}, "claims.pak is shorter than its directory says"});
    }
    {
        // Sizes whose sum wraps around 32 bits.
        std::vector<uint8_t> bytes = RawHeader();
        // Summed in 32 bits, 0xFFFFFFFF acts as -1: wrap.bin would seem to start one byte before
        // the data and so lie inside the file. Offsets need a wider type for the bounds check to
        // hold.
        PutRawEntry(bytes, "huge.bin", 0xFFFFFFFFu);
        PutRawEntry(bytes, "wrap.bin", 2);
        bytes.push_back(0x80);
        bytes.push_back('x');
        bytes.push_back('y');
        cases.push_back({"wrap.pak", bytes, {}, "wrap.pak is shorter than its directory says"});
    }
    {
        // The directory ends in the middle of an entry and has no end marker.
        std::vector<uint8_t> bytes = RawHeader();
        PutRawEntry(bytes, "zero.txt", 0);
        PutRawEntry(bytes, "cut.txt", 4);
        // An entry ends with 4 size bytes and 8 time bytes. Removing 5 leaves the size intact but
        // only 3 bytes of the time, so cut.txt is incomplete and zero.txt before it survives.
        bytes.erase(bytes.end() - 5, bytes.end());
        cases.push_back({"cutdir.pak", bytes, {"ZERO.TXT"}, "cutdir.pak ends inside its directory"});
    }
    {
        // A well-formed archive cut short inside its data.
        std::vector<uint8_t> bytes = RawHeader();
        // Seven data bytes follow: "first" gets its four, and "second" has three of its four.
        PutRawEntry(bytes, "first", 4);
        PutRawEntry(bytes, "second", 4);
        bytes.push_back(0x80);
        for (char c : std::string("1111222"))
            bytes.push_back(static_cast<uint8_t>(c));
        cases.push_back({"cutdata.pak", bytes, {"FIRST"}, "cutdata.pak is shorter than its directory says"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh instance for each case keeps the lists apart. The fixture's pak stays the
        // registered one, so these checks must call own directly and not the free functions.
        PakInterface own;
        WriteRawArchive(c.name, c.decoded);
        EXPECT_TRUE(own.AddPakFile(c.name));
        std::vector<std::string> kept;
        for (const PakEntryInfo& info : own.ListEntries())
            if (!info.isWholeArchive)
                kept.push_back(info.key);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(own.CutShortArchives(), std::vector<std::string>{c.cutShort});
        ExpectEveryEntryReadable(own);
    }
    // A whole archive is not listed.
    PakInterface own;
    WriteArchive("whole.pak", {Entry("a.txt", "AAA")});
    ASSERT_TRUE(own.AddPakFile("whole.pak"));
    EXPECT_TRUE(own.CutShortArchives().empty());
}

TEST_F(PakInterfaceTest, AnEntryLeftOutLeavesAnEarlierArchivesEntryInPlace)
{
    WriteArchive("data.pak", {Entry("cfg\\ui.xml", "good")});
    std::vector<uint8_t> broken = RawHeader();
    // Claims 50 bytes while nothing follows the end marker. Had the entry been accepted, this
    // later mount would have hidden the good one.
    PutRawEntry(broken, "cfg\\ui.xml", 50);
    broken.push_back(0x80);
    WriteRawArchive("mod.pak", broken);
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    ASSERT_TRUE(pak.AddPakFile("mod.pak"));
    EXPECT_EQ(ReadThroughPak("cfg\\ui.xml"), "good");
}

TEST_F(PakInterfaceTest, FindReportsArchiveEntriesInKeyOrderThenPlainFiles)
{
    const uint64_t time = 0x01D9ABCD12345678ull;
    // Written out of order to show the sorting: the keys MUSIC\A.OGG and MUSIC\B.OGG decide, while
    // results carry the last part of the name in its stored case.
    WriteArchive("data.pak", {Entry("music\\b.ogg", "bb"), Entry("Music\\A.ogg", "a", time),
                              Entry("music\\sub\\c.ogg", "ccc"), Entry("cfg\\ui.xml", "u")});
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    WritePlainFile(folder.Path() / "music" / "plain.ogg", "p");
    WritePlainFile(folder.Path() / "cfg" / "ui.xml", "plain ui");

    auto collect = [this](const std::string& pattern) {
        std::vector<std::string> names;
        PakFindData data;
        PakSearchHandle search = pak.FindFirst(pattern, &data);
        if (search == nullptr)
            return names;
        // FindFirst has already filled in the first match, so it is recorded before FindNext is
        // asked for another. A null search has nothing to step through or close.
        do
            names.push_back(data.fileName);
        while (pak.FindNext(search, &data));
        EXPECT_TRUE(pak.FindClose(search));
        return names;
    };
    struct Case
    {
        std::string pattern;
        // A star also crosses folders in archive keys, so music\* finds c.ogg in sub, whereas the
        // plain search stays in one folder. For *.* the name data.pak appears twice: once as the
        // mounted archive's own entry, and again among the plain files.
        std::vector<std::string> names;
    } cases[] = {
        {"music\\*", {"A.ogg", "b.ogg", "c.ogg", "plain.ogg"}},
        {"MUSIC\\*.OGG", {"A.ogg", "b.ogg", "c.ogg", "plain.ogg"}},
        {"*.xml", {"ui.xml"}},
        {"cfg\\ui.xml", {"ui.xml"}}, // no star: the plain file only
        {"*.*", {"ui.xml", "data.pak", "A.ogg", "b.ogg", "c.ogg", "cfg", "data.pak", "music"}},
        {"nothing\\*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(collect(c.pattern), c.names);
    }

    PakFindData data;
    PakSearchHandle search = pak.FindFirst("music\\a*", &data);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(data.fileName, "A.ogg");
    EXPECT_EQ(data.fileSizeLow, 1u);
    // Archived entries report no attributes, which tells them from plain files with
    // kPakFileAttributeNormal.
    EXPECT_EQ(data.fileAttributes, 0u);
    EXPECT_EQ(data.lastWriteTime, time);
    EXPECT_EQ(data.creationTime, time);
    EXPECT_FALSE(pak.FindNext(search, &data));
    pak.FindClose(search);

    search = pak.FindFirst("cfg\\*", &data);
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(pak.FindNext(search, &data)); // the plain file follows
    EXPECT_EQ(data.fileName, "ui.xml");
    EXPECT_EQ(data.fileSizeLow, 8u);
    EXPECT_EQ(data.fileAttributes, kPakFileAttributeNormal);
    pak.FindClose(search);
}

TEST_F(PakInterfaceTest, AnArchiveCutShortUnderTheProgramReadsAsEndsNeverAsAFault)
{
    // A copy over the mounted archive first truncates it, as cp does; a mapped archive then
    // faults (SIGBUS) on the first read of the lost pages.
    const std::string text(20000, 'x');
    const std::string lines = "one\r\ntwo\nthree\n";
    const std::u16string wide = u"wide text";
    const std::string wideBytes(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
    WriteArchive("data.pak", {Entry("big.bin", text), Entry("lines.txt", lines), Entry("wide.txt", wideBytes)});
    ASSERT_TRUE(pak.AddPakFile("data.pak"));
    PakFile* big = pak.OpenFile("big.bin", "rb");
    PakFile* line = pak.OpenFile("lines.txt", "rb");
    PakFile* units = pak.OpenFile("wide.txt", "rb");
    ASSERT_TRUE(big && line && units);
    char first[16];
    ASSERT_EQ(pak.Read(first, 1, sizeof first, big), sizeof first);

    // Header, directory and end marker take 8 + 66 + 1 = 75 bytes, so 25 data bytes of big.bin
    // survive. The other two entries, stored behind its 20000 bytes, are gone entirely.
    std::filesystem::resize_file("data.pak", 100);
    testing::internal::CaptureStderr();
    std::vector<char> rest(text.size());
    EXPECT_LT(pak.Read(rest.data(), 1, rest.size(), big), rest.size());
    // The short read puts the record at its end even though the entry's recorded size was never
    // reached, so loops that wait for the end still finish.
    EXPECT_NE(pak.AtEnd(big), 0);
    EXPECT_EQ(pak.Read(rest.data(), 1, 1, big), 0u);
    char buffer[64];
    EXPECT_EQ(pak.GetLine(buffer, sizeof buffer, line), nullptr);
    EXPECT_EQ(pak.GetChar(line), -1);
    EXPECT_EQ(pak.GetWideChar(units), u'\xFFFF');
    // Ends the capture begun just before the first short read. The warning is printed during the
    // reads, so starting later would miss it.
    const std::string err = testing::internal::GetCapturedStderr();
    // One warning for the archive, however many reads fall short.
    EXPECT_EQ(err.rfind("WARNING: archive \"data.pak\" changed", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    for (PakFile* file : {big, line, units})
        pak.CloseFile(file);
}

TEST_F(PakInterfaceTest, ByteReadsAcrossTheReadAheadMatchWholeReads)
{
    std::string text;
    // The letters repeat every 26 bytes, so a byte taken from a wrong offset nearly always shows
    // up as a different letter.
    for (int i = 0; i < 10000; ++i)
        text += static_cast<char>('a' + i % 26);
    PakFile* file = OpenSingle(text);
    std::string got;
    for (int c; (c = pak.GetChar(file)) != -1;)
        got += static_cast<char>(c);
    EXPECT_EQ(got, text);
    // The loop has left the position at the end. Jumping back to 4090 ('i') and then to 10 ('k')
    // checks that bytes buffered for an earlier position don't answer after a seek.
    pak.Seek(file, 4090, SEEK_SET);
    EXPECT_EQ(pak.GetChar(file), text[4090]);
    pak.Seek(file, 10, SEEK_SET);
    EXPECT_EQ(pak.GetChar(file), text[10]);
    pak.CloseFile(file);
}

TEST_F(PakInterfaceTest, OnlyTheFirstInstanceRegistersAndDestructionWithdrawsIt)
{
    EXPECT_EQ(GetPakInterface(), static_cast<PakInterfaceBase*>(&pak));
    {
        PakInterface second;
        EXPECT_EQ(GetPakInterface(), static_cast<PakInterfaceBase*>(&pak));
    }
    // Destroying an instance that never registered must leave the registration of pak alone.
    EXPECT_EQ(GetPakInterface(), static_cast<PakInterfaceBase*>(&pak));
    EXPECT_EQ(pak.NoOp(3, 4), 0);
}

TEST(PakInterface, ALaterInstanceRegistersOnceTheFirstIsGone)
{
    // Uses plain TEST, because the fixture would already have registered its own instance. It also
    // relies on earlier tests having withdrawn theirs.
    EXPECT_EQ(GetPakInterface(), nullptr);
    {
        PakInterface first;
        EXPECT_EQ(GetPakInterface(), static_cast<PakInterfaceBase*>(&first));
    }
    EXPECT_EQ(GetPakInterface(), nullptr);
    // Registration happens at construction, so the slot must be free by now; an instance built
    // while first was alive would not have taken it.
    PakInterface next;
    EXPECT_EQ(GetPakInterface(), static_cast<PakInterfaceBase*>(&next));
}

} // namespace
