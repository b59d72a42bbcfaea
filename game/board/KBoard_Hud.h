#pragma once

// The head-up display over a level: the dialog "hud" of "cfg\ui.xml", a named child of the
// concrete board. It shows the money goals and their switch from the normal to the expert goal,
// the day clock of a career level or the stage clock of a survival run, the survival lives, the
// goal, expert, success, failure and survival-end splashes, the clean, freeze and happy bonus
// displays, the survival upgrade button, the task panel, and the tutorial's panel, hints and
// curtain; it hosts the mini-game as its child "minigame".
//
// Every part is bound by name; a part the data lacks stays null and whatever needs it is skipped
// (one WARNING line names them all when the HUD is built). The clock pictures are looked up once
// and locked while the HUD is active, so changing a clock frame never loads a picture.

#include "game/board/LevelHud.h"
#include "game/shell/GameClock.h"
#include "game/shell/KtImageHandle.h"
#include "game/ui/KtDialog.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class HudBoardLink;

// One kind's task icon: the icon in the task panel and its ghost, each with a number cell and a
// progress cell.
struct TaskIconSlot
{
    KtCandyWidget* icon = nullptr;
    KtCandyWidget* ghost = nullptr;
    KtCandyWidget* iconNumber = nullptr;
    KtCandyWidget* iconProgress = nullptr;
    KtCandyWidget* ghostNumber = nullptr;
    KtCandyWidget* ghostProgress = nullptr;
};

class KBoard_Hud : public KtDialog, public LevelHud
{
public:
    static constexpr int kLifeCount = 4;
    static constexpr int kSplashCount = 5;
    static constexpr int kGoalPartCount = 10;
    static constexpr int kSmileCount = 3;
    static constexpr int kGhostCount = 5;
    static constexpr int kTaskKinds = 5;
    // The splashes, in the order of their names ("goal_splash", "expert_splash",
    // "success_splash", "fail_splash", "surv_end_splash").
    enum Splash
    {
        kGoalSplash,
        kExpertSplash,
        kSuccessSplash,
        kFailSplash,
        kSurvivalEndSplash,
    };
    // The smiles show this long after a happy bonus.
    static constexpr float kSmileDelay = 0.4f;

    // Loads the task sheet "achievment", the dialog "hud" below the root of "cfg\ui.xml" and the
    // clock frames ("hud_watch%02d" and "hud_upgrade_%02d" from 00 until an id has no picture).
    // Without a link the HUD asks a default one (no money, no progress, buttons do nothing).
    KBoard_Hud(KtCandyWidget* parent, const KtUiServices* services, XmlNode uiRoot,
               HudBoardLink* link = nullptr);
    ~KBoard_Hud() override;

    // ---- Dialog ----------------------------------------------------------------------------------
    // The dialog's update, then (while the HUD is visible) the goal fallback, the smiles, the
    // clocks and the end of the freeze display.
    void Update() override;
    // Raises the HUD to the top of its parent.
    void BeforeShow() override;
    void BeforeHide() override {}
    // Locks the task sheet and the clock frames of the current mode; survival hides the task
    // panel, career hides "closed".
    void Activate() override;
    // Unlocks the task sheet and the clock frames.
    void Deactivate() override;
    // Binds the direct children the HUD knows by name ("minigame" and the hint dialogs among
    // them).
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    // The dialog's own loading, then the nested parts are looked up by name.
    void LoadFromXml(XmlNode element) override;
    // "menu_btn" opens the escape menu, "upgrade_btn" the upgrade shop, a button named "skip"
    // skips the tutorial.
    void OnButton(int id) override;

    // ---- Level (the board's calls also go to the play trace) ------------------------------------------
    // The dialog shows or hides (through its effect when it has one).
    void Show() override;
    void Hide() override;
    // At level start: splashes hidden, the normal goal shown, the parts of the mode shown, the
    // clock and alarm re-armed, the task panel laid out, the smiles and ghosts hidden.
    void Reset(bool survival) override;
    // When play stops: the lives, the side and goal parts, the splashes, the upgrade button and
    // every hint go.
    void HideTransientParts() override;
    void HideTutorialPanel() override;
    // The named splash, or null.
    KtCandyWidget* FindSplash(const std::string& name) override;

    void ShowGoalSplash() override;
    void ShowExpertSplash() override;
    // One of the five splashes with its children (the level's end shows success, fail or
    // survival end).
    void ShowSplash(Splash splash);
    void ShowCleaningBonus();
    // The freeze display for so many seconds of (pausable) game time.
    void ShowFreeze(float seconds);
    // The ghosts that exist show and the smiles follow after kSmileDelay.
    void ShowHappyBonus();
    void ShowUpgradeButton(bool on);
    // Shows the life picture of index n (0..3) in place of the current one.
    void SetLives(int n) override;

