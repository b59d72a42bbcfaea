// Which pointer shows: the numbered system pointers, custom images as colour pointers or drawn
// by the display (number 12 even with custom cursors off), and the arrow whenever the mouse is
// outside the window.
#include "WindowTestSupport.h"
#include "tests/engine/app/base/XServer.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/window/ColorCursor.h"
#include "platform/window/SdlWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace KestoWindowTest {
namespace {

class CursorTest : public ::testing::Test
{
protected:
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app{services.Services(), &host};

    void SetUp() override
    {
        ASSERT_TRUE(video.Started());
        app.mWindowed = true;
        app.CreateMainWindow();
        ASSERT_NE(app.GetDDInterface(), nullptr);
    }
};

// The cursor thread sleeps until the pointer moves: each move the main thread publishes
// reaches the display, and shutdown wakes the sleeping thread so that it ends (left asleep, it
// would hold shutdown up for ever).
TEST_F(CursorTest, TheCursorThreadHandsEachMoveToTheDisplayAndEndsAtShutdown)
{
    app.StartCursorThread();
    for (int move = 1; move <= 3; ++move) {
        app.PublishMousePosition(40 * move, 30 * move);
        // However long the thread takes to run.
        while (!app.GetDDInterface()->TakeCursorMoved())
            std::this_thread::yield();
    }
    app.Shutdown();
}

TEST_F(CursorTest, CustomImagesApplyAsTheTableSays)
{
    MemoryImage hand;
    MemoryImage beam;
    MemoryImage none;
    app.SetCursorImage(1, &hand);
    app.SetCursorImage(3, &beam);
    app.SetCursorImage(12, &none);
    app.mMouseInWindow = true;

    struct Case
    {
        const char* name;
        int number;
        bool customEnabled;
        bool systemShown;
    };
    const Case cases[] = {
        {"hand image with custom cursors on", 1, true, false},
        {"hand image with custom cursors off", 1, false, true},
        {"I-beam image with custom cursors off shows the I-beam", 3, false, true},
        {"number 12 uses its image even with custom cursors off", 12, false, false},
        {"a number without an image", 5, true, true},
        {"a number beyond the table", 40, true, true},
    };
    for (const Case& c : cases) {
        app.mCustomCursorsEnabled = c.customEnabled;
        app.SetCursorNumber(c.number);
        EXPECT_EQ(app.IsSystemCursorShown(), c.systemShown) << c.name;
    }
}

// While a demo plays, the recording's pointer is drawn with its custom image wherever the
// recording says; the real pointer is the four-way arrow over the window and the arrow outside,
// and the recording's entering and leaving do not change it.
TEST_F(CursorTest, PlaybackShowsTheRealPointerByWhereItIs)
{
    MemoryImage hand;
    app.SetCursorImage(1, &hand);
    app.mCustomCursorsEnabled = false;
    app.GetDemo().playing = true;
    app.SetCursorNumber(1);

    struct Case
    {
        const char* name;
        bool recordedInWindow;
        bool pointerOverClient;
        Platform::SystemCursor shape;
    };
    const Case cases[] = {
        {"both inside", true, true, Platform::SystemCursor::SizeAll},
        {"the recording left, the pointer is still over the window", false, true, Platform::SystemCursor::SizeAll},
        {"the pointer left, the recording is inside", true, false, Platform::SystemCursor::Arrow},
        {"both outside", false, false, Platform::SystemCursor::Arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.mMouseInWindow = c.recordedInWindow;
        app.mPointerOverClient = c.pointerOverClient;
        app.ApplyCursor();
        EXPECT_EQ(Platform::ShownSystemCursor(), c.shape);
        EXPECT_TRUE(app.IsSoftwareCursorShown()) << "the recording's pointer is drawn with its image";
    }
}

// The application running on an X server of the test's own while a demo plays: the window's timer
// looks where the real pointer is, and the system pointer follows it, the four-way arrow over the
// window and the arrow once it has left.
TEST(PlaybackPointer, TheWindowsTimerShowsTheFourWayArrowOverTheWindowAndTheArrowOutside)
{
    KestoTest::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    // SDL's X11 driver on that server, for this test alone.
    struct Environment
    {
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        void Set(const char* name, const std::string& value)
        {
            const char* old = std::getenv(name);
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, value.c_str(), 1);
        }
        ~Environment()
        {
            for (const auto& [name, value] : saved) {
                if (value)
                    setenv(name.c_str(), value->c_str(), 1);
                else
                    unsetenv(name.c_str());
            }
        }
    } environment;
    environment.Set("DISPLAY", server.Display());
    environment.Set("SDL_VIDEODRIVER", "x11");
    VideoScope video;
    ASSERT_TRUE(video.Started());

    // The real clock, looked at by the test at each reading of the main thread.
    class WatchedClock final : public Platform::Clock
    {
    public:
        uint32_t NowMs() override
        {
            const uint32_t now = Platform::SystemClock().NowMs();
            if (onReading && std::this_thread::get_id() == mainThread)
                onReading(now);
            return now;
        }
        void SleepMs(uint32_t ms) override { Platform::SystemClock().SleepMs(ms); }

        std::thread::id mainThread = std::this_thread::get_id();
        std::function<void(uint32_t)> onReading;
    };
    TestServices services;
    WatchedClock clock;
    AppServices appServices = services.Services();
    appServices.clock = &clock;
    FakeDisplayHost host;
    WindowTestApp app(appServices, &host);
    app.mWindowed = true;
    app.mAutoStartLoadingThread = false;
    app.CreateMainWindow();
    app.mLoadingCompleted = true;
    app.GetDemo().playing = true;
    auto* window = static_cast<SDL_Window*>(app.GetMainWindowHandle());
    ASSERT_NE(window, nullptr);
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window, &left, &top);
    SDL_GetWindowSize(window, &width, &height);
    // A point of the screen beside the window.
    const int outsideX = left > 10 ? left / 2 : std::min(left + width + 10, 1279);
    const int outsideY = top > 10 ? top / 2 : std::min(top + height + 10, 1023);

