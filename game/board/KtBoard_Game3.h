#pragma once

// The concrete game board: the game's rules in the board's hooks. It owns the screens around a
// level (the cutscene player, the escape menu, the upgrade shop, the briefing and the two
// debriefings, built from "cfg\ui.xml"), starts a level with its cutscene or the briefing, holds
// the customer pictures the level's schedule names while it plays, announces the goals, decides
// when a level is over and shows the splash that ends it. No customer can be placed yet.

#include "game/board/BoardLevelRules.h"
#include "game/board/BonusTargets.h"
#include "game/board/KtBoard_Game.h"
#include "game/board/LevelHud.h"
#include "game/board/LevelResultFlow.h"
#include "game/board/MiniGameParams.h"
#include "game/board/RushCounter.h"
#include "game/board/TaskCounters.h"
#include "game/board/TutorialDirector.h"
#include "game/ui/KtComixOwner.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KtComix;
class KtDialog;
class KtMiniGame;
class KtBoard_Briefing;
class KtBoard_Debriefing;
class ProfileStore;
class TextVarTable;

// What a level document adds beyond the base: its goals and the skins of the scene's upgrades.
struct LevelParams
{
    int normalGoal = 0;
    int expertGoal = 0;
    std::string upgradeSkin;
    std::string defaultSkin;
};

class KtBoard_Game3 : public KtBoard_Game
{
public:
    // uiRoot: the root of "cfg\ui.xml", for the dialogs the board owns.
    KtBoard_Game3(const KtUiServices* services, XmlNode uiRoot);
    ~KtBoard_Game3() override;

    int GetLevel() const { return mLevelNumber; }
    bool IsSurvival() const { return mSurvival; }
    int GetStage() const { return mStage; }
    int GetMoney() const { return mMoney; }
    int GetStageTarget() const { return mFlow.GetTarget(); }
    // The level's goal pair (normal, expert).
    const LevelParams& GetGoals() const { return mLevelParams; }
    // The level names an upgrade kind and is the player's newest unlocked career level.
    bool IsNewestCareerLevel() const;
    // The profiles the career reads: the application's unless set (tests).
    void SetProfiles(ProfileStore* profiles) { mProfiles = profiles; }
    // The kind of upgrade the shop shows next: 1 functional, 2 visual, 0 none.
    int GetShopUpgradeKind() const { return mShopUpgradeKind; }
    int DetectCafe() const;
    int DetectDay() const;
    bool IsGoalReached() const { return mGoalReached; }
    // The HUD clears it when the money falls below the normal goal while it shows the expert
    // goal, so the goal can be announced again.
    void SetGoalReached(bool reached) { mGoalReached = reached; }
    bool IsExpertReached() const { return mExpertReached; }

    // A chain of the mini-game: kind 0 coin, 1 happy, 2 clean, 3 speed, 4 ice; strength >= 1.
    void ApplyMiniGameBonus(int kind, int strength);
    // The freeze bonus runs: customers lose no patience, workers count as frozen.
    bool IsFreezeRunning() const { return mFreezeTimeout.IsRunning(); }
    const GameTimeout& GetFreezeTimeout() const { return mFreezeTimeout; }
    // Where the chain bonuses and overrides reach customers, workers, the heroine, the HUD and
    // the tutorial (null: the defaults, which do nothing).
    void SetBonusTargets(BonusTargets* targets) { mBonusTargets = targets; }
    BonusTargets& GetBonusTargets() { return mBonusTargets ? *mBonusTargets : mNoBonusTargets; }
    // The tutorial of this board's levels; its hints, curtain and tokens go to the targets.
    TutorialDirector& GetTutorial() { return mTutorial; }
    void SetTutorialTargets(TutorialTargets* targets) { mTutorial.SetTargets(targets); }

    // Escape opens or closes the level's screens; developer mode adds a few keys.
    void KeyUp(int key) override;
    bool IsComixShown() override;
    // Survival: below 0 lives. Career: a VIP walked out, or nobody is on the floor and both
    // queues are done.
    bool IsLevelOver() override;
    // The splash that ends the level.
    void OnLevelOver() override;
    // ---- Bonus rush, mini-game and level tasks (BoardMiniGame.cpp) ---------------------------------
    RushCounter& GetRushCounter() { return mRush; }
    TaskCounters& GetTaskCounters() { return mTasks; }
    // The mini-game: built with the board from the ui root's "minigame" (null without one).
    KtMiniGame* GetMiniGame() const { return mMiniGame; }
    // Hands the board another mini-game (the HUD's, or null); the board wires its hooks.
    void AttachMiniGame(KtMiniGame* miniGame);
    // A rush token: the running tutorial script's next forced kind, disabled, at the back;
    // without one a random token. Nothing while the tutorial blocks the conveyor (event 6).
    void AddRushToken();
    // Developer key: a random token.
    void AddDebugToken();
    // The running tutorial script's next forced token kind, or -1 (the default: none).
    void SetForcedTokenSource(std::function<int()> next) { mNextForcedToken = std::move(next); }
    // The HUD's redraw of its task icons, called whenever a counter changes.
    void SetTaskIconsRedraw(std::function<void()> redraw) { mTaskIconsRedraw = std::move(redraw); }
    // The escape menu is on screen: clicks on tokens are ignored.
    void SetEscapeMenuCheck(std::function<bool()> visible) { mEscapeMenuVisible = std::move(visible); }

