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
#include "game/shell/GameFiles.h"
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
    // Two copies on one profile file would each save over the other's progress, whatever their
    // settings folders: the file's folder has its own lock. The file is read only once the locks
    // are taken (OnBeforeWindow).
    if (const std::string folder = profiles.GetStorage().Folder(); !folder.empty())
        AddInstanceFolder(folder, "data");
    KtEngine::Init();
    if (!mProfileRead)
        return;
    if (!mFullScreenForced)
        mWindowed = profiles.GetHeader().windowed != 0;
    // A damaged profile file was set aside: the player hears of it once, in the engine's box.
    const std::string notice = profiles.TakeDamageNotice();
    if (!notice.empty() && !IsShutdownSet())
        MessageBoxWide(XmlUtf8ToWide(notice), mTitle, Kesto::Platform::kMbOk | Kesto::Platform::kMbIconWarning);
    // So does a start whose own save did not reach the file.
    TellSaveFailure();
}

void KtEngine3::OnBeforeWindow()
{
    // Past the single-instance check: a second copy has ended there without touching the profile
    // file, which the running copy may be writing. Only a copy that holds the file folder's lock
    // removes what an interrupted save left beside the file: without it, that may be another
    // copy's save in flight.
    ProfileStore& profiles = GetProfiles();
    profiles.Load(HoldsInstanceLock("data"));
    mProfileRead = true;
    // The settings file was read just before: the profile file's window mode wins.
    mWindowed = profiles.GetHeader().windowed != 0;
}

void KtEngine3::UpdateApp()
{
    KtEngine::UpdateApp();
    TellSaveFailure();
}

void KtEngine3::TellSaveFailure()
{
    // A program ended by a signal or its timer has nobody to tell, and must not wait for an answer.
    if (!mProfileRead || IsShutdownSet() || IsShutdownRequested())
        return;
    const std::string notice = GetProfiles().TakeSaveFailureNotice();
    if (!notice.empty())
        MessageBoxWide(XmlUtf8ToWide(notice), mTitle,
                       Kesto::Platform::kMbOk | Kesto::Platform::kMbIconWarning);
}

void KtEngine3::DeleteScreensNotAdded()
{
    if (!mScreensAdded) {
        delete mScreens.menu;
        delete mScreens.mainMenu;
        delete mScreens.options;
        delete mScreens.help;
        delete mScreens.hiScores;
        delete mScreens.careerMap;
        delete mScreens.pauseMenu;
        delete mScreens.survival;
        delete mScreens.loadScreen;
        delete mScreens.splash;
        delete mBoard;
    }
    // The level's panels went with the board (its children).
    mScreens = GameScreens{};
    mLevel.SetBoard(nullptr);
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
    // The board builds its panels through the factory while it is constructed.
    mBoard = new KtBoard_Game3(services, root, &mPanelFactory);
    mBoard->SetHost(this);
    mBoard->SetProfiles(&GetProfiles());
    mBoard->LoadGameConfig();
    // The screens, each from its element; the loading stops between them once the program is
    // asked to end.
    if (IsLoadingCancelled())
        return;
    mScreens.loadScreen = new KtBoard_LoadScreen(services, root);
    if (IsLoadingCancelled())
        return;
    mScreens.menu = new KtBoard_Menu(services, root);
    if (IsLoadingCancelled())
        return;
    mScreens.mainMenu = new KtBoard_MainMenu(&mScreensHost, services, root);
    if (IsLoadingCancelled())
        return;
    mScreens.options = new KtBoard_Options(&mScreensHost, services, root);
    if (IsLoadingCancelled())
        return;
    mScreens.help = new KtBoard_Help(&mScreensHost, services, root);
    if (IsLoadingCancelled())
        return;
    mScreens.hiScores = new KtBoard_HiScores(&mScreensHost, services, root);
    if (IsLoadingCancelled())
        return;
    mScreens.careerMap = new KtBoard_Career(&mScreensHost, services, root);
    JoinCareerMap();
    // The survival chooser; it and the level's pause menu (built with the board) are joined to
    // the board and the book.
    mScreens.survival = new KtBoard_Survival(&mScreensHost, services, root);
    mBoard->SetEscapeMenu(mScreens.pauseMenu);
    KtBookSeam& seam = mScreens.mainMenu->Seam();
    seam.survivalChooser = mScreens.survival;
    seam.pauseMenu = mScreens.pauseMenu;
    seam.pausePage = mScreens.pauseMenu ? mScreens.pauseMenu->GetPage() : nullptr;
    if (IsLoadingCancelled())
        return;
    mScreens.splash = new KtBoard_Splash(&mScreensHost, services, root);
    // The book's screens other than the main menu (whose update turns the pages) stay out of
    // the update walk while they are closed: hundreds of widgets nobody sees.
    for (KtCandyWidget* screen : std::initializer_list<KtCandyWidget*>{mScreens.options, mScreens.help,
                                                                        mScreens.hiScores, mScreens.careerMap,
                                                                        mScreens.pauseMenu, mScreens.survival})
        if (screen)
            screen->SetRestWhileHidden(true);
    mBoard->SetCareerScreens(&mScreensLink);
    if (mScreens.shop)
        mScreens.shop->SetSource(&mScreensLink);
}