    // The pointer enters the window; once the window system has said so and the window's timer
    // has ticked twice since, the test looks at the pointer shown; then the same for leaving.
    enum Step
    {
        kEnter,
        kInside,
        kLeave,
        kOutside,
        kDone,
    };
    int step = kEnter;
    uint32_t ticksSeen = 0;
    int ticks = 0;
    Platform::SystemCursor inside = Platform::SystemCursor::None;
    Platform::SystemCursor outside = Platform::SystemCursor::None;
    const uint32_t start = Platform::SystemClock().NowMs();
    bool timedOut = false;
    clock.onReading = [&](uint32_t now) {
        if (step == kDone)
            return;
        // However loaded the machine, the window system answers a pointer move within this.
        if (now - start > 60000) {
            timedOut = true;
            step = kDone;
            app.ShutdownRequestFlag().store(true);
            return;
        }
        const bool overWindow = SDL_GetMouseFocus() == window;
        if (app.mLastTimerTick != ticksSeen) {
            ticksSeen = app.mLastTimerTick;
            ++ticks;
        }
        switch (step) {
        case kEnter:
            SDL_WarpMouseGlobal(left + width / 2, top + height / 2);
            ++step;
            break;
        case kInside:
        case kOutside:
            if (overWindow != (step == kInside)) {
                ticks = 0;
            } else if (ticks >= 2) {
                (step == kInside ? inside : outside) = Platform::ShownSystemCursor();
                if (step == kOutside)
                    app.ShutdownRequestFlag().store(true);
                ++step;
            }
            break;
        case kLeave:
            SDL_WarpMouseGlobal(outsideX, outsideY);
            ticks = 0;
            ++step;
            break;
        }
    };
    app.Run();
    clock.onReading = nullptr;
    ASSERT_FALSE(timedOut) << "the window system did not report the pointer's moves (step " << step << ")";
    EXPECT_EQ(inside, Platform::SystemCursor::SizeAll) << "over the window";
    EXPECT_EQ(outside, Platform::SystemCursor::Arrow) << "outside the window";
}

TEST_F(CursorTest, ACrashGivesThePointerBack)
{
    MemoryImage hand;
    app.SetCursorImage(1, &hand);
    app.mMouseInWindow = true;
    app.EnableCustomCursors(true);
    app.SetCursorNumber(1);
    ASSERT_FALSE(app.IsSystemCursorShown());
    app.PrepareForCrash();
    EXPECT_TRUE(app.IsSystemCursorShown());
    EXPECT_FALSE(app.IsSoftwareCursorShown());
    EXPECT_EQ(Platform::ShownSystemCursor(), Platform::SystemCursor::Arrow);
    EXPECT_EQ(app.GetMusicVolume(), 0);
}

TEST_F(CursorTest, ChangingTheDrawnImageAsksForAPresent)
{
    MemoryImage image;
    app.mMouseInWindow = true;
    app.EnableCustomCursors(true);
    app.mCursorChanged = false;
    app.SetCursorImage(0, &image);
    EXPECT_TRUE(app.mCursorChanged);
    app.mCursorChanged = false;
    app.ApplyCursor();
    EXPECT_FALSE(app.mCursorChanged);
    // Back to a system pointer: the display drops the image, which is a change too.
    app.SetCursorImage(0, nullptr);
    EXPECT_TRUE(app.mCursorChanged);
}

// Stands in for the window system's colour pointers: makes them for pictures up to a size,
// and records what was made and shown.
class FakeColorCursor final : public Kesto::Platform::ColorCursor
{
public:
    explicit FakeColorCursor(int* shows) : mShows(shows) {}
    void Show() override { ++*mShows; }

private:
    int* mShows;
};

