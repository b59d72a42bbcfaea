// Construction, start-up, shutdown, destruction and the volumes of the application base.
#include "TestApp.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/DebugOutput.h"
#include "platform/SettingsFile.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

using namespace KestoTest;

using KestoTest::kKey;

// Takes the application base through its life on fake services: construction, Init, Run, Shutdown
// and the destructor, with a look at the outcome after each stage. A test builds its app as a
// local, sets fields and installs fake parts before Init, then reads what the fakes recorded. What
// a run leaves in the settings file is read back from disk through StoredInteger, which finds it
// only under the key the app was given in mRegistryKey. The fixture's members are destroyed after
// the test body, so they outlive the app that uses them.
class AppBase : public ::testing::Test
{
protected:
    // Loads the file anew at every call, so it sees what the app has written to disk and not what
    // it holds in memory. A missing value and one that is not four bytes long both give nullopt,
    // which lets a test tell "never written" from a stored 0.
    std::optional<int32_t> StoredInteger(const std::string& name)
    {
        Platform::SettingsFile file(Platform::SettingsFile::PathForKey(kKey));
        file.Load();
        const Platform::SettingValue* value = file.Find("", name);
        if (!value || value->data.size() != 4)
            return std::nullopt;
        // The bytes are little-endian: 01 00 00 00 gives 1. The top byte is widened to uint32_t
        // first because shifting 0x80 or more by 24 would not fit an int; FF FF FF FF thus comes
        // out as -1.
        return int32_t(value->data[0] | value->data[1] << 8 | value->data[2] << 16 |
                       uint32_t(value->data[3]) << 24);
    }

    TempConfigHome mHome;
    FakeServices mFakes;
};

// Records the order in which Init reaches the hooks.
class OrderApp : public TestApp
{
public:
    using TestApp::TestApp;
    void OnBeforeInit() override { calls.push_back("OnBeforeInit"); }
    void LoadSettings() override
    {
        calls.push_back("LoadSettings");
        // The overrides that record a call and then forward keep the inherited work going, so the
        // order is observed on a start-up that really loads its settings.
        TestApp::LoadSettings();
    }
    void OnBeforeWindow() override { calls.push_back("OnBeforeWindow"); }
    void CreateMainWindow() override
    {
        calls.push_back("CreateMainWindow");
        // Stands in for the inherited window creation, which is not called. The pointer is null
        // until Init has come this far, so a test may use it only after Init.
        display = InstallDisplay();
    }
    std::unique_ptr<MusicInterface> CreateMusicInterface() override
    {
        calls.push_back("CreateMusicInterface");
        return TestApp::CreateMusicInterface();
    }
    // The text tells on which side of the flag the hook runs: the plain name means IsInitialised()
    // was still false at that moment.
    void OnInitDone() override { calls.push_back(IsInitialised() ? "OnInitDone after" : "OnInitDone"); }
    void OnShutdown() override { ++shutdowns; }
    void SaveSettings() override
    {
        ++saves;
        TestApp::SaveSettings();
    }

    std::vector<std::string> calls;
    FakeDisplay* display = nullptr;
    int shutdowns = 0;
    int saves = 0;
};

TEST_F(AppBase, ConstructsWithItsDefaults)
{
    {
        // The inner block ends the app's life before the last two checks, which are about what the
        // destructor leaves behind.
        TestApp app(mFakes);
        EXPECT_EQ(GetApp(), &app);
        EXPECT_EQ(app.mWidth, 1024);
        EXPECT_EQ(app.mHeight, 768);
        EXPECT_EQ(app.mColorDepth, 32);
        EXPECT_FALSE(app.mWindowed);
        EXPECT_EQ(app.mFrameTime, 10);
        EXPECT_DOUBLE_EQ(app.mMusicVolume, 0.85);
        EXPECT_DOUBLE_EQ(app.mSfxVolume, 0.85);
        EXPECT_EQ(app.mProductName, "Product");
        EXPECT_EQ(app.mTitle, u"KestoApp");
        EXPECT_EQ(app.mRefreshRate, 100);
        EXPECT_EQ(app.mConstructionTick, 5000u);
        EXPECT_EQ(mFakes.video.started, 1);
        // The table clamps the sum of two bytes without a branch: 200 + 100 looks up entry 300 and
        // gets 255. The largest sum is 510, so 512 entries cover every pair.
        const uint8_t* table = app.GetAddClampTable();
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(table[i], std::min(i, 255)) << i;
        // The reserved hooks do nothing, and the reserved query answers no.
        KestoAppBase& base = app;
        base.ReservedHookC(1, 2);
        base.ReservedHookD(3);
        EXPECT_FALSE(base.ReservedQuery(4, 5));
    }
    EXPECT_EQ(GetApp(), nullptr);
    // The count is back from 1 to 0, so the destructor gave back the video start made for this
    // app.
    EXPECT_EQ(mFakes.video.started, 0);
}

