#pragma once

// The concrete game board: the game's rules in the board's hooks. The customers, the heroine's
// rules and the screens around a level are not here yet: no customer can be placed, and a level
// start shows the board.

#include "game/board/BoardLevelRules.h"
#include "game/board/BonusTargets.h"
#include "game/board/KtBoard_Game.h"
#include "game/board/LevelResultFlow.h"

#include <array>
#include <cstdint>
#include <string>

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

    void OnLevelStart() override;
    // The upgrade shop after the newest career level, else the result (LevelResultFlow).
    void OnLevelFinished() override { mResultFlow.OnLevelFinished(); }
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
    void OnStageAdvanced() override {}
    // No customer can be placed yet: the arrival stays with the flow (the first refusal of each
    // arrival is traced).
    bool SpawnClient(ClientEvent& event) override;
    void OnPause() override {}
    void OnResume() override {}

    // The panels around a level: the briefing before it, the debriefings after it.
    KtBoard_Briefing* GetBriefing() const { return mBriefing; }
    KtBoard_Debriefing* GetDebriefing() const { return mDebriefing; }
    KtBoard_Debriefing* GetFailureDebriefing() const { return mFailureDebriefing; }
    LevelResultFlow& GetResultFlow() { return mResultFlow; }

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
