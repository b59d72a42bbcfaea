#pragma once
// The application object of the engine. Exactly one exists per process; the game derives
// its application class from it and overrides its hooks. The entry point constructs it,
// calls Init, then Run, then deletes it, all on the main thread.
//
// This file declares the whole class; its operations are spread over a few files by topic:
// KestoAppBase.cpp (life cycle, volumes), MainLoop.cpp (main loop and frame pacer),
// RegistrySettings.cpp (settings), AppTexts.cpp (string table, message boxes, clipboard,
// URLs). The window, display and widget manager are reached through the seams AppWindow,
// AppDisplay and AppWidgetManager.
#include "engine/app/AppDisplay.h"
#include "engine/app/AppServices.h"
#include "engine/app/AppWidgetManager.h"
#include "engine/app/AppWindow.h"
#include "engine/app/ButtonListener.h"
#include "engine/app/DeferredMessageQueue.h"
#include "engine/app/DemoState.h"
#include "engine/app/DialogListener.h"
#include "engine/app/MusicInterface.h"
#include "engine/app/WindowPlacement.h"
#include "engine/core/Rect.h"
#include "engine/diag/DebugKeys.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/SharedImageRegistry.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Kesto::Platform {
class ColorCursor;
class SettingsFile;
class SingleInstance;
struct WindowFrame;
} // namespace Kesto::Platform

namespace Kesto {

class AppDebugOverlays;
class D3DTester;
class DDImage;
class DDInterface;
class Dialog;
class Graphics;
class Image;
class MainWindow;
class ResourceManager;
class Widget;

class KestoAppBase : public ButtonListener, public DialogListener, public ImageHost
{
public:
    explicit KestoAppBase(const AppServices& services = AppServices::System());
    ~KestoAppBase() override;

    KestoAppBase(const KestoAppBase&) = delete;
    KestoAppBase& operator=(const KestoAppBase&) = delete;

    // ---- Life cycle -------------------------------------------------------------------
    virtual void Init();
    virtual void Run();
    // From any thread, any number of times. From another thread it only raises the
    // request; the frame pacer shuts down on the main thread.
    virtual void Shutdown();
    // Ends the process with code after putting the desktop mode back.
    [[noreturn]] void DoExit(int exitCode);

    // ---- Hooks (empty by default) -------------------------------------------------------
    virtual void OnKeyUp(int keyCode) {}
    virtual void OnResourcesLoaded() {}
    virtual void OnInitDone() {}
    virtual void OnShutdown() {}
    virtual void OnRunEnded() {}
    // Runs on the loading thread.
    virtual void LoadResources() {}
    virtual void OnBeforeWindow() {}
    virtual void OnBeforeInit() {}
    virtual void OnBeforeDisplayInit() {}
    virtual void OnDisplayInitDone() {}
    // The display's 3D test reported new results.
    virtual void OnDisplayTestNotice() {}
    virtual void OnSecondInstance();
    virtual bool KeepCurrentDirectory(const std::string& folder) { return false; }
    // Reserved hooks: nothing calls them; the base does nothing and answers false.
    virtual void ReservedHookC(int32_t first, int32_t second) {}
    virtual void ReservedHookD(int32_t argument) {}
    virtual bool ReservedQuery(int32_t first, int32_t second) { return false; }
    virtual std::string GetCrashAttachment() { return ""; }
    // Called by the widget manager after all widgets were drawn.
    virtual void DrawOverlay(Graphics* g) {}
    // Asked by the widget manager before each repaint: what DrawOverlay draws differs from the
    // last repaint's (a cursor the game draws moved), so every widget is drawn again under it.
    virtual bool OverlayChanged() { return false; }

    // ---- Main loop and frame pacer ------------------------------------------------------
    virtual void MainLoop();
    virtual bool StepUntilUpdated();
    virtual bool ProcessStep(bool* updated);
    virtual bool PaceFrame(bool allowSleep);
    virtual bool DoUpdateFrames();
    virtual void UpdateApp();
    virtual void UpdateFraction(float fraction);
    virtual bool DrawDirtyStuff();
    // Presents the screen image (the rect of it when given); `changed` as AppDisplay's
    // RedrawChanged (null: anything can have changed).
    virtual void Redraw(const IntRect* rect, const std::vector<IntRect>* changed = nullptr);
    void AccumulateUpdateTime();
    void ClearUpdateBacklog(bool suppressCatchUp);
    // Deletes the widget once the update nesting has unwound to where it was queued.
    virtual void QueueWidgetDelete(Widget* widget);
    void ProcessDeferredDeletes();

