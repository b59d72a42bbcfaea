// The desktop's screen saver: allowed in a window once loading is done, never in full screen or
// screen-saver mode; the idle watch stands the game still only when the system tells the
// saver's timeout.
#include "WindowTestSupport.h"

#include <SDL.h>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace KestoWindowTest {
namespace {

TEST(ScreenSaver, AllowedOnlyInAWindowOnceLoadingIsDone)
{
    VideoScope video;
    struct Case
    {
        const char* name;
        bool windowed;
        bool loadingDone;
        bool screenSaverMode;
        bool allowed;
    };
    const Case cases[] = {
        {"window, loading done", true, true, false, true},
        {"window, still loading", true, false, false, false},
        {"full screen, loading done", false, true, false, false},
        {"screen-saver mode", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices services;
        FakeDisplayHost host;
        WindowTestApp app(services.Services(), &host);
        app.mWindowed = c.windowed;
        app.mScreenSaverMode = c.screenSaverMode;
        app.CreateMainWindow();
        app.mLoadingCompleted = c.loadingDone;
        app.WatchScreenSaverIdle(services.clock.NowMs());
        EXPECT_EQ(services.video.screenSaverAllowed, c.allowed);
        EXPECT_FALSE(app.mScreenSaverIdle) << "SDL does not tell the timeout: the game keeps running";
    }
}

TEST(ScreenSaver, FullScreenTurnsItOffAtOnce)
{
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app(services.Services(), &host);
    app.mWindowed = true;
    app.CreateMainWindow();
    app.mLoadingCompleted = true;
    app.WatchScreenSaverIdle(services.clock.NowMs());
    ASSERT_TRUE(services.video.screenSaverAllowed);
    app.SetWindowedMode(false);
    EXPECT_FALSE(services.video.screenSaverAllowed);
    app.SetWindowedMode(true);
    EXPECT_TRUE(services.video.screenSaverAllowed);
}

TEST(ScreenSaver, IdleWatchStandsTheGameStillNearTheSaversTime)
{
    VideoScope video;
    TestServices services;
    services.video.screenSaverReadable = true;
    services.video.screenSaverTimeout = 5; // the game stands still after 3 s without input
    FakeDisplayHost host;
    WindowTestApp app(services.Services(), &host);
    app.mWindowed = true;
    app.CreateMainWindow();
    app.mLoadingCompleted = true;
    const uint32_t start = services.clock.NowMs();
    app.mLastInputTime = start;

    app.WatchScreenSaverIdle(start + 3000);
    EXPECT_FALSE(app.mScreenSaverIdle) << "not past the limit yet";
    app.WatchScreenSaverIdle(start + 3001);
    EXPECT_TRUE(app.mScreenSaverIdle);
    EXPECT_FALSE(app.DoUpdateFrames()) << "no update while idle";

    // Input wakes it at the next watch.
    app.mLastInputTime = start + 3500;
    app.WatchScreenSaverIdle(start + 4000);
    EXPECT_FALSE(app.mScreenSaverIdle);
    EXPECT_TRUE(app.DoUpdateFrames());

    // A saver switched off never stands the game still (the settings are read again after 10 s).
    services.video.screenSaverActive = false;
    app.WatchScreenSaverIdle(start + 15000);
    app.WatchScreenSaverIdle(start + 60000);
    EXPECT_FALSE(app.mScreenSaverIdle);
}

// The game standing still wakes at the player's next input through its window: a move of the
// pointer over it, read from the window system by the running main loop, counts as input at the
// window's last timer tick, and the updates run again until the saver's time comes once more.
TEST(ScreenSaver, APointerMoveOverTheWindowWakesTheGameStandingStill)
{
    // A clock that also moves on a little at every reading, as real time does while a game
    // standing still goes round its loop without sleeping. At set times it moves the pointer
    // over the window and asks for the shutdown, as a signal would.
    class DriftingClock final : public Platform::Clock
    {
    public:
        uint32_t NowMs() override
        {
            const uint32_t now = uint32_t(mMicroseconds.fetch_add(1) / 1000);
            if (onReading)
                onReading(now);
            return now;
        }
        void SleepMs(uint32_t ms) override { mMicroseconds += uint64_t(ms) * 1000; }

        std::atomic<uint64_t> mMicroseconds{1000 * 1000ull};
        std::function<void(uint32_t)> onReading;
    };
    VideoScope video;
    ASSERT_TRUE(video.Started());
    TestServices services;
    services.video.screenSaverReadable = true;
    services.video.screenSaverTimeout = 5; // the game stands still after 3 s without input
    DriftingClock clock;
    AppServices appServices = services.Services();
    appServices.clock = &clock;
    FakeDisplayHost host;
    WindowTestApp app(appServices, &host);
    app.mWindowed = true;
    app.mAutoStartLoadingThread = false;
    app.CreateMainWindow();
    app.mLoadingCompleted = true;
    const uint32_t windowId = SDL_GetWindowID(static_cast<SDL_Window*>(app.GetMainWindowHandle()));

    const uint32_t start = clock.NowMs();
    constexpr uint32_t kMoveAt = 6000;
    constexpr uint32_t kEndAt = 8500;
    int32_t lastCount = 0;
    uint32_t lastUpdate = start;
    bool stillBeforeTheMove = false;
    bool moved = false;
    clock.onReading = [&](uint32_t now) {
        if (app.mUpdateCount != lastCount) {
            lastCount = app.mUpdateCount;
            lastUpdate = now;
        }
        if (!moved && now - start >= kMoveAt) {
            moved = true;
            stillBeforeTheMove = now - lastUpdate > 1500;
            SDL_Event move{};
            move.type = SDL_MOUSEMOTION;
            move.motion.windowID = windowId;
            move.motion.x = 200;
            move.motion.y = 150;
            move.motion.xrel = 5;
            SDL_PushEvent(&move);
        }
        if (now - start >= kEndAt)
            app.ShutdownRequestFlag().store(true);
    };
    app.Run();
    clock.onReading = nullptr;
    EXPECT_TRUE(moved);
    EXPECT_TRUE(stillBeforeTheMove) << "the game did not stand still before the saver's time";
    EXPECT_GE(lastUpdate - start, kMoveAt + 1000) << "the pointer's move did not wake the game";
}

// Screen-saver mode: the filter swallows the jitter of a resting mouse and ends the saver on a
// real movement, a key, a click or a deactivation, by a close request behind that message.
class ScreenSaverMode : public ::testing::Test
{
protected:
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app{services.Services(), &host};

    void SetUp() override
    {
        ASSERT_TRUE(video.Started());
        app.ReadCommandLine("zavette-cafe -screensaver");
        ASSERT_TRUE(app.IsScreenSaverMode());
        app.mWindowed = true;
        app.CreateMainWindow();
        ASSERT_NE(app.GetMainWindowHandle(), nullptr);
    }

    int32_t Send(uint32_t message, uint32_t wParam = 0, int32_t lParam = 0)
    {
        return app.WindowProc(app.GetMainWindowHandle(), message, wParam, lParam);
    }
    void MoveTo(int x, int y) { Send(Platform::WM_MOUSEMOVE, 0, Platform::MakeLParam(x, y)); }

    // The messages that reached the dispatcher's queue, in order.
    std::vector<uint32_t> Queued()
    {
        std::vector<uint32_t> messages;
        for (size_t i = 0; i < app.GetDeferredQueue().Size(); ++i)
            messages.push_back(app.GetDeferredQueue()[i].message);
        return messages;
    }
};

TEST_F(ScreenSaverMode, ThreeSmallMovementsAreSwallowedAndTheFourthCloses)
{
    MoveTo(100, 100);
    MoveTo(100, 100);
    MoveTo(101, 100);
    MoveTo(101, 101);
    MoveTo(100, 101);
    EXPECT_TRUE(Queued().empty());
    MoveTo(102, 101);
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{Platform::WM_MOUSEMOVE, Platform::WM_CLOSE}));
    // The close ends the program once dispatched.
    app.ProcessDeferredMessage(false);
    EXPECT_TRUE(app.IsShutdownSet());
}

