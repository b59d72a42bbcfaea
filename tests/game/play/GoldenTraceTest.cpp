// Golden files: the diff people read when a trace changes, and when files are written.
#include "tests/game/play/harness/GoldenTrace.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace PlayTest;
using Lines = std::vector<std::string>;

// Each case gives two line lists and the exact text DiffLines must return for them, with its
// default context. The expected texts show three unchanged lines around a change, fewer at the
// ends of a list, and headers that count lines from 1 on each side. Equal lists give an empty
// string.
TEST(GoldenTrace, DiffShowsChangedLinesWithContext)
{
    struct Case
    {
        const char* name;
        Lines expected;
        Lines actual;
        std::string diff;
    };
    const Lines base = {"1 a", "2 b", "3 c", "4 d", "5 e", "6 f", "7 g", "8 h", "9 i", "10 j"};
    Lines changed = base;
    changed[5] = "6 F";
    Lines inserted = base;
    inserted.insert(inserted.begin() + 2, "2 new");
    Lines removed = base;
    removed.erase(removed.begin());
    Lines twoPlaces = base;
    twoPlaces[0] = "1 A";
    twoPlaces[9] = "10 J";
    const Case cases[] = {
        {"equal", base, base, ""},
        {"changed", base, changed,
         "@@ expected line 3, actual line 3 @@\n 3 c\n 4 d\n 5 e\n-6 f\n+6 F\n 7 g\n 8 h\n 9 i\n"},
        {"inserted", base, inserted,
         "@@ expected line 1, actual line 1 @@\n 1 a\n 2 b\n+2 new\n 3 c\n 4 d\n 5 e\n"},
        {"removed", base, removed, "@@ expected line 1, actual line 1 @@\n-1 a\n 2 b\n 3 c\n 4 d\n"},
        {"two hunks", base, twoPlaces,
         "@@ expected line 1, actual line 1 @@\n-1 a\n+1 A\n 2 b\n 3 c\n 4 d\n"
         "@@ expected line 7, actual line 7 @@\n 7 g\n 8 h\n 9 i\n-10 j\n+10 J\n"},
        {"all new", {}, {"1 x"}, "@@ expected line 1, actual line 1 @@\n+1 x\n"},
        {"all gone", {"1 x"}, {}, "@@ expected line 1, actual line 1 @@\n-1 x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiffLines(c.expected, c.actual), c.diff);
    }
}

TEST(GoldenTrace, LongDiffsAreCut)
{
    Lines expected;
    Lines actual;
    for (int i = 0; i < 500; ++i) {
        expected.push_back("line " + std::to_string(i));
        actual.push_back("other " + std::to_string(i));
    }
    // The lists share no line, so an uncut diff would hold 1000 changed lines. The bound of 25
    // below leaves a little room over the 20 passed here for the header and the closing notice.
    const std::string diff = DiffLines(expected, actual, 3, 20);
    EXPECT_NE(diff.find("... (more differences)"), std::string::npos);
    EXPECT_LT(std::count(diff.begin(), diff.end(), '\n'), 25);
}

// A golden file in a fresh folder, and the regeneration switch set as the test needs.
class GoldenFolder
{
public:
    // The random suffix keeps runs at the same time out of each other's folders. The switch is
    // cleared so that a test starts in comparing mode even when the whole run was started with it
    // set.
    GoldenFolder()
    {
        mFolder =
            std::filesystem::temp_directory_path() / ("kt-golden-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(mFolder);
        // Copied into a string before unsetenv, because the pointer from getenv may not outlive a
        // change of the environment.
        if (const char* old = std::getenv(kRegenerateGoldenVariable))
            mOld = old;
        unsetenv(kRegenerateGoldenVariable);
    }
    ~GoldenFolder()
    {
        // Empty stands for a switch that was not set.
        if (mOld.empty())
            unsetenv(kRegenerateGoldenVariable);
        else
            setenv(kRegenerateGoldenVariable, mOld.c_str(), 1);
        // With an error code remove_all reports a failure instead of throwing, and an exception
        // leaving a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    std::string File() const { return (mFolder / "session.trace").string(); }

private:
    std::filesystem::path mFolder;
    std::string mOld;
};

// The steps build on each other: the file must stay absent until the switch is "1", and the later
// comparisons read what that step wrote.
TEST(GoldenTrace, ComparesAndWritesOnlyWhenAskedTo)
{
    GoldenFolder folder;
    const Lines trace = {"1 screen splash visible 1", "2 board money 0"};

    // Without a file the comparison fails and says how to write one; nothing is written.
    ::testing::AssertionResult missing = MatchesGolden(trace, folder.File());
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("ZAVETTE_REGEN_GOLDEN=1"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder.File()));

    // Other values of the switch write nothing either.
    setenv(kRegenerateGoldenVariable, "0", 1);
    EXPECT_FALSE(MatchesGolden(trace, folder.File()));
    EXPECT_FALSE(std::filesystem::exists(folder.File()));

    setenv(kRegenerateGoldenVariable, "1", 1);
    EXPECT_TRUE(MatchesGolden(trace, folder.File()));
    Lines written;
    ASSERT_TRUE(ReadLines(folder.File(), &written));
    EXPECT_EQ(written, trace);

    // Off again, so that the calls below compare with the file instead of writing it.
    unsetenv(kRegenerateGoldenVariable);
    EXPECT_TRUE(MatchesGolden(trace, folder.File()));
    ::testing::AssertionResult differs =
        MatchesGolden({"1 screen splash visible 1", "2 board money 5"}, folder.File());
    EXPECT_FALSE(differs);
    EXPECT_NE(std::string(differs.message()).find("-2 board money 0\n+2 board money 5"), std::string::npos);
    // A failed comparison leaves the golden file as it was.
    ASSERT_TRUE(ReadLines(folder.File(), &written));
    EXPECT_EQ(written, trace);
}

} // namespace