    // ---- Tutorial ---------------------------------------------------------------------------------
    // A name without a hint dialog does nothing.
    void ShowHint(const std::string& name, bool on);
    void HideAllHints();
    void RaiseHints();
    void ShowTutorialPanel(bool on);

    // ---- Tasks -----------------------------------------------------------------------------------
    // Survival hides the task panel; career shows it, shows the icons of the kinds with a loaded
    // counter, packs them to the right from Match3PosX and draws them.
    void ResetTaskPanel();
    // Every icon and ghost shows its kind's progress and number cells.
    void UpdateTaskIcons();

    // ---- Access ----------------------------------------------------------------------------------
    void SetLink(HudBoardLink* link);
    bool IsSurvival() const { return mSurvival; }
    int GetCurrentLife() const { return mCurrentLife; }
    bool IsAlarmPending() const { return mAlarmPending; }
    int GetLastClockFrame() const { return mLastClockFrame; }
    float GetSmileTimer() const { return mSmileTimer; }
    const GameTimeout& GetFreezeTimeout() const { return mFreezeTimeout; }
    const std::vector<KtImageHandle>& GetDayClockFrames() const { return mDayFrames; }
    const std::vector<KtImageHandle>& GetStageClockFrames() const { return mStageFrames; }
    const std::vector<KtCandyWidget*>& GetHints() const { return mHints; }
    KtCandyWidget* GetHint(const std::string& name) const;
    KtCandyWidget* GetSplash(Splash splash) const { return mSplashes[splash]; }
    KtCandyWidget* GetTutorialPanel() const { return mTutorialPanel; }
    KtCandyWidget* GetTutorialCurtain() const { return mCurtain; }
    KtCandyWidget* GetTaskPanel() const { return mTaskPanel; }
    const TaskIconSlot& GetTaskIcon(int kind) const { return mTaskIcons[size_t(kind)]; }
    KtCandyWidget* GetMiniGame() const { return mMiniGame; }
    KtCandyWidget* GetDayClock() const { return mDayClock; }
    KtCandyWidget* GetStageClock() const { return mStageClock; }
    // The names of the parts the data lacks (smiles and ghosts are optional and not listed).
    std::vector<std::string> MissingParts() const;

private:
    void BindParts();
    void LoadClockFrames(std::vector<KtImageHandle>& frames, const char* format);
    void ShowGoalParts(bool expert);
    void UpdateSmiles(float dt);
    void UpdateClocks();
    void LockFrames(std::vector<KtImageHandle>& frames, bool lock);
    HudBoardLink& Link() const;

    bool mSurvival = false;
    KtCandyWidget* mTutorialPanel = nullptr;
    KtCandyWidget* mSurvivalLives = nullptr;
    int mCurrentLife = 0;
    std::array<KtCandyWidget*, kLifeCount> mLifePictures{};
    std::array<KtCandyWidget*, kSplashCount> mSplashes{};
    KtCandyWidget* mLeftPart = nullptr;
    KtCandyWidget* mLeftSurvivalPart = nullptr;
    KtCandyWidget* mRightPart = nullptr;
    KtCandyWidget* mMenuButton = nullptr;
    KtCandyWidget* mUpgradeButton = nullptr;
    KtCandyWidget* mUpgradeBack = nullptr;
    // In the order of kGoalPartNames: the five normal-goal parts, then the five expert parts.
    std::array<KtCandyWidget*, kGoalPartCount> mGoalParts{};
    KtCandyWidget* mAlarm = nullptr;
    KtCandyWidget* mClosed = nullptr;
    bool mAlarmPending = true;
    std::vector<KtImageHandle> mDayFrames;
    std::vector<KtImageHandle> mStageFrames;
    int mLastClockFrame = -1;
    KtCandyWidget* mDayClock = nullptr;
    KtCandyWidget* mStageClock = nullptr;
    KtCandyWidget* mCleaning = nullptr;
    KtCandyWidget* mFreeze = nullptr;
    GameTimeout mFreezeTimeout{true};
    std::map<std::string, KtCandyWidget*> mHintsByName;
    std::vector<KtCandyWidget*> mHints;
    std::array<KtCandyWidget*, kSmileCount> mSmiles{};
    float mSmileTimer = 0.0f;
    std::array<KtCandyWidget*, kGhostCount> mGhosts{};
    KtCandyWidget* mCurtain = nullptr;
    KtCandyWidget* mTaskPanel = nullptr;
    std::array<TaskIconSlot, kTaskKinds> mTaskIcons{};
    KtImageHandle mTaskSheet;
    // Cells in the sheet's number row (0 when the sheet has no picture).
    int mTaskColumns = 0;

    HudBoardLink* mLink = nullptr;
    KtCandyWidget* mMiniGame = nullptr;
    // The ids of the buttons named "skip" anywhere in the HUD.
    std::vector<int> mSkipButtons;
};
