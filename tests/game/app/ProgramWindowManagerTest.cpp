// The real program on an X server of the test's own (Xvfb, 1280 x 1024) under a window manager. Under
// twm, which puts a frame with a title bar around each window, tells nobody how large its frames
// are (no frame extents) and does not show windows full screen, and under openbox, which frames
// windows too and tells: a window opens where the last one was left, start after start, and wholly
// on the screen when it was left at an edge; full screen covers the screen from its corner, also
// once twm has ended under it. Under openbox (which shows the game full screen above every other
// window, as the common desktops do), twm and none, a message box the game shows is above the
// full-screen game and takes its click. (POSIX: it drives child processes from outside, as a
// desktop does.)
#include "platform/SettingsFile.h"
#include "tests/engine/app/base/ChildExit.h"
#include "tests/engine/app/base/ProgramOutput.h"
#include "tests/engine/app/base/ProgramSpawn.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/engine/app/base/XServer.h"
#include "tests/engine/app/base/XWindows.h"
#include "tests/game/app/BuiltDocuments.h"
#include "tests/game/app/ButtonOrange.h"
#include "tests/game/app/PreparedProfile.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Placement = KestoTest::XDesktop::Placement;
using WindowManagerKind = KestoTest::WindowManager::Kind;

constexpr const char* kGameTitle = "Zavette Cafe: Gloamtide";
// The caption of the game's error boxes.
constexpr const char* kErrorBoxTitle = "FATAL ERROR";

