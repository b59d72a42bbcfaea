// A failed present and its recovery through the application: a failed 3D frame is not shown,
// the display comes back in 2D with every widget drawn again, and each branch of the lost
// display's recovery (desktop too small, unusable depth, other failures) ends where
// it should. Also the 3D test's new-results notice.
#include "WindowTestSupport.h"
#include "engine/display/D3DTester.h"
#include "engine/display/DDImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetManager.h"
#include "platform/display/RecordingRenderDevice.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace KestoWindowTest {
namespace {

using namespace Kesto::Platform;
using Call = RecordingRenderDevice::Call;

// The size serves both as the window's and as the desktop limit in the recovery cases: a desktop
// whose width or height merely equals it already counts as too small for a window.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// An application whose display draws through a recording render device, in 3D when asked.
class RecoveryApp : public WindowTestApp
{
public:
    // The host pointer goes to the base and is kept here too, because CreateDisplayObject builds
    // the display from it. It is borrowed, so the tests declare the host before the app and it is
    // destroyed after it.
    RecoveryApp(const AppServices& services, FakeDisplayHost* host, bool is3D)
        : WindowTestApp(services, host), mHost(host), mWant3D(is3D)
    {
        mWidth = kWidth;
        mHeight = kHeight;
        mWindowed = true;
        // With the 3D test and the automatic choice off, the flag passed in decides.
        // TestNoticeErasesTheStoredChoiceAndReachesTheHook switches mTest3D back on before it
        // creates the window.
        mTest3D = false;
        mAuto3D = false;
    }

    // Borrowed from the display, which owns the device. It is null until CreateDisplayObject has
    // run and must not be used after the display is gone.
    RecordingRenderDevice* device = nullptr;
    // Runs last in CreateDisplayObject, when the render device and the 3D wish are already set. It
    // has to be assigned before the main window is created, or the display has been built without
    // it.
    std::function<void(DDInterface&)> prepare;

protected:
    std::unique_ptr<DDInterface> CreateDisplayObject() override
    {
        auto display = std::make_unique<DDInterface>(this, mHost);
        auto recording = std::make_unique<RecordingRenderDevice>(kWidth, kHeight);
        // The raw pointer has to be taken before the move, which leaves the unique_ptr null.
        device = recording.get();
        display->SetRenderDevice(std::move(recording));
        display->SetIs3D(mWant3D);
        if (prepare)
            prepare(*display);
        return display;
    }

private:
    FakeDisplayHost* mHost;
    bool mWant3D;
};

// Two overlapping widgets on a black screen.
struct Scene
{
    SolidWidget back{IntRect(4, 4, 40, 30), ColorRgba(200, 40, 40, 255)};
    SolidWidget front{IntRect(20, 16, 30, 24), ColorRgba(40, 40, 200, 255)};

    void AddTo(KestoAppBase& app)
    {
        WidgetManager* manager = WidgetManager::OfApp(&app);
        manager->AddChild(&back);
        manager->AddChild(&front);
    }
    static void RemoveFrom(KestoAppBase& app) { WidgetManager::OfApp(&app)->RemoveAllChildren(); }
};

// Collects the draw surface row by row, 64 x 48 = 3072 pixels. The mask drops the top byte, so
// that 0xFF123456 and 0x00123456 compare equal and only the colour counts.
std::vector<uint32_t> Frame(DDInterface& display)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(display.GetDrawSurface()->GetPixel(x, y) & 0x00FFFFFFu);
    return pixels;
}