    // ---- Main window, screen modes, window procedure (ScreenMode.cpp, WindowProc.cpp) ---
    // (Re)creates the main window for the wanted mode, makes the display on first use,
    // initialises it and handles a failure (fallbacks, or the error box and exit code 1).
    virtual void CreateMainWindow();
    // Once a window placed at a kept place is shown and framed: pulls it into the work area
    // with its real frame, as CreateMainWindow pulled it with the frame it assumed.
    void KeepShownWindowInWorkArea();
    // 0, or a display result (1 to 6; 7: 3D failed).
    int InitDisplay();
    virtual void SwitchScreenMode(bool windowed, bool is3D, bool force);
    virtual void SetWindowedMode(bool windowed);
    void ReapplyScreenMode();
    void Set3DAcceleration(bool on, bool reinitialise);
    void SetDisplayDrawFlag(bool separateSurface);
    // The procedure every window message passes through; queues input for the dispatcher.
    virtual int32_t WindowProc(Platform::WindowHandle window, uint32_t message, uint32_t wParam,
                               int32_t lParam);
    virtual bool ProcessDeferredMessage(bool oneOnly);
    void DispatchDeferredMessage(const DeferredMessage& entry);
    DeferredMessageQueue& GetDeferredQueue() { return mDeferredQueue; }
    void UpdateActivation();
    // The application became active or inactive (a window message or its recorded copy).
    void OnActivateApp();
    void ClearKeyStates();
    virtual void EnterSystemPopup();
    virtual void LeaveSystemPopup();
    // Once a second from the draw step: lets the desktop's screen saver start in a window once
    // loading is done, and makes the game stand still while the saver would run.
    virtual void WatchScreenSaverIdle(uint32_t now);
    // A present failed and the display may be recovered now: re-initialise it for the
    // current mode (with the fallbacks of CreateMainWindow).
    virtual void RecoverLostDisplay();
    Platform::WindowHandle GetMainWindowHandle() const;
    // The main window's title bar (nothing without a window); the application's title stays.
    void SetWindowTitle(const std::u16string& title);
    // The display object of the main window (null before the first window).
    DDInterface* GetDDInterface() const { return mDD; }

    // Window hooks.
    virtual bool InterceptKeyDown(int key, bool ctrlHeld, bool altHeld) { return false; }
    // Alt+Enter and Alt+R make no beep.
    virtual bool SwallowsSysChar(uint32_t ch);
    virtual void OnCloseRequest() {}
    virtual void OnGotFocus() {}
    virtual void OnLostFocus() {}
    virtual bool CanRestoreWindow() { return !mWindowDisabled; }
    virtual void OnNotifyMessage(uint32_t wParam, int32_t lParam);

    // ---- Debug keys and overlays (AppDebugKeys.cpp; developer mode only) -----------------
    // The engine's debug keys while they are on: true when the key goes no further.
    virtual bool HandleDebugKey(int key);
    // Whether developer mode is on (DebugSettings), asked when Ctrl+Alt+D is pressed.
    virtual bool IsDeveloperMode() const;
    virtual void ShowVideoStats();
    std::string BuildVideoStats();
    // The presented frame as the next "_screenshots/imageN.png".
    virtual void TakeScreenshot();
    // Rebuilds "_dump" with the page, pictures and thumbnails of every memory image.
    virtual void DumpImageList();
    AppDebugOverlays& GetDebugOverlays();
    // The draw step's overlay duties: refresh the overlay text before deciding to draw, and
    // put the overlay on the screen image before the present.
    void UpdateDebugOverlays();
    // Paints the developer overlays and the demo dialog over the screen image; true when it
    // painted anything.
    bool PaintDebugOverlays();
    bool IsShiftHeld() const;

    // ---- Single instance and command line (SingleInstance.cpp) -------------------------
    // False when another copy runs (it was told to come to the front).
    bool CheckSingleInstance();
    // A folder the application writes the player's files to besides the settings folder (the
    // game's profile file): a copy started on it is a second copy whatever its settings folder.
    // `what` names the folder in the warning when no lock can be made there ("data"). Called
    // before Init.
    void AddInstanceFolder(const std::string& folder, const std::string& what);
    // Whether this copy holds the lock of the folder added as `what`: only then may it remove
    // what another copy could be writing there. False before the check and where the check is
    // not made (a screen saver) or no lock could be made.
    bool HoldsInstanceLock(const std::string& what) const;
    virtual void ReadCommandLine(const std::string& commandLine);
    // Splits the arguments into words (double quotes keep blanks) and hands each option, with
    // the word after it, to HandleCommandOption.
    virtual void ParseCommandLine(const std::string& arguments);
    // "-crash" (the crash handler's test: a fault once loading is taken up), "-screensaver",
    // "-changedir FOLDER", and in developer mode the recorder's options ("-play", "-record",
    // "-demofile PATH", "-recnum N", "-playnum N") and test switches ("-demofast": playback at
    // full speed from the start, "-demoexit": end once the recording is played). Anything
    // else, or an option without the value it needs, ends the program after the "Invalid
    // command line parameter: " box. True when the value was taken.
    virtual bool HandleCommandOption(const std::string& option, const std::string& value);
    bool IsScreenSaverMode() const { return mScreenSaverMode; }
    // Screen-saver mode: the window procedure's first step. True when the message is consumed
    // (the window procedure then answers 0); a key, a click, a deactivation or the fourth
    // distinct mouse position closes the window.
    virtual bool ScreenSaverMessageFilter(Platform::WindowHandle window, uint32_t message, uint32_t wParam,
                                          int32_t lParam, int32_t* result);