TEST_F(ScreenSaverMode, AKeyAClickOrADeactivationCloses)
{
    struct Case
    {
        const char* name;
        uint32_t message;
        uint32_t wParam;
    };
    const Case cases[] = {
        {"key", Platform::WM_KEYDOWN, 0x41},
        {"system key", Platform::WM_SYSKEYDOWN, 0x41},
        {"left click", Platform::WM_LBUTTONDOWN, 0},
        {"right click", Platform::WM_RBUTTONDOWN, 0},
        {"deactivation", Platform::WM_ACTIVATEAPP, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices fresh;
        FakeDisplayHost freshHost;
        WindowTestApp saver(fresh.Services(), &freshHost);
        saver.ReadCommandLine("zavette-cafe -screensaver");
        saver.mWindowed = true;
        saver.CreateMainWindow();
        saver.WindowProc(saver.GetMainWindowHandle(), c.message, c.wParam, 0);
        const DeferredMessageQueue& queue = saver.GetDeferredQueue();
        ASSERT_EQ(queue.Size(), 2u);
        EXPECT_EQ(queue[0].message, c.message);
        EXPECT_EQ(queue[1].message, Platform::WM_CLOSE);
        // Once closing, no second close follows (and the queue takes nothing after a close).
        saver.WindowProc(saver.GetMainWindowHandle(), Platform::WM_KEYDOWN, 0x42, 0);
        EXPECT_EQ(queue.Size(), 2u);
    }
}

TEST_F(ScreenSaverMode, ActivationAndOtherMessagesPass)
{
    Send(Platform::WM_ACTIVATEAPP, 1);
    Send(Platform::WM_TIMER, 100);
    EXPECT_EQ(Queued(), (std::vector<uint32_t>{Platform::WM_ACTIVATEAPP, Platform::WM_TIMER}));
    // The system's switching commands are swallowed; they would end the saver the wrong way.
    Send(Platform::WM_SYSCOMMAND, Platform::SC_SCREENSAVE);
    EXPECT_EQ(Queued().size(), 2u);
}

TEST_F(ScreenSaverMode, TheMonitorWakingUpDoesNotCloseIt)
{
    Send(Platform::WM_SYSCOMMAND, Platform::SC_MONITORPOWER);
    MoveTo(10, 10);
    for (int i = 1; i <= 5; ++i)
        MoveTo(10 + 40 * i, 10);
    Send(Platform::WM_ACTIVATEAPP, 0);
    for (uint32_t message : Queued())
        EXPECT_NE(message, Platform::WM_CLOSE);
    // A key is no wake-up.
    Send(Platform::WM_KEYDOWN, 0x41);
    EXPECT_EQ(Queued().back(), Platform::WM_CLOSE);
}

} // namespace
} // namespace KestoWindowTest