class ColorCursorApp : public WindowTestApp
{
public:
    using WindowTestApp::WindowTestApp;
    std::unique_ptr<Kesto::Platform::ColorCursor> CreateColorCursor(const uint32_t* argb, int width,
                                                                    int height, int hotX, int hotY) override
    {
        made.push_back({width, height, hotX, hotY});
        if (width > maxSide || height > maxSide)
            return nullptr;
        return std::make_unique<FakeColorCursor>(&shows);
    }
    struct Made
    {
        int width, height, hotX, hotY;
    };
    std::vector<Made> made;
    int shows = 0;
    int maxSide = 32;
};

std::unique_ptr<MemoryImage> Picture(int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF00FF00u);
    auto image = std::make_unique<MemoryImage>();
    image->SetPixels(pixels.data(), width, height, true);
    return image;
}

TEST(ColorCursors, CustomImagesBecomeColourPointersAndFallBackToTheDisplay)
{
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    ColorCursorApp app(services.Services(), &host);
    app.mWindowed = true;
    app.CreateMainWindow();
    DDInterface& display = *app.GetDDInterface();
    std::unique_ptr<MemoryImage> picture = Picture(6, 5);
    std::unique_ptr<MemoryImage> large = Picture(40, 40); // more than the window system takes
    app.mMouseInWindow = true;
    app.EnableCustomCursors(true);

    app.SetCursorImage(0, picture.get());
    EXPECT_FALSE(app.IsSystemCursorShown());
    EXPECT_FALSE(app.IsSoftwareCursorShown()) << "the window system moves it";
    EXPECT_EQ(display.GetCursorImage(), nullptr);
    ASSERT_EQ(app.made.size(), 1u);
    // The hot spot is where the display would centre the picture on the pointer.
    EXPECT_EQ(app.made[0].hotX, 3);
    EXPECT_EQ(app.made[0].hotY, 3);
    EXPECT_EQ(app.shows, 1);
    app.ApplyCursor();
    EXPECT_EQ(app.made.size(), 1u) << "made once";
    EXPECT_EQ(app.shows, 2);

    app.SetCursorImage(1, large.get());
    app.SetCursorNumber(1);
    EXPECT_FALSE(app.IsSystemCursorShown());
    EXPECT_TRUE(app.IsSoftwareCursorShown());
    EXPECT_EQ(display.GetCursorImage(), large.get());
    app.ApplyCursor();
    EXPECT_EQ(app.made.size(), 2u) << "a refused picture is not tried again";

    // Back to the picture: the display lets go of its software cursor, and a present follows.
    app.mCursorChanged = false;
    app.SetCursorNumber(0);
    EXPECT_FALSE(app.IsSoftwareCursorShown());
    EXPECT_EQ(display.GetCursorImage(), nullptr);
    EXPECT_TRUE(app.mCursorChanged);

    // A new image for a number replaces its pointer.
    app.SetCursorImage(0, large.get());
    EXPECT_TRUE(app.IsSoftwareCursorShown());
    app.SetCursorImage(0, picture.get());
    EXPECT_FALSE(app.IsSoftwareCursorShown());
    EXPECT_EQ(app.made.size(), 4u);
}

TEST_F(CursorTest, WithoutColourPointersTheDisplayDrawsTheImage)
{
    // SDL's dummy video makes no colour pointers.
    std::unique_ptr<MemoryImage> picture = Picture(6, 5);
    app.mMouseInWindow = true;
    app.EnableCustomCursors(true);
    app.SetCursorImage(0, picture.get());
    EXPECT_TRUE(app.IsSoftwareCursorShown());
    EXPECT_EQ(app.GetDDInterface()->GetCursorImage(), picture.get());
}

TEST_F(CursorTest, OutsideTheWindowTheArrowShows)
{
    MemoryImage image;
    app.EnableCustomCursors(true);
    app.SetCursorImage(0, &image);
    app.mMouseInWindow = false;
    app.ApplyCursor();
    EXPECT_TRUE(app.IsSystemCursorShown());
    app.mMouseInWindow = true;
    app.ApplyCursor();
    EXPECT_FALSE(app.IsSystemCursorShown());
}

TEST_F(CursorTest, NumbersAbove12AreIgnored)
{
    MemoryImage image;
    app.EnableCustomCursors(true);
    app.mMouseInWindow = true;
    app.SetCursorImage(13, &image);
    app.SetCursorNumber(13);
    EXPECT_TRUE(app.IsSystemCursorShown());
}

TEST(HandCursors, HotSpotsLieOnTheOutlineOrInside)
{
    struct Case
    {
        const Kesto::Platform::MonochromeCursor& cursor;
        int hotX;
        int hotY;
    };
    const Case cases[] = {{Kesto::Platform::PointingHandCursor(), 11, 4},
                          {Kesto::Platform::OpenHandCursor(), 15, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.cursor.hotX, c.hotX);
        EXPECT_EQ(c.cursor.hotY, c.hotY);
        // The hot spot is a drawn (not transparent) pixel, so the click point is visible.
        const int byte = c.hotY * 4 + c.hotX / 8;
        const int bit = 0x80 >> (c.hotX % 8);
        EXPECT_EQ(c.cursor.andPlane[byte] & bit, 0) << c.hotX << "," << c.hotY;
    }
}

} // namespace
} // namespace KestoWindowTest
