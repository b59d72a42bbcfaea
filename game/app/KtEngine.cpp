#include "game/app/KtEngine.h"

#include "engine/core/FileUtils.h"
#include "engine/diag/DebugKeys.h"
#include "engine/diag/DebugSettings.h"
#include "engine/fonts/AppFontHost.h"
#include "engine/pak/PakInterface.h"
#include "engine/widgets/DebugSettingsView.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetManager.h"
#include "game/board/KtBoard_Game.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/TutorialDirector.h"
#include "game/effects/EffectDocument.h"
#include "game/effects/EffectServices.h"
#include "game/effects/ParticleSystem.h"
#include "game/floor/KtPickItem.h"
#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"
#include "game/shell/KtMusic.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/LocTable.h"
#include "game/shell/PlayUrl.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/SquallDevice.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtDialog.h"
#include "game/ui/KtFont.h"
#include "game/ui/WidgetNudger.h"
#include "platform/sound/SdlSoundLibrary.h"

#include <cstdlib>
#include <ctime>

namespace {

std::atomic<KtEngine*> gEngine{nullptr};

// The decoded pixels of released pictures the texture library keeps (a little more than every
// picture of the sample data's book screens together, several times over).
constexpr size_t kKeptPictureBytes = size_t(64) << 20;

Kesto::WidgetManager* ManagerOf(const Kesto::KestoAppBase* app)
{
    return Kesto::WidgetManager::OfApp(app);
}

} // namespace

KtEngine* GetKtEngine()
{
    return gEngine.load();
}

KtEngine::KtEngine(KtEngineSetup setup)
    : KestoAppBase(setup.services), mProfiles(setup.profiles ? setup.profiles : &GetProfileStore())
{
    // The program's folder is already the working folder (the entry made it so): the
    // archives are found there.
    if (setup.mountArchives && !DebugSettings::IgnorePaks()) {
        mPak = std::make_unique<PakInterface>();
        for (const char* archive : {"data.pak", "loc.pak", "mod.pak"})
            mPak->AddPakFile(archive);
        // An archive cut short is mounted with the files it holds whole (it says so itself);
        // the game goes on with what there is.
    }
    mProductName = "Zavette.Gloamtide";
    mTitle = u"";
    mProductVersion = "1.0";
    mRegistryKey = "Ostrel Games\\Zavette.Gloamtide";
    gEngine.store(this);
    mWidth = 1024;
    mHeight = 768;
    mExitAfterMs = setup.exitAfterMs;

    mFontHost = std::make_unique<Kesto::AppFontHost>(this);
    // Textures load as shared display images through the application's image loading.
    mTextures = std::make_unique<TextureLibrary>(*this);
    // Pictures of screens hidden a moment ago stay decoded, so showing a screen again or
    // turning a page of the book does not decode them afresh.
    mTextures->SetKeptBytes(kKeptPictureBytes);
    mCursors = std::make_unique<CursorManager>(this, mTextures.get());
    mSoundDevice = std::make_unique<SquallDevice>(
        setup.soundLibrary ? std::move(setup.soundLibrary) : Kesto::Platform::CreateSdlSoundLibrary());
    mSounds = std::make_unique<KtSoundManager>();
    mMusic = std::make_unique<KtMusic>();
    mFonts = std::make_unique<KtFont>(mFontHost.get());
    mLoc = std::make_unique<LocTable>();
    SetLocTable(mLoc.get());
    mTextVars = std::make_unique<TextVarTable>();
    SetTextVarTable(mTextVars.get());
    mParticleSystems = std::make_unique<ParticleSystemRegistry>();

    EffectServices services;
    services.particles = mParticleSystems.get();
    services.textures = mTextures.get();
    services.showInputBlocker = [this] { ShowInputBlocker(); };
    services.hideInputBlocker = [this] { HideInputBlocker(); };
    SetEffectServices(services);

    mUiServices.app = this;
    mUiServices.widgets = ManagerOf(this);
    mUiServices.textures = mTextures.get();
    mUiServices.fonts = mFonts.get();
    mUiServices.cursors = mCursors.get();
    mUiServices.sounds = mSounds.get();
    mUiServices.particles = mParticleSystems.get();
    mUiServices.loc = mLoc.get();
    mUiServices.textVars = mTextVars.get();
    mUiServices.tutorialButtonClicked = OnTutorialButtonClicked;

    // The root input blocker: a plain dialog over the whole screen, hidden (so input passes)
    // until an effect locks the widgets. Shown above everything it takes every click.
    auto* blocker = new KtDialog(nullptr, &mUiServices);
    blocker->Resize(0, 0, 1024, 768);
    mInputBlocker = blocker;
    if (Kesto::WidgetManager* manager = ManagerOf(this))
        manager->AddChild(mInputBlocker);

    InstallDebugHooks();
}

