// The application base: construction, start-up, the run, shutdown and destruction, the
// volumes and mute counters, the music interface, and the image host.
#include "engine/app/KestoAppBase.h"

#include "engine/app/AppDebugOverlays.h"
#include "engine/app/AppText.h"
#include "engine/app/FModMusicInterface.h"
#include "engine/core/FileUtils.h"
#include "engine/core/MersenneTwister.h"
#include "engine/diag/DemoCrashWriter.h"
#include "engine/resources/ResourceManager.h"
#include "engine/widgets/WidgetManager.h"
#include "platform/DebugOutput.h"
#include "platform/ProgramPath.h"
#include "platform/SettingsFile.h"
#include "platform/XdgFolders.h"
#include "platform/crash/CrashSignals.h"
#include "platform/sound/MusicBackend.h"
#include "platform/window/ColorCursor.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/SingleInstance.h"

#include <cstdio>
#include <cstdlib>

namespace Kesto {
namespace {

// Set by the constructor and cleared by the destructor. It is atomic because threads other than
// the main one may read it while that happens.
std::atomic<KestoAppBase*> gApp{nullptr};

// Both pointers refer to string literals, so the table below is built at compile time and owns
// nothing.
struct DefaultString
{
    const char* id;
    const char16_t* text;
};

// The constructor enters these under their ids. Other texts in the code below pass their fallback
// to GetString at the place of use instead.
constexpr DefaultString kDefaultStrings[] = {
    {"DIALOG_BUTTON_OK", u"OK"},
    {"DIALOG_BUTTON_CANCEL", u"CANCEL"},
    {"UPDATE_CHECK_TITLE", u"Update Check"},
    {"UPDATE_CHECK_BODY", u"Checking if there are any updates available for this product ..."},
    {"UP_TO_DATE_TITLE", u"Up to Date"},
    {"UP_TO_DATE_BODY", u"There are no updates available for this product at this time."},
    {"NEW_VERSION_TITLE", u"New Version"},
    {"NEW_VERSION_BODY",
     u"There is an update available for this product.  Would you like to visit the web site to download it?"},
};

} // namespace

// Null before an application is constructed and again near the end of its destructor. The pointer
// does not keep the object alive.
KestoAppBase* GetApp()
{
    return gApp.load();
}

// Only the parts that need no settings or window are built here; Init does the rest. A service the
// caller left out is filled in from the system set, so tests can replace just the ones they need.
KestoAppBase::KestoAppBase(const AppServices& services) : mServices(services)
{
    AppServices system;
    // With all five services given, the system set is never asked for and the empty one stays
    // unused.
    if (!mServices.clock || !mServices.messageBox || !mServices.clipboard || !mServices.urlOpener ||
        !mServices.video)
        system = AppServices::System();
    if (!mServices.clock)
        mServices.clock = system.clock;
    if (!mServices.messageBox)
        mServices.messageBox = system.messageBox;
    if (!mServices.clipboard)
        mServices.clipboard = system.clipboard;
    if (!mServices.urlOpener)
        mServices.urlOpener = system.urlOpener;
    if (!mServices.video)
        mServices.video = system.video;

    // Published before the remaining steps, so whatever they call can already find the
    // application, though it is only partly set up.
    gApp.store(this);
    SetImageHost(this);

    // The video system stands where the display libraries were loaded: Init refuses to
    // start without it.
    mVideoAvailable = mServices.video->Start();

    // A program at "/opt/game/run" gives "/opt/game"; a path without a slash gives an empty
    // folder. The -changedir option can replace this value before Init makes it the working
    // directory.
    std::string programPath = Platform::ProgramPath();
    size_t slash = programPath.rfind('/');
    mWorkingFolder = slash == std::string::npos ? std::string() : programPath.substr(0, slash);

    // One reading serves all three, so the times measured from them share a starting point.
    // GetCrashInfo counts the loaded time from mConstructionTick.
    uint32_t now = mServices.clock->NowMs();
    mConstructionTick = now;
    mLastPresentTime = now;
    mNextPresentTime = now;

    // Entry i holds i capped at 255: entry 200 is 200 and entry 300 is 255. The sum of two bytes
    // is at most 510, so it is a valid index without a check.
    for (int i = 0; i < 512; ++i)
        mAddClampTable[i] = static_cast<uint8_t>(i < 255 ? i : 255);
    for (const DefaultString& entry : kDefaultStrings)
        SetString(entry.id, entry.text);

    mWidgetManager = std::make_unique<WidgetManager>(this);
    // The demo state owns the recorder and HTTPTransfer gets a bare pointer, which the destructor
    // has to take back before the recorder is gone.
    mDemo->httpRecorder = MakeDemoHttpRecorder();
    HTTPTransfer::SetRecorder(mDemo->httpRecorder.get());
}

KestoAppBase::~KestoAppBase()
{
    // The loading thread may still be using what is freed below, so it has to end first.
    WaitForLoadingThread();
    // Derived parts are already destroyed here, so the base version is named. It returns at once
    // when the program was shut down earlier.
    KestoAppBase::Shutdown();
    WriteDemoFile();
    // Destroying a std::thread that is still joinable would end the process.
    if (mCursorThread.joinable())
        mCursorThread.join();
    // Has to run before mDisplay is reset, since the questions depend on its state.
    AskAboutHardwareAcceleration();

    // No update will follow to run the deferred deletes, so they are run here, while the widget
    // manager, images and display still exist.
    RemoveAllDialogs();
    ProcessDeferredDeletes();
    // The overlay images are memory images registered with this application.
    mDebugOverlays.reset();
    // Freed by hand rather than by member destruction, so that their destructors run while GetApp
    // and the image host still lead to this object.
    mWidgetManager.reset();
    mResourceManager.reset();
    mImages.reset();
    mDisplay.reset();
    mMusicInterface.reset();
    mMainWindow.reset();

    gApp.store(nullptr);
    HTTPTransfer::SetRecorder(nullptr);
    SetImageHost(nullptr);
    // The pointer shapes belong to the video system that is stopped next.
    for (auto& cursor : mColorCursors)
        cursor.reset();
    Platform::ReleaseSystemCursors();
    // Stop is the counterpart of a successful Start, so a failed start is not stopped.
    if (mVideoAvailable)
        mServices.video->Stop();
}

// Settles what is stored under "Is3D" for the next run. At most one question is asked: the return
// after the first one skips the second.
void KestoAppBase::AskAboutHardwareAcceleration()
{
    std::u16string caption = AppText::Widen(mCaptionCompanyName) + u" " +
                             GetString("HARDWARE_ACCEL_CONFIRMATION", u"Hardware Acceleration Confirmation");
    if (m3DChangedThisRun) {
        bool stored = false;
        // Only the presence of a stored value matters; what was read is not used. When one exists,
        // or 3D is recommended, the current mode is stored without asking, and the check for a
        // failed render target below still follows.
        if (RegistryReadBoolean("Is3D", &stored) || Is3DRecommended()) {
            RegistryWriteBoolean("Is3D", Is3DAccelerated());
        } else if (Is3DAccelerated()) {
            int answer = mServices.messageBox->Show(
                nullptr,
                GetString("HARDWARE_ACCEL_SWITCHED_ON",
                          u"Hardware Acceleration was switched on during this session.\r\n"
                          u"If this resulted in slower performance, it should be switched off.\r\n"
                          u"Would you like to keep Hardware Acceleration switched on?"),
                caption, Platform::kMbIconQuestion | Platform::kMbYesNo);
            if (mDisplay)
                mDisplay->SetIs3D(answer == Platform::kIdYes);
            if (answer == Platform::kIdYes)
                RegistryWriteBoolean("Is3D", true);
            return;
        }
    }
    // Any answer other than No leaves the stored setting alone. A screen saver does not ask.
    if (mDisplay && mDisplay->RenderTargetFailed() && !mScreenSaverMode) {
        int answer = mServices.messageBox->Show(
            nullptr,
            GetString("HARDWARE_ACCEL_NOT_WORKING",
                      u"Hardware Acceleration may not have been working correctly during this session.\r\n"
                      u"If you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\n"
                      u"Would you like to keep Hardware Acceleration switched on?"),
            caption, Platform::kMbIconQuestion | Platform::kMbYesNo);
        if (answer == Platform::kIdNo)
            RegistryWriteBoolean("Is3D", false);
    }
}

// The order matters: the command line can change the working folder and the mode, the settings
// come before the window, and the instance check comes before anything is shown.
void KestoAppBase::Init()
{
    // Shutdown compares its caller with this id. Until it is known, Shutdown runs on whichever
    // thread calls it.
    mMainThreadId = std::this_thread::get_id();
    mMainThreadKnown = true;
    mMainThreadNumber = Platform::CurrentThreadNumber();
    if (mShutdown.load())
        return;

    if (!mVideoAvailable) {
        mServices.messageBox->Show(
            nullptr,
            GetString("APP_REQUIRES_DIRECTX",
                      u"This application requires DirectX to run.  Here that means a video system to show "
                      u"its window on: an X display it can open (DISPLAY), or a video driver asked for "
                      u"by name (SDL_VIDEODRIVER)."),
            GetString("YOU_NEED_DIRECTX", u"You need DirectX"), Platform::kMbIconError);
        // The program cannot run at all: say so in the exit code too.
        DoExit(1);
    }

    OnBeforeInit();
    // The shared data folder: $XDG_DATA_HOME/<company>/<product>/.
    std::string dataFolder = mDataCompanyName.empty()
                                 ? Platform::XdgDataHome() + "/" + mProductName + "/"
                                 : Platform::XdgAppDataFolder(mDataCompanyName, mProductName);
    // With an empty data home the path without a company would be "/" plus the product name, a
    // folder at the root, so it is not adopted.
    if (!Platform::XdgDataHome().empty())
        SetAppDataFolder(dataFolder);
    // The flag keeps options from being handled twice when the command line was read earlier.
    if (!mCommandLineRead && !mCommandLine.empty())
        ReadCommandLine(mCommandLine);
    // A demo to play is read before the first recorded query (the settings) is answered.
    StartDemoAtInit();
    LoadSettings();

    if (!KeepCurrentDirectory(mWorkingFolder))
        Platform::SetWorkingDirectory(mWorkingFolder);

    // A screen saver may run beside a running game, and clearing the flag makes the check below
    // pass at once.
    if (mScreenSaverMode)
        mSingleInstanceEnforced = false;
    // The result needs no test here: for a second copy, OnSecondInstance ends the process through
    // DoExit.
    CheckSingleInstance();

    // A demo being played brought the seed of its recording.
    if (!mDemo->playing)
        mRandomSeed = mServices.clock->NowMs();
    // This seed is the one kept with a recording. std::rand gets the same seed while a demo plays
    // or records, so both number sources repeat on playback; otherwise it takes a fresh clock
    // reading.
    SeedRandom(mRandomSeed);
    std::srand(mDemo->playing || mDemo->recording ? mRandomSeed : mServices.clock->NowMs());

    OnBeforeWindow();
    if (mWidgetManager) {
        IntRect screen(0, 0, mWidth, mHeight);
        mWidgetManager->SetScreenRects(screen, screen);
    }
    mResourceManager = std::make_unique<ResourceManager>(this);

    // A window of the logical size cannot fit on a desktop that is not larger.
    int desktopWidth = 0;
    int desktopHeight = 0;
    if (mServices.video->GetDesktopSize(&desktopWidth, &desktopHeight) &&
        (mWidth >= desktopWidth || mHeight >= desktopHeight)) {
        // One side is enough: 800 by 600 on a desktop of 1280 by 600 goes full screen. When the
        // desktop size cannot be read, the chosen mode stands.
        mWindowed = false;
        mFullScreenForced = true;
    }

    CreateMainWindow();
    if (mDemo->playing) {
        // The display mode of the recording's first window. A recording made without a display
        // has none, and its next command waits for its own turn.
        DemoReadCommandHeader();
        if (!mDemo->stream.IsShort() && mDemo->stream.GetCode() == int(DemoCode::Display)) {
            mDemo->stream.TakeCommand();
            bool windowed = false;
            int refreshRate = 0;
            mDemo->stream.ReadDisplay(&windowed, &refreshRate);
            mWindowed = windowed;
            mRefreshRate = refreshRate;
        }
    }

    SetSfxVolume(mSfxVolume);
    mMusicInterface = CreateMusicInterface();
    // Earlier calls found no music interface and could only store the volume, so it is sent again
    // now that one exists.
    SetMusicVolume(mMusicVolume);
    // A screen saver shows no pointer.
    if (mScreenSaverMode)
        SetCursorNumber(11);

    OnInitDone();
    mInitialised = true;
}

void KestoAppBase::Run()
{
    if (mShutdown.load())
        return;
    StartCursorThread();
    ServeAskedBoxes(true);
    if (mAutoStartLoadingThread)
        StartLoadingThread();
    if (mMainWindow)
        mMainWindow->Show();
    KeepShownWindowInWorkArea();

    // Taken after the window is shown, so start-up counts neither as idle time nor in the seconds
    // printed at the end.
    uint32_t t0 = mServices.clock->NowMs();
    mMainLoopRunning = true;
    mLastInputTime = t0;
    mLastTimerTick = t0;
    MainLoop();
    ProcessDeferredDeletes();
    mMainLoopRunning = false;
    ServeAskedBoxes(false);
    WaitForLoadingThread();

    char line[96];
    std::snprintf(line, sizeof line, "Seconds       = %g\r\n", (mServices.clock->NowMs() - t0) / 1000.0);
    Platform::OutputDebugText(line);
    const std::pair<const char*, int32_t> counters[] = {
        {"Sleep Count   = %d\r\n", mSleepCount}, {"Update Count  = %d\r\n", mUpdateCount},
        {"Draw Count    = %d\r\n", mDrawCount},  {"Draw Time     = %d\r\n", mDrawTime},
        {"Screen Blt    = %d\r\n", mScreenBlt},
    };
    for (const auto& [format, value] : counters) {
        std::snprintf(line, sizeof line, format, value);
        Platform::OutputDebugText(line);
    }
    // The rate is over time spent drawing, not the whole run: 600 draws in 9000 ms plus 1000 ms of
    // screen copying give 60. The test avoids a division by zero when nothing was drawn.
    if (mDrawTime + mScreenBlt > 0) {
        std::snprintf(line, sizeof line, "Avg FPS       = %d\r\n",
                      mDrawCount * 1000 / (mDrawTime + mScreenBlt));
        Platform::OutputDebugText(line);
    }

    // Runs before the save, so settings it changes are still stored.
    OnRunEnded();
    SaveSettings();
}

void KestoAppBase::Shutdown()
{
    // Another thread only leaves a request, because the window and display work below belongs to
    // the main thread.
    if (mMainThreadKnown && std::this_thread::get_id() != mMainThreadId) {
        mShutdownRequested.store(true);
        return;
    }
    if (mShutdown.load())
        return;
    mShutdownStarted.store(true);
    // Set before the hooks run, so a call made from within OnShutdown, or later by the destructor,
    // returns at once.
    mShutdown.store(true);
    WakeCursorThread();
    // What the program asks from here on (the last saves) is neither recorded nor replayed: a
    // recording may end at any update, and its playback must not take these for input.
    mDemo->closing = true;

    OnShutdown();
    // The player's mute key leaves the volumes as they were before it.
    if (mDemo->playing && GetMusicVolume() == 0 && mDemo->rememberedMusicVolume > 0)
        SetMusicVolume(mDemo->rememberedMusicVolume);
    // Both volumes are put back before SaveSettings below, so a mute replayed from a demo is not
    // stored as a volume of zero.
    if (mDemo->playing && GetSfxVolume() == 0 && mDemo->rememberedSoundVolume > 0)
        SetSfxVolume(mDemo->rememberedSoundVolume);
    // The thread was woken above and is given time to leave its loop before the window and display
    // are changed. The join itself is left to the destructor.
    while (mCursorThreadRunning.load())
        mServices.clock->SleepMs(10);
    if (mMusicInterface)
        mMusicInterface->StopAllSongs();
    if (!mPhysicallyWindowed && mDisplay)
        mDisplay->RestoreDisplayMode();
    if (mMainWindow)
        mMainWindow->Hide();
    RestoreDesktopMode();
    // Before the settings are loaded the members hold their starting values, and saving those
    // would overwrite the player's.
    if (mSettingsLoaded)
        SaveSettings();
}

// std::exit does not unwind the stack, so destructors of local objects do not run and the desktop
// mode has to be restored first. Callers rely on it not returning.
void KestoAppBase::DoExit(int exitCode)
{
    RestoreDesktopMode();
    std::exit(exitCode);
}

// The wanted volume is kept even while muted and only the interface is sent zero, which lets
// Unmute bring it back. Before Init has made the interface, the value is just stored.
void KestoAppBase::SetMusicVolume(double volume)
{
    mMusicVolume = volume;
    if (mMusicInterface)
        mMusicInterface->SetMasterVolume(mMuteCount > 0 ? 0.0 : volume);
}

// Mutes nest, and an automatic one counts in both counters. With a player's mute and an automatic
// one the total is 2, so Unmute(true) leaves 1 and the sound stays off.
void KestoAppBase::Mute(bool automatic)
{
    ++mMuteCount;
    if (automatic)
        ++mAutomaticMuteCount;
    // The volumes are unchanged; setting them again makes the new count take effect.
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

// Pass the same flag as the Mute being undone, so the automatic count stays within the total. A
// call at a count of zero changes neither counter.
void KestoAppBase::Unmute(bool automatic)
{
    if (mMuteCount > 0) {
        --mMuteCount;
        if (automatic)
            --mAutomaticMuteCount;
    }
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

// mNoMusic wins over mFmodMusic. An object is returned in each case, and the module interface
// takes ownership of its backend.
std::unique_ptr<MusicInterface> KestoAppBase::CreateMusicInterface()
{
    if (mNoMusic)
        return std::make_unique<MusicInterface>();
    if (mFmodMusic)
        return std::make_unique<FModMusicInterface>(Platform::CreateSdlMusicBackend());
    return std::make_unique<BassMusicInterface>();
}

void KestoAppBase::PrepareForCrash()
{
    SetMusicVolume(0);
    if (mMainWindow)
        mMainWindow->Hide();
    // Set before ApplyCursor, so the pointer is chosen with the crash already known.
    mCrashed = true;
    ApplyCursor();
}

// Writes the recording so far and puts its path into the caller's buffer. The result tells whether
// a recording was under way, not whether the file was written.
bool KestoAppBase::EndRecordingAtCrash(char* path, size_t capacity)
{
    DemoState& demo = *mDemo;
    const bool recorded = demo.recording && capacity > 0;
    if (recorded) {
        const Buffer& stream = demo.stream.GetBuffer();
        DemoCrashEnd end;
        end.seed = mRandomSeed;
        end.productVersion = mProductVersion.data();
        end.productVersionLength = mProductVersion.size();
        end.markers = demo.markers.data();
        end.markerCount = demo.markers.size();
        end.updateCount = mUpdateCount;
        end.stream = stream.GetData();
        end.streamBits = stream.GetSizeInBits();
        end.lastCommandUpdate = demo.stream.GetLastCommandUpdate();
        // The recording's file is named even when it cannot be written (a file is written
        // whole or not at all): the upload then sends an empty file part.
        path[0] = '\0';
        // Strictly shorter leaves room for the terminator: a capacity of 16 takes 15 characters. A
        // longer path leaves the buffer empty and writes no file. The terminator is added by hand
        // because std::string::copy does not write one.
        if (demo.path.size() < capacity) {
            WriteDemoFileAtCrash(demo.path.c_str(), end);
            demo.path.copy(path, demo.path.size());
            path[demo.path.size()] = '\0';
        }
    }
    // Cleared so that nothing later in the crash handling records or replays; the answer was saved
    // in a local beforehand.
    demo.recording = false;
    demo.playing = false;
    return recorded;
}

std::string KestoAppBase::GetCrashInfo()
{
    uint32_t seconds = (mServices.clock->NowMs() - mConstructionTick) / 1000;
    char loaded[32];
    // 3725 seconds print as 01:02:05. The hours are not wrapped into days.
    std::snprintf(loaded, sizeof loaded, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    // The id the report's first line names the crashing thread by, so a reader sees at once
    // whether the crash was on the main thread.
    char thread[32];
    std::snprintf(thread, sizeof thread, "%X", unsigned(mMainThreadNumber));
    return "Product: " + mProductName + "\r\nVersion: " + mProductVersion + "\r\nTime Loaded: " + loaded +
           "\r\nFullscreen: " + (mWindowed ? "No" : "Yes") + "\r\nPrimary ThreadId: " + thread;
}

} // namespace Kesto