TEST_F(AppBase, InitRunsInOrder)
{
    OrderApp app(mFakes);
    app.mRegistryKey = kKey;
    // Installed before Init, as are the sizes below, because Init hands the widget manager its
    // screen rectangle: 800 by 600 becomes (0, 0, 800, 600).
    FakeWidgetManager* widgets = app.InstallWidgetManager();
    app.mWidth = 800;
    app.mHeight = 600;
    app.Init();
    const std::vector<std::string> expected = {"OnBeforeInit",     "LoadSettings",         "OnBeforeWindow",
                                               "CreateMainWindow", "CreateMusicInterface", "OnInitDone"};
    // The last entry is the plain "OnInitDone", so the hook ran before the app counted as
    // initialised, while the check below finds the flag set once Init has returned.
    EXPECT_EQ(app.calls, expected);
    EXPECT_TRUE(app.IsInitialised());
    EXPECT_EQ(widgets->screenRect, IntRect(0, 0, 800, 600));
    // The music interface gets the volume right after it is made.
    EXPECT_EQ(app.masterVolumes, std::vector<double>{0.85});
    // The mark stays 1 while a run is under way and is set to 0 by an orderly shutdown, so a 1
    // found at a later start tells of a run that did not finish.
    EXPECT_EQ(StoredInteger("InProgress"), 1);
}

TEST_F(AppBase, ScreenSaverModeFromTheCommandLine)
{
    TestApp app(mFakes);
    app.mRegistryKey = kKey;
    // Set to true beforehand so that the check below shows Init clearing it, not just a default.
    app.mSingleInstanceEnforced = true;
    app.mCommandLine = "zavette-cafe -screensaver";
    app.Init();
    EXPECT_TRUE(app.IsScreenSaverMode());
    // A saver may run beside a copy of the program, shows no pointer, and leaves no mark of an
    // unfinished run.
    EXPECT_FALSE(app.mSingleInstanceEnforced);
    EXPECT_EQ(app.GetCursorNumber(), 11);
    // No value at all is expected here, not a 0: the saver must not touch the mark.
    EXPECT_FALSE(StoredInteger("InProgress").has_value());
}

TEST_F(AppBase, DesktopNoLargerThanTheScreenForcesFullScreen)
{
    // One side no larger than the app's default 1024x768 is enough to force full screen: 1920x768
    // is forced by its height alone. 1025x769, one pixel larger both ways, is the smallest desktop
    // that keeps the window.
    const struct
    {
        int desktopWidth, desktopHeight;
        bool forced;
    } cases[] = {
        {1024, 768, true}, {1024, 1080, true}, {1920, 768, true}, {1025, 769, false}, {1920, 1080, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktopWidth << "x" << c.desktopHeight);
        mFakes.video.desktopWidth = c.desktopWidth;
        mFakes.video.desktopHeight = c.desktopHeight;
        TestApp app(mFakes);
        // Asks for a window in every case, so a false value after Init can come only from the
        // forcing.
        app.mWindowed = true;
        app.Init();
        EXPECT_EQ(app.mFullScreenForced, c.forced);
        EXPECT_EQ(app.mWindowed, !c.forced);
    }
}

TEST_F(AppBase, WithoutVideoInitShowsOneBoxAndExitsWithFailure)
{
    // In this style the child process runs the test binary again up to the statement below,
    // instead of going on from a plain fork, which is unreliable once other threads exist.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The block runs in the child, so the video switched off there stays on in this process. The
    // exit code must be 1 and the box's text must turn up on the child's standard error, where the
    // pattern is matched.
    EXPECT_EXIT(
        {
            Platform::ConsoleMessageBox console;
            AppServices services = mFakes.Services();
            services.messageBox = &console;
            mFakes.video.works = false;
            KestoAppBase app(services);
            app.Init();
        },
        testing::ExitedWithCode(1), "You need DirectX: This application requires DirectX to run\\.");
}

