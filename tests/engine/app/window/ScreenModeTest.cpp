// Making the main window and the display for a mode on a fake display host: the fallbacks
// between windowed and full screen, the forced flags, and the fatal errors with exit code 1.
#include "WindowTestSupport.h"
#include "engine/app/WindowPlacement.h"

#include <SDL.h>
#include <functional>
#include <gtest/gtest.h>

namespace KestoWindowTest {
namespace {

using namespace Kesto::Platform;

struct ModeCase
{
    const char* name;
    bool windowedWanted;
    std::function<void(FakeDisplayHost&)> setUp;
    bool physicallyWindowed;
    bool windowed;
    bool fullScreenForced;
    bool windowedForced;
};

TEST(ScreenMode, DisplayResultsAndFallbacks)
{
    VideoScope video;
    ASSERT_TRUE(video.Started());
    const ModeCase cases[] = {
        {"windowed", true, [](FakeDisplayHost&) {}, true, true, false, false},
        {"full screen", false, [](FakeDisplayHost&) {}, false, false, false, false},
        {"exclusive mode refused: windowed from now on", false,
         [](FakeDisplayHost& host) { host.exclusiveResult = kDDERR_NOEXCLUSIVEMODE; }, true, true, false,
         true},
        {"display change refused: windowed from now on", false,
         [](FakeDisplayHost& host) { host.displayModeResult = kDDERR_UNSUPPORTEDMODE; }, true, true, false,
         true},
        {"unusable desktop depth: full screen from now on", true,
         [](FakeDisplayHost& host) { host.desktop.bitsPerPixel = 8; }, false, false, true, false},
    };
    for (const ModeCase& c : cases) {
        TestServices services;
        FakeDisplayHost host;
        c.setUp(host);
        WindowTestApp app(services.Services(), &host);
        app.mWindowed = c.windowedWanted;
        app.CreateMainWindow();
        EXPECT_NE(app.GetMainWindowHandle(), nullptr) << c.name;
        EXPECT_EQ(app.mPhysicallyWindowed, c.physicallyWindowed) << c.name;
        EXPECT_EQ(app.mWindowed, c.windowed) << c.name;
        EXPECT_EQ(app.mFullScreenForced, c.fullScreenForced) << c.name;
        EXPECT_EQ(app.mWindowedForced, c.windowedForced) << c.name;
        ASSERT_NE(app.GetDDInterface(), nullptr);
        EXPECT_TRUE(app.GetDDInterface()->IsInitialised()) << c.name;
        EXPECT_EQ(app.GetDDInterface()->IsWindowed(), c.physicallyWindowed) << c.name;
        EXPECT_TRUE(services.messageBox.shown.empty()) << c.name;
    }
}

TEST(ScreenMode, ADemoPlaysInAWindowWhateverTheModeSays)
{
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app(services.Services(), &host);
    app.GetDemo().playing = true;
    app.mWindowed = false;
    app.mFullScreenForced = true;
    app.CreateMainWindow();
    EXPECT_TRUE(app.mPhysicallyWindowed);
    ASSERT_NE(app.GetDDInterface(), nullptr);
    EXPECT_TRUE(app.GetDDInterface()->IsWindowed());
    // The recording's own mode is kept for what it drives in the game.
    EXPECT_FALSE(app.mWindowed);
}

// The id SDL gives the main window: a new window may sit at the address of one destroyed
// before, but its id is new.
uint32_t WindowId(WindowTestApp& app)
{
    return SDL_GetWindowID(static_cast<SDL_Window*>(app.GetMainWindowHandle()));
}

TEST(ScreenMode, SwitchingRefusesWindowedWhenFullScreenIsForced)
{
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app(services.Services(), &host);
    app.mWindowed = true;
    app.CreateMainWindow();
    ASSERT_TRUE(app.mPhysicallyWindowed);
    const uint32_t first = WindowId(app);

    app.SetWindowedMode(false);
    EXPECT_FALSE(app.mPhysicallyWindowed);
    EXPECT_NE(WindowId(app), first);
    app.SetWindowedMode(true);
    EXPECT_TRUE(app.mPhysicallyWindowed);

    app.mFullScreenForced = true;
    app.SetWindowedMode(true);
    EXPECT_FALSE(app.mWindowed);
    EXPECT_FALSE(app.mPhysicallyWindowed);
}

TEST(ScreenMode, AltEnterTogglesTheModeAndClearsTheKeys)
{
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app(services.Services(), &host);
    app.mWindowed = true;
    app.CreateMainWindow();
    app.GetDeferredQueue().Clear();
    app.WindowProc(app.GetMainWindowHandle(), WM_SYSKEYDOWN, VK_MENU, 0);
    app.WindowProc(app.GetMainWindowHandle(), WM_SYSKEYDOWN, VK_RETURN, 0);
    app.ProcessDeferredMessage(false);
    EXPECT_FALSE(app.mWindowed);
    EXPECT_FALSE(app.mPhysicallyWindowed);
    EXPECT_FALSE(app.mAltHeld);

    // With full screen forced the key is an ordinary Return for the widgets.
    app.mFullScreenForced = true;
    app.WindowProc(app.GetMainWindowHandle(), WM_SYSKEYDOWN, VK_RETURN, 0);
    app.ProcessDeferredMessage(false);
    EXPECT_FALSE(app.mWindowed);
}

TEST(ScreenModeDeathTest, FailedDisplayShowsTheErrorAndExitsWith1)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [](std::function<void(FakeDisplayHost&)> setUp, bool windowed) {
        VideoScope video;
        TestServices services;
        ConsoleMessageBox console;
        FakeDisplayHost host;
        setUp(host);
        WindowTestApp app(services.Services(&console), &host);
        app.mWindowed = windowed;
        app.CreateMainWindow();
    };
    EXPECT_EXIT(run([](FakeDisplayHost& host) { host.directDrawResult = kDDERR_GENERIC; }, true),
                ::testing::ExitedWithCode(1), "Failed to initialize DirectDraw: RESULT_DD_CREATE_FAIL");
    EXPECT_EXIT(run([](FakeDisplayHost& host) { host.failSurfaceCall = 0; }, false),
                ::testing::ExitedWithCode(1), "Failed to initialize DirectDraw: RESULT_SURFACE_FAIL");
    // Full screen failed, then the window cannot use the desktop's depth either.
    EXPECT_EXIT(run(
                    [](FakeDisplayHost& host) {
                        host.exclusiveResult = kDDERR_NOEXCLUSIVEMODE;
                        host.desktop.bitsPerPixel = 8;
                    },
                    false),
                ::testing::ExitedWithCode(1), "Please set your desktop color depth to 16 bit.");
}

TEST(ScreenMode, WindowPlacement)
{
    struct Case
    {
        const char* name;
        int preferredX;
        int preferredY;
        int expectedX;
        int expectedY;
    };
    // A 1024 x 768 window in a 1920 x 1040 work area that starts below a 40-pixel panel.
    const IntRect area(0, 40, 1920, 1040);
    const Case cases[] = {
        {"centred, at 38.2 % down", -1, 0, 448, 40 + 103},
        {"inside stays", 100, 200, 100, 200},
        {"off the top left", -50, 0, 4, 44},
        {"off the bottom right", 1800, 1000, 1920 - 4 - 1024, 1080 - 4 - 768},
        {"one short of the right margin stays", 1920 - 5 - 1024, 100, 1920 - 5 - 1024, 100},
    };
    for (const Case& c : cases) {
        const WindowPosition position = PlaceWindow(c.preferredX, c.preferredY, 1024, 768, area);
        EXPECT_EQ(position.x, c.expectedX) << c.name;
        EXPECT_EQ(position.y, c.expectedY) << c.name;
    }
}

} // namespace
} // namespace KestoWindowTest