    // ---- Demo recording and playback (DemoRecorder.cpp, DemoPlayer.cpp) --------------------
    // The recorder keeps the seed, every input event with the update it arrived after, and the
    // answers of the queries that reach outside the program; the player feeds them back. With
    // neither on, every service below passes through unchanged.
    DemoState& GetDemo() { return *mDemo; }
    bool IsDemoRecording() const;
    bool IsDemoPlaying() const;
    // Sets where the demo is written or read and switches recording or playback on (before Init).
    void StartDemoRecording(const std::string& path);
    void StartDemoPlayback(const std::string& path);
    // The demo options of the command line ("-record", "-play", "-demofile", "-recnum",
    // "-playnum"); false when the word is no demo option. Value is the word after it.
    bool HandleDemoOption(const std::string& option, const std::string& value, bool* usedValue);
    void DemoWriteTiming();
    bool DemoReadCommandHeader(int unused = 0);
    void DemoPlayCommands();
    void DemoRecordDisplayMode();
    // A load the program finishes on the main thread after the start-up one (a level built on a
    // worker thread) is handed over at a recorded update, as the start-up loading is. The program
    // asks before each hand-over whether it may run now; built says the build is done. A
    // recording marks the update of the hand-over (before the hand-over's own queries); playback
    // answers true only once the recording's mark has played, so an early build waits for it.
    bool DemoAllowsLoadHandOver(bool built);
    // Playback: a recorded hand-over is due and has not run yet; updates and later commands wait.
    bool IsDemoLoadHandOverDue() const;
    // Playback, when a recorded hand-over is due: the program hands its load over now and
    // returns true, or false while the build still runs (the player asks again at every step).
    // True as well when no load is in progress: the mark is then dropped.
    virtual bool TakeUpRecordedLoad() { return true; }
    // Record a value, or replace it with the recorded one.
    void DemoSyncBuffer(std::vector<uint8_t>& data);
    void DemoSyncBool(bool& value);
    void DemoSyncString(std::string& text);
    // File services that are recorded and replayed; force reads the disk even while playing.
    bool ReadFileToBuffer(const std::string& path, std::vector<uint8_t>& data, bool force = false);
    bool FileExists(const std::string& path);
    // A test for a file beside the program, outside the archives (names ignore case), recorded
    // and replayed as FileExists is.
    bool PlainFileExists(const std::string& path);
    // The first maxBytes bytes of a file beside the program, outside the archives (names ignore
    // case), recorded and replayed as ReadFileToBuffer is; false when it is missing or unreadable.
    // A replayed answer longer than maxBytes is cut to it.
    bool ReadPlainFileToBuffer(const std::string& path, std::vector<uint8_t>& data, size_t maxBytes);
    // An HTTP transfer's changed result into the recording; during playback the recorded
    // result of that transfer when it is the command due now (false otherwise).
    void DemoRecordHttpResult(int32_t transferId, int32_t result, const std::string& body);
    bool DemoTakeHttpResult(int32_t transferId, int32_t* result, std::string* body);
    // Writes the demo file while recording (written aside and renamed, so a failed write leaves
    // no file); false, after one "ERROR: " line, when it could not be written.
    bool WriteDemoFile();
    // The end of a recording run, before the exit code is decided: the demo file written now and
    // the recording ended. False when a recording ran and its file could not be written.
    bool FinishDemoRecording();
    bool ReadDemoFile(std::string& error);
    // The player's keys (characters); true when the character was one of them.
    bool HandleDemoKey(uint32_t ch);
    void ToggleDemoMute();
    // Open the player's dialogs over the game: 0.
    int ShowMarkerListDialog();
    int ShowJumpToTimeDialog();
    // The input message as a command of the recording (before it is handled).
    void DemoRecordMessage(const DeferredMessage& entry, bool isMain);
    // The player's part of the frame pacer: jumps and fast-forward. True when the pacer's
    // normal work is to follow.
    bool PaceDemoPlayback();