namespace {

// The visible cutscene player of the widget tree, if any (depth first, drawing order).
KtComix* FindShownCutscenePlayer(const Kesto::WidgetContainer* container)
{
    if (container == nullptr)
        return nullptr;
    for (Kesto::Widget* child : container->GetChildren()) {
        if (!child->mVisible)
            continue;
        if (auto* player = dynamic_cast<KtComix*>(child))
            return player;
        if (KtComix* player = FindShownCutscenePlayer(child))
            return player;
    }
    return nullptr;
}

} // namespace

void KtEngine::InstallDebugHooks()
{
    // The developer commands that reach into the game.
    DebugSettings::Hooks hooks;
    AddBoardDebugHooks(hooks);
    hooks.cutsceneKey = [this](int key) {
        if (KtComix* player = FindShownCutscenePlayer(ManagerOf(this)))
            player->DebugKey(key);
    };
    hooks.fillDebugProgress = [this] {
        if (!GetProfiles().HasProfile())
            return;
        GetProfiles().GetProfile().FillDebugProgress();
        GetProfiles().Save();
    };
    hooks.reloadEffectConstants = [] { LoadEffectConstants(); };
    WidgetNudger::Instance().SetTargetFinder([](int index) -> KtCandyWidget* {
        const KtBoard_Game3* board = GetGameBoard3();
        return board ? board->GetHudAchievementIcon(index) : nullptr;
    });
    hooks.stepNudgerIndex = [](int step) { WidgetNudger::Instance().StepIndex(step); };
    hooks.nudgerKey = [this](int key) {
        const Kesto::WidgetManager* manager = ManagerOf(this);
        const bool ctrl = manager && manager->mKeyDown[Kesto::kDebugVkControl];
        const bool shift = manager && manager->mKeyDown[Kesto::kDebugVkShift];
        WidgetNudger::Instance().OnKey(key, ctrl, shift);
    };
    hooks.reapplyCursor = [this] {
        if (mCursors)
            mCursors->Reapply();
    };
    hooks.update = [this] {
        const std::string title = WidgetNudger::Instance().Update();
        if (!title.empty())
            SetWindowTitle(std::u16string(title.begin(), title.end()));
        if (sHoverTitle) {
            const KtBoard_Game* board = GetGameBoard();
            const KtPickItem* hovered = board ? board->GetHoveredItem() : nullptr;
            const std::string name = hovered ? hovered->GetName() : "<NONE>";
            SetWindowTitle(std::u16string(name.begin(), name.end()));
        }
    };
    DebugSettings::SetHooks(std::move(hooks));
}

