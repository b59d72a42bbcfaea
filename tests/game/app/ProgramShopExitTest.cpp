// The real program on an X server of the test's own, ended after a won newest career day while
// the upgrade shop is open: by SIGTERM, by SIGHUP (the terminal closed) and by the X server going
// away (a logout); and ended on the "upgrade" notice before the shop: by SIGTERM, SIGHUP and the
// window's close request answered yes in the quit box ("Your progress is saved"). Each time
// pref.dat holds one whole state: the day recorded once with exactly one upgrade bought, as
// confirming the shop leaves it. Once the exit save in the shop kept the upgrade and dropped the
// day, and the exit save on the notice dropped the day. The program starts in developer mode
// straight into day 1, whose documents are made short here (no guests, goals of $0), and is
// clicked through its briefing (and the notice) as a person clicks, through the X server. (POSIX
// and Xlib: it drives a child process from outside, as a desktop does.)
#include "game/shell/ProfileStore.h"
#include "tests/engine/app/base/ChildExit.h"
#include "tests/engine/app/base/ProgramOutput.h"
#include "tests/engine/app/base/ProgramSpawn.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/engine/app/base/XServer.h"
#include "tests/game/app/BuiltDocuments.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kGameTitle = "Zavette Cafe: Gloamtide";
constexpr const char* kDayOne = "cfg\\l001.xml";

// Where the buttons are on the game's 1024 x 768 screen.
constexpr int kBriefingStartX = 512;
constexpr int kBriefingStartY = 614;
constexpr int kNoticeOkX = 512;
constexpr int kNoticeOkY = 490;
// The quit box's yes, away from the notice's button under it.
constexpr int kQuitYesX = 350;
constexpr int kQuitYesY = 490;

// Where the program is when it is ended.
enum class EndsOn
{
    Notice,
    Shop,
};

enum class Ending
{
    Sigterm,
    Sighup,
    LostXServer,
    // The window's close request, as a window manager's close button sends it, and yes in the
    // quit box.
    CloseAndQuit,
};