    // ---- Cursors (Cursors.cpp) ----------------------------------------------------------
    // 0 arrow, 1 hand, 2 dragging, ...; 11 no cursor.
    void SetCursorNumber(int number)
    {
        mCursorNumber = number;
        ApplyCursor();
    }
    int GetCursorNumber() const { return mCursorNumber; }
    // Numbers above 12 are ignored. The image is not owned.
    void SetCursorImage(uint32_t number, Image* image);
    void EnableCustomCursors(bool on);
    virtual void ApplyCursor();
    void StartCursorThread();
    // The window system's colour pointer of a custom cursor picture (null when it cannot make
    // one); tests stand in for it.
    virtual std::unique_ptr<Platform::ColorCursor> CreateColorCursor(const uint32_t* argb, int width,
                                                                     int height, int hotX, int hotY);
    // False while a custom image is the pointer.
    bool IsSystemCursorShown() const { return mSystemCursorShown; }
    // True while the display draws the custom image itself (the window system could not make a
    // colour pointer of it).
    bool IsSoftwareCursorShown() const { return mSoftwareCursorShown; }

    // ---- Volumes and mute ---------------------------------------------------------------
    virtual double GetSoundVolume() { return mSfxVolume; }
    virtual double GetMusicVolume() { return mMusicVolume; }
    virtual double GetSfxVolume() { return mSfxVolume; }
    virtual bool IsMuted() { return mMuteCount > 0; }
    virtual void SetSoundVolume(double volume) { SetSfxVolume(volume); }
    virtual void SetMusicVolume(double volume);
    virtual void SetSfxVolume(double volume) { mSfxVolume = volume; }
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual std::unique_ptr<MusicInterface> CreateMusicInterface();

    // ---- Engine dialogs (DialogRegistry.cpp) -------------------------------------------------
    // A new dialog without component and button images; derived applications make their own.
    virtual Dialog* MakeDialog(int dialogId, bool modal, const std::u16string& header,
                               const std::u16string& lines, const std::u16string& footer, int buttonMode);
    // Removes a dialog of that id, then makes and adds a new one.
    virtual Dialog* ShowDialog(int dialogId, bool modal, const std::u16string& header,
                               const std::u16string& lines, const std::u16string& footer, int buttonMode);
    virtual Dialog* FindDialog(int dialogId);
    virtual void AddDialogWidget(Dialog* dialog);
    // Registers the dialog (sized and placed when its width is 0) and adds it to the widget
    // manager, on a modal layer of its own when it is modal.
    virtual void AddDialog(int dialogId, Dialog* dialog);
    virtual void RemoveDialogWidget(Dialog* dialog);
    virtual bool RemoveDialog(int dialogId);
    // False when no dialog has the id.
    virtual bool RemoveDialogFull(int dialogId, bool removeWidget, bool deleteDialog);
    virtual int GetDialogCount();
    virtual void OnModalOpened() {}
    virtual void OnModalClosed() {}
    // Yes or OK (1000) reaches ButtonPress/ButtonDepress as 2000 + dialog id, no or cancel
    // (1001) as 3000 + dialog id.
    void DialogButtonPress(int dialogId, int buttonId) override;
    void DialogButtonDepress(int dialogId, int buttonId) override;

    // ---- Registry settings --------------------------------------------------------------
    virtual void LoadSettings();
    virtual void SaveSettings();
    // name may hold a sub-key path: "Test3D\RuntimeError". False when nothing was stored.
    bool RegistryWrite(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length);
    bool RegistryWriteString(const std::string& name, const std::string& text);
    bool RegistryWriteInteger(const std::string& name, int32_t value);
    bool RegistryWriteBoolean(const std::string& name, bool value);
    // length: in, the buffer's size; out, the value's size. False when the value is missing
    // or does not fit.
    bool RegistryRead(const std::string& name, uint32_t* type, uint8_t* buffer, uint32_t* length);
    bool RegistryReadInteger(const std::string& name, int32_t* value);
    bool RegistryReadBoolean(const std::string& name, bool* value);
    void RegistryEraseValue(const std::u16string& name);

    // ---- String table, message boxes, clipboard, URLs -----------------------------------
    std::u16string GetString(const std::string& id, const std::u16string& defaultText) const;
    void SetString(const std::string& id, const std::u16string& text);
    virtual int MessageBoxWide(const std::u16string& text, const std::u16string& caption, uint32_t style);
    virtual int MessageBoxNarrow(const std::string& text, const std::string& caption, uint32_t style);
    virtual void ErrorBoxWide(const std::u16string& text);
    virtual void ErrorBoxNarrow(const std::string& text);
    virtual void LogScreenSaverError(const std::string& text);
    void CopyToClipboard(const std::string& text);
    std::string GetClipboardText();
    // The same with UTF-16 text, so texts beyond Latin-1 survive a copy and paste.
    void CopyToClipboardWide(const std::u16string& text);
    std::u16string GetClipboardTextWide();
    virtual bool OpenUrl(const std::string& url, bool shutdownAfter);
    virtual void OnUrlOpenFailed(const std::string& url);
    virtual void OnUrlOpened(const std::string& url);
    virtual std::string GetFileProductVersion(const std::string& path) { return ""; }

