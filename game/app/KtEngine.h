#pragma once
// The game's shell on the engine's application base: it mounts the three archives, owns the
// game's managers (cursors, sound, music, textures, fonts, texts, particle systems), loads the
// shared resources on the loading thread and keeps the root input blocker. The concrete game
// (KtEngine3) builds its screens on top of it. It is also what its board asks of the application.
#include "engine/app/KestoAppBase.h"
#include "game/board/BoardHost.h"
#include "game/shell/XmlHelpers.h"
#include "game/ui/KtUiServices.h"
#include "platform/sound/SoundLibrary.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CursorManager;
class KtFont;
class KtMusic;
class KtSoundManager;
class LocTable;
class ParticleSystemRegistry;
class PakInterface;
class ProfileStore;
class SquallDevice;
class TextVarTable;
class TextureLibrary;

namespace Kesto {
class FontHost;
class Widget;
} // namespace Kesto

// What the program hands the application and tests replace.
struct KtEngineSetup
{
    // Clock, message boxes, URL opener...; empty entries are the system's.
    Kesto::AppServices services;
    // The sound library the game plays through; null: the SDL mixer library.
    std::unique_ptr<SoundLibrary> soundLibrary;
    // The profile file; null: the process's store on "pref.dat" (GetProfileStore).
    ProfileStore* profiles = nullptr;
    // Mounts "data.pak", "loc.pak" and "mod.pak" from the working folder.
    bool mountArchives = true;
    // The demo timer: the program ends by itself this many ms after Init (0: never).
    uint32_t exitAfterMs = 0;
};

class KtEngine : public Kesto::KestoAppBase, public BoardHost
{
public:
    explicit KtEngine(KtEngineSetup setup);
    ~KtEngine() override;

    // ---- Hooks of the base ------------------------------------------------------------
    void OnKeyUp(int keyCode) override;
    void OnResourcesLoaded() override;
    // Loading thread: the callback declarations of the effect document, music and sounds from
    // "cfg\cfg.xml", textures, fonts and cursors from "cfg\ui.xml".
    void LoadResources() override;
    void Init() override;
    void OnGotFocus() override;
    void OnLostFocus() override;
    // A level the board has built starts here (FinishLoading), before the base's step.
    bool ProcessStep(bool* updated) override;
    void UpdateApp() override;
    void DrawOverlay(Kesto::Graphics* g) override;
    // The game's cursor moved or changed since the last repaint, or the developer graphs show.
    bool OverlayChanged() override;

    // ---- What the board asks --------------------------------------------------------------
    // A level load starts and ends (the concrete game shows its load screen).
    void ShowLoadScreen(int picture, int level) override {}
    void HideLoadScreen() override {}
    bool IsBoxRunning() const override { return boxRunning; }

    // ---- Input blocker ------------------------------------------------------------------
    // Raises the full-screen blocker to the top and shows it: every click lands on it.
    void ShowInputBlocker();
    void HideInputBlocker();
    Kesto::Widget* GetInputBlocker() const { return mInputBlocker; }

    // ---- State --------------------------------------------------------------------------
    // True exactly while a question or notice box waits for its answer.
    bool boxRunning = false;

    CursorManager* GetCursors() const { return mCursors.get(); }
    KtSoundManager* GetSounds() const { return mSounds.get(); }
    KtMusic* GetMusicManager() const { return mMusic.get(); }
    TextureLibrary* GetTextures() const { return mTextures.get(); }
    KtFont* GetFonts() const { return mFonts.get(); }
    LocTable* GetLoc() const { return mLoc.get(); }
    TextVarTable* GetTextVars() const { return mTextVars.get(); }
    ParticleSystemRegistry* GetParticleSystems() const { return mParticleSystems.get(); }
    SquallDevice* GetSoundDevice() const { return mSoundDevice.get(); }
    ProfileStore& GetProfiles() const { return *mProfiles; }
    // What the game's widgets use of the application; top-level dialogs get this record.
    const KtUiServices* GetUiServices() const { return &mUiServices; }
    bool AreArchivesMounted() const { return mPak != nullptr; }