class ProgramShopExit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(ZAVETTE_PROGRAM))
            GTEST_FAIL() << "build zavette-cafe first: " << ZAVETTE_PROGRAM;
        mProfileFolder = mHome.Folder() / "data" / "Ostrel Games" / "Zavette Cafe Gloamtide";
        mErrPath = mHome.Folder() / "stderr.txt";
        mProgram = mHome.Folder() / "program" / "zavette-cafe";
        MakeProgramFolder();
    }

    void TearDown() override { CloseDisplay(); }

    // A copy of the program with the built archives, day 1 made short in its own "mod.pak" (no
    // guests: the day is over once it starts; goals of $0: it is won, as an expert) and the
    // developer settings that start it straight into day 1.
    void MakeProgramFolder()
    {
        const fs::path folder = mProgram.parent_path();
        const fs::path built = fs::path(ZAVETTE_PROGRAM).parent_path();
        fs::create_directories(folder);
        fs::copy_file(ZAVETTE_PROGRAM, mProgram);
        for (const char* archive : {"data.pak", "loc.pak"})
            fs::copy_file(built / archive, folder / archive);
        ProgramTest::WriteShortDay(built / "data.pak", kDayOne, folder / "mod.pak", true);
        std::ofstream(folder / "usersettings.xml")
            << "<usersettings NoMainMenu=\"1\" DbgScene=\"1\" NoComix=\"1\" NoTutorial=\"1\"/>\n";
    }

    // A player at day 1, windowed.
    void PrepareProfileFile() { ProgramTest::WriteWindowedPlayer(mProfileFolder); }

    PlayerProfile StoredPlayer() const
    {
        ProfileStore store(std::make_unique<DiskProfileStorage>(mProfileFolder.string()));
        store.Load();
        EXPECT_TRUE(store.HasProfile());
        return store.GetProfile();
    }

    pid_t Start(const std::string& display)
    {
        // Xvfb has only Mesa's software OpenGL: the program is asked for its software presenter
        // at once (see ProgramOnX).
        const std::vector<std::string> own = {"ZAVETTE_DEV=1",
                                              "SDL_VIDEODRIVER=x11",
                                              "DISPLAY=" + display,
                                              "SDL_AUDIODRIVER=dummy",
                                              "KESTO_PRESENTER=software",
                                              "KESTO_DEBUG_OUTPUT=1",
                                              "XDG_CONFIG_HOME=" + (mHome.Folder() / "config").string(),
                                              "XDG_DATA_HOME=" + (mHome.Folder() / "data").string(),
                                              "XDG_RUNTIME_DIR=" + mHome.Folder().string(),
                                              "HOME=" + mHome.Folder().string()};
        return KestoTest::SpawnProgram(
            mProgram.string(), {},
            KestoTest::ProgramEnvironment(own, {"SDL_", "XDG_", "HOME=", "ZAVETTE_", "KESTO_", "DISPLAY="}),
            mErrPath.string());
    }

    std::string ErrText() const { return KestoTest::ProgramOutput(mErrPath).Text(); }

    static bool Ended(pid_t pid) { return KestoTest::ProgramOutput::Ended(pid); }

    bool WaitForOutput(pid_t pid, const std::string& text) const
    {
        return KestoTest::ProgramOutput(mErrPath).WaitFor(pid, text);
    }

    bool ShowsOutputSoon(pid_t pid, const std::string& text, std::chrono::milliseconds wait) const
    {
        return KestoTest::ProgramOutput(mErrPath).ShowsSoon(pid, text, wait);
    }

    // The game's top-level window on the test's connection; 0 while it has none.
    Window GameWindow()
    {
        XSync(mDisplay, False);
        Window root = DefaultRootWindow(mDisplay);
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(mDisplay, root, &root, &parent, &children, &count))
            return found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(mDisplay, children[i], &name) && name) {
                XWindowAttributes attributes;
                if (std::strcmp(name, kGameTitle) == 0 && XGetWindowAttributes(mDisplay, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    // A left click at the game's screen point, through the X server as a mouse gives it.
    void Click(Window window, int x, int y)
    {
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
        ClickOnScreen(rootX, rootY);
    }

    void ClickOnScreen(int rootX, int rootY)
    {
        XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rootX, rootY, CurrentTime);
        XSync(mDisplay, False);
        std::this_thread::sleep_for(50ms);
        XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
        XSync(mDisplay, False);
        std::this_thread::sleep_for(50ms);
        XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
        XSync(mDisplay, False);
    }

    // The window manager's close button: WM_DELETE_WINDOW sent to the window.
    void RequestClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(mDisplay, window, False, NoEventMask, &event);
        XSync(mDisplay, False);
    }

    // Clicks the point at a person's pace until the program says the text.
    bool ClickUntil(pid_t pid, Window window, int x, int y, const std::string& text)
    {
        KestoTest::ChildProgress progress(pid);
        while (!Ended(pid) && progress.Plausible()) {
            Click(window, x, y);
            if (ShowsOutputSoon(pid, text, 400ms))
                return true;
        }
        ADD_FAILURE() << "no \"" << text << "\" after the clicks: " << progress.Why();
        return false;
    }

    // Clicks the point at a person's pace until the program has ended. The point is found on the
    // screen once: the clicks then name no window that may be gone.
    bool ClickUntilEnded(pid_t pid, Window window, int x, int y)
    {
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        XTranslateCoordinates(mDisplay, window, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
        KestoTest::ChildProgress progress(pid);
        while (!Ended(pid) && progress.Plausible()) {
            ClickOnScreen(rootX, rootY);
            const auto until = std::chrono::steady_clock::now() + 400ms;
            while (!Ended(pid) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(10ms);
        }
        if (!Ended(pid))
            ADD_FAILURE() << "the program runs on after the clicks: " << progress.Why();
        return Ended(pid);
    }

    void CloseDisplay()
    {
        if (mDisplay)
            XCloseDisplay(mDisplay);
        mDisplay = nullptr;
    }

    Display* mDisplay = nullptr;
    KestoTest::TempConfigHome mHome;
    fs::path mProfileFolder;
    fs::path mErrPath;
    fs::path mProgram;
};

TEST_F(ProgramShopExit, EndedInTheShopOrOnItsNoticeTheFileHoldsTheWonDayWithOneUpgrade)
{
    const struct
    {
        const char* name;
        EndsOn at;
        Ending ending;
    } cases[] = {
        {"shop, SIGTERM", EndsOn::Shop, Ending::Sigterm},
        {"shop, SIGHUP: the terminal closed", EndsOn::Shop, Ending::Sighup},
        {"shop, the X server lost: a logout", EndsOn::Shop, Ending::LostXServer},
        {"notice, SIGTERM", EndsOn::Notice, Ending::Sigterm},
        {"notice, SIGHUP: the terminal closed", EndsOn::Notice, Ending::Sighup},
        {"notice, the window closed and Quit in the quit box", EndsOn::Notice, Ending::CloseAndQuit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KestoTest::XServer server;
        if (server.Display().empty())
            GTEST_SKIP() << "no Xvfb to start";
        PrepareProfileFile();
        fs::remove(mErrPath);
        const pid_t pid = Start(server.Display());
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForOutput(pid, "Developer start: level 1")) << ErrText();
        mDisplay = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(mDisplay, nullptr);
        Window window = 0;
        KestoTest::ChildProgress mapped(pid);
        while (!(window = GameWindow()) && !Ended(pid) && mapped.Plausible())
            std::this_thread::sleep_for(20ms);
        ASSERT_NE(window, Window(0)) << "no game window: " << ErrText();
        // The briefing's start, until the won day's notice asks; then, for the shop, its button,
        // until the shop opens (its first offer bought).
        ASSERT_TRUE(ClickUntil(pid, window, kBriefingStartX, kBriefingStartY,
                               "Question \"upgrade\" waits for its answer"))
            << ErrText();
        if (c.at == EndsOn::Shop) {
            ASSERT_TRUE(ClickUntil(pid, window, kNoticeOkX, kNoticeOkY, "The upgrade shop opens"))
                << ErrText();
            ASSERT_EQ(ErrText().find("The upgrade shop opens with 0 offers"), std::string::npos);
        }
        if (c.ending == Ending::CloseAndQuit) {
            RequestClose(window);
            ASSERT_TRUE(WaitForOutput(pid, "Question \"quit\" waits for its answer")) << ErrText();
            ASSERT_TRUE(ClickUntilEnded(pid, window, kQuitYesX, kQuitYesY)) << ErrText();
        }
        // The test's own connection goes first: Xlib would end the test with the server.
        CloseDisplay();
        if (c.ending == Ending::LostXServer)
            server.Kill();
        else if (c.ending != Ending::CloseAndQuit)
            kill(pid, c.ending == Ending::Sigterm ? SIGTERM : SIGHUP);
        const KestoTest::ChildExit exit = KestoTest::WaitForChild(pid, 5ms);
        EXPECT_TRUE(exit.exited) << "ended by signal " << exit.signal;
        EXPECT_EQ(exit.code, 0) << ErrText();

        const PlayerProfile stored = StoredPlayer();
        EXPECT_EQ(stored.progress, 2) << "the won day is not recorded";
        EXPECT_EQ(stored.expert[0], 1) << "the day's result is not stored";
        EXPECT_EQ(std::count(stored.upgrades.begin(), stored.upgrades.end(), 1), 1);
        if (c.at == EndsOn::Notice) {
            EXPECT_EQ(ErrText().find("The upgrade shop opens"), std::string::npos)
                << "a shop opened after the end";
        }
    }
}

} // namespace
