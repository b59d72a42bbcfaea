// A lost X server while a window is being shown or its first frame presented (the user logs out
// as the game starts): showing waits for the server's map notice, and so does making the
// renderer at the first present, which makes the window anew and shows it again; no notice can
// come any more. Each must give up and leave the shutdown to the termination flag, not go round
// for ever or crash. The window lives in a child process on an X server of the test's own. The
// test stands in for a window manager, which maps the windows that ask for it: it maps what the
// child shows before the step under test, holds back the map request of that step, so the child
// is waiting for the notice, and kills the server then. A protocol error about one request (a
// window another client destroyed) is said in a warning and the program goes on. (POSIX and Xlib
// directly: a child and a server.)
#include "platform/window/WindowSystemLoss.h"

#include "platform/Signals.h"
#include "platform/display/Presenter.h"
#include "platform/window/SdlWindow.h"
#include "tests/engine/app/base/ChildExit.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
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
    std::vector<std::string> args = {
        xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"};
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
    kReturnedAndShutdownAsked = 0,
    kNoVideo = 10,
    kNoWindow = 11,
    kLossNotTold = 12,
    // The renderer was made without making the window anew (no OpenGL here): nothing to hold.
    kPresentedWithoutRemaking = 13,
    // A request about a window that is gone was answered by an error, and the child went on.
    kWentOnAfterTheError = 14,
};

// The step of the start that meets the lost server.
enum class Step
{
    Show,
    FirstPresent,
};

// In the child: a window made on the display and shown, and with FirstPresent its first frame
// presented.
[[noreturn]] void ShowAWindow(const std::string& display, Step step)
{
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("KESTO_PRESENTER");
    static std::atomic<bool> terminate{false};
    SetTerminationFlag(&terminate);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        _exit(kNoVideo);
    std::unique_ptr<SdlWindow> window = SdlWindow::Create(u"Lost", 0, 0, 64, 48, false);
    if (!window)
        _exit(kNoWindow);
    window->Show(true);
    if (step == Step::FirstPresent && !WindowSystemLost()) {
        // The renderer the program asks for first (not the software one).
        std::unique_ptr<Presenter> presenter = Presenter::Create(window->GetHandle(), false, false);
        if (presenter) {
            Surface frame(64, 48, SurfacePixelFormat::Xrgb8888(), kCapsSystemMemory);
            presenter->Compose(frame, {0, 0, 64, 48}, {0, 0, 64, 48}, nullptr);
            presenter->Show();
            if (!WindowSystemLost())
                _exit(kPresentedWithoutRemaking);
        }
    }
    if (!WindowSystemLost() || !terminate.load())
        _exit(kLossNotTold);
    // Xlib's locks on the connection were given back: another thread's call on it returns (with
    // nothing) instead of waiting for ever.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->GetHandle()), &info)) {
        std::thread other([connection = info.info.x11.display] { XPending(connection); });
        other.join();
    }
    // The window and SDL are left to the ending process, as the program leaves them.
    _exit(kReturnedAndShutdownAsked);
}

bool Ended(pid_t pid, int* status)
{
    return waitpid(pid, status, WNOHANG) == pid;
}

TEST(WindowSystemLoss, AStepThatMeetsALostServerReturnsAndAsksForTheShutdown)
{
    const struct
    {
        const char* name;
        Step step;
        // The map requests the test answers before it holds one back.
        int mapsAnswered;
    } cases[] = {
        {"showing the window", Step::Show, 0},
        {"making the renderer at the first present", Step::FirstPresent, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
            ShowAWindow(display, c.step);
        // The child asks for its window to be mapped and waits for the notice; the request of the
        // step under test is held.
        int status = 0;
        int answered = 0;
        bool asked = false;
        bool ended = false;
        KestoTest::ChildProgress waiting(child);
        while (!asked && !(ended = Ended(child, &status)) && waiting.Plausible()) {
            while (!asked && XPending(manager) > 0) {
                XEvent event;
                XNextEvent(manager, &event);
                if (event.type != MapRequest)
                    continue;
                if (answered < c.mapsAnswered) {
                    XMapWindow(manager, event.xmaprequest.window);
                    XFlush(manager);
                    ++answered;
                } else {
                    asked = true;
                }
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
        if (!asked && WIFEXITED(status) && WEXITSTATUS(status) == kPresentedWithoutRemaking)
            GTEST_SKIP() << "the renderer here does not make the window anew";
        ASSERT_TRUE(asked) << "the child ended before the step, exit code " << WEXITSTATUS(status);
        // A wait that went round for ever would spend CPU without end: judged by CPU, not time.
        KestoTest::ChildProgress progress(child, std::chrono::seconds(20));
        while (!(ended = Ended(child, &status))) {
            if (!progress.Plausible()) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                FAIL() << "the step did not return: " << progress.Why();
            }
            usleep(5000);
        }
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), kReturnedAndShutdownAsked);
    }
}

// In the child: a window whose X window another client destroys, then a request about it through
// the window's own calls (a new title); the error comes back when the child next talks with the
// server. Reaching the end is the child going on.
[[noreturn]] void UseAWindowDestroyedUnderIt(const std::string& display)
{
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        _exit(kNoVideo);
    std::unique_ptr<SdlWindow> window = SdlWindow::Create(u"Taken", 0, 0, 64, 48, false);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->GetHandle()), &info))
        _exit(kNoWindow);
    Display* other = XOpenDisplay(display.c_str());
    if (!other)
        _exit(kNoWindow);
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);
    window->SetTitle(u"Gone");
    XSync(info.info.x11.display, False);
    std::vector<WindowMessageRecord> messages;
    window->PollMessages(messages);
    _exit(kWentOnAfterTheError);
}

TEST(WindowSystemLoss, AProtocolErrorIsWarnedOfAndTheProgramGoesOn)
{
    std::string display;
    const pid_t server = StartXServer(&display);
    if (server <= 0)
        GTEST_SKIP() << "no Xvfb to start";
    const std::string errPath =
        (std::filesystem::temp_directory_path() / ("protocol-error-" + std::to_string(getpid()) + ".txt")).string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            dup2(err, 2);
        UseAWindowDestroyedUnderIt(display);
    }
    const KestoTest::ChildExit exit = KestoTest::WaitForChild(child, std::chrono::milliseconds(5));
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    std::ifstream in(errPath);
    std::vector<std::string> warnings;
    std::string all;
    for (std::string line; std::getline(in, line);) {
        all += line + "\n";
        if (line.rfind("WARNING: ", 0) == 0)
            warnings.push_back(line);
    }
    std::filesystem::remove(errPath);
    EXPECT_TRUE(exit.exited && exit.code == kWentOnAfterTheError) << "exit " << exit.code << ": " << all;
    ASSERT_FALSE(warnings.empty()) << all;
    for (const std::string& warning : warnings)
        EXPECT_NE(warning.find("BadWindow"), std::string::npos) << warning;
}

} // namespace
} // namespace Kesto::Platform
