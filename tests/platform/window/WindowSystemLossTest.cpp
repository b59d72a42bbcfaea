// A lost X server while a window is being shown (the user logs out as the game starts): the
// show waits for the server's map notice, which can no longer come. It must give up and leave
// the shutdown to the termination flag, not go round for ever. The window lives in a child
// process on an X server of the test's own. The test stands in for a window manager, which maps
// the windows that ask for it: it holds the child's map request back, so the child is waiting
// for the notice, and kills the server then. (POSIX and Xlib directly: a child and a server.)
#include "platform/window/WindowSystemLoss.h"

#include "platform/Signals.h"
#include "platform/window/SdlWindow.h"
#include "tests/engine/app/base/ChildExit.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Kesto::Platform {
namespace {

// Xvfb on a display of its own; its number once it accepts clients.
pid_t StartXServer(std::string* display)
{
    std::string xvfb;
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
        if (std::filesystem::exists(std::string(folder) + "Xvfb"))
            xvfb = std::string(folder) + "Xvfb";
    }
    int fds[2];
    if (xvfb.empty() || pipe(fds) != 0)
        return -1;
    std::vector<std::string> args = {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24",
                                     "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (spawned && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (!spawned)
        return -1;
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    *display = ":" + number;
    return pid;
}

// What the child reports by its exit code.
enum ChildResult
{
    kShowReturnedAndShutdownAsked = 0,
    kNoVideo = 10,
    kNoWindow = 11,
    kLossNotTold = 12,
};

// In the child: a window made on the display and shown.
[[noreturn]] void ShowAWindow(const std::string& display)
{
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    static std::atomic<bool> terminate{false};
    SetTerminationFlag(&terminate);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        _exit(kNoVideo);
    std::unique_ptr<SdlWindow> window = SdlWindow::Create(u"Lost", 0, 0, 64, 48, false);
    if (!window)
        _exit(kNoWindow);
    window->Show(true);
    // The window and SDL are left to the ending process, as the program leaves them.
    _exit(WindowSystemLost() && terminate.load() ? kShowReturnedAndShutdownAsked : kLossNotTold);
}

bool Ended(pid_t pid, int* status)
{
    return waitpid(pid, status, WNOHANG) == pid;
}

TEST(WindowSystemLoss, AShowThatMeetsALostServerReturnsAndAsksForTheShutdown)
{
    std::string display;
    const pid_t server = StartXServer(&display);
    if (server <= 0)
        GTEST_SKIP() << "no Xvfb to start";
    // The window manager's part: map requests of top-level windows come to the test.
    Display* manager = XOpenDisplay(display.c_str());
    ASSERT_NE(manager, nullptr);
    XSelectInput(manager, DefaultRootWindow(manager), SubstructureRedirectMask);
    XSync(manager, False);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ShowAWindow(display);
    // The child asks for its window to be mapped and waits for the notice; the request is held.
    int status = 0;
    bool asked = false;
    bool ended = false;
    KestoTest::ChildProgress waiting(child);
    while (!asked && !(ended = Ended(child, &status)) && waiting.Plausible()) {
        while (!asked && XPending(manager) > 0) {
            XEvent event;
            XNextEvent(manager, &event);
            asked = event.type == MapRequest;
        }
        if (!asked)
            usleep(5000);
    }
    XCloseDisplay(manager);
    // Gone for good (reaped): the child's connection is closed while it waits.
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    if (!asked && !ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child never asked for its window to be mapped: " << waiting.Why();
    }
    ASSERT_TRUE(asked) << "the child ended before showing its window, exit code " << WEXITSTATUS(status);
    // A show that went round for ever would spend CPU without end: judged by CPU, not time.
    KestoTest::ChildProgress progress(child, std::chrono::seconds(20));
    while (!(ended = Ended(child, &status))) {
        if (!progress.Plausible()) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the show did not return: " << progress.Why();
        }
        usleep(5000);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), kShowReturnedAndShutdownAsked);
}

} // namespace
} // namespace Kesto::Platform
