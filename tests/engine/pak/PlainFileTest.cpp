/*
 * Checks wildcard matching, Latin-1 conversion, path resolution and folder listing for plain
 * files. Matching and conversion work on strings alone. The other two need real files, so those
 * tests first create a ScratchFolder, which becomes the current folder and lets relative paths
 * resolve inside it.
 */
#include "platform/PlainFile.h"

#include "tests/engine/pak/PakTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using namespace Kesto::Platform;

namespace {

TEST(PlainFile, WildcardsMatchWithoutRegardToCase)
{
    // A trailing ".*" also matches a name without a dot, so README fits *.* and song fits song.*.
    // A question mark needs exactly one character, which is why s?ng.* rejects sng.ogg.
    struct Case
    {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "readme.txt", true},
        {"*.*", "README", true},
        {"*", "anything.at.all", true},
        {"*.OGG", "song.ogg", true},
        {"*.ogg", "song.ogg.bak", false},
        {"S?NG.*", "song.ogg", true},
        {"s?ng.*", "sng.ogg", false},
        {"song.*", "song", true},
        {"UI.XML", "ui.xml", true},
        {"ui.xml", "ui.xm", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"", "", true},
        {"caf\xc9.png", "caf\xc9.PNG", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(MatchPlainWildcard(c.pattern, c.name), c.matches);
    }
}

TEST(PlainFile, Latin1AndUtf8RoundTrip)
{
    std::string latin1 = "caf\xe9 \xff\x7f";
    EXPECT_EQ(Latin1ToUtf8(latin1), "caf\xc3\xa9 \xc3\xbf\x7f");
    // Starts as false so that the check below proves the call sets it.
    bool lossless = false;
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(latin1), &lossless), latin1);
    EXPECT_TRUE(lossless);
    // Beyond Latin-1 (the euro sign), and a sequence cut short.
    EXPECT_EQ(Utf8ToLatin1("a\xe2\x82\xac"
                           "b\xc3",
                           &lossless),
              "a?b?");
    // The three bytes of the euro sign become one question mark, and the lone lead byte at the end
    // becomes another. The flag was true from the call before, so it must be reset.
    EXPECT_FALSE(lossless);
}

TEST(PlainFile, DataPathsResolveWithoutRegardToCase)
{
    ScratchFolder folder;
    // Folder Images and file images.txt share a stem, so each path part has to match a whole name.
    WritePlainFile("Data/Images/Logo.png", "png");
    WritePlainFile("Data/images.txt", "txt");
    struct Case
    {
        std::string path;
        // Parts that exist take their spelling from disk and the rest keep the given one, with
        // backslashes turned into slashes. Dot segments stay in the result.
        std::string resolved;
    } cases[] = {
        {"data\\images\\logo.png", "Data/Images/Logo.png"},
        {"DATA/IMAGES/LOGO.PNG", "Data/Images/Logo.png"},
        {"Data/Images/Logo.png", "Data/Images/Logo.png"},
        {"data\\IMAGES.TXT", "Data/images.txt"},
        {"data\\images\\new.png", "Data/Images/new.png"}, // a new file keeps its given name
        {"nothing\\Here.txt", "nothing/Here.txt"},
        {"data\\.\\images\\..\\images.txt", "Data/./Images/../images.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ResolvePlainPath(c.path), c.resolved);
    }
    const std::string absolute = folder.Path().string() + "/DATA/IMAGES/LOGO.PNG";
    EXPECT_EQ(ResolvePlainPath(absolute), folder.Path().string() + "/Data/Images/Logo.png");
}

TEST(PlainFile, FindListsOneFolderSortedAndSkipsDots)
{
    ScratchFolder folder;
    WritePlainFile("Music/b.ogg", "bb");
    WritePlainFile("Music/A.OGG", "a");
    WritePlainFile("Music/notes.txt", "n");
    WritePlainFile("Music/Sub/c.ogg", "c");
    // Joins the results in the order returned and marks folders with a slash, so one comparison
    // covers names, order and kind.
    auto names = [](const std::string& pattern) {
        std::string joined;
        for (const PlainFindResult& result : FindPlainFiles(pattern))
            joined += result.name + (result.isDirectory ? "/ " : " ");
        return joined;
    };
    EXPECT_EQ(names("MUSIC\\*.ogg"), "A.OGG b.ogg ");
    // The order is by byte value, so the capitals in A.OGG and Sub come before b.ogg.
    EXPECT_EQ(names("music\\*"), "A.OGG Sub/ b.ogg notes.txt ");
    EXPECT_EQ(names("music\\NOTES.TXT"), "notes.txt ");
    EXPECT_EQ(names("missing\\*"), "");
    // A path ending in a separator has no name pattern left and finds nothing.
    EXPECT_EQ(names("music\\"), "");
    auto found = FindPlainFiles("music\\b.ogg");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].size, 2u);
    EXPECT_GT(found[0].lastWriteTime, 116444736000000000ull);
}

} // namespace