    void OnLevelStart() override;
    // The result of the level follows (LevelResultFlow).
    void OnLevelFinished() override;
    void OnStopPlaying() override;
    void LoadLevelData(XmlNode sceneRoot, XmlNode level) override;
    void UnloadLevelData() override;
    // A click the tutorial allows goes to the heroine.
    void OnItemClicked(KtPickItem* item) override;
    // The heroine keeps only the target she walks to.
    void OnCancelClicks() override;
    void UpdateLevelRules() override;
    // The floor's tables of "cfg\cfg.xml".
    void LoadConfig(XmlNode cfgRoot) override;
    void UnloadConfig() override;
    void OnMoneyChanged() override;
    void OnStageAdvanced() override;
    // No customer can be placed yet: the arrival stays with the flow (the first refusal of each
    // arrival is traced).
    bool SpawnClient(ClientEvent& event) override;
    void OnPause() override {}
    void OnResume() override {}

    // The HUD and the level's music; after the start cutscene, or at once without one.
    void ShowBriefing();
    // Loads the named cutscene into the board's player and shows it.
    void PlayBoardCutscene(const std::string& name);
    // A customer left unhappy in a survival run: one life less.
    void ApplySurvivalLifeLoss();
    int GetSurvivalLives() const { return mSurvivalLives; }
    // A VIP customer left unhappy: the career level ends.
    void SetVipLost() { mVipLost = true; }
    bool IsVipLost() const { return mVipLost; }
    // The player restarted or left the level from the escape menu.
    void SetLevelAbandoned() { mLevelAbandoned = true; }
    bool IsLevelAbandoned() const { return mLevelAbandoned; }
    // The HUD's operations (null: the default, which only traces them). Not owned.
    void SetHud(LevelHud* hud) { mHud = hud; }
    LevelHud& GetHud() { return mHud ? *mHud : mNoHud; }
    // The screens the board owns (null when "cfg\ui.xml" was not given).
    KtComix* GetCutscenePlayer() const { return mComix; }
    KtDialog* GetEscapeMenu() const { return mEscapeMenu; }
    KtDialog* GetUpgradeShop() const { return mUpgradeShop; }
    // The panels around a level: the briefing before it, the debriefings after it.
    KtBoard_Briefing* GetBriefing() const { return mBriefing; }
    KtBoard_Debriefing* GetDebriefing(bool failure = false) const { return failure ? mFailureDebriefing : mDebriefing; }
    KtBoard_Debriefing* GetFailureDebriefing() const { return mFailureDebriefing; }
    // The customer pictures held for the level.
    size_t GetPreloadedPictureCount() const { return mPreloadedPictures.size(); }
    // What follows a finished level: upgrade shop, career record, debriefing.
    LevelResultFlow& GetResultFlow() { return mResultFlow; }

private:
    // The cutscene player's calls into the board.
    class ComixOwner final : public KtComixOwner
    {
    public:
        explicit ComixOwner(KtBoard_Game3& board) : mBoard(board) {}
        void Pause() override;
        void Resume() override;
        void ShowBriefing() override;
        std::string GetStartComixName() const override;
        void ContinueCareer() override;
        bool IsBoxRunning() const override;

    private:
        KtBoard_Game3& mBoard;
    };

    // The screens of "cfg\ui.xml" as children of the board.
    void CreateScreens(const KtUiServices* services, XmlNode uiRoot);
    // Career: every picture of the customers the schedule names, held until the level goes.
    void PreloadClientTextures(XmlNode level);
    TextVarTable& TextVariables();

    std::vector<Kesto::SharedImageHandle> mPreloadedPictures;
    ComixOwner mComixOwner{*this};
    KtComix* mComix = nullptr;
    KtDialog* mEscapeMenu = nullptr;
    KtDialog* mUpgradeShop = nullptr;
    LevelHud mNoHud;
    LevelHud* mHud = nullptr;
    int mSurvivalLives = 0;
    TutorialDirector mTutorial;
    // The rush counter's and the task counters' calls, and the mini-game built from the ui root.
    void InitBonusRush(XmlNode uiRoot);
    // Loading thread: the level's task counters (career) and mini-game parameters.
    void LoadBonusRushLevel(XmlNode level);
    // Level start: the counters reset, the mini-game takes the level's parameters and clears.
    void StartBonusRush();
    void UpdateBonusRush();

    BoardLevelRules mRules{*this};
    RushCounter mRush;
    TaskCounters mTasks;
    MiniGameParams mMiniGameParams;
    KtMiniGame* mMiniGame = nullptr;
    std::function<int()> mNextForcedToken;
    std::function<void()> mTaskIconsRedraw;
    std::function<bool()> mEscapeMenuVisible;
    LevelRules* mPreviousRules = nullptr;
    BonusTargets mNoBonusTargets;
    BonusTargets* mBonusTargets = nullptr;
    GameTimeout mFreezeTimeout{true};
    LevelParams mLevelParams;
    int mShopUpgradeKind = 0;
    bool mGoalReached = false;
    bool mExpertReached = false;
    bool mVipLost = false;
    bool mLevelAbandoned = false;
    // The arrival last refused per kind (standing, seated), so each is traced once.
    std::array<const ClientEvent*, 2> mLastRefused{};
    ProfileStore* mProfiles = nullptr;
    KtBoard_Briefing* mBriefing = nullptr;
    KtBoard_Debriefing* mDebriefing = nullptr;
    KtBoard_Debriefing* mFailureDebriefing = nullptr;
    LevelResultFlow mResultFlow{*this};
};

// The concrete board while it exists, else null.
KtBoard_Game3* GetGameBoard3();
// The application's text-variable table.
TextVarTable& GetTextVariables();
// The value is 0 (a missing value counts as 0).
bool IsValueZero(const int32_t* value);