    // ---- 3D queries and crash support ---------------------------------------------------
    bool Is3DAccelerated() const override { return mDisplay && mDisplay->Is3D(); }
    bool Is3DSupported() const { return mDisplay && mDisplay->Is3DSupported(); }
    bool Is3DRecommended() const { return mDisplay && mDisplay->Is3DRecommended(); }
    // Called by the crash handler on the crashing thread: silences the music, hides the main
    // window, marks the crash and gives the pointer back.
    virtual void PrepareForCrash();
    virtual std::string GetCrashInfo();
    // Extra form fields of a crash report upload; none in the base.
    virtual void AddCrashReportFields(std::map<std::string, std::string>& fields) {}
    // The crash handler's end of a running recording: the stream closed at the crash's update,
    // the demo file written without allocating and its path copied into path (zero-terminated).
    // Returns whether a recording was running, its path named even when the file could not be
    // written; the recording and playback flags are cleared either way.
    bool EndRecordingAtCrash(char* path, size_t capacity);
    // Where a crash report may be sent: the setting "CrashReportHost" ("" when none is set, and
    // the crash window then offers no upload).
    const std::string& GetCrashReportHost() const { return mCrashReportHost; }
    // The system's id of the main thread, as the crash report names threads (0 before Init).
    uint32_t GetMainThreadNumber() const { return mMainThreadNumber; }
    void RestoreDesktopMode() { mDesktopResolutionMode = false; }

    // ---- Images: memory images register here (the application is their image host) ------
    void AddMemoryImage(MemoryImage* image) override
    {
        if (mImages)
            mImages->AddMemoryImage(image);
    }
    void RemoveMemoryImage(MemoryImage* image) override
    {
        if (mImages)
            mImages->RemoveMemoryImage(image);
        if (mDisplay)
            mDisplay->ReleaseImage3DData(image);
    }
    void ReleaseImage3DData(MemoryImage* image) override
    {
        if (mDisplay)
            mDisplay->ReleaseImage3DData(image);
    }
    bool ReadBackTexture(MemoryImage* image, uint32_t* pixels) override
    {
        return mDisplay && mDisplay->ReadBackTexture(image, pixels);
    }
    // 512 bytes, entry i = min(i, 255): the additive blends add channels through it.
    const uint8_t* GetAddClampTable() const override { return mAddClampTable; }
    // The display's pixel format, once it has one: native image data is packed in it.
    const NativeDisplay* GetNativeDisplay() const override
    {
        return mDisplay ? mDisplay->GetNativeDisplay() : nullptr;
    }
    // The counted reference for (file, variant); the first request loads the file into a
    // surface image on the display (LoadImageFile).
    SharedImageHandle GetSharedImage(const std::string& file, const std::string& variant,
                                     bool* created = nullptr)
    {
        return mImages->GetSharedImage(file, variant, created);
    }
    void CleanSharedImages() { mImages->CleanSharedImages(); }

    // ---- Image files and copies on the display (AppImages.cpp) ----------------------------
    // Decodes the file (with its separate alpha image) into a new surface image named after
    // the path. Null when the file cannot be decoded, or before the display exists.
    virtual std::unique_ptr<DDImage> LoadImageFile(const std::string& path, bool updateFlags);
    // A new surface image of rect's size showing image drawn at (-x, -y), with image's cel
    // layout and animation. Null without an image or a display.
    std::unique_ptr<DDImage> CopyImageRect(Image* image, const IntRect& rect);
    // CopyImageRect over the whole image.
    std::unique_ptr<DDImage> CopyImage(Image* image);
    virtual void RestoreImagesAfterReset() { mImages->RestoreImagesAfterReset(); }
    virtual void DropImageCaches() { mImages->DropImageCaches(); }
    virtual void ReleaseImageSurfaces() { mImages->ReleaseImageSurfaces(); }
    SharedImageRegistry& GetImageRegistry() { return *mImages; }

    // ---- Loading (LoadingThread.cpp) ----------------------------------------------------
    void StartLoadingThread();
    void WaitForLoadingThread();
    double GetLoadingProgress() const;

    // ---- State read by other parts of the engine ----------------------------------------
    AppDisplay* GetDisplay() const { return mDisplay.get(); }
    AppWidgetManager* GetWidgetManager() const { return mWidgetManager.get(); }
    MusicInterface* GetMusicInterface() const { return mMusicInterface.get(); }
    // Made by Init; nothing of the program's own uses it.
    ResourceManager* GetResourceManager() const { return mResourceManager.get(); }
    Platform::Clock& GetClock() const { return *mServices.clock; }
    bool IsShutdownSet() const { return mShutdown.load(); }
    bool IsShutdownRequested() const { return mShutdownRequested.load(); }
    // The flag a signal handler may raise to ask for the normal shutdown.
    std::atomic<bool>& ShutdownRequestFlag() { return mShutdownRequested; }
    bool IsInitialised() const { return mInitialised; }