::testing::AssertionResult SamePlace(const Placement& a, const Placement& b)
{
    auto text = [](const Placement& p) {
        return "frame " + std::to_string(p.frameWidth) + "x" + std::to_string(p.frameHeight) + "+" +
               std::to_string(p.frameX) + "+" + std::to_string(p.frameY) + ", client " +
               std::to_string(p.width) + "x" + std::to_string(p.height) + "+" + std::to_string(p.x) + "+" +
               std::to_string(p.y);
    };
    if (text(a) == text(b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text(a) << " where it was " << text(b);
}

class ProgramWindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(ZAVETTE_PROGRAM))
            GTEST_FAIL() << "build zavette-cafe first: " << ZAVETTE_PROGRAM;
        mServer = std::make_unique<KestoTest::XServer>();
        if (mServer->Display().empty())
            GTEST_SKIP() << "no Xvfb to start";
        mDesktop = std::make_unique<KestoTest::XDesktop>(mServer->Display());
        ASSERT_TRUE(mDesktop->IsOpen());
        ASSERT_TRUE(mDesktop->ScreenSize(&mScreenWidth, &mScreenHeight));
        mProfileFolder = mHome.Folder() / "data" / "Ostrel Games" / "Zavette Cafe Gloamtide";
        mErrPath = mHome.Folder() / "stderr.txt";
    }

    void TearDown() override
    {
        if (mPid > 0) {
            KestoTest::KillWithItsChildren(mPid);
            waitpid(mPid, nullptr, 0);
        }
        mManager.reset();
        mDesktop.reset();
    }

    // A window manager of the kind on the test's server (the one before it ended first).
    void StartWindowManager(WindowManagerKind kind)
    {
        mManager.reset();
        const fs::path scratch = mHome.Folder() / "window-manager";
        fs::create_directories(scratch);
        mManager = std::make_unique<KestoTest::WindowManager>(kind, mServer->Display(), scratch.string());
        ASSERT_TRUE(mManager->Running()) << (kind == WindowManagerKind::Openbox ? "openbox" : "twm")
                                         << " did not start (tools/install-deps.sh installs it)";
    }

    // How the program draws: with the software presenter asked for at once, or as the player's
    // program does (it tries OpenGL, which makes the window system's window anew, and on Xvfb
    // refuses it for the software presenter).
    enum class Presenter
    {
        Software,
        Chosen,
    };

    // The program (or a copy of it) started.
    void Spawn(Presenter presenter, const std::string& program = ZAVETTE_PROGRAM)
    {
        std::vector<std::string> own = {"SDL_VIDEODRIVER=x11",
                                        "DISPLAY=" + mServer->Display(),
                                        "SDL_AUDIODRIVER=dummy",
                                        "KESTO_DEBUG_OUTPUT=1",
                                        "XDG_CONFIG_HOME=" + (mHome.Folder() / "config").string(),
                                        "XDG_DATA_HOME=" + (mHome.Folder() / "data").string(),
                                        "XDG_RUNTIME_DIR=" + mHome.Folder().string(),
                                        "HOME=" + mHome.Folder().string()};
        std::vector<std::string> replaced = {"SDL_", "XDG_", "HOME=", "ZAVETTE_", "KESTO_", "DISPLAY="};
        KestoTest::ChoosePresenter(presenter == Presenter::Software, own, replaced);
        mPid = KestoTest::SpawnProgram(program, {}, KestoTest::ProgramEnvironment(own, replaced),
                                       mErrPath.string());
        EXPECT_GT(mPid, 0);
    }

    // The program, up to its first picture in its window; where the window then lies.
    std::optional<Placement> Start(Presenter presenter)
    {
        Spawn(presenter);
        if (mPid <= 0 || !KestoTest::ProgramOutput(mErrPath).WaitFor(mPid, "the first splash frame is drawn"))
            return std::nullopt;
        std::optional<Placement> place;
        WaitUntil([&] { return (place = mDesktop->Place(kGameTitle)).has_value(); });
        return place;
    }

    // Ends the program as a desktop's logout does; false with a failure when it did not end well.
    void End()
    {
        kill(mPid, SIGTERM);
        const KestoTest::ChildExit exit = KestoTest::WaitForChild(mPid, 5ms);
        mPid = -1;
        EXPECT_TRUE(exit.exited && exit.code == 0) << Err();
    }

    // Waits until the screen shows what `seen` looks for, while the program runs and makes
    // progress (bounded also on the clock: what it waits for may never come).
    bool WaitUntil(const std::function<bool()>& seen)
    {
        KestoTest::ChildProgress progress(mPid, 60s, 20s);
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!seen()) {
            if (KestoTest::ProgramOutput::Ended(mPid) || !progress.Plausible() ||
                std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    // Where the screen shows anything but black: the picture inside the bars around it.
    std::optional<Placement> ShownPicture()
    {
        const std::vector<uint32_t> pixels = mDesktop->Pixels(0, 0, mScreenWidth, mScreenHeight);
        if (pixels.empty())
            return std::nullopt;
        int left = mScreenWidth;
        int right = 0;
        int top = mScreenHeight;
        int bottom = 0;
        for (int y = 0; y < mScreenHeight; ++y) {
            for (int x = 0; x < mScreenWidth; ++x) {
                if (pixels[size_t(y) * size_t(mScreenWidth) + size_t(x)] != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y + 1);
                }
            }
        }
        if (right <= left || bottom <= top)
            return std::nullopt;
        return Placement{left, top, right - left, bottom - top, left, top, right - left, bottom - top};
    }

    std::string Err() const { return KestoTest::ProgramOutput(mErrPath).Text(); }

    void PrepareProfileFile(uint8_t windowed)
    {
        fs::remove_all(mHome.Folder() / "config");
        ProgramTest::WriteOnePlayerProfile(mProfileFolder, windowed);
    }

    // A click of the real pointer at (x, y) of the screen, at a person's pace.
    void ClickAt(int x, int y)
    {
        ASSERT_TRUE(mDesktop->MoveTo(x, y)) << "no XTEST extension";
        std::this_thread::sleep_for(100ms);
        mDesktop->Press(x, y);
        std::this_thread::sleep_for(50ms);
        mDesktop->Release();
        std::this_thread::sleep_for(100ms);
    }

    // The middle of a message box's one button, as the screen shows it: in the box's middle
    // column, the first shape above the box's plain bottom edge.
    std::optional<std::pair<int, int>> BoxButton(const Placement& box)
    {
        const int x = box.x + box.width / 2;
        const std::vector<uint32_t> column = mDesktop->Pixels(x, box.y, 1, box.height);
        if (column.size() != size_t(box.height) || column.empty())
            return std::nullopt;
        const uint32_t background = column.back();
        int y = box.height - 1;
        while (y > 0 && column[size_t(y)] == background)
            --y;
        const int bottom = y;
        while (y > 0 && column[size_t(y)] != background)
            --y;
        if (y <= 0 || bottom - y < 8)
            return std::nullopt;
        return std::pair<int, int>{x, box.y + (y + bottom) / 2};
    }

    // A copy of the program whose body font's picture is no picture (its own mod.pak has one that
    // is not): the font error box shows while the game loads, and once it is answered the start
    // goes on.
    fs::path ProgramWithABrokenFont()
    {
        const fs::path program =
            ProgramTest::CopyProgram(mHome.Folder() / "program", {"data.pak", "loc.pak"});
        const std::string broken = "not a picture";
        std::string error;
        const auto bytes = Kesto::BuildPakArchive(
            {{"fonts\\body.png", 0, std::vector<uint8_t>(broken.begin(), broken.end())}}, &error);
        EXPECT_TRUE(bytes && Kesto::WritePakBytes((program.parent_path() / "mod.pak").string(), *bytes))
            << error;
        return program;
    }

    // An integer value of the program's settings file; section "" holds the key's own values.
    struct Setting
    {
        std::string section;
        std::string name;
        int32_t value = 0;
    };

    fs::path SettingsPath() const
    {
        return mHome.Folder() / "config" / "Ostrel Games" / "Zavette Cafe Gloamtide" / "settings.ini";
    }

    // Writes the values into the settings file, beside those it holds.
    void StoreSettings(const std::vector<Setting>& settings)
    {
        Kesto::Platform::SettingsFile file(SettingsPath().string());
        file.Load();
        for (const Setting& setting : settings) {
            const auto bits = uint32_t(setting.value);
            file.Set(setting.section, setting.name,
                     {Kesto::Platform::kSettingInteger,
                      {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)}});
        }
        ASSERT_TRUE(file.Save());
    }

    std::optional<int32_t> StoredSetting(const std::string& section, const std::string& name) const
    {
        Kesto::Platform::SettingsFile file(SettingsPath().string());
        file.Load();
        const Kesto::Platform::SettingValue* value = file.Find(section, name);
        if (!value || value->type != Kesto::Platform::kSettingInteger || value->data.size() != 4)
            return std::nullopt;
        return int32_t(value->data[0] | value->data[1] << 8 | value->data[2] << 16 |
                       uint32_t(value->data[3]) << 24);
    }

    // The window wholly on the screen, frame and all, at least 4 pixels inside its edges.
    bool WhollyOnTheScreen(const Placement& place) const
    {
        return place.frameX >= 4 && place.frameY >= 4 &&
               place.frameX + place.frameWidth <= mScreenWidth - 4 &&
               place.frameY + place.frameHeight <= mScreenHeight - 4;
    }

    std::unique_ptr<KestoTest::XServer> mServer;
    std::unique_ptr<KestoTest::XDesktop> mDesktop;
    std::unique_ptr<KestoTest::WindowManager> mManager;
    int mScreenWidth = 0;
    int mScreenHeight = 0;
    pid_t mPid = -1;
    KestoTest::TempConfigHome mHome;
    fs::path mProfileFolder;
    fs::path mErrPath;
};

