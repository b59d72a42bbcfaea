// The real program on an X server of the test's own (Xvfb, 1280 x 1024) under twm, a window
// manager that puts a frame with a title bar around each window, tells nobody how large its frames
// are (no frame extents) and does not show windows full screen: a window opens where the last one
// was left, start after start, and full screen covers the screen from its corner, also once twm
// has ended under it. (POSIX: it drives child processes from outside, as a desktop does.)
#include "tests/engine/app/base/ChildExit.h"
#include "tests/engine/app/base/ProgramOutput.h"
#include "tests/engine/app/base/ProgramSpawn.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/engine/app/base/XServer.h"
#include "tests/engine/app/base/XWindows.h"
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

constexpr const char* kGameTitle = "Zavette Cafe: Gloamtide";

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
        StartTwm();
    }

    void TearDown() override
    {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        EndTwm();
        mDesktop.reset();
    }

    // twm on the test's server, with settings of the test's own (the installed ones ask for fonts
    // Xvfb lacks): titles on every window, as the installed settings have them. It takes in
    // windows once it has made its icon manager.
    void StartTwm()
    {
        const fs::path settings = mHome.Folder() / "twmrc";
        std::ofstream(settings) << "NoGrabServer\nDecorateTransients\n"
                                   "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                                   "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> words = {"twm", "-f", settings.string(), "-display", mServer->Display()};
        const std::vector<char*> argv = KestoTest::WordPointers(words);
        if (posix_spawnp(&mTwm, "twm", &actions, nullptr, argv.data(), environ) != 0)
            mTwm = -1;
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_GT(mTwm, 0) << "twm is not installed (tools/install-deps.sh)";
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!mDesktop->Exists("TWM Icon Manager") && waitpid(mTwm, nullptr, WNOHANG) == 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(mDesktop->Exists("TWM Icon Manager")) << "twm did not start";
    }

    // Ended by SIGTERM, twm gives the windows back to the screen where they asked to be; killed
    // (SIGKILL), it leaves them to the X server, which keeps each where its frame had put it.
    void EndTwm(int signal = SIGTERM)
    {
        if (mTwm > 0) {
            kill(mTwm, signal);
            waitpid(mTwm, nullptr, 0);
        }
        mTwm = -1;
    }

    // How the program draws: with the software presenter asked for at once, or as the player's
    // program does (it tries OpenGL, which makes the window system's window anew, and on Xvfb
    // refuses it for the software presenter).
    enum class Presenter
    {
        Software,
        Chosen,
    };

    // The program, up to its first picture in its window; where the window then lies.
    std::optional<Placement> Start(Presenter presenter)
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
        mPid = KestoTest::SpawnProgram(ZAVETTE_PROGRAM, {}, KestoTest::ProgramEnvironment(own, replaced),
                                       mErrPath.string());
        EXPECT_GT(mPid, 0);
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

    std::unique_ptr<KestoTest::XServer> mServer;
    std::unique_ptr<KestoTest::XDesktop> mDesktop;
    int mScreenWidth = 0;
    int mScreenHeight = 0;
    pid_t mTwm = -1;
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
        if (mTwm <= 0)
            StartTwm();
        PrepareProfileFile(0);
        ASSERT_TRUE(Start(Presenter::Software).has_value()) << "no game window: " << Err();
        if (c.twmKilled)
            EndTwm(SIGKILL);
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

} // namespace