    // ---- Identity and settings fields the game sets ---------------------------------------
    std::string mCaptionCompanyName;
    std::string mDataCompanyName;
    std::string mProductName = "Product";
    std::u16string mTitle = u"KestoApp";
    std::string mRegistryKey;
    std::string mWorkingFolder;
    std::string mProductVersion;
    // The program's command line (its name first); read in developer mode only.
    std::string mCommandLine;
    int32_t mPreferredX = -1;
    int32_t mPreferredY = -1;
    // The frame the window manager put around the last windowed main window, this run's or
    // (kept in the settings beside the window's place) an earlier run's; a window is placed with
    // it. Unknown before any was seen or kept: no frame.
    FrameMargins mFrameMargins;
    bool mFrameMarginsKnown = false;
    int32_t mWidth = 1024;
    int32_t mHeight = 768;
    int32_t mColorDepth = 32;
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    bool mNoMusic = false;
    bool mFmodMusic = false;
    bool mWindowed = false;
    bool mPhysicallyWindowed = true;
    bool mFullScreenForced = false;
    bool mDesktopResolutionMode = false;
    bool mScreenSaverMode = false;
    bool mCustomCursorsEnabled = false;
    bool mPreviousRunEndedCleanly = true;
    bool m3DChangedThisRun = false;
    bool mAutoStartLoadingThread = true;
    int32_t mMuteCount = 0;
    int32_t mAutomaticMuteCount = 0;
    bool mMuteWhenInactive = true;
    uint32_t mRandomSeed = 0;
    uint32_t mConstructionTick = 0;

    // ---- Frame pacer fields -------------------------------------------------------------
    int32_t mFrameTime = 10;
    double mSpeedMultiplier = 1.0;
    int32_t mRefreshRate = 100;
    bool mVSyncUpdates = false;
    bool mVSyncUnusable = false;
    int32_t mVSyncCheckCount = 0;
    uint32_t mVSyncLastCheckTime = 0;
    int32_t mVSyncStrikes = 0;
    bool mWaitForVSync = false;
    bool mVSyncWaitSuppressed = true;
    double mUpdateAccumulator = 0;
    uint32_t mLastAccumulateTime = 0;
    int32_t mCatchUpSuppression = 0;
    double mFractionalAccumulator = 0;
    int32_t mStepPhase = 0;
    int32_t mUpdatesSinceDraw = 0;
    bool mUpdatePendingDraw = true;
    bool mLastDrawDrewNothing = false;
    bool mDrawing = false;
    int32_t mUpdateDepth = 0;
    bool mPaused = false;
    int32_t mUpdateCount = 0;
    int32_t mDirtyUpdateCount = 0;
    int32_t mDrawCount = 0;
    int32_t mSleepCount = 0;
    int32_t mDrawTime = 0;
    int32_t mScreenBlt = 0;
    uint32_t mLastPresentTime = 0;
    // The screen areas repainted since the last present; unknown after drawing of any other
    // kind (overlays, a new display), when the next present looks at the whole screen.
    std::vector<IntRect> mChangedSincePresent;
    bool mChangedUnknown = true;
    uint32_t mNextPresentTime = 0;
    bool mCursorChanged = false;
    int32_t mCursorNumber = 0;
    bool mDisplayLost = false;
    uint32_t mLastRecoveryAttempt = 0;
    uint32_t mLastIdleCheck = 0;
    bool mScreenSaverIdle = false;
    bool mActive = true;
    bool mMinimized = false;

    // Loading: the loading thread sets done; the main thread turns it into completed.
    std::atomic<bool> mYieldMode{false};
    std::atomic<bool> mLoadingStarted{false};
    std::atomic<bool> mLoadingDone{false};
    bool mLoadingCompleted = false;
    std::atomic<int32_t> mLoadingTasksTotal{0};
    std::atomic<int32_t> mLoadingTasksDone{0};