// The place of a window is kept as its frame's, the place a window is asked for at: started,
// ended and started again, the window opens where it was, frame and client area, on the screen.
// Kept as its client area's, each start put the window lower and to the right by its frame's
// title bar and border. The program that tries OpenGL makes the window system's window anew for
// it, which must not move it either.
TEST_F(ProgramWindowManager, AWindowOpensWhereTheLastOneWasLeft)
{
    struct Case
    {
        const char* name;
        Presenter presenter;
    };
    const Case cases[] = {{"software presenter", Presenter::Software},
                          {"presenter chosen", Presenter::Chosen}};
    StartWindowManager(WindowManagerKind::Twm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareProfileFile(1);
        std::optional<Placement> first;
        for (int run = 1; run <= 3; ++run) {
            SCOPED_TRACE("start " + std::to_string(run));
            const std::optional<Placement> place = Start(c.presenter);
            End();
            ASSERT_TRUE(place.has_value()) << "no game window: " << Err();
            EXPECT_EQ(place->width, 1024);
            EXPECT_EQ(place->height, 768);
            EXPECT_GT(place->y, place->frameY) << "twm gives the window no title bar";
            EXPECT_TRUE(place->frameX >= 0 && place->frameY >= 0 &&
                        place->frameX + place->frameWidth <= mScreenWidth &&
                        place->frameY + place->frameHeight <= mScreenHeight)
                << "the window is not wholly on the screen";
            if (!first)
                first = place;
            else
                EXPECT_TRUE(SamePlace(*place, *first));
        }
    }
}

