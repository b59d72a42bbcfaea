// Making the main window and the display for a mode on a fake display host: the fallbacks
// between windowed and full screen, the forced flags, and the fatal errors with exit code 1.
#include "WindowTestSupport.h"
#include "engine/app/MainWindow.h"
#include "engine/app/WindowPlacement.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"

#include <SDL.h>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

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
        // The settings file keeps any 32-bit place.
        {"at the end of the int range", INT_MAX, INT_MAX, 1920 - 4 - 1024, 1080 - 4 - 768},
        {"a window's size short of the end", INT_MAX - 1024, INT_MAX - 768, 1920 - 4 - 1024, 1080 - 4 - 768},
        {"at the start of the int range", INT_MIN, INT_MIN, 4, 44},
        {"across from the end to the start", INT_MAX, INT_MIN, 1920 - 4 - 1024, 44},
    };
    for (const Case& c : cases) {
        const WindowPosition position = PlaceWindow(c.preferredX, c.preferredY, 1024, 768, area);
        EXPECT_EQ(position.x, c.expectedX) << c.name;
        EXPECT_EQ(position.y, c.expectedY) << c.name;
    }
}

// A window is placed in the part of the desktop's work area on the screen; a work area that does
// not meet the screen (empty, or beside it) is the screen, and the window lies on the screen.
TEST(ScreenMode, AWorkAreaThatDoesNotMeetTheScreenIsTheScreen)
{
    const IntRect screen(0, 0, 1280, 1024);
    const struct
    {
        const char* name;
        IntRect workArea;
        IntRect expected;
    } cases[] = {
        {"below a panel", {0, 40, 1280, 984}, {0, 40, 1280, 984}},
        {"reaching beyond the screen", {-100, 40, 1500, 2000}, {0, 40, 1280, 984}},
        {"empty", {0, 0, 0, 0}, screen},
        {"beside the screen", {2000, 2000, 100, 100}, screen},
        {"touching the screen's edge", {1280, 0, 100, 1024}, screen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IntRect area = WorkAreaOnScreen(c.workArea, screen);
        EXPECT_EQ(area, c.expected);
        // A kept place beyond the bottom right and none (centred): wholly on the screen.
        for (const int preferredX : {5000, -1}) {
            const WindowPosition position = PlaceWindow(preferredX, 5000, 1024 + 4, 768 + 23, area);
            EXPECT_TRUE(position.x >= 0 && position.y >= 0 && position.x + 1024 + 4 <= 1280 &&
                        position.y + 768 + 23 <= 1024)
                << preferredX << ": " << position.x << ", " << position.y;
        }
    }
}

// Remembers where it was pressed, in the game's coordinates.
class PressedWidget : public Widget
{
public:
    explicit PressedWidget(const IntRect& rect) { ResizeToRect(rect); }
    void MouseDown(int x, int y, int, int) override { presses.push_back({mX + x, mY + y}); }
    struct Point
    {
        int x;
        int y;
    };
    std::vector<Point> presses;
};

// The pointer moved to (x, y) of the window, and clicked there, as SDL reports it; the main
// window's pump reads it and the dispatcher hands it on.
void PointerAt(KestoAppBase& app, int x, int y, bool click)
{
    const uint32_t windowId = SDL_GetWindowID(static_cast<SDL_Window*>(app.GetMainWindowHandle()));
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = windowId;
    move.motion.x = x;
    move.motion.y = y;
    move.motion.xrel = 1;
    SDL_PushEvent(&move);
    if (click) {
        for (const uint32_t type : {uint32_t(SDL_MOUSEBUTTONDOWN), uint32_t(SDL_MOUSEBUTTONUP)}) {
            SDL_Event press{};
            press.type = type;
            press.button.windowID = windowId;
            press.button.button = SDL_BUTTON_LEFT;
            press.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            press.button.clicks = 1;
            press.button.x = x;
            press.button.y = y;
            SDL_PushEvent(&press);
        }
    }
    app.ProcessStep(nullptr);
    app.ProcessDeferredMessage(false);
}

// On every screen a click reaches what the screen shows where it is made, and the game's cursor
// is drawn under the pointer: the mouse is mapped through the very rectangle the picture is
// presented in, full screen (the desktop mode kept, the picture scaled into it) and in a window.
TEST(ScreenMode, ClicksAndTheCursorLandWhereThePictureIsShown)
{
    VideoScope video;
    ASSERT_TRUE(video.Started());
    const struct
    {
        const char* name;
        bool windowed;
        int desktopWidth;
        int desktopHeight;
    } cases[] = {
        {"full screen 1024 x 768", false, 1024, 768},  {"full screen 1280 x 1024", false, 1280, 1024},
        {"full screen 1920 x 1080", false, 1920, 1080}, {"full screen 800 x 600", false, 800, 600},
        {"window on 1920 x 1080", true, 1920, 1080},
    };
    // A button of the game and the middle of it.
    const IntRect buttonRect(600, 500, 80, 40);
    const int middleX = 640;
    const int middleY = 520;
    auto cursorImage = std::make_unique<MemoryImage>();
    const std::vector<uint32_t> arrow(16 * 16, 0xFFFFFFFFu);
    cursorImage->SetPixels(arrow.data(), 16, 16, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices services;
        FakeDisplayHost host;
        host.desktop = {c.desktopWidth, c.desktopHeight, 32, 60};
        WindowTestApp app(services.Services(), &host);
        app.mTest3D = false;
        app.mAuto3D = false;
        app.mWindowed = c.windowed;
        app.CreateMainWindow();
        ASSERT_NE(app.GetMainWindowHandle(), nullptr);
        ASSERT_EQ(app.GetDDInterface()->IsWindowed(), c.windowed);
        PressedWidget button(buttonRect);
        WidgetManager* manager = WidgetManager::OfApp(&app);
        manager->AddChild(&button);
        // The game's own pointer picture, drawn by the display (SDL's dummy video makes no
        // colour pointers).
        app.EnableCustomCursors(true);
        app.SetCursorImage(0, cursorImage.get());

        // Where the screen shows the picture, and the window pixel showing the button's middle.
        ASSERT_TRUE(app.DrawDirtyStuff());
        const Platform::SurfaceRect shown = host.presents.back().dest;
        const int pointerX = shown.left + middleX * shown.Width() / 1024;
        const int pointerY = shown.top + middleY * shown.Height() / 768;

        // The pointer moves there as the window system reports it, and presses.
        PointerAt(app, pointerX, pointerY, true);
        ASSERT_EQ(button.presses.size(), 1u) << "the click at (" << pointerX << ", " << pointerY
                                             << ") missed the button drawn there";
        EXPECT_NEAR(button.presses[0].x, middleX, 1);
        EXPECT_NEAR(button.presses[0].y, middleY, 1);

        // The position the window's pump published, handed to the display as the cursor thread
        // hands it: the next present draws the cursor's hot spot (the middle of its 64 x 64
        // area) under the pointer.
        app.GetDDInterface()->SetCursorPos(app.mMouseX.load(), app.mMouseY.load());
        ASSERT_TRUE(app.GetDDInterface()->Redraw(nullptr));
        const auto& present = host.presents.back();
        ASSERT_TRUE(present.hasCursor);
        const int hotX = present.cursor.x + 32 - (64 - present.cursor.width) / 2;
        const int hotY = present.cursor.y + 32 - (64 - present.cursor.height) / 2;
        EXPECT_NEAR(present.dest.left + hotX * present.dest.Width() / 1024, pointerX, 2);
        EXPECT_NEAR(present.dest.top + hotY * present.dest.Height() / 768, pointerY, 2);

        // Where the button would be were the picture not scaled, nothing of it is shown.
        if (shown.Width() != 1024 || shown.Height() != 768) {
            PointerAt(app, middleX, middleY, true);
            EXPECT_EQ(button.presses.size(), 1u) << "a click beside the drawn button reached it";
        }
        manager->RemoveChild(&button);
        app.Shutdown();
    }
}

} // namespace
} // namespace KestoWindowTest
