#pragma once

// The concrete game board: the game's rules in the board's hooks. The customers, the heroine's
// rules and the screens around a level are not here yet: no customer can be placed, and a level
// start shows the board.

#include "game/board/BoardLevelRules.h"
#include "game/board/BonusTargets.h"
#include "game/board/CareerScreens.h"
#include "game/board/KtBoard_Game.h"
#include "game/board/SurvivalRun.h"
#include "game/board/UpgradeCatalogue.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

    // ---- Career, survival and upgrades (KtBoard_Game3Career.cpp) ------------------------------
    // The first functional catalogue entry of the object and name, else the first visual one,
    // is bought (in the flags of the mode of the loaded level).
    bool HasUpgrade(std::string_view object, std::string_view name) const;
    // The upgrade shop opens: in survival the oldest pending stage offer is taken (the HUD's
    // upgrade button goes with the last one); then the entries of the shop's kind on offer, at
    // most six. Returns the count.
    int GetUpgradeOffers(std::vector<UpgradeInfo*>& offers);
    // The shop selects (bought) or deselects an offer: the flag, the skins, the worker.
    void ApplyVisualUpgrade(const UpgradeInfo& entry, bool bought);
    // Shows the upgrade shop; without one the result follows at once.
    void ShowUpgradeShop();
    // The upgrade shop has closed: a career level not abandoned shows its result.
    void OnUpgradeShopHidden();
    // Survival: an unhappy customer costs a life; the HUD shows the lives while they stay >= 0.
    void ApplySurvivalLifeLoss();
    int GetSurvivalLives() const { return mSurvivalRun.GetLives(); }
    // Survival: the lives have fallen below 0.
    bool IsSurvivalOver() const { return mSurvival && mSurvivalRun.IsOver(); }
    // The result of the finished level into the player's file (career record or survival
    // hi-score), the screen that follows, then the file is saved.
    void ShowLevelResult();
    // A VIP customer left unhappy: the career level fails and grants no upgrade.
    void SetVipLost() { mVipLost = true; }
    bool IsVipLost() const { return mVipLost; }
    // The level tasks as they stand (type 0..4); unset, no task counts as done.
    void SetTaskQuery(std::function<bool(int type)> query) { mTaskQuery = std::move(query); }
    // The screens the bookkeeping shows (null: the defaults, which only trace).
    void SetCareerScreens(CareerScreens* screens) { mCareerScreens = screens; }
    CareerScreens& GetCareerScreens() { return mCareerScreens ? *mCareerScreens : mNoCareerScreens; }
    UpgradeCatalogue& GetUpgradeCatalogue() { return mUpgrades; }
    SurvivalRun& GetSurvivalRun() { return mSurvivalRun; }

    void OnLevelStart() override;
    void OnLevelFinished() override;
    void OnStopPlaying() override {}
    void LoadLevelData(XmlNode sceneRoot, XmlNode level) override;
    void UnloadLevelData() override;
    // A click the tutorial allows goes to the heroine.
    void OnItemClicked(KtPickItem* item) override;
    // The heroine keeps only the target she walks to.
    void OnCancelClicks() override;
    void UpdateLevelRules() override {}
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

private:
    BoardLevelRules mRules{*this};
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

    // Career, survival and upgrades.
    ProfileStore* Profiles() const;
    TextVarTable& TextVars();
    // Survival: the stage offers; career: the shop kind; both: the bought upgrades applied.
    void LoadSurvivalStages(XmlNode level);
    void ApplyBoughtUpgrades();
    // Level start: a survival run's lives, offers and flags.
    void StartModeState();
    UpgradeCatalogue mUpgrades;
    SurvivalRun mSurvivalRun;
    CareerScreens mNoCareerScreens;
    CareerScreens* mCareerScreens = nullptr;
    std::function<bool(int type)> mTaskQuery;
};

// The concrete board while it exists, else null.
KtBoard_Game3* GetGameBoard3();
// The application's text-variable table.
TextVarTable& GetTextVariables();
// The value is 0 (a missing value counts as 0).
bool IsValueZero(const int32_t* value);