KtEngine::~KtEngine()
{
    DebugSettings::SetHooks({});
    WidgetNudger::Instance().SetTargetFinder({});
    DebugSettingsView::FreeFonts();
    // Nothing may still be loading into the managers deleted below.
    WaitForLoadingThread();
    SetEffectServices(EffectServices());

    // The screens, boxes and the input blocker go with the widget manager's children (the
    // widgets use the managers deleted below).
    if (Kesto::WidgetManager* manager = ManagerOf(this)) {
        manager->RemoveAllChildren(true, false);
    } else {
        delete mInputBlocker;
    }
    mInputBlocker = nullptr;

    mCursors.reset();
    SetTextVarTable(nullptr);
    mTextVars.reset();
    SetLocTable(nullptr);
    mLoc.reset();
    mSounds.reset();
    mMusic.reset();
    mSoundDevice->Release();
    mParticleSystems.reset();
    mTextures->Clear();
    mTextures.reset();
    mFonts.reset();
    FreeEffectFile();
    mPak.reset();
    mSoundDevice.reset();
    mFontHost.reset();
    gEngine.store(nullptr);
}

bool KtEngine::IsMainThread() const
{
    return !mMainThreadSet.load() || std::this_thread::get_id() == mMainThread;
}

void KtEngine::OnKeyUp(int keyCode)
{
    DebugSettings::OnKeyUp(keyCode);
}

void KtEngine::OnResourcesLoaded()
{
    if (!mStartupError.empty())
        return;
    SelectChosenCursor();
    mCursors->Enable();
}

void KtEngine::SelectChosenCursor()
{
    if (mCursorChosen.exchange(false, std::memory_order_acquire))
        mCursors->SetCursor("normal");
}

namespace {

std::string DamagedDataText(const std::string& what)
{
    return "The game's data is damaged: " + what + ". Please reinstall the game.";
}

} // namespace

XmlNode KtEngine::OpenRequiredDocument(const char* fileName, std::unique_ptr<XmlDocument>& document)
{
    document = XmlOpen(fileName);
    XmlNode root = document ? document->child("root") : XmlNode();
    if (!root) {
        mStartupError =
            std::string(fileName) + (document ? " has no element \"root\"" : " is missing or unreadable");
        document.reset();
    }
    return root;
}

void KtEngine::LoadResources()
{
    // A fault found before the loading (a cut archive) is the one reported.
    if (IsLoadingCancelled() || !mStartupError.empty())
        return;
    LoadCallbackParamDecls();
    if (IsLoadingCancelled())
        return;
    {
        std::unique_ptr<XmlDocument> document;
        XmlNode root = OpenRequiredDocument("cfg\\cfg.xml", document);
        if (!root)
            return;
        mMusic->LoadMusic(root);
        mSounds->LoadSounds(root);
    }
    if (IsLoadingCancelled())
        return;
    std::unique_ptr<XmlDocument> document;
    XmlNode root = OpenRequiredDocument("cfg\\ui.xml", document);
    if (!root)
        return;
    // A picture whose file is missing is left out (what names it draws nothing), and a font that
    // cannot be read draws nothing: the game goes on without them.
    mTextures->Load(root);
    mFonts->Load(root);
    mCursors->Load(root);
    // The game's "normal" cursor is chosen now, so the system's arrow goes for the rest of the
    // loading; the main thread selects it at its next step. Drawn only once loading is over.
    mCursors->Disable();
    mCursorChosen.store(true, std::memory_order_release);
}

void KtEngine::ReportDamagedData(const std::string& what)
{
    MessageBoxWide(XmlUtf8ToWide(DamagedDataText(what)), mTitle,
                   Kesto::Platform::kMbOk | Kesto::Platform::kMbIconError);
}

bool KtEngine::HandleStartupFailure()
{
    if (mStartupError.empty())
        return false;
    // Reported once, whichever step of the start found it.
    if (mExitCode != 0)
        return true;
    Log("ERROR: %s; the game cannot start", mStartupError.c_str());
    ErrorBoxNarrow(DamagedDataText(mStartupError));
    mExitCode = 1;
    KestoAppBase::Shutdown();
    return true;
}