TEST_F(AppBase, ShutdownFromAWorkerOnlyRaisesTheRequest)
{
    OrderApp app(mFakes);
    app.mRegistryKey = kKey;
    app.Init();
    std::thread worker([&app] { app.Shutdown(); });
    // Joined before the checks, so whatever the worker did is finished and visible to this thread.
    worker.join();
    // Two separate states: the request is only a flag that any thread may raise, while the
    // shutdown proper runs the hook, stops the music and saves the settings. Off the main thread
    // just the first happens.
    EXPECT_TRUE(app.IsShutdownRequested());
    EXPECT_FALSE(app.IsShutdownSet());
    EXPECT_EQ(app.shutdowns, 0);
    EXPECT_EQ(app.musicStops, 0);
    EXPECT_EQ(app.saves, 0);

    // The pacer acts on it on the main thread.
    app.PaceFrame(true);
    EXPECT_TRUE(app.IsShutdownSet());
    EXPECT_EQ(app.shutdowns, 1);
    EXPECT_EQ(app.musicStops, 1);
    EXPECT_EQ(app.saves, 1);
    EXPECT_EQ(StoredInteger("InProgress"), 0);
}

// In a window the game stands still once the desktop's screen saver is near, counted from the
// player's last input or, before any, from the start of the run: a run started long after the
// clock's zero plays on until the saver's time (less two seconds) has gone by without input.
TEST_F(AppBase, TheRunStandsStillOnlyOnceTheSaversTimeHasGoneBy)
{
    // A fake clock that also moves on a little at every reading, as real time does while a
    // game standing still goes round its loop without sleeping; past the end it asks for the
    // shutdown as a signal would (a game standing still reads no messages).
    class DriftingClock final : public Platform::Clock
    {
    public:
        uint32_t NowMs() override
        {
            // Each reading adds one microsecond, so a thousand readings make a millisecond. With a
            // clock that stood still between sleeps, a loop that does not sleep would see the same
            // time for ever and Run would not return.
            const uint32_t now = uint32_t(mMicroseconds.fetch_add(1) / 1000);
            // The end is raised from inside a reading because a game standing still makes no
            // updates from which the test could stop it.
            if (endFlag && now >= endAt)
                endFlag->store(true);
            return now;
        }
        void SleepMs(uint32_t ms) override { mMicroseconds += uint64_t(ms) * 1000; }

        // Starts at 600 s, far past the 12 s saver timeout. An idle time counted from the clock's
        // zero would be over at once, which is the mistake this test would catch.
        std::atomic<uint64_t> mMicroseconds{600000 * 1000ull};
        std::atomic<bool>* endFlag = nullptr;
        uint32_t endAt = 0;
    };
    DriftingClock clock;
    // Put in place before the app is built, since the app gets its services at construction.
    mFakes.otherClock = &clock;
    mFakes.video.screenSaverReadable = true;
    mFakes.video.screenSaverActive = true;
    mFakes.video.screenSaverTimeout = 12; // standing still after 10 s without input
    TestApp app(mFakes);
    app.mRegistryKey = kKey;
    FakeWidgetManager* widgets = app.InstallWidgetManager();
    app.InstallDisplay();
    app.InstallWindow();
    app.Init();
    ASSERT_TRUE(app.mPhysicallyWindowed);
    const uint32_t start = clock.NowMs();
    uint32_t lastUpdate = start;
    widgets->onUpdate = [&] { lastUpdate = clock.NowMs(); };
    clock.endAt = start + 15000;
    // Set after endAt: with endAt still 0, the first reading would already ask for the shutdown.
    clock.endFlag = &app.ShutdownRequestFlag();
    app.Run();
    // The expected moment is 10 s after the start, with some slack on both sides. Counting from
    // the clock's zero would give a value near 0, and a game that did not stand still would go on
    // updating until about 15 s.
    EXPECT_GE(lastUpdate - start, 9000u) << "the game stood still before the saver's time";
    EXPECT_LE(lastUpdate - start, 11500u) << "the game did not stand still";
}

