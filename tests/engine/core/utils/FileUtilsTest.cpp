/*
 * Checks path handling in two ways. Pure text functions run through tables of input and expected
 * output, with both '/' and '\\' as separators, while the functions that touch the disk run on a
 * fixture that builds a new folder for each test and removes it afterwards. The disk tests set up
 * and inspect their trees with std::filesystem, so the functions under test are not judged by
 * their own answers.
 */
#include "engine/core/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace Kesto {
namespace {

namespace fs = std::filesystem;

TEST(FileUtils, FileNameAndDirectoryTable)
{
    struct Case
    {
        const char* mPath;
        const char* mFileName;
        const char* mWithoutExtension;
        const char* mDirectory;
        const char* mDirectoryWithSeparator;
    };
    // A dot counts as an extension only in the last part, so "data/img.old/pic" keeps "pic" whole.
    // The last dot decides: "c.tar.gz" loses only ".gz", and ".hidden" has nothing left. For
    // "/abs.ini" the directory is empty without its separator and "/" with it.
    const Case cases[] = {
        {"data/img.old/pic", "pic", "pic", "data/img.old", "data/img.old/"},
        {"pic.png", "pic.png", "pic", "", ""},
        {"a\\b/c.tar.gz", "c.tar.gz", "c.tar", "a\\b", "a\\b/"},
        {"a/b\\c.txt", "c.txt", "c", "a/b", "a/b\\"}, // the later separator decides
        {"dir\\", "", "", "dir", "dir\\"},
        {"/abs.ini", "abs.ini", "abs", "", "/"},
        {".hidden", ".hidden", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileName(c.mPath), c.mFileName) << c.mPath;
        // Without stripping the extension, this has to agree with GetFileName on every row.
        EXPECT_EQ(GetFileNamePart(c.mPath, false), c.mFileName) << c.mPath;
        EXPECT_EQ(GetFileNamePart(c.mPath, true), c.mWithoutExtension) << c.mPath;
        EXPECT_EQ(GetDirectoryPart(c.mPath, false), c.mDirectory) << c.mPath;
        EXPECT_EQ(GetDirectoryPart(c.mPath, true), c.mDirectoryWithSeparator) << c.mPath;
    }
}

TEST(FileUtils, TrailingSlashTable)
{
    struct Case
    {
        const char* mPath;
        bool mBackslash;
        const char* mAdded;
        const char* mRemoved;
    };
    // The flag picks the separator only when one has to be added: "dir/" asked for a backslash
    // keeps its '/'. An empty path stays empty, since a separator there would turn it into the
    // root.
    const Case cases[] = {
        {"dir/", true, "dir/", "dir"},
        {"dir\\", false, "dir\\", "dir"},
        {"dir", true, "dir\\", "dir"},
        {"dir", false, "dir/", "dir"},
        {"dir//", false, "dir//", "dir/"}, // only one separator goes
        {"", true, "", ""},
        {"/", false, "/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddTrailingSlash(c.mPath, c.mBackslash), c.mAdded) << c.mPath;
        EXPECT_EQ(RemoveTrailingSlash(c.mPath), c.mRemoved) << c.mPath;
    }
}

TEST(FileUtils, ResolvePathTable)
{
    struct Case
    {
        const char* mRelative;
        const char* mBase;
        const char* mResolved;
    };
    // Each leading ".." takes one folder off the base: "../../a.png" against "x/y/z" drops z, then
    // y, and gives "x/a.png". Against "x" the first step uses up the base and the second stays in
    // the result. A base that is itself ".." cannot be shortened, so another ".." is added to it.
    const Case cases[] = {
        {"..\\img\\a.png", "fonts\\big", "fonts\\img\\a.png"},
        {"a.png", "D:\\game\\fonts", "D:\\game\\fonts\\a.png"},
        {"sub/../x.png", "fonts", "fonts/sub/../x.png"}, // only leading dot segments resolve
        {"./a.png", "fonts/", "fonts/a.png"},
        {"./././a.png", "fonts", "fonts/a.png"},
        {"../../a.png", "x/y/z", "x/a.png"},
        {"../../a.png", "x", "../a.png"}, // the folder runs out: the rest stays
        {"../a.png", "../up", "../a.png"},
        {"../a.png", "..", "../../a.png"},           // a ".." folder grows
        {"C:\\x.png", "fonts", "C:\\x.png"},         // a drive path stays as it is
        {"\\root\\a.png", "fonts", "\\root\\a.png"}, // a leading separator starts over
        {"/root/a.png", "D:fonts", "D:/root/a.png"},
        {"a/b.png", "fonts\\big", "fonts\\big\\a\\b.png"}, // one separator style throughout
        {"a.png", "", "a.png"},
        {"../a.png", "", "../a.png"},
        {"", "fonts", "fonts/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(c.mRelative, c.mBase), c.mResolved) << c.mRelative << " against " << c.mBase;
}

TEST(FileUtils, OperatingSystemAnswers)
{
    EXPECT_FALSE(IsWin9x());
    EXPECT_TRUE(IsVistaOrLater());
}

TEST(FileUtils, AppDataFolderAlwaysEndsInASeparator)
{
    struct Case
    {
        const char* mFolder;
        const char* mStored;
    };
    // The added separator follows the style of the path: '/' where there are only slashes, a
    // backslash where there are only backslashes, and a backslash for the mixed row. A path that
    // already ends in one gets no second, and an empty folder stays empty.
    const Case cases[] = {
        {"C:\\Users\\me\\Game", "C:\\Users\\me\\Game\\"},
        {"/home/me/.local/share/Game", "/home/me/.local/share/Game/"},
        {"/home/me/Game/", "/home/me/Game/"},
        {"mixed/dir\\x", "mixed/dir\\x\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SetAppDataFolder(c.mFolder);
        EXPECT_EQ(GetAppDataFolder(), c.mStored) << c.mFolder;
    }
    // The stored folder outlives this test, so it is left empty whatever the last row of the table
    // holds.
    SetAppDataFolder("");
}

// A fresh folder below the system's temporary folder, removed afterwards.
class FileUtilsFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random suffix keeps test runs at the same time out of each other's folders.
        std::random_device random;
        mRoot = fs::temp_directory_path() / ("kesto-fileutils-" + std::to_string(random()));
        fs::create_directories(mRoot);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw on a file system error, so a failed
        // clean-up does not fail the test.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    static void WriteFile(const fs::path& path, const std::string& text = "x")
    {
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the next step looks at the file. The parent folder must exist already, as a
        // stream does not create it.
        std::ofstream(path) << text;
    }

    // Backslashes in the argument are passed on unchanged; where they are ordinary name
    // characters, the function under test has to treat them as separators itself.
    std::string Path(const std::string& relative) const { return (mRoot / relative).string(); }

    fs::path mRoot;
};

TEST_F(FileUtilsFolder, FileExistsFindsFilesFoldersAndPatterns)
{
    fs::create_directory(mRoot / "Sub");
    WriteFile(mRoot / "Sub" / "Pic.PNG");
    WriteFile(mRoot / "README");
    fs::create_symlink(mRoot / "missing", mRoot / "dangling");

    struct Case
    {
        std::string mPath;
        bool mExists;
    };
    // A path that goes on below a plain file, as "Sub/Pic.PNG/x" does, is not found, and a pattern
    // in a folder that does not exist matches nothing.
    const Case cases[] = {
        {Path("Sub/Pic.PNG"), true},
        {Path("Sub\\Pic.PNG"), true}, // either separator
        {Path("Sub"), true},          // folders count
        {Path("SUB/pic.png"), true},  // any spelling, as on Windows
        {Path("Sub/Pic.PNG/x"), false},
        {Path("Sub/*.png"), true}, // patterns ignore case, as the Windows finder did
        {Path("Sub/P?c.*"), true},
        {Path("Sub/*.jpg"), false},
        {Path("README"), true},
        {Path("*.*"), true}, // "*.*" also matches names without a dot
        {Path("READ*.*"), true},
        {Path("dangling"), true}, // a link counts even when its target is gone
        {Path("nothing"), false},
        {Path("nothing/*"), false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExists(c.mPath), c.mExists) << c.mPath;
}

TEST_F(FileUtilsFolder, MakeDirectoriesCreatesEveryLevel)
{
    MakeDirectories(Path("a\\b/c"));
    EXPECT_TRUE(fs::is_directory(mRoot / "a" / "b" / "c"));
    MakeDirectories(Path("a/b/c")); // already there: nothing happens
    // The separator at the end adds no further level.
    MakeDirectories(Path("a/b/d/"));
    EXPECT_TRUE(fs::is_directory(mRoot / "a" / "b" / "d"));

    MakeDirectories(Path("A/B/new")); // existing folders are found in any spelling
    EXPECT_TRUE(fs::is_directory(mRoot / "a" / "b" / "new"));
    // On a case-sensitive file system a second tree named "A" would appear here if the existing
    // "a" had not been reused.
    EXPECT_FALSE(fs::exists(mRoot / "A"));

    WriteFile(mRoot / "file");
    MakeDirectories(Path("file/below")); // failures are ignored
    EXPECT_FALSE(fs::exists(mRoot / "file" / "below"));
}

TEST_F(FileUtilsFolder, LatinOneNamesReachTheFileSystemAsUtf8)
{
    // The byte E9 is é in Latin-1, while the name on disk takes the two bytes C3 A9.
    MakeDirectories(Path("caf\xE9"));
    EXPECT_TRUE(fs::is_directory(mRoot / u8"café"));
    EXPECT_TRUE(FileExists(Path("caf\xE9")));
    // The '?' stands for one character, not one byte, so it has to cover both bytes of the é on
    // disk.
    EXPECT_TRUE(FileExists(Path("caf?")));
    EXPECT_TRUE(DeleteTree(Path("caf\xE9")));
    EXPECT_FALSE(fs::exists(mRoot / u8"café"));
}

TEST_F(FileUtilsFolder, DeleteTreeRemovesEverything)
{
    fs::create_directories(mRoot / "tree" / "a" / "b");
    fs::create_directories(mRoot / "tree" / "empty");
    WriteFile(mRoot / "tree" / "top.txt");
    WriteFile(mRoot / "tree" / ".hidden");
    WriteFile(mRoot / "tree" / "a" / "b" / "deep.bin");
    WriteFile(mRoot / "tree" / "a" / u8"n\u00e4me");

    EXPECT_TRUE(DeleteTree(Path("tree")));
    EXPECT_FALSE(fs::exists(mRoot / "tree"));

    fs::create_directories(mRoot / "again");
    EXPECT_TRUE(DeleteTree(Path("again\\"))); // a trailing separator is fine
    EXPECT_FALSE(fs::exists(mRoot / "again"));

    fs::create_directories(mRoot / "Mixed" / "x");
    EXPECT_TRUE(DeleteTree(Path("mIXED")));
    EXPECT_FALSE(fs::exists(mRoot / "Mixed"));
}

TEST_F(FileUtilsFolder, DeleteTreeNeverFollowsSymbolicLinks)
{
    fs::create_directories(mRoot / "keep" / "inner");
    WriteFile(mRoot / "keep" / "precious.txt");
    WriteFile(mRoot / "keep" / "inner" / "also.txt");
    WriteFile(mRoot / "keepfile.txt");

    fs::create_directories(mRoot / "tree" / "sub");
    // Going into this link instead of removing it would empty "keep", which lies outside the tree.
    fs::create_directory_symlink(mRoot / "keep", mRoot / "tree" / "folderlink");
    fs::create_directory_symlink(mRoot / "keep", mRoot / "tree" / "sub" / "nested");
    fs::create_symlink(mRoot / "keepfile.txt", mRoot / "tree" / "filelink");
    fs::create_symlink(mRoot / "nowhere", mRoot / "tree" / "dangling");

    EXPECT_TRUE(DeleteTree(Path("tree")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(mRoot / "tree")));
    EXPECT_TRUE(fs::exists(mRoot / "keep" / "precious.txt"));
    EXPECT_TRUE(fs::exists(mRoot / "keep" / "inner" / "also.txt"));
    EXPECT_TRUE(fs::exists(mRoot / "keepfile.txt"));

    // A link named as the folder itself goes as a link, with or without a trailing separator.
    fs::create_directory_symlink(mRoot / "keep", mRoot / "toplink");
    // On POSIX systems a '/' after a link's name makes the lookup go on to its target, so the link
    // itself can only be removed by its name without the separator.
    EXPECT_TRUE(DeleteTree(Path("toplink/")));
    // The status of the link itself is asked for, because a plain exists follows the link and
    // would report a dangling one as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(mRoot / "toplink")));
    EXPECT_TRUE(fs::exists(mRoot / "keep" / "inner" / "also.txt"));
}

TEST_F(FileUtilsFolder, DeleteTreeFailures)
{
    // These calls name the real root folder, so the refusal has to come before anything is
    // removed.
    EXPECT_FALSE(DeleteTree(""));
    EXPECT_FALSE(DeleteTree("/"));
    EXPECT_FALSE(DeleteTree("\\"));
    EXPECT_FALSE(DeleteTree("//"));
    EXPECT_FALSE(DeleteTree(Path("missing")));
    WriteFile(mRoot / "plain");
    EXPECT_FALSE(DeleteTree(Path("plain"))); // a file is not a folder
    EXPECT_TRUE(fs::exists(mRoot / "plain"));
}

TEST_F(FileUtilsFolder, DeleteTreeGoesOnPastWhatItCannotRemove)
{
    fs::create_directories(mRoot / "tree" / "locked");
    WriteFile(mRoot / "tree" / "locked" / "stuck.txt");
    WriteFile(mRoot / "tree" / "loose.txt");
    // Removing a file needs write permission on the folder that holds it. With read and execute
    // alone, "stuck.txt" can be listed but not removed.
    fs::permissions(mRoot / "tree" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // Tries a real removal to learn whether the permissions bind this user. If it succeeds, the
    // file is put back.
    bool writeProtectionWorks = [&] {
        std::error_code error;
        fs::remove(mRoot / "tree" / "locked" / "stuck.txt", error);
        if (!error) // running as root: permissions do not stop us
            WriteFile(mRoot / "tree" / "locked" / "stuck.txt");
        return bool(error);
    }();
    if (!writeProtectionWorks) {
        // GTEST_SKIP returns from the test at once, so the permissions are restored before it.
        fs::permissions(mRoot / "tree" / "locked", fs::perms::owner_all);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }

    // One entry that stays is enough for a false result, though the others are gone.
    EXPECT_FALSE(DeleteTree(Path("tree")));
    EXPECT_FALSE(fs::exists(mRoot / "tree" / "loose.txt")); // the rest went anyway
    EXPECT_TRUE(fs::exists(mRoot / "tree" / "locked" / "stuck.txt"));
    // Without write permission back on this folder, TearDown could not remove "stuck.txt" and the
    // temporary folder would stay behind.
    fs::permissions(mRoot / "tree" / "locked", fs::perms::owner_all);
}

} // namespace
} // namespace Kesto
