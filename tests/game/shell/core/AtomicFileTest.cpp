/*
 * Exercises file writing that swaps in a whole new version through a temporary file and a rename,
 * along with appending, moving aside and cleaning up. Each test works in a scratch folder emptied
 * beforehand and judges results from outside: by the bytes on disk, the number of entries and the
 * error handed back. Failures are provoked through a process-wide hook and an environment
 * variable, which must be cleared before the next write that is meant to succeed.
 */
#include "platform/AtomicFile.h"

#include "tests/game/shell/core/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test
{
protected:
    AtomicFileTest() : mFolder(UniqueScratchFolder("shellcore-atomic"))
    {
        // Emptied first as well as at the end, so files of a run that never reached its destructor
        // cannot upset the entry counts.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    ~AtomicFileTest() override { fs::remove_all(mFolder); }

    std::string Path(const char* name) const { return (mFolder / name).string(); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Counts the folder's direct entries without descending, so a subfolder counts as one whatever
    // it holds. A temporary file left behind would raise the count.
    size_t EntryCount() const
    {
        return size_t(std::distance(fs::directory_iterator(mFolder), fs::directory_iterator()));
    }

    fs::path mFolder;
};

} // namespace

TEST_F(AtomicFileTest, ReplacesWholeFilesAndLeavesNothingBehind)
{
    const std::string path = Path("pref.dat");
    ASSERT_TRUE(Kesto::Platform::WriteFileAtomically(path, "first version", 13));
    ASSERT_TRUE(Kesto::Platform::WriteFileAtomically(path, "2nd", 3));
    EXPECT_EQ(Read(path), "2nd");
    // A null pointer with length 0 is a valid write and gives an empty file, not a missing one.
    ASSERT_TRUE(Kesto::Platform::WriteFileAtomically(path, nullptr, 0));
    EXPECT_EQ(Read(path), "");
    EXPECT_EQ(EntryCount(), 1u);
    EXPECT_EQ(Kesto::Platform::ReadWholeFile(path), std::vector<uint8_t>());
}

TEST_F(AtomicFileTest, FailuresLeaveTheOldFile)
{
    const std::string path = Path("pref.dat");
    ASSERT_TRUE(Kesto::Platform::WriteFileAtomically(path, "old", 3));
    // The target is a folder: the rename fails and the temporary file goes away.
    const std::string folderTarget = Path("sub");
    fs::create_directories(folderTarget);
    std::ofstream(mFolder / "sub" / "inside") << "x";
    EXPECT_FALSE(Kesto::Platform::WriteFileAtomically(folderTarget, "new", 3));
    EXPECT_FALSE(Kesto::Platform::WriteFileAtomically(Path("missing/pref.dat"), "new", 3));
    EXPECT_EQ(Read(path), "old");
    // pref.dat and sub are the two entries, so neither failed write left a temporary file.
    EXPECT_EQ(EntryCount(), 2u);
    EXPECT_FALSE(Kesto::Platform::ReadWholeFile(Path("none")).has_value());
}

// Each failure says why, the rename's included: a save whose temporary file another program took
// away before the rename is no save, and its caller hears of it.
TEST_F(AtomicFileTest, FailuresSayWhy)
{
    const std::string path = Path("pref.dat");
    ASSERT_TRUE(Kesto::Platform::WriteFileAtomically(path, "old", 3));
    fs::create_directories(mFolder / "taken");
    const struct
    {
        const char* name;
        std::string target;
        std::function<void()> before;
        std::function<bool(const std::error_code&)> expected;
    } cases[] = {
        {"the temporary removed before the rename", path,
         [] {
             // The hook gets the temporary's path once it exists and before the rename, so
             // removing it there leaves the rename nothing to move.
             Kesto::Platform::SetAtomicWriteHook([](const std::string& temporary) { fs::remove(temporary); });
         },
         [](const std::error_code& e) { return e == std::errc::no_such_file_or_directory; }},
        {"a folder at the name", Path("taken"), [] {},
         [](const std::error_code& e) { return e == std::errc::is_a_directory; }},
        {"a full disk", path, [this] { ::setenv("KESTO_TEST_FULL_DISK", mFolder.c_str(), 1); },
         [](const std::error_code& e) { return Kesto::Platform::IsNoRoomError(e); }},
        {"no folder", Path("missing/pref.dat"), [] {},
         [](const std::error_code& e) { return e == std::errc::no_such_file_or_directory; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        std::error_code error;
        EXPECT_FALSE(Kesto::Platform::WriteFileAtomically(c.target, "new", 3, &error));
        // Cleared before the next case, which would otherwise fail for this case's reason.
        Kesto::Platform::SetAtomicWriteHook({});
        ::unsetenv("KESTO_TEST_FULL_DISK");
        EXPECT_TRUE(c.expected(error)) << error.message();
        EXPECT_EQ(Read(path), "old");
        EXPECT_EQ(EntryCount(), 2u);
    }
    // Starts out holding an error to show that a successful write clears it.
    std::error_code error = std::make_error_code(std::errc::io_error);
    EXPECT_TRUE(Kesto::Platform::WriteFileAtomically(path, "new", 3, &error));
    EXPECT_FALSE(error);
}

TEST_F(AtomicFileTest, AppendsAndMovesAside)
{
    const std::string log = Path("tovra.log");
    EXPECT_TRUE(Kesto::Platform::AppendFileDurably(log, "a\n"));
    EXPECT_TRUE(Kesto::Platform::AppendFileDurably(log, "b\n"));
    EXPECT_EQ(Read(log), "a\nb\n");

    EXPECT_EQ(Kesto::Platform::MoveFileAside(log, ".bad"), log + ".bad");
    std::ofstream(log) << "again";
    EXPECT_EQ(Kesto::Platform::MoveFileAside(log, ".bad"), log + ".bad1");
    // The log was just moved away, so there is no source left and the answer is no value.
    EXPECT_FALSE(Kesto::Platform::MoveFileAside(log, ".bad").has_value());
    EXPECT_EQ(Read(log + ".bad"), "a\nb\n");
    EXPECT_EQ(Read(log + ".bad1"), "again");
}

TEST_F(AtomicFileTest, LeftoversOfOnlyThatFileAreRemoved)
{
    // Six characters after .tmp- mark a leftover here: abc123 and zzzzzz go, while long123 has
    // seven and stays. Another file's temporary and pref.dat itself stay too.
    for (const char* name : {"pref.dat.tmp-abc123", "pref.dat.tmp-zzzzzz", "pref.dat.tmp-long123",
                             "other.tmp-abc123", "pref.dat"}) {
        std::ofstream(mFolder / name) << "x";
    }
    Kesto::Platform::RemoveAtomicWriteLeftovers(Path("pref.dat"));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mFolder)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"pref.dat", "pref.dat.tmp-long123", "other.tmp-abc123"}));
}

