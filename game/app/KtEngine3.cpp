#include "game/app/KtEngine3.h"

#include "engine/core/FileUtils.h"
#include "engine/diag/DebugSettings.h"
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtConfirmBoxes.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_LoadScreen.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/KtBoard_Splash.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtMusic.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/LocTable.h"
#include "game/shell/PlayUrl.h"
#include "platform/DebugOutput.h"
#include "platform/PlainFile.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<KtEngine3*> gEngine3{nullptr};

} // namespace

KtEngine3* GetKtEngine3()
{
    return gEngine3.load();
}

KtEngine3::KtEngine3(KtEngineSetup setup) : KtEngine(std::move(setup))
{
    gEngine3.store(this);
    mProductName = "Zavette Cafe.Gloamtide";
    mTitle = u"";
    mProductVersion = "1.0";
    mRegistryKey = "Ostrel Games\\Zavette Cafe Gloamtide";
}

KtEngine3::~KtEngine3()
{
    WaitForLoadingThread();
    if (mBoard)
        mBoard->Shutdown();
    // The boxes and screens the widget manager holds go with it (KtEngine); the others here.
    ForgetConfirmBoxes();
    DeleteScreensNotAdded();
    GetProfiles().SetSettingsTarget(nullptr);
    gEngine3.store(nullptr);
}

void KtEngine3::Init()
{
    // A signal that came before the start ends the program before anything is read.
    if (IsShutdownSet() || IsShutdownRequested()) {
        KestoAppBase::Shutdown();
        return;
    }
    mVSyncUpdates = true;
    mAuto3D = true;
    if (!GetLoc()->Load()) {
        // Without its texts the game would show bare text ids: the start stops here, before the
        // profile file (whose default tables are made of these texts) is touched.
        FailStartup(std::string(LocTable::kFileName) + " is missing or unreadable");
        return;
    }
    mTitle = GetLoc()->GetString("app_title");
    ProfileStore& profiles = GetProfiles();
    profiles.SetTexts(GetLoc());
    profiles.SetSettingsTarget(&mProfileTarget);
    profiles.Load();
    mProfileRead = true;
    KtEngine::Init();
    if (!mFullScreenForced)
        mWindowed = profiles.GetHeader().windowed != 0;
    // A damaged profile file was set aside: the player hears of it once, in the engine's box.
    const std::string notice = profiles.TakeDamageNotice();
    if (!notice.empty() && !IsShutdownSet())
        MessageBoxWide(XmlUtf8ToWide(notice), mTitle, Kesto::Platform::kMbOk | Kesto::Platform::kMbIconWarning);
}

void KtEngine3::OnBeforeWindow()
{
    // The settings file was read just before: the profile file's window mode wins.
    if (mProfileRead)
        mWindowed = GetProfiles().GetHeader().windowed != 0;
}

void KtEngine3::DeleteScreensNotAdded()
{
    if (!mScreensAdded) {
        delete mMenu;
        delete mMainMenu;
        delete mOptions;
        delete mHelp;
        delete mHiScores;
        delete mCareerMap;
        delete mPauseMenu;
        delete mSurvival;
        delete mLoadScreen;
        delete mSplash;
        delete mBoard;
    }
    mMenu = nullptr;
    mMainMenu = nullptr;
    mOptions = nullptr;
    mHelp = nullptr;
    mHiScores = nullptr;
    mCareerMap = nullptr;
    mPauseMenu = nullptr;
    mSurvival = nullptr;
    mLoadScreen = nullptr;
    mSplash = nullptr;
    mBoard = nullptr;
}

