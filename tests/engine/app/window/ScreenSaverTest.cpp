// The desktop's screen saver: allowed in a window once loading is done, never in full screen or
// screen-saver mode; the idle watch stands the game still only when the system tells the
// saver's timeout.
#include "WindowTestSupport.h"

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

} // namespace
} // namespace KestoWindowTest
