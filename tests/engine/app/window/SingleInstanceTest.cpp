// One running copy per folder: a second process finds the lock held, tells the first through the socket
// and ends with code 0; a copy that was killed leaves nothing that counts as running.
#include "platform/window/SingleInstance.h"

#include "WindowTestSupport.h"
#include "platform/ProgramPath.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace KestoWindowTest {
namespace {

using Kesto::Platform::SingleInstance;
using Status = SingleInstance::Status;

constexpr const char* kName = "Zavette Cafe.Gloamtide";

// Runs one of the helper tests below in a second process of this test program; true when it
// passed.
bool RunHelper(const std::string& test, const std::string& folder)
{
    const std::string command =
        "KESTO_INSTANCE_FOLDER='" + folder + "' '" + Kesto::Platform::ProgramPath() +
        "' --gtest_also_run_disabled_tests --gtest_filter='SingleInstanceHelper.DISABLED_" + test +
        "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string HelperFolder()
{
    const char* folder = std::getenv("KESTO_INSTANCE_FOLDER");
    return folder ? folder : "";
}

TEST(SingleInstance, SecondProcessNotifiesTheFirst)
{
    TempFolder folder;
    Status status = Status::Unavailable;
    auto first = SingleInstance::Acquire(folder.Path(), kName, &status);
    ASSERT_EQ(status, Status::First);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->TakeNotification());

    EXPECT_TRUE(RunHelper("SecondCopy", folder.Path()));
    EXPECT_TRUE(first->TakeNotification());
    EXPECT_FALSE(first->TakeNotification());

    // The same process asking again also finds it held (the lock is per open file).
    auto again = SingleInstance::Acquire(folder.Path(), kName, &status);
    EXPECT_EQ(status, Status::AlreadyRunning);
    EXPECT_EQ(again, nullptr);
}

TEST(SingleInstance, KilledHolderLeavesNoRunningCopy)
{
    TempFolder folder;
    // The helper takes the lock and is killed holding it.
    EXPECT_FALSE(RunHelper("HolderKilled", folder.Path()));
    EXPECT_FALSE(SingleInstance::NotifyRunning(folder.Path(), kName));
    Status status = Status::Unavailable;
    auto instance = SingleInstance::Acquire(folder.Path(), kName, &status);
    EXPECT_EQ(status, Status::First);
    ASSERT_NE(instance, nullptr);
    // Its socket was the dead copy's: this one answers now.
    EXPECT_TRUE(SingleInstance::NotifyRunning(folder.Path(), kName));
    EXPECT_TRUE(instance->TakeNotification());
}

namespace {

// A client of the running copy's socket that sends nothing until told to.
int ConnectSilently(const std::string& folder)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/" + kName + ".sock";
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(sock);
        return -1;
    }
    return sock;
}

} // namespace