    // What the program returns: 0, or 1 after a start-up failure.
    int GetExitCode() const { return mExitCode; }
    // The start-up failure found by the loading thread ("" when none).
    const std::string& GetStartupError() const { return mStartupError; }
    // Whether the calling thread is the one that ran Init.
    bool IsMainThread() const;
    // The start-up loading has been handed over and no level load is in progress.
    bool IsLoadingCompleted() const;
    // Developer mode: the window title names the floor item under the pointer ("<NONE>" when
    // there is none). Nothing in the game turns it on.
    static void SetHoverTitle(bool on) { sHoverTitle = on; }

protected:
    // The loading thread stops between documents once the program is asked to end.
    bool IsLoadingCancelled() const { return IsShutdownSet() || IsShutdownRequested(); }
    // Opens a required document of the game and selects its "root"; on failure records the
    // start-up error (the main thread reports it) and returns a null node.
    XmlNode OpenRequiredDocument(const char* fileName, std::unique_ptr<XmlDocument>& document);
public:
    // Tells the player in a message box that a document of the game's data is damaged and asks
    // for a reinstall (the caller has logged its ERROR line); the game goes on.
    void ReportDamagedData(const std::string& what);

protected:
    // Main thread, after loading: reports a start-up failure (one ERROR line, the error box)
    // and ends the program with exit code 1. False when there was none.
    bool HandleStartupFailure();
    // Main thread, before loading: the step found the game's data damaged; reported at once as
    // HandleStartupFailure does.
    void FailStartup(const std::string& error)
    {
        mStartupError = error;
        HandleStartupFailure();
    }
    // Ends a level load whose build is done (main thread).
    void FinishLevelLoad();

    int mExitCode = 0;

private:
    // The developer commands' hooks into the game.
    void InstallDebugHooks();
    void CheckDemoTimer();
    // Selects the cursor the loading thread chose ("normal", once the cursors are read) on the
    // main thread, which alone talks to the window system; the first step after the choice
    // does it, and the hand-over of the loaded resources at the latest.
    void SelectChosenCursor();
    // Playback: the recorded hand-over of a level build is due.
    bool TakeUpRecordedLoad() override;

    // What the game's overlay drew at the last repaint: the cursor (null: none drawn) and the
    // developer settings' graphs and menu.
    struct OverlayState
    {
        const void* cursor = nullptr;
        int x = 0;
        int y = 0;
        // What the developer settings' overlay draws (DebugSettingsView::DrawnState).
        uint64_t developer = 0;
        bool operator==(const OverlayState&) const = default;
    };

    static inline bool sHoverTitle = false;
    OverlayState mDrawnOverlay;
    std::unique_ptr<PakInterface> mPak;
    std::unique_ptr<Kesto::FontHost> mFontHost;
    std::unique_ptr<SquallDevice> mSoundDevice;
    std::unique_ptr<CursorManager> mCursors;
    std::unique_ptr<ParticleSystemRegistry> mParticleSystems;
    std::unique_ptr<KtSoundManager> mSounds;
    std::unique_ptr<KtMusic> mMusic;
    std::unique_ptr<TextureLibrary> mTextures;
    std::unique_ptr<KtFont> mFonts;
    std::unique_ptr<LocTable> mLoc;
    std::unique_ptr<TextVarTable> mTextVars;
    ProfileStore* mProfiles;
    KtUiServices mUiServices;
    // Owned by the widget manager once added.
    Kesto::Widget* mInputBlocker = nullptr;

    // Written by the loading thread before it ends; read by the main thread after.
    std::string mStartupError;
    uint32_t mExitAfterMs = 0;
    uint32_t mInitDoneTime = 0;
    std::atomic<bool> mMainThreadSet{false};
    std::thread::id mMainThread;
    // Set by the loading thread once the cursors are read; taken by SelectChosenCursor.
    std::atomic<bool> mCursorChosen{false};
};

// The application object while it exists, else null.
KtEngine* GetKtEngine();
