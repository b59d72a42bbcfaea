#pragma once
// The game's application object: the product's names, its texts and profile file, every
// screen built on the loading thread and added on the main thread, the splash as the first
// thing shown, and the quit question.
#include "game/app/AppScreensHost.h"
#include "game/app/BoardLevel.h"
#include "game/app/GameScreensLink.h"
#include "game/app/KtEngine.h"
#include "game/app/LevelPanelFactory.h"
#include "game/screens/GameScreens.h"
#include "game/shell/ProfileStore.h"

#include <string>

class KtBoard_Game3;

class KtEngine3 : public KtEngine
{
public:
    explicit KtEngine3(KtEngineSetup setup);
    ~KtEngine3() override;

    void OnResourcesLoaded() override;
    // Loading thread: the shared resources, then the boxes and the screens from "cfg\ui.xml".
    void LoadResources() override;
    // A close request, the end of the session, or a request from a signal, the demo timer or
    // another thread. Ignored while loading, during the splash and while the question is open;
    // the player is asked "quit" otherwise. A request raised by a signal or the demo timer, and
    // any close of a screen saver ("-screensaver"), ends the game at once, saving the profile
    // file as a yes would (and opening nothing).
    void Shutdown() override;
    // Texts, window title, then the base's start-up; the notices of the profile file follow.
    void Init() override;
    void SwitchScreenMode(bool windowed, bool is3D, bool force) override;
    // Reads the profile file: in the base's start-up, after the single-instance check (a second
    // copy never touches the file) and before the window opens in the file's mode.
    void OnBeforeWindow() override;
    void ShowLoadScreen(int picture, int level) override;
    void HideLoadScreen() override;

    // The answer to "quit": saves the profile file, opens "play.url" when it names a web page
    // (openFiles), and ends the main loop.
    void Quit(bool openFiles);
    // Each update step ends by telling the player of a first save that failed.
    void UpdateApp() override;
    // The quit question's second text after a save that failed: the question without the words
    // that the progress is saved.
    static constexpr const char* kQuitUnsavedTextId = "db01_text2_quit_unsaved";

    // Whether the profile file has been read (only then is it saved).
    bool IsProfileRead() const { return mProfileRead; }

    // The splash has ended: the menu background and the main menu appear.
    void ShowMenus();
    // The career map's day of the developer start's level (0 without one).
    int GetDebugSceneDay() const { return mDebugSceneDay; }

    // The screens (null until loaded; the widget manager owns them once added).
    KtBoard_Menu* GetMenu() const { return mScreens.menu; }
    KtBoard_LoadScreen* GetLoadScreen() const { return mScreens.loadScreen; }
    KtBoard_Splash* GetSplash() const { return mScreens.splash; }
    KtBoard_Game3* GetBoard() const { return mBoard; }
    KtBoard_MainMenu* GetMainMenu() const { return mScreens.mainMenu; }
    KtBoard_Options* GetOptions() const { return mScreens.options; }
    KtBoard_Help* GetHelp() const { return mScreens.help; }
    KtBoard_HiScores* GetHiScores() const { return mScreens.hiScores; }
    KtBoard_Career* GetCareerMap() const { return mScreens.careerMap; }
    KtBoard_EscapeMenu* GetPauseMenu() const { return mScreens.pauseMenu; }
    KtBoard_Survival* GetSurvivalChooser() const { return mScreens.survival; }
    // The panels around a level, children of the board (null until it is built).
    KtBoard_Briefing* GetBriefing() const { return mScreens.briefing; }
    KtBoard_Debriefing* GetDebriefing(bool failure = false) const
    {
        return failure ? mScreens.failureDebriefing : mScreens.debriefing;
    }
    KtBoard_Upgrade* GetUpgradeShop() const { return mScreens.shop; }
    GameScreens& Screens() { return mScreens; }
    // What the screens see of the application and of the board's level.
    ScreensHost& GetScreensHost() { return mScreensHost; }
    PlayedLevel& GetPlayedLevel() { return mLevel; }

protected:
    // Asks "quit" and returns 1 for yes (0 no; 2147483647 when the program stopped first).
    virtual int RunQuitQuestion();
    // True while the splash is on the screen.
    virtual bool IsSplashShowing() const;

private:
    // Sends the stored options to the managers; before the window exists the window mode only
    // sets the base's flag, so the window opens in it.
    class ProfileTarget final : public ProfileSettingsTarget
    {
    public:
        explicit ProfileTarget(KtEngine3& engine) : mEngine(engine) {}
        void SetSoundVolume(int volume) override;
        void SetMusicVolume(int volume) override;
        void SetWindowedMode(bool windowed) override;

    private:
        KtEngine3& mEngine;
    };

    // "play.url" and "fscommand\wgame.exe" beside the program.
    void OpenFilesBesideProgram();
    // Shows, in the engine's box, the notice of the first save of the run that did not reach the
    // profile file, unless the program is ending.
    void TellSaveFailure();

    // The career map joins the menu book.
    void JoinCareerMap();

    // Deletes the screens that never joined the widget manager.
    void DeleteScreensNotAdded();
    // The developer start (NoMainMenu): the level of DbgScene at once, survival with
    // InfinityGame.
    void StartDebugScene();

    ProfileTarget mProfileTarget{*this};
    bool mProfileRead = false;
    // The quit question is open.
    bool mQuitAsked = false;
    GameScreens mScreens;
    KtBoard_Game3* mBoard = nullptr;
    bool mScreensAdded = false;
    int mDebugSceneDay = 0;
    // The screens reach the board's level and the application through these.
    BoardLevel mLevel{this};
    AppScreensHost mScreensHost{*this};
    // Builds the level's panels on the board while it is constructed.
    LevelPanelFactory mPanelFactory{mScreens, mLevel, &mScreensHost, [this] { return GetCareerMap(); },
                                    [this] { ShowMenus(); }};
    // The board's career and survival bookkeeping reaches the screens through it.
    GameScreensLink mScreensLink{*this};
};

// The day within its cafe that the developer start gives a level: the level itself up to 15,
// less 15 up to 35, less 35 above.
int DebugSceneDay(int level);

// The game's application object while it exists, else null.
KtEngine3* GetKtEngine3();