// Takes a reference frame from an app that never used 3D, then breaks one frame of a 3D app and
// expects the recovered picture to match the reference pixel for pixel.
TEST(DisplayRecovery, FailedThreeDFrameComesBackInTwoDimensionsWithEveryWidgetRedrawn)
{
    VideoScope video;
    ASSERT_TRUE(video.Started());

    // The frame a display that was 2D from the start shows.
    std::vector<uint32_t> fresh;
    {
        // The block ends the reference app before the 3D one is made. Only the copied pixels in
        // fresh outlive it.
        TestServices services;
        FakeDisplayHost host;
        RecoveryApp app(services.Services(), &host, false);
        app.CreateMainWindow();
        Scene scene;
        scene.AddTo(app);
        ASSERT_TRUE(app.DrawDirtyStuff());
        fresh = Frame(*app.GetDDInterface());
        Scene::RemoveFrom(app);
    }

    TestServices services;
    FakeDisplayHost host;
    RecoveryApp app(services.Services(), &host, true);
    app.CreateMainWindow();
    DDInterface& display = *app.GetDDInterface();
    ASSERT_TRUE(app.Is3DAccelerated()) << display.GetErrorText();
    Scene scene;
    scene.AddTo(app);
    ASSERT_TRUE(app.DrawDirtyStuff());
    ASSERT_EQ(host.presents.size(), 1u);
    // Shows that 3D drawing does leave DrawPrimitive events. Without this, the empty list expected
    // after recovery would prove nothing.
    ASSERT_FALSE(app.device->EventsOf(Call::DrawPrimitive).empty()) << "the first frame is drawn in 3D";

    // A device call fails while the next frame is drawn.
    app.device->failures[Call::DrawPrimitive] = kDDERR_SURFACELOST;
    // Only the front widget is marked. If recovery did not mark the others as well, the back
    // widget would be missing from the final comparison.
    scene.front.MarkDirty();
    services.clock.Advance(2000);
    app.DrawDirtyStuff();
    EXPECT_EQ(host.presents.size(), 1u) << "the failed frame is not shown";
    EXPECT_FALSE(app.Is3DAccelerated());
    EXPECT_TRUE(app.mDisplayLost);
    EXPECT_TRUE(display.IsInitialised()) << "re-initialised at once";
    // An assertion, since the next check dereferences the image.
    ASSERT_NE(display.GetScreenImage(), nullptr);
    EXPECT_FALSE(display.GetScreenImage()->Is3DRenderTarget());
    // The manager keeps its own pointer to the screen image. It has to follow the re-initialised
    // display, or widgets would draw into the old 3D target.
    EXPECT_EQ(WidgetManager::OfApp(&app)->mScreenImage, display.GetScreenImage());

    // The lost display presents again; then the next draw step repaints every widget.
    app.device->ClearEvents();
    // The events were cleared just before, so the later check sees only what is drawn after the
    // failure.
    services.clock.Advance(20);
    // The result is left unchecked, as this step only has to clear the lost flag. The repaint is
    // expected from the following step, whose result is checked.
    app.DrawDirtyStuff();
    EXPECT_FALSE(app.mDisplayLost);
    services.clock.Advance(20);
    EXPECT_TRUE(app.DrawDirtyStuff());
    EXPECT_TRUE(app.device->EventsOf(Call::DrawPrimitive).empty()) << "2D from now on";
    EXPECT_EQ(Frame(display), fresh);
    Scene::RemoveFrom(app);
}

// Rows are filled by position, so a field that is added or moved changes the meaning of every row.
// The fields after breakIt are the state expected once the failed present has returned.
struct LostCase
{
    const char* name;
    bool is3D;
    // Changes the machine after the first frame; the next present fails.
    std::function<void(RecoveryApp&, FakeDisplayHost&, TestServices&)> breakIt;
    // Compared with both mWindowed and mPhysicallyWindowed, which must agree after every way out.
    bool windowed;
    bool fullScreenForced;
    // True in every row, even the recovered ones: the flag is read right after the failed Redraw,
    // before another present could clear it.
    bool displayLost;
    bool is3DAfter;
    // False means that the manager's screen image must be null, not merely different.
    bool screenImageBound;
    bool shutdown;
    // Null means that no message box may appear. Otherwise exactly one with this text is expected.
    const char16_t* message;
};