TEST_F(AppBase, ShutdownIsIdempotentAndStopsInitAndRun)
{
    OrderApp app(mFakes);
    // Called before Init. The second call must not reach OnShutdown again, so the counter stays at
    // 1.
    app.Shutdown();
    app.Shutdown();
    EXPECT_EQ(app.shutdowns, 1);
    // Settings were never loaded: nothing is saved.
    EXPECT_EQ(app.saves, 0);
    // Both return at once after a shutdown. Not even OnBeforeInit is reached, which is why the
    // list of calls stays empty.
    app.Init();
    app.Run();
    EXPECT_TRUE(app.calls.empty());
    EXPECT_FALSE(app.IsInitialised());
}

TEST_F(AppBase, FullScreenShutdownRestoresTheDisplayMode)
{
    for (bool physicallyWindowed : {false, true}) {
        OrderApp app(mFakes);
        app.Init();
        // Overrides what Init worked out, so that one loop covers both kinds of display.
        app.mPhysicallyWindowed = physicallyWindowed;
        app.Shutdown();
        EXPECT_EQ(app.display->modeRestores, physicallyWindowed ? 0 : 1);
    }
}

TEST_F(AppBase, MuteCountersAndTheVolumesSent)
{
    TestApp app(mFakes);
    app.Init();
    // Drops the volume sent during Init, so the list below holds just what these calls send.
    app.masterVolumes.clear();

    // Mutes are counted: two mutes and one unmute leave the count at 1, still muted. Each of the
    // three calls sends a volume of 0, and SetMusicVolume makes it four: 0.5 is remembered but not
    // sent while muted.
    app.Mute(false);
    app.Mute(false);
    app.Unmute(false);
    EXPECT_TRUE(app.IsMuted());
    app.SetMusicVolume(0.5);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.5);
    EXPECT_EQ(app.masterVolumes, (std::vector<double>{0, 0, 0, 0}));

    // An automatic mute raises both counters, here from 1 to 2 and from 0 to 1. The matching
    // Unmute(true) lowers both, and the last Unmute(false) brings the total to 0 and sends the
    // remembered 0.5.
    app.Mute(true);
    EXPECT_EQ(app.mMuteCount, 2);
    EXPECT_EQ(app.mAutomaticMuteCount, 1);
    app.Unmute(true);
    app.Unmute(false);
    EXPECT_FALSE(app.IsMuted());
    EXPECT_EQ(app.mAutomaticMuteCount, 0);
    EXPECT_DOUBLE_EQ(app.masterVolumes.back(), 0.5);

    // Unmuting with nothing muted changes no counter but sends the volumes again.
    size_t sent = app.masterVolumes.size();
    app.Unmute(true);
    // The counters stop at 0. Were they to go to -1, the next Mute would only bring them back to 0
    // and leave the sound on.
    EXPECT_EQ(app.mMuteCount, 0);
    EXPECT_EQ(app.mAutomaticMuteCount, 0);
    EXPECT_EQ(app.masterVolumes.size(), sent + 1);
    EXPECT_DOUBLE_EQ(app.masterVolumes.back(), 0.5);

    app.SetSoundVolume(0.25);
    EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.25);
    EXPECT_DOUBLE_EQ(app.GetSoundVolume(), 0.25);
}

TEST_F(AppBase, SilentMusicInterfaces)
{
    MusicInterface plain;
    BassMusicInterface bass;
    EXPECT_FALSE(plain.LoadSong(1, "song"));
    EXPECT_TRUE(bass.LoadSong(1, "song"));
    bass.PlaySong(1, 0, false);
    // The Bass variant accepts the song and the play call, yet reports nothing as playing, so
    // callers must not wait for a song to start.
    EXPECT_FALSE(bass.IsSongPlaying(1));

    KestoAppBase app(mFakes.Services());
    EXPECT_NE(dynamic_cast<BassMusicInterface*>(app.CreateMusicInterface().get()), nullptr);
    // The flag is looked at when an interface is made, so the same app gives another kind on the
    // next call.
    app.mNoMusic = true;
    auto silent = app.CreateMusicInterface();
    EXPECT_EQ(dynamic_cast<BassMusicInterface*>(silent.get()), nullptr);
}