// Where every numbered name is taken, a copy still gets a name: the number after the highest one
// taken, never one that replaces a file.
TEST_F(AtomicFileTest, CopiesPastEveryNumberedName)
{
    const std::string file = Path("pref.dat");
    // Fills .bad and .bad1 to .bad999, each holding its own number, so that an overwritten .bad999
    // would show in the last check.
    for (int n = 0; n < 1000; ++n) {
        std::ofstream(file + ".bad" + (n > 0 ? std::to_string(n) : "")) << n;
    }
    std::ofstream(file) << "damaged";
    // The copy gets the bytes passed in, cut, and the file itself stays in place, so the next line
    // can still move it with its text damaged.
    EXPECT_EQ(Kesto::Platform::KeepCopyAside(file, ".bad", {'c', 'u', 't'}), file + ".bad1000");
    EXPECT_EQ(Kesto::Platform::MoveFileAside(file, ".bad"), file + ".bad1001");
    // Names that only look numbered do not count; a gap below the highest stays free.
    for (const char* name :
         {"pref.dat.bad5000", "pref.dat.bad77x", "pref.dat.bad99999999999", "other.bad9000"}) {
        std::ofstream(mFolder / name) << "x";
    }
    std::ofstream(file) << "again";
    // The highest number that counts is now 5000, giving 5001; 77x has a letter, 99999999999 is
    // passed over and other.bad9000 belongs to another file.
    EXPECT_EQ(Kesto::Platform::MoveFileAside(file, ".bad"), file + ".bad5001");
    EXPECT_EQ(Read(file + ".bad1000"), "cut");
    EXPECT_EQ(Read(file + ".bad1001"), "damaged");
    EXPECT_EQ(Read(file + ".bad5001"), "again");
    EXPECT_EQ(Read(file + ".bad999"), "999");
}