TEST(DisplayRecovery, EachWayOutOfALostDisplay)
{
    VideoScope video;
    const LostCase cases[] = {
        {"recovered", false, [](RecoveryApp&, FakeDisplayHost&, TestServices&) {}, true, false, true, false,
         true, false, nullptr},
        {"desktop now too small: full screen", false,
         [](RecoveryApp&, FakeDisplayHost&, TestServices& s) { s.video.desktopWidth = kWidth; }, false, true,
         true, false, true, false, nullptr},
        {"desktop too small after full screen failed: the error and shutdown", false,
         [](RecoveryApp& app, FakeDisplayHost&, TestServices& s) {
             // The height alone is enough to make the desktop too small: 48 against a window
             // height of 48.
             s.video.desktopHeight = kHeight;
             // Rules out the full-screen fallback that the row before takes, which leaves only the
             // error and the shutdown.
             app.mWindowedForced = true;
         },
         true, false, true, false, false, true, u"Please set your desktop color depth to 16 bit."},
        {"unusable depth while active: full screen", false,
         [](RecoveryApp& app, FakeDisplayHost& host, TestServices&) {
             host.desktop.bitsPerPixel = 8;
             // The activity flag is the only difference from the next row: the same 8-bit desktop
             // sends an active window to full screen and leaves an inactive one waiting.
             app.mActive = true;
         },
         false, true, true, false, true, false, nullptr},
        {"unusable depth while inactive: waits", false,
         [](RecoveryApp& app, FakeDisplayHost& host, TestServices&) {
             host.desktop.bitsPerPixel = 8;
             app.mActive = false;
         },
         true, false, true, false, false, false, nullptr},
        {"recovered in 3D", true, [](RecoveryApp&, FakeDisplayHost&, TestServices&) {}, true, false, true,
         true, true, false, nullptr},
        {"any other failure: retried by the next present", false,
         [](RecoveryApp&, FakeDisplayHost& host, TestServices&) { host.directDrawResult = kDDERR_GENERIC; },
         true, false, true, false, false, false, nullptr},
    };
    for (const LostCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices services;
        FakeDisplayHost host;
        RecoveryApp app(services.Services(), &host, c.is3D);
        app.CreateMainWindow();
        ASSERT_EQ(app.Is3DAccelerated(), c.is3D);
        Scene scene;
        scene.AddTo(app);
        ASSERT_TRUE(app.DrawDirtyStuff());

        // The machine has to change before the present fails, because recovery runs inside Redraw
        // and looks at the machine as it is then.
        c.breakIt(app, host, services);
        host.presentResult = kDDERR_SURFACELOST;
        // Two seconds is longer than the pause between tries of an inactive window, so the
        // inactive case is not merely held back by the timer.
        services.clock.Advance(2000);
        app.Redraw(nullptr);
        // Only the one Redraw meets the failure.
        host.presentResult = kDD_OK;

        EXPECT_EQ(app.mWindowed, c.windowed);
        EXPECT_EQ(app.mPhysicallyWindowed, c.windowed);
        EXPECT_EQ(app.mFullScreenForced, c.fullScreenForced);
        EXPECT_EQ(app.mDisplayLost, c.displayLost);
        EXPECT_EQ(app.Is3DAccelerated(), c.is3DAfter);
        WidgetManager* manager = WidgetManager::OfApp(&app);
        if (c.screenImageBound)
            EXPECT_EQ(manager->mScreenImage, app.GetDDInterface()->GetScreenImage());
        else
            EXPECT_EQ(manager->mScreenImage, nullptr) << "the old screen image is let go";
        EXPECT_EQ(app.IsShutdownSet(), c.shutdown);
        if (c.message) {
            ASSERT_EQ(services.messageBox.shown.size(), 1u);
            EXPECT_EQ(services.messageBox.shown[0].text, c.message);
        } else {
            EXPECT_TRUE(services.messageBox.shown.empty());
        }
        Scene::RemoveFrom(app);
    }
}

