/*
 * Checks the conversion between engine paths and native UTF-8 paths as a pure table, then the
 * directory calls against real entries on disk. The disk tests share a fixture that gives each
 * test its own temporary folder and removes it afterwards. Entries are mostly set up with the
 * standard library, so the calls under test are judged against independent state.
 */
#include "platform/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace Kesto::Platform {
namespace {

namespace fs = std::filesystem;

TEST(FileSystem, PathConversionTable)
{
    struct Case
    {
        const char* mEngine;
        const char* mNative;
    };
    // Each engine byte stands for the code point of the same number, so 0xE9 becomes the two UTF-8
    // bytes C3 A9. Backslashes turn into forward slashes.
    const Case cases[] = {
        {"data\\img\\a.png", "data/img/a.png"},
        {"caf\xE9/\xFF", "caf\xC3\xA9/\xC3\xBF"},
        {"\x80", "\xC2\x80"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NativePath(c.mEngine), c.mNative) << c.mEngine;
        // The way back does not restore backslashes, so the expected text is the engine path with
        // forward slashes.
        std::string back = c.mEngine;
        std::replace(back.begin(), back.end(), '\\', '/');
        EXPECT_EQ(EnginePathFromNative(c.mNative), back) << c.mNative;
    }

    // One bad sequence refuses the whole path instead of substituting a character. The overlong
    // pair would decode to 0x69 if it were let through.
    const char* unconvertible[] = {
        "\xE2\x82\xAC", // the euro sign lies above U+00FF
        "\xC3",         // cut short
        "\xC3(",        // bad continuation byte
        "\xE9",         // a Latin-1 byte is not UTF-8
        "\xC1\xA9",     // overlong form of an ASCII letter
    };
    for (const char* native : unconvertible)
        EXPECT_EQ(EnginePathFromNative(native), std::nullopt) << native;
}

class FileSystemFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        // The random suffix keeps concurrent runs and leftovers of earlier ones apart.
        mRoot = fs::temp_directory_path() / ("kesto-filesystem-" + std::to_string(random()));
        fs::create_directories(mRoot);
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a failed cleanup does not fail the
        // test. It removes links themselves and leaves their targets alone.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
    std::string Path(const std::string& relative) const { return (mRoot / relative).string(); }

    fs::path mRoot;
};

TEST_F(FileSystemFolder, EntryKindsDoNotFollowLinks)
{
    fs::create_directory(mRoot / "dir");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is examined.
    std::ofstream(mRoot / "file") << "x";
    fs::create_directory_symlink(mRoot / "dir", mRoot / "dirlink");

    EXPECT_EQ(GetEntryKind(Path("dir")), EntryKind::Directory);
    EXPECT_EQ(GetEntryKind(Path("file")), EntryKind::File);
    EXPECT_EQ(GetEntryKind(Path("dirlink")), EntryKind::Symlink);
    EXPECT_EQ(GetEntryKind(Path("none")), EntryKind::Missing);
    EXPECT_EQ(GetEntryKind(""), EntryKind::Missing);
    EXPECT_TRUE(IsDirectory(Path("dirlink"))); // IsDirectory looks through
    EXPECT_FALSE(IsDirectory(Path("file")));

    auto entries = ListDirectory(mRoot.string());
    ASSERT_TRUE(entries);
    // Directory order is unspecified, so the entries are sorted before being checked by index. The
    // size of 3 also shows that the dot entries are left out.
    std::sort(entries->begin(), entries->end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.mName < b.mName; });
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].mName, "dir");
    EXPECT_EQ((*entries)[0].mKind, EntryKind::Directory);
    EXPECT_EQ((*entries)[1].mName, "dirlink");
    EXPECT_EQ((*entries)[1].mKind, EntryKind::Symlink);
    EXPECT_EQ((*entries)[2].mName, "file");
    EXPECT_EQ((*entries)[2].mKind, EntryKind::File);

    // The link leads to an empty directory, so success is told by the result itself and not by
    // whether it holds entries.
    EXPECT_TRUE(ListDirectory(Path("dirlink"), FollowLinks::Yes));
    EXPECT_FALSE(ListDirectory(Path("dirlink"), FollowLinks::No));
    EXPECT_FALSE(ListDirectory(Path("file")));
    EXPECT_FALSE(ListDirectory(Path("none")));
}

TEST_F(FileSystemFolder, CreateAndRemove)
{
    // The steps build on each other: the directory can go only after the file inside it has been
    // removed.
    EXPECT_TRUE(MakeDirectory(Path("new")));
    EXPECT_FALSE(MakeDirectory(Path("new"))); // already there
    std::ofstream(mRoot / "new" / "f") << "x";
    EXPECT_FALSE(RemoveDirectory(Path("new"))); // not empty
    EXPECT_TRUE(RemoveFile(Path("new/f")));
    EXPECT_TRUE(RemoveDirectory(Path("new")));
    EXPECT_FALSE(RemoveFile(Path("new/f")));

    fs::create_directory(mRoot / "target");
    // For removal a link to a directory counts as a file, so RemoveFile is the call that takes it.
    fs::create_directory_symlink(mRoot / "target", mRoot / "link");
    EXPECT_TRUE(RemoveFile(Path("link"))); // the link goes, the target stays
    EXPECT_TRUE(fs::is_directory(mRoot / "target"));
}

} // namespace
} // namespace Kesto::Platform