void KtEngine::Init()
{
    mMainThread = std::this_thread::get_id();
    mMainThreadSet.store(true);
    KestoAppBase::Init();
    if (IsShutdownSet())
        return;
    if (IsDemoRecording() || IsDemoPlaying()) {
        // A demo replays only when every draw comes from its seed.
        SeedGameRandom(mRandomSeed);
        SetTimeSeed(mRandomSeed);
    } else {
        // Each run plays differently: the generator starts from the time, not from its default.
        const auto now = static_cast<uint32_t>(std::time(nullptr));
        std::srand(now);
        SeedGameRandom(now);
        SetTimeSeed(now);
    }
    LoadEffectFile();
    mSoundDevice->Start(GetMainWindowHandle());
    mInitDoneTime = GetClock().NowMs();
}

void KtEngine::OnGotFocus()
{
    KestoAppBase::OnGotFocus();
    mSoundDevice->Pause(false);
}

void KtEngine::OnLostFocus()
{
    KestoAppBase::OnLostFocus();
    mSoundDevice->Pause(true);
}

bool KtEngine::IsLoadingCompleted() const
{
    const KtBoard_Game* board = GetGameBoard();
    return mLoadingCompleted && !(board && board->IsLoading());
}

void KtEngine::FinishLevelLoad()
{
    KtBoard_Game* board = GetGameBoard();
    if (!mLoadingCompleted || !board || !board->IsLoading())
        return;
    // The update that takes the build over is part of a demo: recorded here, and during
    // playback the level waits for it whenever its build ends.
    if (!DemoAllowsLoadHandOver(board->IsLoadDone()))
        return;
    RestartDebugClock();
    board->FinishLoading();
}

bool KtEngine::TakeUpRecordedLoad()
{
    KtBoard_Game* board = GetGameBoard();
    if (!mLoadingCompleted || !board || !board->IsLoading()) {
        Log("WARNING: The demo hands over a level load, but no level is loading");
        return true;
    }
    FinishLevelLoad();
    return !IsDemoLoadHandOverDue();
}

bool KtEngine::ProcessStep(bool* updated)
{
    // The exit timer runs in every state, also where no update runs (a playback held at its
    // end or before its first update).
    CheckDemoTimer();
    SelectChosenCursor();
    FinishLevelLoad();
    DebugSettings::Update();
    return KestoAppBase::ProcessStep(updated);
}

void KtEngine::UpdateApp()
{
    // Updates run outside the main loop's steps too (tests, question boxes): a built level
    // starts before the update that would play it.
    SelectChosenCursor();
    FinishLevelLoad();
    KestoAppBase::UpdateApp();
    // Fades advance by the update step.
    mMusic->Update(mFrameTime);
    CheckDemoTimer();
}

void KtEngine::CheckDemoTimer()
{
    if (mExitAfterMs == 0 || !IsInitialised())
        return;
    if (GetClock().NowMs() - mInitDoneTime >= mExitAfterMs)
        ShutdownRequestFlag().store(true);
}

void KtEngine::DrawOverlay(Kesto::Graphics* g)
{
    if (mCursors && g)
        mCursors->Draw(*g);
    if (g)
        DebugSettingsView::Draw(*g);
}

bool KtEngine::OverlayChanged()
{
    OverlayState state;
    state.developer = DebugSettingsView::DrawnState();
    if (mCursors && mCursors->IsEnabled() && mCursors->GetCurrent()) {
        state.cursor = mCursors->GetCurrent();
        if (auto* manager = ManagerOf(this)) {
            state.x = manager->mLastMouseX;
            state.y = manager->mLastMouseY;
        }
    }
    const bool changed = state != mDrawnOverlay;
    mDrawnOverlay = state;
    return changed;
}

void KtEngine::ShowInputBlocker()
{
    Kesto::WidgetManager* manager = ManagerOf(this);
    if (!manager || !mInputBlocker)
        return;
    manager->RaiseToTop(mInputBlocker);
    mInputBlocker->SetVisible(true);
}

void KtEngine::HideInputBlocker()
{
    if (mInputBlocker)
        mInputBlocker->SetVisible(false);
}
