// The demo file's header, its reader's refusals, numbered recordings and the jump targets of
// the player.
#include "engine/diag/DemoFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace Kesto {
namespace {

namespace fs = std::filesystem;

// Low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutLong(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A file's bytes field by field, so a test can damage any of them.
std::vector<uint8_t> FileBytes(uint32_t magic, uint32_t version, const std::string& text,
                               const std::vector<uint8_t>& markerBlock, bool withBlock, int32_t blockLength,
                               const std::vector<uint8_t>& tail)
{
    std::vector<uint8_t> out;
    PutLong(out, magic);
    PutLong(out, version);
    PutLong(out, 1234);
    // The text length takes two bytes, low byte first. The high one is fixed at 0, so the text
    // must stay under 256 characters.
    out.push_back(uint8_t(text.size()));
    out.push_back(0);
    out.insert(out.end(), text.begin(), text.end());
    if (withBlock) {
        // The length is passed apart from the block so that a case can state a wrong one. The cast
        // keeps the bits of a negative length: -4 is written as FC FF FF FF.
        PutLong(out, uint32_t(blockLength));
        out.insert(out.end(), markerBlock.begin(), markerBlock.end());
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST(DemoFile, WritesTheHeaderByteForByte)
{
    DemoFile file;
    file.seed = 0x01020304;
    file.productVersion = "1.0";
    file.updateCount = 500;
    file.stream = {0xAA, 0xBB};
    // The marker block length counts the bytes after itself, so a block without markers is 4 long,
    // just its marker count. The update count 500 is 0x1F4 and is stored as F4 01.
    const std::vector<uint8_t> expected = {
        0x78, 0xEF, 0xBE, 0x42,      // magic
        2,    0,    0,    0,         // version
        4,    3,    2,    1,         // seed
        3,    0,    '1',  '.',  '0', // version text
        4,    0,    0,    0,         // marker block length
        0,    0,    0,    0,         // no markers
        0xF4, 1,    0,    0,         // update count
        0xAA, 0xBB,                  // command stream
    };
    EXPECT_EQ(file.Serialize(), expected);
}

TEST(DemoFile, RoundTripsMarkers)
{
    DemoFile file;
    file.seed = 99;
    file.productVersion = "1.0";
    // An empty name and an update lower than the one before it must both survive, with the markers
    // still in the order given.
    file.markers = {{"start", 10}, {"", 0}, {"boss", 4000}};
    file.updateCount = 5000;
    file.stream = {1, 2, 3};
    const std::vector<uint8_t> bytes = file.Serialize();
    DemoFile read;
    std::string error;
    ASSERT_TRUE(DemoFile::Parse(bytes.data(), bytes.size(), "1.0", &read, &error)) << error;
    EXPECT_EQ(read.seed, 99u);
    EXPECT_EQ(read.markers, file.markers);
    EXPECT_EQ(read.updateCount, 5000);
    EXPECT_EQ(read.stream, file.stream);
}

TEST(DemoFile, ReaderRefusesDamagedFiles)
{
    const std::vector<uint8_t> emptyBlock = {0, 0, 0, 0};
    // An update count of 10 and one stream byte. Every case that parses must end up with exactly
    // these values.
    const std::vector<uint8_t> countAndStream = {10, 0, 0, 0, 0x55};
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        std::string error;
    };
    std::vector<uint8_t> blockEqualsLeft = FileBytes(DemoFile::kMagic, 2, "1.0", emptyBlock, true, 0, {});
    // The block length equal to all the bytes after it.
    {
        // The nine bytes are a marker count of 0, an update count of 10 and one stream byte. A
        // block length of 9 would claim them all and leave nothing to read the update count from,
        // so the file is refused.
        std::vector<uint8_t> block = {0, 0, 0, 0, 10, 0, 0, 0, 0x55};
        blockEqualsLeft = FileBytes(DemoFile::kMagic, 2, "1.0", block, true, int32_t(block.size()), {});
    }
    // A marker count of 2 with one marker in the block.
    const std::vector<uint8_t> shortBlock = {2, 0, 0, 0, 1, 0, 'a', 5, 0, 0, 0};
    // A marker name claiming 32767 bytes in a block of a few.
    const std::vector<uint8_t> hugeName = {1, 0, 0, 0, 0xFF, 0x7F, 'a'};
    // Among the less obvious results, a marker that is missing altogether refuses the file, while
    // a name length running past its block does not, and the update count is still read from just
    // after the block. The update count must be complete and followed by at least one stream byte.
    // A file for another product version gets an error naming that version, not the general one.
    const Case cases[] = {
        {"valid", FileBytes(DemoFile::kMagic, 2, "1.0", emptyBlock, true, 4, countAndStream), true, ""},
        {"bad magic", FileBytes(0x42BEEF79, 2, "1.0", emptyBlock, true, 4, countAndStream), false,
         "Invalid demo file."},
        {"too short for a magic", {0x78, 0xEF}, false, "Invalid demo file."},
        {"other version", FileBytes(DemoFile::kMagic, 2, "1.1", emptyBlock, true, 4, countAndStream), false,
         "This demo file appears to be for '1.1'"},
        {"marker block as long as the rest", blockEqualsLeft, false, "Invalid demo file."},
        {"negative marker block length",
         FileBytes(DemoFile::kMagic, 2, "1.0", emptyBlock, true, -4, countAndStream), false,
         "Invalid demo file."},
        {"huge marker block length",
         FileBytes(DemoFile::kMagic, 2, "1.0", emptyBlock, true, 0x7FFFFFF0, countAndStream), false,
         "Invalid demo file."},
        {"fewer markers than counted",
         FileBytes(DemoFile::kMagic, 2, "1.0", shortBlock, true, int32_t(shortBlock.size()), countAndStream),
         false, "Invalid demo file."},
        {"huge marker name",
         FileBytes(DemoFile::kMagic, 2, "1.0", hugeName, true, int32_t(hugeName.size()), countAndStream),
         true, ""},
        {"nothing after the count", FileBytes(DemoFile::kMagic, 2, "1.0", emptyBlock, true, 4, {10, 0, 0, 0}),
         false, "Invalid demo file."},
        {"count cut short", FileBytes(DemoFile::kMagic, 2, "1.0", emptyBlock, true, 4, {10, 0}), false,
         "Invalid demo file."},
        {"version 1 has no marker block", FileBytes(DemoFile::kMagic, 1, "1.0", {}, false, 0, countAndStream),
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoFile file;
        std::string error;
        EXPECT_EQ(DemoFile::Parse(c.bytes.data(), c.bytes.size(), "1.0", &file, &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(file.updateCount, 10);
            EXPECT_EQ(file.stream, std::vector<uint8_t>{0x55});
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST(DemoFile, VersionOneFileReadsWithoutMarkers)
{
    // Without a marker block the update count follows the version text directly, so the reader has
    // to choose the layout by the file version. The seed 1234 is the one FileBytes writes.
    const std::vector<uint8_t> bytes =
        FileBytes(DemoFile::kMagic, 1, "1.0", {}, false, 0, {7, 0, 0, 0, 1, 2});
    DemoFile file;
    std::string error;
    ASSERT_TRUE(DemoFile::Parse(bytes.data(), bytes.size(), "1.0", &file, &error));
    EXPECT_TRUE(file.markers.empty());
    EXPECT_EQ(file.version, 1u);
    EXPECT_EQ(file.updateCount, 7);
    EXPECT_EQ(file.seed, 1234u);
    EXPECT_EQ(file.stream, (std::vector<uint8_t>{1, 2}));
}

// Gives each test a folder of its own under the system's temporary folder. The random part of the
// name keeps test runs side by side from meeting in one folder.
class DemoFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        mPath = fs::temp_directory_path() / ("kesto-demo-" + std::to_string(random()));
        fs::create_directories(mPath);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw on a failed removal, so cleaning up
        // cannot fail a test.
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    // The path up to where a recording's number goes; the tests append the number, if there is
    // one, and ".dmo".
    std::string Prefix() const { return (mPath / "kestoapp").string(); }
    void Touch(const std::string& name) const { std::ofstream(mPath / name) << "x"; }
    bool Exists(const std::string& name) const { return fs::exists(mPath / name); }

    fs::path mPath;
};

TEST_F(DemoFolder, WriteAndReadBackFromDisk)
{
    DemoFile file;
    file.productVersion = "1.0";
    file.updateCount = 3;
    file.stream = {0x10};
    const std::string path = Prefix() + ".dmo";
    ASSERT_TRUE(file.Write(path));
    DemoFile read;
    std::string error;
    ASSERT_TRUE(DemoFile::Read(path, "1.0", &read, &error)) << error;
    EXPECT_EQ(read.stream, file.stream);

    EXPECT_FALSE(DemoFile::Read(Prefix() + "9.dmo", "1.0", &read, &error));
    EXPECT_EQ(error, "Demo file not found: " + Prefix() + "9.dmo");
    // Write does not create the folder, unlike WriteDemoFileAtCrash, which makes a missing one.
    EXPECT_FALSE(file.Write((mPath / "missing" / "x.dmo").string()));
}

TEST_F(DemoFolder, NumberedRecordings)
{
    struct Case
    {
        int count;
        bool deleteOldest;
        int expected;
        bool threeLeft;
    };
    // The result is the highest number in use, compared as a number, since by name 12 would sort
    // before 3. With three recordings present and a count of 3, deleting removes kestoapp3.dmo,
    // which leaves room for one more. A count of 4 has that room already, and without the delete
    // flag nothing is removed.
    const Case cases[] = {
        {3, true, 12, false},
        {4, true, 12, true},
        {3, false, 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + (c.deleteOldest ? " deleting" : ""));
        // The cases share one folder, and the first one deletes kestoapp3.dmo, so the files are
        // made again each time.
        for (const char* name : {"kestoapp3.dmo", "kestoapp7.dmo", "kestoapp12.dmo"})
            Touch(name);
        // Names that are no numbered recording of this prefix.
        for (const char* name : {"kestoapp.dmo", "kestoappx.dmo", "kestoapp40.txt", "other99.dmo"})
            Touch(name);
        EXPECT_EQ(FindNumberedDemoFile(Prefix(), c.count, c.deleteOldest), c.expected);
        EXPECT_EQ(Exists("kestoapp3.dmo"), c.threeLeft);
        EXPECT_TRUE(Exists("kestoapp7.dmo"));
        EXPECT_TRUE(Exists("kestoapp12.dmo"));
    }
}

TEST_F(DemoFolder, NumberedRecordingsInAnEmptyFolder)
{
    EXPECT_EQ(FindNumberedDemoFile(Prefix(), 5, true), 0);
    // A folder that does not exist gives 0 just as an empty one does, and no exception.
    EXPECT_EQ(FindNumberedDemoFile((mPath / "missing" / "kestoapp").string(), 5, true), 0);
}

TEST(DemoJump, TargetOfTheJumpToTimeText)
{
    struct Case
    {
        const char* text;
        int32_t seconds;
    };
    // Each colon multiplies what came before by 60, so "1:02:03" is (1 * 60 + 2) * 60 + 3 = 3723.
    // A part without digits counts as 0, which makes "2:x" 120 and "1:" 60.
    const Case cases[] = {
        {"4", 4}, {"0:30", 30}, {"1:02:03", 3723}, {"90", 90}, {"", 0}, {"2:x", 120}, {"1:", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseDemoJumpSeconds(c.text), c.seconds);
        // One second more than asked, counted back from the end.
        EXPECT_EQ(DemoJumpTargetForTime(c.text, 100000, 10), 100000 - (c.seconds + 1) * 100);
    }
    // At 10 ms per update a second is 100 updates, so 30 seconds and the extra one go back 3100,
    // to update 6900.
    EXPECT_EQ(DemoJumpTargetForTime("0:30", 10000, 10), 10000 - 3100);
}

TEST(DemoJump, TargetOfTheDigitKeys)
{
    // Distances back from the end, in updates of 10 ms: 12000 are two minutes for the key 4, and
    // 500 are five seconds for the key 9. The key 0 goes to the end itself.
    const std::pair<char16_t, int32_t> cases[] = {
        {u'4', 12000}, {u'5', 9000}, {u'6', 6000}, {u'7', 3000}, {u'8', 1000}, {u'9', 500}, {u'0', 0},
    };
    for (const auto& [key, back] : cases) {
        // None of the expected targets is -1, so a call that returned true without setting the
        // target would be caught.
        int32_t target = -1;
        ASSERT_TRUE(DemoJumpTargetForKey(key, 20000, 10, &target));
        EXPECT_EQ(target, 20000 - back);
    }
    int32_t target = 0;
    // Digits without a distance are refused in the same way as letters, so the caller has to look
    // at the result before using the target.
    EXPECT_FALSE(DemoJumpTargetForKey(u'1', 20000, 10, &target));
    EXPECT_FALSE(DemoJumpTargetForKey(u'a', 20000, 10, &target));
}

} // namespace
} // namespace Kesto