// Counts recovery tries by watching mLastRecoveryAttempt change. Both the present and the recovery
// keep failing throughout, so no try can end the lost state early.
TEST(DisplayRecovery, InactiveWindowRetriesAtMostOnceASecond)
{
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    RecoveryApp app(services.Services(), &host, false);
    app.CreateMainWindow();
    app.mActive = false;
    host.directDrawResult = kDDERR_GENERIC; // every recovery fails
    host.presentResult = kDDERR_SURFACELOST;

    int attempts = 0;
    uint32_t lastAttempt = app.mLastRecoveryAttempt;
    for (int step = 0; step < 30; ++step) {
        // The clock moves before each Redraw, so every try leaves a new time. Thirty steps of 100
        // ms make 3000 ms; without the limit there would be up to thirty tries.
        services.clock.Advance(100);
        app.Redraw(nullptr);
        if (app.mLastRecoveryAttempt != lastAttempt) {
            ++attempts;
            lastAttempt = app.mLastRecoveryAttempt;
        }
    }
    // 3 seconds of failed presents: tries at 1.1, 2.2 and 3.3 s, none in between.
    EXPECT_EQ(attempts, 3);
}

// A tester whose test ends with a warning and the new-results notice.
class NoticeTester : public D3DTester
{
public:
    // Ignores the machine and the factory and writes the outcome directly, so the test does not
    // depend on any device.
    void RunTest(const D3DTestMachine&, const DeviceFactory&) override
    {
        mWarning = "new card";
        mNewResultsNotice = true;
    }
};

class NoticeApp : public RecoveryApp
{
public:
    using RecoveryApp::RecoveryApp;
    void OnDisplayTestNotice() override { ++notices; }
    int notices = 0;
};

// Points the settings at a folder of the test's own.
class ConfigHome
{
public:
    // The old value is copied into a string because setenv may invalidate the pointer that getenv
    // returned. mFolder is already constructed when the body runs, so its path can be used.
    ConfigHome()
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        mHadOld = old != nullptr;
        if (old)
            mOld = old;
        setenv("XDG_CONFIG_HOME", mFolder.Path().c_str(), 1);
    }
    // The body runs before mFolder is destroyed, so the variable stops naming the folder first.
    ~ConfigHome()
    {
        if (mHadOld)
            setenv("XDG_CONFIG_HOME", mOld.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

private:
    TempFolder mFolder;
    std::string mOld;
    // Tells an unset variable from an empty one, which mOld alone cannot do. An empty one is put
    // back as empty.
    bool mHadOld = false;
};

// Runs the same start twice, first with a tester that reports nothing, then with NoticeTester. The
// app is built with 3D off, so 3D in the quiet run can only come from the stored choice.
TEST(DisplayRecovery, TestNoticeErasesTheStoredChoiceAndReachesTheHook)
{
    VideoScope video;
    ConfigHome home;
    for (bool notice : {false, true}) {
        SCOPED_TRACE(notice);
        TestServices services;
        FakeDisplayHost host;
        NoticeApp app(services.Services(), &host, false);
        // Set before the write, so that the value is stored and later read under the same key.
        app.mRegistryKey = "Kesto Tests\\Display Notice";
        ASSERT_TRUE(app.RegistryWriteBoolean("Is3D", true));
        app.mTest3D = true;
        if (notice)
            app.prepare = [](DDInterface& display) {
                // The factory is installed through prepare, as the display does not exist before
                // CreateMainWindow and the test runs during that call.
                display.SetTesterFactory([] { return std::make_unique<NoticeTester>(); });
            };
        else
            app.prepare = [](DDInterface& display) {
                display.SetTesterFactory([] {
                    struct QuietTester : D3DTester
                    {
                        // Leaves the results as they were, with neither a warning nor a notice.
                        void RunTest(const D3DTestMachine&, const DeviceFactory&) override {}
                    };
                    return std::make_unique<QuietTester>();
                });
            };
        app.CreateMainWindow();
        bool stored = false;
        // The return value tells whether the entry still exists, which is what is tested. The
        // value read into stored is not.
        EXPECT_EQ(app.RegistryReadBoolean("Is3D", &stored), !notice);
        EXPECT_EQ(app.notices, notice ? 1 : 0);
        // The warning with the notice keeps 3D off; without them the stored choice holds.
        EXPECT_EQ(app.Is3DAccelerated(), !notice);
    }
}

} // namespace
} // namespace KestoWindowTest