    // ---- Window state ---------------------------------------------------------------------
    bool mWindowedForced = false;
    bool mMaximizeBox = false;
    bool mMinimizedBySizeMessage = false;
    bool mEffectiveActive = false;
    bool mWindowDisabled = false;
    bool mMouseInWindow = false;
    // The real pointer is over the window's client area (while a demo plays, mMouseInWindow is
    // the recording's).
    bool mPointerOverClient = false;
    bool mCtrlHeld = false;
    bool mAltHeld = false;
    bool mDebugKeysOn = false;
    // The frame-rate / mouse-position overlay (debug key F3).
    OverlaySwitch mOverlay;
    bool mSystemPopup = false;
    bool mMonitorPowerOffAllowed = true;
    bool mClosedByUser = false;
    bool mSeparateScreenSurface = false;
    bool mAuto3D = true;
    bool mTest3D = true;
    bool mSingleInstanceEnforced = true;
    uint32_t mLastTimerTick = 0;
    uint32_t mTimerRunStart = 0;
    uint32_t mLastInputTime = 0;
    uint32_t mLastMonitorPowerTime = 0;
    IntRect mScreenRect;
    // Where the display last showed the picture in the window (the mouse maps through it).
    IntRect mShownRect;

    // ---- Cursor state ---------------------------------------------------------------------
    Image* mCustomCursors[13] = {};
    bool mSystemCursorShown = true;
    bool mSoftwareCursorShown = false;
    // The pointer in logical coordinates as last seen by the main thread; the cursor thread
    // hands it to the display. Written through PublishMousePosition, which wakes that thread.
    std::atomic<int32_t> mMouseX{0};
    std::atomic<int32_t> mMouseY{0};
    void PublishMousePosition(int32_t x, int32_t y);

protected:
    // The display the first main window makes (tests hand in one on a fake host).
    virtual std::unique_ptr<DDInterface> CreateDisplayObject();
    // The program's loader, on the loading thread: LoadResources, with a throw caught.
    void LoadingThreadMain();
    void CursorThreadMain();
    // The seams are installed by the window code (CreateMainWindow) and by the game.
    void SetDisplay(std::unique_ptr<AppDisplay> display) { mDisplay = std::move(display); }
    void SetMainWindow(std::unique_ptr<AppWindow> window) { mMainWindow = std::move(window); }
    void SetWidgetManager(std::unique_ptr<AppWidgetManager> manager) { mWidgetManager = std::move(manager); }

private:
    // Only the main thread's queries are recorded and replayed: the order of another thread's
    // calls is not reproducible.
    bool DemoSyncsHere() const;
    void PlayDemoCommand();
    // A due hand-over, when there is one (TakeUpRecordedLoad); false while it still waits.
    bool TakeUpDueLoad();
    // What the open player dialog answered: a jump closes it, as does closing.
    void ApplyDemoDialogResult(DemoPlayerDialog::Result result);
    bool PaintDemoDialog();
    std::unique_ptr<D3DTester> MakeDemoSyncedTester();
    std::unique_ptr<HTTPTransferRecorder> MakeDemoHttpRecorder();
    bool RecordedFileTest(const std::string& path, bool plainOnly);
    // Init's part: the demo path in the data folder, numbered files, the file to play read
    // (a bad one ends the program).
    void StartDemoAtInit();
    Platform::SettingsFile* SettingsForKey();
    // The settings store without the recorder.
    bool StoreRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length);
    bool LookUpRegistryValue(const std::string& name, uint32_t* type, uint8_t* buffer, uint32_t* length);
    // The frame the window manager put around an earlier run's window, kept beside the window's
    // place: the first window of this run is placed with it.
    void LoadFrameMargins();
    void SaveFrameMargins();
    // Where the main window lies, its frame noted unless it is made for full screen; false when
    // there is no window or it cannot be read.
    bool ReadMainWindowFrame(Platform::WindowFrame* frame);
    // The colour pointer of cursor number n's custom image, made on first use; null when the
    // window system cannot show it (the display then draws the image).
    Platform::ColorCursor* ColorCursorFor(int n);
    void AskAboutHardwareAcceleration();
    // Removes every registered dialog from the widget manager and deletes it.
    void RemoveAllDialogs();

    [[noreturn]] void RefuseCommandOption(const std::string& option);
    // The window procedure without the screen-saver filter.
    int32_t HandleWindowMessage(Platform::WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);

    // The desktop's screen saver may start only in a window, once loading is done, and never in
    // screen-saver mode; applied on every change of these (ScreenSaverIdle.cpp).
    void ApplyScreenSaverPermission();

    AppServices mServices;
    bool mScreenSaverAllowed = false;
    bool mScreenSaverSettingsRead = false;
    uint32_t mScreenSaverLastRead = 0;
    bool mScreenSaverActive = true;
    uint32_t mScreenSaverIdleLimit = 60000;
    uint8_t mAddClampTable[512];
    // Makes the shared images as surface images on the display (AppImages.cpp).
    std::unique_ptr<SharedImageLoader> MakeImageLoader();

    // The shared-image cache's loader; outlives the registry.
    std::unique_ptr<SharedImageLoader> mImageLoader = MakeImageLoader();
    // The memory-image set and the shared images, under the display's lock once the display
    // exists. The destructor deletes the shared images before the display they live on.
    std::unique_ptr<SharedImageRegistry> mImages =
        std::make_unique<SharedImageRegistry>(nullptr, mImageLoader.get());
    bool mVideoAvailable = false;