TEST_F(AppBase, DestructorAsksAboutHardwareAcceleration)
{
    const std::u16string switchedOn =
        u"Hardware Acceleration was switched on during this session.\r\n"
        u"If this resulted in slower performance, it should be switched off.\r\n"
        u"Would you like to keep Hardware Acceleration switched on?";
    const std::u16string notWorking =
        u"Hardware Acceleration may not have been working correctly during this session.\r\n"
        u"If you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\n"
        u"Would you like to keep Hardware Acceleration switched on?";
    const struct
    {
        const char* what;
        bool changed;
        // The Is3D value in the settings before the run; nullopt means none was stored, which is
        // one condition for the first question.
        std::optional<int32_t> stored;
        bool recommended;
        bool is3D;
        bool renderFailed;
        bool screenSaver;
        // Answers are queued in the order the questions come. An empty list goes with a case where
        // no box may appear.
        std::vector<int> answers;
        std::vector<std::u16string> asked;
        // The Is3D value left on disk. A "no" to the first question leaves none, while a "no" to
        // the second stores 0; a "yes" to the second writes nothing.
        std::optional<int32_t> result;
    } cases[] = {
        {"nothing happened", false, std::nullopt, false, true, false, false, {}, {}, std::nullopt},
        {"switched on, answered no",
         true,
         std::nullopt,
         false,
         true,
         false,
         false,
         {Platform::kIdNo},
         {switchedOn},
         std::nullopt},
        {"switched on, answered yes",
         true,
         std::nullopt,
         false,
         true,
         false,
         false,
         {Platform::kIdYes},
         {switchedOn},
         1},
        {"stored before: the flag is kept", true, 0, false, true, false, false, {}, {}, 1},
        {"recommended: the flag is kept", true, std::nullopt, true, false, false, false, {}, {}, 0},
        {"switched off: nothing asked", true, std::nullopt, false, false, false, false, {}, {}, std::nullopt},
        {"render target failed, answered no",
         false,
         std::nullopt,
         false,
         true,
         true,
         false,
         {Platform::kIdNo},
         {notWorking},
         0},
        {"render target failed, answered yes",
         false,
         std::nullopt,
         false,
         true,
         true,
         false,
         {Platform::kIdYes},
         {notWorking},
         std::nullopt},
        {"render target failed as screen saver",
         false,
         std::nullopt,
         false,
         true,
         true,
         true,
         {},
         {},
         std::nullopt},
        {"first question answered: the second is skipped",
         true,
         std::nullopt,
         false,
         true,
         true,
         false,
         {Platform::kIdYes},
         {switchedOn},
         1},
        {"flag kept, then the failure question",
         true,
         1,
         false,
         false,
         true,
         false,
         {Platform::kIdNo},
         {notWorking},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Wipes the settings of the case before, whose Is3D would otherwise count as stored
        // earlier and suppress the first question.
        std::filesystem::remove_all(mHome.Folder());
        FakeServices fakes;
        {
            // Init is not called: the fields the destructor looks at are set by hand. The
            // questions come at the closing brace of this block, and the fakes live on outside it
            // to be inspected.
            TestApp app(fakes);
            app.mRegistryKey = kKey;
            app.mCaptionCompanyName = "Ostrel Games";
            if (c.stored) {
                ASSERT_TRUE(app.RegistryWriteInteger("Is3D", *c.stored));
            }
            FakeDisplay* display = app.InstallDisplay();
            display->recommended = c.recommended;
            display->is3D = c.is3D;
            display->renderTargetFailed = c.renderFailed;
            app.m3DChangedThisRun = c.changed;
            app.mScreenSaverMode = c.screenSaver;
            for (int answer : c.answers)
                fakes.boxes.Answer(answer);
        }
        // Stops the test on a wrong count, as the loop below would otherwise index past the shown
        // boxes.
        ASSERT_EQ(fakes.boxes.shown.size(), c.asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i) {
            EXPECT_EQ(fakes.boxes.shown[i].text, c.asked[i]);
            EXPECT_EQ(fakes.boxes.shown[i].caption, u"Ostrel Games Hardware Acceleration Confirmation");
            EXPECT_EQ(fakes.boxes.shown[i].style, Platform::kMbIconQuestion | Platform::kMbYesNo);
        }
        EXPECT_EQ(StoredInteger("Is3D"), c.result);
    }
}

TEST_F(AppBase, RunLoadsResourcesRunsTheLoopAndSavesItsSettings)
{
    class LoadingApp : public TestApp
    {
    public:
        using TestApp::TestApp;
        // Written on the loading thread and read after Run has returned.
        void LoadResources() override { loadedOn = std::this_thread::get_id(); }
        void OnResourcesLoaded() override
        {
            ++resourcesLoaded;
            resourcesLoadedOn = std::this_thread::get_id();
        }
        std::thread::id loadedOn;
        std::thread::id resourcesLoadedOn;
        int resourcesLoaded = 0;
    };

    std::vector<std::string> lines;
    Platform::DebugOutputSink old =
        Platform::SetDebugOutputSink([&lines](const std::string& text) { lines.push_back(text); });
    LoadingApp app(mFakes);
    app.mRegistryKey = kKey;
    FakeWidgetManager* widgets = app.InstallWidgetManager();
    app.Init();
    // Runs on the main thread inside Run, so Shutdown takes effect directly here. Both conditions
    // are needed: the loading may be over before the fiftieth update, or long after it.
    widgets->onUpdate = [&] {
        // Keep stepping until the loading thread's result was taken, then end.
        if (app.resourcesLoaded > 0 && widgets->updates >= 50)
            app.Shutdown();
    };
    app.Run();
    // The sink refers to the local list, so the former one is put back before that list goes out
    // of scope.
    Platform::SetDebugOutputSink(old);

    EXPECT_NE(app.loadedOn, std::this_thread::get_id());
    EXPECT_EQ(app.resourcesLoadedOn, std::this_thread::get_id());
    EXPECT_EQ(app.resourcesLoaded, 1);
    EXPECT_GE(widgets->updates, 50);
    EXPECT_EQ(StoredInteger("InProgress"), 0);
    // The loading thread's time line, then the run's; nothing was presented: the average
    // line is left out.
    ASSERT_EQ(lines.size(), 7u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check; the measured time after the prefix differs from run to run.
    EXPECT_EQ(lines[0].rfind("Resource Loading Time: ", 0), 0u);
    EXPECT_EQ(lines[1].rfind("Seconds       = ", 0), 0u);
    EXPECT_EQ(lines[3], "Update Count  = " + std::to_string(app.mUpdateCount) + "\r\n");
    EXPECT_EQ(lines[6].rfind("Screen Blt    = ", 0), 0u);
}

TEST_F(AppBase, CrashInfoLines)
{
    TestApp app(mFakes);
    app.mProductName = "Zavette Cafe.Gloamtide";
    app.mProductVersion = "1.0";
    // 3723 s are 1 h, 2 min and 3 s. The line shows the time since the app was made, so the
    // clock's starting value does not enter into it.
    mFakes.clock.Advance(3723000);
    std::string info = app.GetCrashInfo();
    EXPECT_EQ(
        info.rfind(
            "Product: Zavette Cafe.Gloamtide\r\nVersion: 1.0\r\nTime Loaded: 01:02:03\r\nFullscreen: Yes\r\n"
            "Primary ThreadId: ",
            0),
        0u)
        << info;
}

} // namespace

namespace {

using namespace KestoTest;

TEST(AppBaseImages, MemoryImagesRegisterWithTheApplication)
{
    TempConfigHome home;
    FakeServices fakes;
    {
        TestApp app(fakes);
        EXPECT_EQ(GetImageHost(), &app);
        EXPECT_EQ(GetImageHost()->GetAddClampTable(), app.GetAddClampTable());
        {
            // The constructor enters the image in the running app's registry and the destructor
            // takes it out, hence the count of 1 inside this block and 0 after it.
            MemoryImage image;
            EXPECT_TRUE(app.GetImageRegistry().HasMemoryImage(&image));
            EXPECT_EQ(app.GetImageRegistry().MemoryImageCount(), 1u);
        }
        EXPECT_EQ(app.GetImageRegistry().MemoryImageCount(), 0u);
    }
    // With the app gone the host must no longer be an application; a null host passes as well,
    // since the cast of null gives null.
    EXPECT_EQ(dynamic_cast<KestoAppBase*>(GetImageHost()), nullptr);
}

} // namespace