TEST(SingleInstance, SilentConnectionsNeverHoldTheCallerUp)
{
    TempFolder folder;
    Status status = Status::Unavailable;
    auto first = SingleInstance::Acquire(folder.Path(), kName, &status);
    ASSERT_EQ(status, Status::First);

    // A call does not wait for a connection's byte: one that comes later is still heard.
    const int late = ConnectSilently(folder.Path());
    ASSERT_GE(late, 0);
    EXPECT_FALSE(first->TakeNotification());
    const char notify = 'N';
    ASSERT_EQ(::send(late, &notify, 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(first->TakeNotification());
    ::close(late);

    // Connections that never send are closed after a bounded number of calls, and more of them
    // than the bound keeps push the oldest out.
    // (One at a time: the listen queue is short and a connect to a full one waits.)
    std::vector<int> silent;
    for (size_t i = 0; i < SingleInstance::kMaxPeers + 2; ++i) {
        silent.push_back(ConnectSilently(folder.Path()));
        ASSERT_GE(silent.back(), 0);
        EXPECT_FALSE(first->TakeNotification());
    }
    char byte = 0;
    EXPECT_EQ(::recv(silent[0], &byte, 1, MSG_DONTWAIT), 0) << "the oldest was closed";
    for (int call = 0; call < SingleInstance::kPeerCalls; ++call)
        EXPECT_FALSE(first->TakeNotification());
    for (int sock : silent) {
        EXPECT_EQ(::recv(sock, &byte, 1, MSG_DONTWAIT), 0);
        ::close(sock);
    }
    // The socket still answers.
    EXPECT_TRUE(SingleInstance::NotifyRunning(folder.Path(), kName));
    EXPECT_TRUE(first->TakeNotification());
}

TEST(SingleInstance, ReleasedOnDestruction)
{
    TempFolder folder;
    Status status = Status::Unavailable;
    {
        auto first = SingleInstance::Acquire(folder.Path(), "A/B", &status);
        ASSERT_EQ(status, Status::First);
    }
    auto second = SingleInstance::Acquire(folder.Path(), "A/B", &status);
    EXPECT_EQ(status, Status::First);
}

TEST(SingleInstance, UnusableFolderRunsWithoutTheCheck)
{
    Status status = Status::First;
    std::string problem;
    auto instance = SingleInstance::Acquire("/proc/no-such-folder", kName, &status, &problem);
    EXPECT_EQ(status, Status::Unavailable);
    EXPECT_EQ(instance, nullptr);
    EXPECT_NE(problem, "");
}

// A folder has one running copy however its path is written, also where the folder is not made
// yet or its path is too long for a socket's address; another folder has its own.
TEST(SingleInstance, AFolderHasOneLockHoweverItIsWritten)
{
    TempFolder root;
    const std::string base = root.Path();
    std::filesystem::create_directories(base + "/prof/config");
    std::filesystem::create_directories(base + "/bin");
    std::filesystem::create_directory_symlink(base + "/prof", base + "/link");
    std::string deep = base + "/prof/config";
    while (deep.size() < 200)
        deep += "/a-folder-with-a-long-name";
    struct Case
    {
        const char* name;
        std::string held;
        std::string other;
        bool same;
    };
    const Case cases[] = {
        {"a '/' at the end", base + "/prof/config", base + "/prof/config/", true},
        {"doubled '/' and '.'", base + "/prof/config", base + "//prof/./config", true},
        {"a '..' step", base + "/prof/config", base + "/bin/../prof/config", true},
        {"through a link", base + "/prof/config", base + "/link/config", true},
        {"a folder not made yet, through a link", base + "/prof/new/config", base + "/link/new/config", true},
        {"a path longer than a socket's address", deep, base + "/link/config" + deep.substr(base.size() + 12),
         true},
        {"another folder", base + "/prof/config", base + "/prof", false},
        {"a folder beside it", base + "/prof/config", base + "/bin/config", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Status status = Status::Unavailable;
        auto first = SingleInstance::Acquire(c.held, kName, &status);
        ASSERT_EQ(status, Status::First);
        auto second = SingleInstance::Acquire(c.other, kName, &status);
        EXPECT_EQ(status, c.same ? Status::AlreadyRunning : Status::First);
        second.reset();
        EXPECT_EQ(SingleInstance::NotifyRunning(c.other, kName), c.same);
        EXPECT_EQ(first->TakeNotification(), c.same);
    }
}

// A copy holds the lock of every folder it writes to (its settings, its player's file): a second
// copy that shares any one of them with it, whatever its other folders, is a second copy, and its
// knock arrives beside the lock it met. Folders that are one folder share one lock.
TEST(SingleInstance, ACopySharingAnyOfTheFoldersMeetsTheRunningOne)
{
    TempFolder root;
    const std::string base = root.Path();
    std::filesystem::create_directories(base + "/data");
    std::filesystem::create_directory_symlink(base + "/data", base + "/link");
    const std::string data = base + "/data";
    const std::string settings = base + "/config";
    Status status = Status::Unavailable;
    std::vector<SingleInstance::Place> places;
    auto first = SingleInstance::Acquire({data, settings, base + "/link"}, kName, &status, &places);
    ASSERT_EQ(status, Status::First);
    ASSERT_EQ(places.size(), 3u);
    for (const SingleInstance::Place& place : places)
        EXPECT_EQ(place.status, Status::First) << place.folder;

    struct Case
    {
        const char* name;
        std::vector<std::string> folders;
        std::string met;
    };
    const Case cases[] = {
        {"the same data folder, other settings", {data, base + "/config2"}, data},
        {"the same data folder through a link, other settings",
         {base + "/link", base + "/config2"},
         base + "/link"},
        {"other data, the same settings", {base + "/data2", settings}, settings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto second = SingleInstance::Acquire(c.folders, kName, &status, &places);
        EXPECT_EQ(status, Status::AlreadyRunning);
        EXPECT_EQ(second, nullptr);
        ASSERT_FALSE(places.empty());
        EXPECT_EQ(places.back().folder, c.met);
        EXPECT_TRUE(SingleInstance::NotifyRunning(c.met, kName));
        EXPECT_TRUE(first->TakeNotification());
    }
    // The locks a second copy took before it met the running one are free again.
    auto other = SingleInstance::Acquire({base + "/data2", base + "/config2"}, kName, &status);
    EXPECT_EQ(status, Status::First);
}

// Whatever lies at the lock file's name besides a file of ours is left as it is, and that folder
// goes without a lock: a dangling link is not followed (no file appears where it points), a link
// to a file does not lock that file, a folder stays a folder and a pipe does not hold the start up.
// The other folders still lock.
TEST(SingleInstance, WhatElseLiesAtTheLockNameIsLeftAsItIs)
{
    TempFolder root;
    const std::string base = root.Path();
    const std::string lock = base + "/config/" + kName + ".lock";
    const std::string target = base + "/elsewhere";
    struct Case
    {
        const char* name;
        std::function<void()> make;
        // The text of the file the link points to ("": none).
        std::string targetText;
    };
    const Case cases[] = {
        {"a dangling link", [&] { std::filesystem::create_symlink(target, lock); }, ""},
        {"a link to a file",
         [&] {
             std::ofstream(target) << "someone's";
             std::filesystem::create_symlink(target, lock);
         },
         "someone's"},
        {"a folder", [&] { std::filesystem::create_directory(lock); }, ""},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(base + "/config");
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(base + "/config");
        c.make();
        const auto before = std::filesystem::symlink_status(lock).type();
        Status status = Status::First;
        std::vector<SingleInstance::Place> places;
        auto instance = SingleInstance::Acquire({base + "/config", base + "/data"}, kName, &status, &places);
        EXPECT_EQ(status, Status::First);
        ASSERT_EQ(places.size(), 2u);
        EXPECT_EQ(places[0].status, Status::Unavailable);
        EXPECT_NE(places[0].problem, "");
        EXPECT_EQ(places[1].status, Status::First);
        EXPECT_EQ(std::filesystem::symlink_status(lock).type(), before);
        // Where a link points nothing was made, and a file there is as it was.
        std::ifstream in(target);
        std::string text;
        std::getline(in, text);
        EXPECT_EQ(text, c.targetText);
        EXPECT_EQ(std::filesystem::exists(target), !c.targetText.empty());
        // The held lock still answers a second copy.
        auto second = SingleInstance::Acquire({base + "/config", base + "/data"}, kName, &status);
        EXPECT_EQ(status, Status::AlreadyRunning);
    }
}

class NotifiedApp : public WindowTestApp
{
public:
    using WindowTestApp::WindowTestApp;
    void OnNotifyMessage(uint32_t wParam, int32_t lParam) override
    {
        notifications.push_back(wParam);
        WindowTestApp::OnNotifyMessage(wParam, lParam);
    }
    std::vector<uint32_t> notifications;
};

// The application's path: a second copy's start-up tells the first, says so in one line and
// exits with 0; the first hears it while it pumps its window's messages.
TEST(SingleInstanceDeathTest, SecondApplicationExitsWithZero)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    TempFolder folder;
    TempFolder config;
    const std::string oldRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::string oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    {
        VideoScope video;
        TestServices services;
        FakeDisplayHost host;
        NotifiedApp first(services.Services(), &host);
        first.mSingleInstanceEnforced = true;
        first.mProductName = kName;
        EXPECT_TRUE(first.CheckSingleInstance());
        first.mWindowed = true;
        first.CreateMainWindow();

        EXPECT_EXIT(
            {
                TestServices otherServices;
                FakeDisplayHost otherHost;
                WindowTestApp second(otherServices.Services(), &otherHost);
                second.mSingleInstanceEnforced = true;
                second.mProductName = kName;
                second.CheckSingleInstance();
                std::exit(3);
            },
            ::testing::ExitedWithCode(0), "already running: its window was brought to the front");
        bool updated = false;
        first.ProcessStep(&updated);
        EXPECT_EQ(first.notifications, std::vector<uint32_t>{0});

        // In screen-saver mode a second copy starts normally.
        TestServices saverServices;
        FakeDisplayHost saverHost;
        WindowTestApp saver(saverServices.Services(), &saverHost);
        saver.mSingleInstanceEnforced = false;
        saver.mProductName = kName;
        EXPECT_TRUE(saver.CheckSingleInstance());
    }
    if (oldRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1);
    if (oldConfig.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
}

// Helpers run by the tests above in a second process.
TEST(SingleInstanceHelper, DISABLED_SecondCopy)
{
    Status status = Status::Unavailable;
    auto instance = SingleInstance::Acquire(HelperFolder(), kName, &status);
    ASSERT_EQ(status, Status::AlreadyRunning);
    ASSERT_TRUE(SingleInstance::NotifyRunning(HelperFolder(), kName));
}

TEST(SingleInstanceHelper, DISABLED_HolderKilled)
{
    Status status = Status::Unavailable;
    auto instance = SingleInstance::Acquire(HelperFolder(), kName, &status);
    ASSERT_EQ(status, Status::First);
    std::raise(SIGKILL);
}

} // namespace
} // namespace KestoWindowTest