void KtEngine3::LoadResources()
{
    KtEngine::LoadResources();
    if (!GetStartupError().empty() || IsLoadingCancelled())
        return;
    std::unique_ptr<XmlDocument> document;
    XmlNode root = OpenRequiredDocument("cfg\\ui.xml", document);
    if (!root)
        return;
    const KtUiServices* services = GetUiServices();
    CreateConfirmBoxes(services, root);
    if (IsLoadingCancelled())
        return;
    mBoard = new KtBoard_Game3(services, root);
    mBoard->LoadGameConfig();
    // The screens, each from its element; the loading stops between them once the program is
    // asked to end.
    if (IsLoadingCancelled())
        return;
    mLoadScreen = new KtBoard_LoadScreen(services, root);
    if (IsLoadingCancelled())
        return;
    mMenu = new KtBoard_Menu(this, services, root);
    if (IsLoadingCancelled())
        return;
    mMainMenu = new KtBoard_MainMenu(this, services, root);
    if (IsLoadingCancelled())
        return;
    mOptions = new KtBoard_Options(this, services, root);
    if (IsLoadingCancelled())
        return;
    mHelp = new KtBoard_Help(this, services, root);
    if (IsLoadingCancelled())
        return;
    mHiScores = new KtBoard_HiScores(this, services, root);
    if (IsLoadingCancelled())
        return;
    mCareerMap = new KtBoard_Career(this, services, root);
    JoinCareerMap();
    // The level's pause menu and the survival chooser, joined to the board and the book.
    mPauseMenu = new KtBoard_EscapeMenu(this, services, root);
    mSurvival = new KtBoard_Survival(this, services, root);
    mBoard->SetEscapeMenu(mPauseMenu);
    KtBookSeam& seam = mMainMenu->Seam();
    seam.survivalChooser = mSurvival;
    seam.pauseMenu = mPauseMenu;
    seam.pausePage = mPauseMenu->GetPage();
    if (IsLoadingCancelled())
        return;
    mSplash = new KtBoard_Splash(this, services, root);
    // The book's screens other than the main menu (whose update turns the pages) stay out of
    // the update walk while they are closed: hundreds of widgets nobody sees.
    for (KtCandyWidget* screen : std::initializer_list<KtCandyWidget*>{mOptions, mHelp, mHiScores, mCareerMap, mPauseMenu, mSurvival})
        screen->SetRestWhileHidden(true);
    mBoard->SetCareerScreens(&mScreensLink);
    if (KtBoard_Upgrade* shop = mBoard->GetUpgradeShop())
        shop->SetSource(&mScreensLink);
}

void KtEngine3::JoinCareerMap()
{
    if (!mMainMenu || !mCareerMap)
        return;
    KtBookSeam& seam = mMainMenu->Seam();
    KtBoard_Career* map = mCareerMap;
    seam.careerMap = map;
    seam.forgetCareerDay = [map] { map->ForgetDay(); };
    seam.careerTurnEnded = [map] {
        map->ShowCafePage(false);
        map->ShowCafeTabs();
    };
}

void KtEngine3::OnResourcesLoaded()
{
    if (HandleStartupFailure())
        return;
    KtEngine::OnResourcesLoaded();
    Kesto::WidgetManager* manager = Kesto::WidgetManager::OfApp(this);
    if (!manager || !mSplash || IsLoadingCancelled())
        return;
    // Each one added later lies above the earlier ones.
    AddConfirmBoxes(*manager);
    manager->AddChild(mMenu);
    manager->AddChild(mLoadScreen);
    for (Kesto::Widget* screen : std::initializer_list<Kesto::Widget*>{mMainMenu, mOptions, mHelp, mHiScores, mCareerMap})
        if (screen)
            manager->AddChild(screen);
    if (mSurvival)
        manager->AddChild(mSurvival);
    if (mBoard)
        manager->AddChild(mBoard);
    // Above the board it pauses.
    if (mPauseMenu)
        manager->AddChild(mPauseMenu);
    manager->AddChild(mSplash);
    mScreensAdded = true;
    if (DebugSettings::IsEnabled() && DebugSettings::NoMainMenu() && mBoard) {
        StartDebugScene();
        return;
    }
    mSplash->Show();
    Kesto::Platform::OutputDebugText("Start-up: the splash shows\r\n");
}

int DebugSceneDay(int level)
{
    if (level <= 15)
        return level;
    return level <= 35 ? level - 15 : level - 35;
}