void KtEngine3::JoinCareerMap()
{
    if (!mScreens.mainMenu || !mScreens.careerMap)
        return;
    KtBookSeam& seam = mScreens.mainMenu->Seam();
    KtBoard_Career* map = mScreens.careerMap;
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
    if (!manager || !mScreens.splash || IsLoadingCancelled())
        return;
    // Each one added later lies above the earlier ones.
    AddConfirmBoxes(*manager);
    manager->AddChild(mScreens.menu);
    manager->AddChild(mScreens.loadScreen);
    for (Kesto::Widget* screen : std::initializer_list<Kesto::Widget*>{mScreens.mainMenu, mScreens.options,
                                                                        mScreens.help, mScreens.hiScores,
                                                                        mScreens.careerMap})
        if (screen)
            manager->AddChild(screen);
    if (mScreens.survival)
        manager->AddChild(mScreens.survival);
    if (mBoard)
        manager->AddChild(mBoard);
    // Above the board it pauses. It is a screen of its own, not a child of the input blocker:
    // there it would be hidden with the blocker, and shown only while an effect locks the
    // widgets, taking the clicks the blocker is raised to stop.
    if (mScreens.pauseMenu)
        manager->AddChild(mScreens.pauseMenu);
    manager->AddChild(mScreens.splash);
    mScreensAdded = true;
    if (DebugSettings::IsEnabled() && DebugSettings::NoMainMenu() && mBoard) {
        StartDebugScene();
        return;
    }
    mScreens.splash->Show();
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
    if (mScreens.careerMap)
        mScreens.careerMap->SetDay(mDebugSceneDay);
    Log("Developer start: level %d%s", level, DebugSettings::InfinityGame() ? " (survival)" : "");
    mBoard->StartLevel(level, DebugSettings::InfinityGame());
}

void KtEngine3::ShowMenus()
{
    if (mScreens.menu)
        mScreens.menu->Show();
    if (mScreens.mainMenu)
        mScreens.mainMenu->Show();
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
    // A close request while the question is open (the close button clicked again) leaves that
    // question as the one to answer.
    if (mQuitAsked)
        return;
    mQuitAsked = true;
    const int answer = RunQuitQuestion();
    mQuitAsked = false;
    if (answer == 1)
        Quit(true);
}

int KtEngine3::RunQuitQuestion()
{
    // After a save that did not reach the file the question does not say the progress is saved.
    if (mProfileRead && GetProfiles().LastSaveFailed()) {
        const LocTable* loc = GetLoc();
        return RunConfirm("quit", loc && loc->Contains(kQuitUnsavedTextId)
                                      ? loc->GetString(kQuitUnsavedTextId)
                                      : std::u16string(u"Do you really want to quit the game?"));
    }
    return RunConfirm("quit");
}

bool KtEngine3::IsSplashShowing() const
{
    return mScreens.splash && mScreens.splash->mVisible;
}

void KtEngine3::Quit(bool openFiles)
{
    if (mProfileRead) {
        // A level's result is recorded when it finishes, 2 s after its end splash, and a won
        // newest career day's only when its upgrade shop closes, the open shop having bought
        // the offer it highlights: ended on the end splash, the notice or the shop, the file
        // gets the result (and the one upgrade) as the finish and the shop would leave it.
        if (mBoard)
            mBoard->RecordResultBeforeExit(mScreens.shop && mScreens.shop->HoldsPause());
        GetProfiles().Save();
        // A player who chose to leave hears of a first save that failed before the game closes.
        TellSaveFailure();
    }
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
    if (!mScreens.loadScreen || !manager)
        return;
    manager->SetFocus(mScreens.loadScreen);
    manager->RaiseToTop(mScreens.loadScreen);
    mScreens.loadScreen->SelectPicture(picture, level);
    // The screens the level is started from go with their hide effects.
    if (mScreens.menu)
        mScreens.menu->Hide();
    if (mScreens.careerMap)
        mScreens.careerMap->Hide();
    if (mBoard)
        mBoard->Hide();
}

void KtEngine3::HideLoadScreen()
{
    if (mScreens.loadScreen)
        mScreens.loadScreen->Hide();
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
