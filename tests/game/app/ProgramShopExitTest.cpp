// The real program on an X server of the test's own, ended after a won newest career day while
// the upgrade shop is open: by SIGTERM, by SIGHUP (the terminal closed) and by the X server going
// away (a logout); and ended on the "upgrade" notice before the shop: by SIGTERM, SIGHUP and the
// window's close request answered yes in the quit box ("Your progress is saved"); and left on the
// day's end splash, before the notice, by the pause menu's Main menu or Restart day. Each time
// pref.dat holds one whole state: the day recorded once with exactly one upgrade bought, as
// confirming the shop leaves it. Once the exit save in the shop kept the upgrade and dropped the
// day, the exit save on the notice dropped the day, and so did the pause menu on the splash. The program
// starts in developer mode straight into day 1, whose documents are made short here (no guests, goals of $0),
// and is clicked through its briefing (and the notice) as a person clicks, through the X server. (POSIX and
// Xlib: it drives a child process from outside, as a desktop does; the screens are told by the colour of
// their buttons.)
#include "game/shell/ProfileStore.h"
#include "tests/engine/app/base/ChildExit.h"
#include "tests/engine/app/base/ProgramOutput.h"
#include "tests/engine/app/base/ProgramSpawn.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/engine/app/base/XServer.h"
#include "tests/game/app/BuiltDocuments.h"
#include "tests/game/app/ButtonOrangeOnX.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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
// Points whose orange tells a screen: the briefing's Start, the title page's Options, the career
// map's Play, the day's result's Main menu and the pause menu's Main menu, each beside its label.
constexpr int kBriefingStartBodyX = 445;
constexpr int kBriefingStartBodyY = 614;
constexpr int kTitleOptionsBodyX = 680;
constexpr int kTitleOptionsBodyY = 444;
constexpr int kMapPlayBodyX = 680;
constexpr int kMapPlayBodyY = 656;
constexpr int kResultMenuBodyX = 627;
constexpr int kResultMenuBodyY = 632;
constexpr int kPauseMainMenuBodyX = 680;
constexpr int kPauseMainMenuBodyY = 586;
// The title page's Career; the HUD's Menu; the pause menu's Restart day and Main menu; a
// question's yes.
constexpr int kCareerX = 749;
constexpr int kCareerY = 216;
constexpr int kHudMenuX = 698;
constexpr int kHudMenuY = 29;
constexpr int kPauseRestartX = 747;
constexpr int kPauseRestartY = 338;
constexpr int kPauseMainMenuX = 747;
constexpr int kPauseMainMenuY = 586;
constexpr int kQuestionYesX = 412;
constexpr int kQuestionYesY = 490;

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

    // The player at day 1 and the program on the server, started into day 1; its window, on the
    // test's own connection.
    void StartIntoDayOne(const KestoTest::XServer& server, pid_t& pid, Window& window)
    {
        PrepareProfileFile();
        fs::remove(mErrPath);
        pid = Start(server.Display());
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForOutput(pid, "Developer start: level 1")) << ErrText();
        mDisplay = XOpenDisplay(server.Display().c_str());
        ASSERT_NE(mDisplay, nullptr);
        KestoTest::ChildProgress mapped(pid);
        while (!(window = GameWindow()) && !Ended(pid) && mapped.Plausible())
            std::this_thread::sleep_for(20ms);
        ASSERT_NE(window, Window(0)) << "no game window: " << ErrText();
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
    // When it says `instead` (when given) first, the clicks stop there, with a failure.
    bool ClickUntil(pid_t pid, Window window, int x, int y, const std::string& text,
                    const std::string& instead = {})
    {
        KestoTest::ChildProgress progress(pid);
        while (!Ended(pid) && progress.Plausible()) {
            Click(window, x, y);
            if (ShowsOutputSoon(pid, text, 400ms))
                return true;
            if (!instead.empty() && ErrText().find(instead) != std::string::npos) {
                ADD_FAILURE() << "\"" << instead << "\" before \"" << text << "\"";
                return false;
            }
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

    // Whether a button's orange shows at the point of the game's screen (the window at 1024 x
    // 768, the game's own size).
    bool ButtonAt(Window window, int x, int y) { return ProgramTest::ButtonOrangeAt(mDisplay, window, x, y); }

    // Waits, while the program makes progress, until the screen shows what `shown` looks for.
    bool WaitToSee(pid_t pid, const char* what, const std::function<bool()>& shown)
    {
        KestoTest::ChildProgress progress(pid);
        while (!Ended(pid) && progress.Plausible()) {
            if (shown())
                return true;
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "no " << what << ": " << progress.Why();
        return false;
    }

    // Clicks the point at a person's pace until the screen shows what `shown` looks for.
    bool ClickUntilSeen(pid_t pid, Window window, int x, int y, const char* what,
                        const std::function<bool()>& shown)
    {
        KestoTest::ChildProgress progress(pid);
        while (!Ended(pid) && progress.Plausible()) {
            Click(window, x, y);
            for (auto until = std::chrono::steady_clock::now() + 1s;
                 std::chrono::steady_clock::now() < until;) {
                if (shown())
                    return true;
                std::this_thread::sleep_for(50ms);
            }
        }
        ADD_FAILURE() << "no " << what << " after the clicks: " << progress.Why();
        return false;
    }

    // Opens the pause menu over the day's end splash as a person does, with Escape or a click on
    // the HUD's Menu, and again when it has not come a second later (the briefing, still fading
    // out, takes the first); false, with a failure, once `notice` (the day finished) comes instead.
    bool OpenPauseMenu(pid_t pid, Window window, bool hudMenu, const std::string& notice)
    {
        KestoTest::ChildProgress progress(pid);
        while (!Ended(pid) && progress.Plausible()) {
            if (hudMenu)
                Click(window, kHudMenuX, kHudMenuY);
            else
                PressEscape();
            for (auto until = std::chrono::steady_clock::now() + 1s;
                 std::chrono::steady_clock::now() < until;) {
                if (ButtonAt(window, kPauseMainMenuBodyX, kPauseMainMenuBodyY))
                    return true;
                if (ErrText().find(notice) != std::string::npos) {
                    ADD_FAILURE() << "the day finished before the pause menu opened";
                    return false;
                }
                std::this_thread::sleep_for(50ms);
            }
        }
        ADD_FAILURE() << "no pause menu: " << progress.Why();
        return false;
    }

    // Escape pressed and let go at a person's pace.
    void PressEscape()
    {
        const KeyCode key = XKeysymToKeycode(mDisplay, XK_Escape);
        XTestFakeKeyEvent(mDisplay, key, True, CurrentTime);
        XSync(mDisplay, False);
        std::this_thread::sleep_for(80ms);
        XTestFakeKeyEvent(mDisplay, key, False, CurrentTime);
        XSync(mDisplay, False);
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
        pid_t pid = -1;
        Window window = 0;
        ASSERT_NO_FATAL_FAILURE(StartIntoDayOne(server, pid, window));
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

// The won newest day's "Day complete!" splash, and in its 2 s the pause menu opened with Escape
// or the HUD's Menu: its Main menu, whose question says a finished day is already saved, leads
// to the title page, and Restart day, whose question says the day's money is lost, to the day's
// briefing again. The next click acts (the title page's Career opens the map; the briefing's
// Start starts the day afresh). Left for the main menu and ended then by SIGTERM, pref.dat holds
// the day won once with exactly one upgrade, and no notice or shop came for it; once the file
// kept neither the day nor its upgrade. Restarted, nothing of the attempt is kept: the day, still
// the newest, over at once again, brings its notice, and ended there by SIGTERM the file holds
// the day won once with one upgrade; once a restart kept the attempt and played the day again as
// an older day.
TEST_F(ProgramShopExit, LeftOnTheEndSplashFromThePauseMenuTheFileHoldsTheWonDayWithOneUpgrade)
{
    const struct
    {
        const char* name;
        bool hudMenu; // the pause menu opened with the HUD's Menu, else with Escape
        bool restart; // Restart day, else Main menu
    } cases[] = {
        {"Escape, Main menu", false, false},
        {"the HUD's Menu, Main menu", true, false},
        {"the HUD's Menu, Restart day", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KestoTest::XServer server;
        if (server.Display().empty())
            GTEST_SKIP() << "no Xvfb to start";
        pid_t pid = -1;
        Window window = 0;
        ASSERT_NO_FATAL_FAILURE(StartIntoDayOne(server, pid, window));
        const auto briefing = [&] { return ButtonAt(window, kBriefingStartBodyX, kBriefingStartBodyY); };
        // The briefing's Start: the day, without guests, is over at once and its splash shows.
        ASSERT_TRUE(WaitToSee(pid, "briefing", briefing)) << ErrText();
        ASSERT_TRUE(ClickUntilSeen(pid, window, kBriefingStartX, kBriefingStartY, "day after the briefing",
                                   [&] { return !briefing(); }))
            << ErrText();
        // The day's notice would be the day finished before the pause menu opened.
        const std::string notice = "Question \"upgrade\" waits for its answer";
        ASSERT_TRUE(OpenPauseMenu(pid, window, c.hudMenu, notice)) << ErrText();
        // The pause menu's button, clicked as a person does until its question asks.
        const bool asked = c.restart ? ClickUntil(pid, window, kPauseRestartX, kPauseRestartY,
                                                  "Question \"restlvl\" waits for its answer", notice)
                                     : ClickUntil(pid, window, kPauseMainMenuX, kPauseMainMenuY,
                                                  "Question \"exitmenu\" waits for its answer", notice);
        ASSERT_TRUE(asked) << ErrText();
        std::this_thread::sleep_for(500ms);
        if (c.restart) {
            // The briefing again, nothing of the attempt in the file; its Start then starts the
            // day afresh.
            ASSERT_TRUE(ClickUntilSeen(pid, window, kQuestionYesX, kQuestionYesY,
                                       "briefing of the day restarted", briefing))
                << ErrText();
            EXPECT_EQ(StoredPlayer().progress, 1) << "the restarted attempt was kept";
            ASSERT_TRUE(ClickUntilSeen(pid, window, kBriefingStartX, kBriefingStartY,
                                       "day after the briefing's Start", [&] { return !briefing(); }))
                << ErrText();
            // Over at once again, the day, still the newest, brings its notice of an upgrade
            // after its splash, and no result.
            const auto result = [&] { return ButtonAt(window, kResultMenuBodyX, kResultMenuBodyY); };
            const bool settled = WaitToSee(pid, "notice of the day played again", [&] {
                return result() || ErrText().find(notice) != std::string::npos;
            });
            EXPECT_TRUE(settled && ErrText().find(notice) != std::string::npos && !result()) << ErrText();
        } else {
            // The title page; its Career then opens the map.
            const auto title = [&] { return ButtonAt(window, kTitleOptionsBodyX, kTitleOptionsBodyY); };
            ASSERT_TRUE(ClickUntilSeen(pid, window, kQuestionYesX, kQuestionYesY, "title page", title))
                << ErrText();
            EXPECT_TRUE(
                ClickUntilSeen(pid, window, kCareerX, kCareerY, "career map after the title page's Career",
                               [&] { return ButtonAt(window, kMapPlayBodyX, kMapPlayBodyY) && !title(); }))
                << ErrText();
        }
        CloseDisplay();
        kill(pid, SIGTERM);
        const KestoTest::ChildExit exit = KestoTest::WaitForChild(pid, 5ms);
        EXPECT_TRUE(exit.exited) << "ended by signal " << exit.signal;
        EXPECT_EQ(exit.code, 0) << ErrText();

        const PlayerProfile stored = StoredPlayer();
        EXPECT_EQ(stored.progress, 2) << "the won day is not recorded";
        EXPECT_EQ(stored.expert[0], 1) << "the day's result is not stored";
        EXPECT_EQ(std::count(stored.upgrades.begin(), stored.upgrades.end(), 1), 1);
        if (!c.restart) {
            EXPECT_EQ(ErrText().find("Question \"upgrade\""), std::string::npos)
                << "a notice came after the day was left";
        }
        EXPECT_EQ(ErrText().find("The upgrade shop opens"), std::string::npos)
            << "a shop opened after the day was left";
    }
}

} // namespace