void KtEngine3::StartDebugScene()
{
    // Developer start: no splash and no menus, straight into the chosen level.
    const int level = DebugSettings::DbgScene();
    mDebugSceneDay = DebugSceneDay(level);
    if (mCareerMap)
        mCareerMap->SetDay(mDebugSceneDay);
    Log("Developer start: level %d%s", level, DebugSettings::InfinityGame() ? " (survival)" : "");
    mBoard->StartLevel(level, DebugSettings::InfinityGame());
}

void KtEngine3::ShowMenus()
{
    if (mMenu)
        mMenu->Show();
    if (mMainMenu)
        mMainMenu->Show();
}

void KtEngine3::Shutdown()
{
    if (IsShutdownSet())
        return;
    // From another thread the base only raises the request the main loop acts on.
    if (!IsMainThread()) {
        KestoAppBase::Shutdown();
        return;
    }
    if (IsShutdownRequested()) {
        Quit(false);
        return;
    }
    // A screen saver ends on the first key, click or movement, whatever it shows: no question,
    // and a close during loading or the splash is not dropped (the window would stay up with
    // nothing left to close it).
    if (IsScreenSaverMode()) {
        Quit(false);
        return;
    }
    if (!IsLoadingCompleted() || IsSplashShowing())
        return;
    if (RunQuitQuestion() == 1)
        Quit(true);
}

int KtEngine3::RunQuitQuestion()
{
    return RunConfirm("quit");
}

bool KtEngine3::IsSplashShowing() const
{
    return mSplash && mSplash->mVisible;
}

void KtEngine3::Quit(bool openFiles)
{
    if (mProfileRead)
        GetProfiles().Save();
    if (openFiles)
        OpenFilesBesideProgram();
    KestoAppBase::Shutdown();
}

void KtEngine3::OpenFilesBesideProgram()
{
    if (GameFileExists("play.url")) {
        const std::string url = ReadShortcutFileUrl("play.url");
        if (IsWebUrl(url)) {
            OpenUrl(url, false);
        } else {
            Log("WARNING: play.url names no web page (\"%s\"); nothing is opened", url.c_str());
        }
    }
    if (GameFileExists("fscommand/wgame.exe"))
        Log("WARNING: fscommand\\wgame.exe is a Windows program and is not run here");
}

void KtEngine3::SwitchScreenMode(bool windowed, bool is3D, bool force)
{
    KtEngine::SwitchScreenMode(windowed, is3D, force);
    // The profile file keeps the mode the player chose, so the next save holds it. Full screen
    // forced by a desktop with no room for the window is this run's, not the player's choice:
    // a window chosen then is kept for a start on a larger desktop.
    if (!mFullScreenForced)
        GetProfiles().GetHeader().windowed = mWindowed ? 1 : 0;
}

void KtEngine3::ShowLoadScreen(int picture, int level)
{
    Kesto::WidgetManager* manager = Kesto::WidgetManager::OfApp(this);
    if (!mLoadScreen || !manager)
        return;
    manager->SetFocus(mLoadScreen);
    manager->RaiseToTop(mLoadScreen);
    mLoadScreen->SelectPicture(picture, level);
    // The screens the level is started from go with their hide effects.
    if (mMenu)
        mMenu->Hide();
    if (mCareerMap)
        mCareerMap->Hide();
    if (mBoard)
        mBoard->Hide();
}

void KtEngine3::HideLoadScreen()
{
    if (mLoadScreen)
        mLoadScreen->Hide();
}

void KtEngine3::ProfileTarget::SetSoundVolume(int volume)
{
    if (KtSoundManager* sounds = mEngine.GetSounds())
        sounds->SetVolume(volume);
}

void KtEngine3::ProfileTarget::SetMusicVolume(int volume)
{
    KtMusic::SetVolume(volume);
}

void KtEngine3::ProfileTarget::SetWindowedMode(bool windowed)
{
    // Before the window exists this only decides the mode it opens in.
    if (!mEngine.IsInitialised()) {
        mEngine.mWindowed = windowed;
        return;
    }
    mEngine.KestoAppBase::SetWindowedMode(windowed);
}