// A window left at an edge of the screen (its place kept in the settings, as the program keeps it
// when the window moves) comes back wholly on the screen under a window manager that frames it:
// its whole frame 4 pixels inside the screen's edges, the picture's last rows shown. The settings
// are those of an earlier run, which kept no frame: placed by its client area alone, the window
// came back with its title bar's height below the screen's bottom, and 0 to 2 pixels from the
// right edge. The place and the frame it comes back with are kept for the next start. A work area
// the desktop tells that does not meet the screen (empty, or beside it) is the screen: placed in
// it, the window lay wholly off the screen. The window is a top-level one of its own (no dialog of
// the root window), framed with a title bar also by twm as it comes, which gives dialogs none.
TEST_F(ProgramWindowManager, AWindowLeftAtAnEdgeComesBackWhollyOnTheScreen)
{
    using Area = KestoTest::XDesktop::Area;
    struct Case
    {
        const char* name;
        WindowManagerKind manager;
        int x;
        int y;
        // Whether the window is pulled in from the right and from the bottom (else it keeps x, y).
        bool fromRight;
        bool fromBottom;
        // The work area the root window tells, where a row sets one.
        std::optional<Area> workArea;
    };
    const int w = mScreenWidth;
    const int h = mScreenHeight;
    const Case cases[] = {
        {"twm as it comes, beyond the right", WindowManagerKind::TwmAsItComes, w - 300, 150, true, false,
         std::nullopt},
        {"twm, an empty work area, below the bottom", WindowManagerKind::Twm, 200, h - 300, false, true,
         Area{0, 0, 0, 0}},
        {"twm, a work area beside the screen, beyond the right", WindowManagerKind::Twm, w - 300, 150, true,
         false, Area{2000, 2000, 100, 100}},
        {"twm, below the bottom", WindowManagerKind::Twm, 200, h - 300, false, true, std::nullopt},
        {"twm, the title bar left out of the bottom's margin", WindowManagerKind::Twm, 200, h - 4 - 768 - 8,
         false, true, std::nullopt},
        {"twm, beyond the right", WindowManagerKind::Twm, w - 300, 150, true, false, std::nullopt},
        {"openbox, below the bottom", WindowManagerKind::Openbox, 200, h - 300, false, true, std::nullopt},
        {"openbox, the title bar left out of the bottom's margin", WindowManagerKind::Openbox, 200,
         h - 4 - 768 - 8, false, true, std::nullopt},
        {"openbox, beyond the right", WindowManagerKind::Openbox, w - 300, 150, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWindowManager(c.manager);
        if (c.workArea) {
            ASSERT_TRUE(mDesktop->SetWorkArea(c.workArea));
        }
        PrepareProfileFile(1);
        StoreSettings({{"", "PreferredX", c.x}, {"", "PreferredY", c.y}});
        std::optional<Placement> place = Start(Presenter::Software);
        ASSERT_TRUE(place.has_value()) << "no game window: " << Err();
        auto expected = [&](const Placement& p) {
            return p.frameX == (c.fromRight ? w - 4 - p.frameWidth : c.x) &&
                   p.frameY == (c.fromBottom ? h - 4 - p.frameHeight : c.y);
        };
        WaitUntil([&] { return (place = mDesktop->Place(kGameTitle)) && expected(*place); });
        ASSERT_TRUE(place.has_value()) << "no game window: " << Err();
        EXPECT_TRUE(expected(*place)) << "frame " << place->frameWidth << "x" << place->frameHeight << "+"
                                      << place->frameX << "+" << place->frameY;
        EXPECT_TRUE(WhollyOnTheScreen(*place));
        EXPECT_EQ(place->width, 1024);
        EXPECT_EQ(place->height, 768);
        EXPECT_GE(place->y - place->frameY, 10) << "no title bar";
        EXPECT_EQ(mDesktop->OwnerOf(kGameTitle), 0u) << "the window is a dialog of the root window";
        End();
        if (c.workArea)
            mDesktop->SetWorkArea(std::nullopt);
        EXPECT_EQ(StoredSetting("", "PreferredX"), place->frameX);
        EXPECT_EQ(StoredSetting("", "PreferredY"), place->frameY);
        EXPECT_EQ(StoredSetting("WindowFrame", "Left"), place->x - place->frameX);
        EXPECT_EQ(StoredSetting("WindowFrame", "Top"), place->y - place->frameY);
        EXPECT_EQ(StoredSetting("WindowFrame", "Right"),
                  place->frameX + place->frameWidth - (place->x + place->width));
        EXPECT_EQ(StoredSetting("WindowFrame", "Bottom"),
                  place->frameY + place->frameHeight - (place->y + place->height));
    }
}

// With the frame a run kept beside the window's place, the next start shows the window only where
// it stays: placed with its frame at once, it never shows below the screen's edge first to be
// pulled in once its frame is known.
TEST_F(ProgramWindowManager, AWindowKeptWithItsFrameShowsOnlyWhereItStays)
{
    struct Case
    {
        const char* name;
        WindowManagerKind manager;
    };
    const Case cases[] = {{"twm", WindowManagerKind::Twm}, {"openbox", WindowManagerKind::Openbox}};
    const Setting belowTheBottom[] = {{"", "PreferredX", 200}, {"", "PreferredY", mScreenHeight - 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWindowManager(c.manager);
        PrepareProfileFile(1);
        // A run that keeps the frame.
        StoreSettings({std::begin(belowTheBottom), std::end(belowTheBottom)});
        ASSERT_TRUE(Start(Presenter::Software).has_value()) << "no game window: " << Err();
        End();
        ASSERT_TRUE(StoredSetting("WindowFrame", "Top").has_value());

        StoreSettings({std::begin(belowTheBottom), std::end(belowTheBottom)});
        mDesktop->WatchShownPlaces();
        std::optional<Placement> place = Start(Presenter::Software);
        ASSERT_TRUE(place.has_value()) << "no game window: " << Err();
        WaitUntil([&] { return (place = mDesktop->Place(kGameTitle)) && WhollyOnTheScreen(*place); });
        ASSERT_TRUE(place.has_value()) << "no game window: " << Err();
        EXPECT_TRUE(WhollyOnTheScreen(*place));
        const std::vector<KestoTest::XDesktop::Area> shown = mDesktop->ShownPlaces(kGameTitle);
        const KestoTest::XDesktop::Area stays{place->frameX, place->frameY, place->frameWidth,
                                              place->frameHeight};
        std::string places;
        for (const KestoTest::XDesktop::Area& area : shown)
            places += std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
                      std::to_string(area.x) + "+" + std::to_string(area.y) + " ";
        EXPECT_TRUE(shown.size() == 1 && shown[0] == stays) << "shown at " << places;
        End();
    }
}

// Full screen covers the screen from its corner, at its size, with no frame or title bar, under a
// window manager that does not show windows full screen; and still once that window manager is
// killed under the game (the X server leaves the window where its frame had put it). The picture,
// 4:3, fills the screen's width between black bars above and below.
TEST_F(ProgramWindowManager, FullScreenCoversTheScreenFromItsCorner)
{
    struct Case
    {
        const char* name;
        bool twmKilled;
    };
    const Case cases[] = {{"twm runs", false}, {"twm killed while the game runs", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!mManager || !mManager->Running())
            StartWindowManager(WindowManagerKind::Twm);
        PrepareProfileFile(0);
        ASSERT_TRUE(Start(Presenter::Software).has_value()) << "no game window: " << Err();
        if (c.twmKilled)
            mManager->End(SIGKILL);
        const Placement screen{0, 0, mScreenWidth, mScreenHeight, 0, 0, mScreenWidth, mScreenHeight};
        std::optional<Placement> place;
        WaitUntil([&] { return (place = mDesktop->Place(kGameTitle)) && SamePlace(*place, screen); });
        ASSERT_TRUE(place.has_value()) << "no game window: " << Err();
        EXPECT_TRUE(SamePlace(*place, screen));
        const int pictureHeight = mScreenWidth * 3 / 4;
        const Placement picture{0, (mScreenHeight - pictureHeight) / 2, mScreenWidth, pictureHeight,
                                0, (mScreenHeight - pictureHeight) / 2, mScreenWidth, pictureHeight};
        std::optional<Placement> shown;
        WaitUntil([&] { return (shown = ShownPicture()) && SamePlace(*shown, picture); });
        ASSERT_TRUE(shown.has_value()) << "the screen shows nothing";
        EXPECT_TRUE(SamePlace(*shown, picture)) << "the picture";
        End();
    }
}

// A message box the game shows (here the font error box, asked for while the game loads, whose
// body font's picture is no picture) is above the full-screen game under every window manager:
// openbox, which shows the game full screen in a layer above every other window (a box of no
// window's opened under it, unseen, and the game seemed to stand still), twm and none (the game's
// window is kept from both). The X server stacks the box above the game's window; the real
// pointer clicks its OK where the screen shows it; the start goes on to the main menu, whose Quit,
// clicked where the scaled picture shows it, asks the quit question.
TEST_F(ProgramWindowManager, AMessageBoxIsAboveTheFullScreenGameAndTakesItsClick)
{
    struct Case
    {
        const char* name;
        std::optional<WindowManagerKind> manager;
    };
    const Case cases[] = {
        {"openbox", WindowManagerKind::Openbox},
        {"twm", WindowManagerKind::Twm},
        {"no window manager", std::nullopt},
    };
    const fs::path program = ProgramWithABrokenFont();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mManager.reset();
        if (c.manager)
            StartWindowManager(*c.manager);
        PrepareProfileFile(0);
        Spawn(Presenter::Software, program.string());
        ASSERT_GT(mPid, 0);
        std::optional<Placement> box;
        std::vector<std::string> order;
        auto above = [&order] {
            const auto game = std::find(order.begin(), order.end(), kGameTitle);
            const auto shown = std::find(order.begin(), order.end(), kErrorBoxTitle);
            return game != order.end() && shown != order.end() && shown > game;
        };
        ASSERT_TRUE(WaitUntil([&] {
            order = mDesktop->StackingOrder();
            return (box = mDesktop->Place(kErrorBoxTitle)) && mDesktop->Place(kGameTitle);
        })) << "no box beside the game's window: "
            << Err();
        // Once both are shown the window manager has stacked them (read again: it may restack).
        WaitUntil([&] { return (order = mDesktop->StackingOrder(), above()); });
        std::string stack;
        for (const std::string& title : order)
            stack += " \"" + title + "\"";
        ASSERT_TRUE(above()) << "the box is not above the game's window; from the bottom:" << stack;
        EXPECT_EQ(mDesktop->OwnerOf(kErrorBoxTitle), mDesktop->Id(kGameTitle)) << "the box is not the game's";
        // Its text painted on the screen (a box never painted shows one colour).
        auto painted = [&] {
            const std::vector<uint32_t> pixels = mDesktop->Pixels(box->x, box->y, box->width, box->height);
            return std::set<uint32_t>(pixels.begin(), pixels.end()).size() >= 3;
        };
        ASSERT_TRUE(WaitUntil(painted)) << "the box shows nothing";
        const std::optional<std::pair<int, int>> ok = BoxButton(*box);
        ASSERT_TRUE(ok.has_value()) << "the box shows no button";
        ClickAt(ok->first, ok->second);
        ASSERT_TRUE(WaitUntil([&] { return !mDesktop->Place(kErrorBoxTitle); }))
            << "the box did not take the click";
        // The game goes on: its splash takes the clicks that skip its pictures, as a person's
        // would, then the main menu's Quit, a point of it in the game's 1024 x 768, where the
        // screen shows it.
        const KestoTest::ProgramOutput output(mErrPath);
        ASSERT_TRUE(WaitUntil([&] {
            if (output.Has("the splash ends"))
                return true;
            if (output.Has("the first splash frame is drawn"))
                ClickAt(mScreenWidth / 2, mScreenHeight / 2);
            return false;
        })) << "the start stands still: "
            << Err();
        int quitX = 0;
        int quitY = 0;
        const bool menu = WaitUntil([&] {
            const std::optional<Placement> picture = ShownPicture();
            if (!picture)
                return false;
            quitX = picture->x + 689 * picture->width / 1024;
            quitY = picture->y + 623 * picture->height / 768;
            const std::vector<uint32_t> pixel = mDesktop->Pixels(quitX, quitY, 1, 1);
            return pixel.size() == 1 && ProgramTest::IsButtonOrange(pixel[0]);
        });
        ASSERT_TRUE(menu) << "the main menu does not show: " << Err();
        ClickAt(quitX, quitY);
        EXPECT_TRUE(WaitUntil([&] { return output.Has("Question \"quit\" waits for its answer"); }))
            << "the click on Quit did not act: " << Err();
        End();
    }
}

} // namespace