    std::unique_ptr<AppWidgetManager> mWidgetManager;
    std::unique_ptr<AppDisplay> mDisplay;
    std::unique_ptr<AppWindow> mMainWindow;
    std::unique_ptr<MusicInterface> mMusicInterface;
    std::unique_ptr<AppDebugOverlays> mDebugOverlays;
    std::unique_ptr<ResourceManager> mResourceManager;

    std::thread::id mMainThreadId;
    bool mMainThreadKnown = false;
    uint32_t mMainThreadNumber = 0;
    // The screen-saver filter: a close is under way (nothing is filtered any more), a close
    // request waits to follow the current message, and the pointer's last distinct position.
    bool mSaverInCheck = false;
    bool mSaverClosePosted = false;
    bool mSaverMouseKnown = false;
    int mSaverMouseX = 0;
    int mSaverMouseY = 0;
    int mSaverMoveCount = 0;
    std::string mCrashReportHost;
    // "-crash": the crash handler's developer test, raised once the start-up loading is taken up.
    bool mCrashRequested = false;
    std::atomic<bool> mShutdown{false};
    std::atomic<bool> mShutdownStarted{false};
    std::atomic<bool> mShutdownRequested{false};
    std::atomic<bool> mCursorThreadRunning{false};
    // The cursor thread sleeps on this until the pointer moves or shutdown comes.
    std::mutex mCursorWakeMutex;
    std::condition_variable mCursorWake;
    void WakeCursorThread();
    bool mCrashed = false;
    bool mInitialised = false;
    bool mSettingsLoaded = false;
    bool mMainLoopRunning = false;

    std::list<std::pair<int32_t, Widget*>> mDeferredDeletes;
    std::map<int32_t, Dialog*> mDialogMap;
    std::list<Dialog*> mDialogList;

    // Colour pointers of the custom cursor images, one per number, and the numbers whose image
    // could not become one.
    std::unique_ptr<Platform::ColorCursor> mColorCursors[13];
    bool mColorCursorRefused[13] = {};

    std::map<std::string, std::u16string> mStringTable;
    bool mScreenSaverLogFirstWrite = true;

    bool mUrlOpenPending = false;
    bool mUrlShutdownAfter = false;
    std::string mPendingUrl;
    uint32_t mUrlOpenTime = 0;

    std::unique_ptr<Platform::SettingsFile> mSettings;
    bool mSettingsBatch = false;
    bool mSettingsBatchDirty = false;

    std::thread mLoadingThread;
    std::thread mCursorThread;

    // A box shows only on the main thread: SDL's boxes on X take no input and never paint when
    // shown from another thread while the main thread pumps the window's events. A box another
    // thread asks for (the loading thread's font errors) waits here for the main loop, and the
    // asking thread waits for its answer.
    struct AskedBox
    {
        std::u16string text;
        std::u16string caption;
        uint32_t style = 0;
        int answer = 0;
        bool answered = false;
    };
    int ShowBox(const std::u16string& text, const std::u16string& caption, uint32_t style);
    int ShowBoxHere(const std::u16string& text, const std::u16string& caption, uint32_t style);
    // The main loop shows the boxes other threads have asked for.
    void ShowAskedBoxes();
    // From Run: the main loop shows asked boxes from now on (true), or no longer: the boxes still
    // waiting get their escape answer unseen (false).
    void ServeAskedBoxes(bool serve);
    std::mutex mAskedBoxMutex;
    std::condition_variable mAskedBoxAnswered;
    std::list<AskedBox*> mAskedBoxes;
    bool mServingAskedBoxes = false;

    DeferredMessageQueue mDeferredQueue;
    std::unique_ptr<DemoState> mDemo = std::make_unique<DemoState>();
    DDInterface* mDD = nullptr;
    MainWindow* mWindowObject = nullptr;
    // The main window was placed at a kept place, and is not yet known to lie in the work area
    // with its frame.
    bool mFramedPlaceToCheck = false;
    bool mDisplayCreated = false;
    bool mCommandLineRead = false;
    std::unique_ptr<Platform::SingleInstance> mInstanceLock;
    // The folders whose locks a copy takes besides the settings folder's, with their names.
    std::vector<std::pair<std::string, std::string>> mInstanceFolders;
    // The folder whose lock another running copy holds (where a second copy knocks).
    std::string mRunningCopyFolder;
    // The names (`what`) of the added folders whose locks this copy holds.
    std::vector<std::string> mLockedInstanceFolders;
    friend class MainWindow;
};

// The one application object, or null outside its lifetime.
KestoAppBase* GetApp();

} // namespace Kesto
