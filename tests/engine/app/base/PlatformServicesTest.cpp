// The small POSIX services the application base stands on.
#include "platform/ProgramPath.h"
#include "platform/Signals.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace Kesto::Platform;

TEST(Signals, TerminationSignalsOnlyRaiseTheFlag)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::atomic<bool> flag{false};
        ASSERT_TRUE(SetTerminationFlag(&flag));
        std::raise(signal);
        EXPECT_TRUE(flag.load()) << signal;
    }
    // Pointing the handler elsewhere leaves the old flag alone.
    std::atomic<bool> first{false};
    std::atomic<bool> second{false};
    SetTerminationFlag(&first);
    SetTerminationFlag(&second);
    std::raise(SIGTERM);
    EXPECT_FALSE(first.load());
    EXPECT_TRUE(second.load());
    ASSERT_TRUE(SetTerminationFlag(nullptr));
}

// A write to a pipe whose reader is gone (as to an X server killed under the program) fails with
// EPIPE instead of ending the process; a program the game starts gets the default handling again.
TEST(Signals, AWriteToAPipeWithoutReaderFailsInsteadOfEndingTheProgram)
{
    std::atomic<bool> flag{false};
    ASSERT_TRUE(SetTerminationFlag(&flag));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    EXPECT_FALSE(flag.load());
    struct sigaction action{};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &action), 0);
    EXPECT_NE(action.sa_handler, SIG_IGN) << "a started program would inherit an ignored SIGPIPE";
    ASSERT_TRUE(SetTerminationFlag(nullptr));
}

TEST(ProgramPath, IsTheRunningProgram)
{
    std::string path = ProgramPath();
    EXPECT_EQ(path, std::filesystem::read_symlink("/proc/self/exe").string());
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(path.rfind(folder, 0), 0u);
    EXPECT_EQ(path.find('/', folder.size()), std::string::npos);
}

TEST(ProgramPath, WorkingDirectoryFollowsAnyFolderLength)
{
    std::string old = GetWorkingDirectory();
    std::filesystem::path deep = std::filesystem::temp_directory_path() / "kesto-deep-cwd";
    std::filesystem::path folder = deep;
    while (folder.string().size() < 600)
        folder /= "some-folder-with-a-long-name";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(SetWorkingDirectory(folder.string()));
    EXPECT_EQ(GetWorkingDirectory(), folder.string());
    ASSERT_TRUE(SetWorkingDirectory(old));
    EXPECT_FALSE(SetWorkingDirectory((folder / "missing").string()));
    EXPECT_FALSE(SetWorkingDirectory(""));
    EXPECT_EQ(GetWorkingDirectory(), old);
    std::filesystem::remove_all(deep);
}

} // namespace
