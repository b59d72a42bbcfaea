#pragma once

// The concrete game board: the game's rules in the board's hooks. It owns the cutscene player
// and holds as children the panels around a level that the application builds for it (the
// upgrade shop, the briefing and the two debriefings, from "cfg\ui.xml"); the application hands
// it the pause menu. It starts a level with its cutscene or the briefing, holds the customer
// pictures the level's schedule names while it plays, announces the goals, decides when a level
// is over and shows the splash that ends it.

#include "engine/diag/DebugSettings.h"
#include "game/board/BoardClientLink.h"
#include "game/board/BoardHudLink.h"
#include "game/board/BoardLevelRules.h"
#include "game/board/BoardTutorialTargets.h"
#include "game/board/BonusTargets.h"
#include "game/board/CareerScreens.h"
#include "game/board/FloorBonusTargets.h"
#include "game/board/HudTutorialTargets.h"
#include "game/board/KtBoard_Game.h"
#include "game/board/LevelHud.h"
#include "game/board/LevelPanels.h"
#include "game/board/MiniGameParams.h"
#include "game/board/RushCounter.h"
#include "game/board/SurvivalRun.h"
#include "game/board/TaskCounters.h"
#include "game/board/TutorialDirector.h"
#include "game/board/UpgradeCatalogue.h"
#include "game/ui/KtComixOwner.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class KtComix;
class KtDialog;
class KtMiniGame;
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

class KBoard_Hud;

class KtBoard_Game3 : public KtBoard_Game
{
public:
    // uiRoot: the root of "cfg\ui.xml", for the HUD, the mini-game and the cutscene player.
    // panels: builds the panels around a level as the board's children (null: none).
    KtBoard_Game3(const KtUiServices* services, XmlNode uiRoot, LevelPanelMaker* panels = nullptr);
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
    // The profiles the career reads (the application sets its own; tests theirs; null: none).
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
    // the tutorial (null: the board's own, which reach the floor and the HUD).
    void SetBonusTargets(BonusTargets* targets) { mBonusTargets = targets; }
    BonusTargets& GetBonusTargets() { return mBonusTargets ? *mBonusTargets : mNoBonusTargets; }
    // The tutorial of this board's levels; its hints, curtain and tokens go to the targets.
    TutorialDirector& GetTutorial() { return mTutorial; }
    // Null restores the board's own (the mini-game and the rush counter).
    void SetTutorialTargets(TutorialTargets* targets)
    {
        mTutorial.SetTargets(targets ? targets : &mTutorialTargets);
    }

    // Escape opens or closes the level's screens; developer mode adds a few keys.
    void KeyUp(int key) override;
    bool IsComixShown() override;
    // Survival: below 0 lives. Career: a VIP walked out, or nobody is on the floor and both
    // queues are done.
    bool IsLevelOver() override;
    // The splash that ends the level.
    void OnLevelOver() override;
    // ---- Bonus rush, mini-game and level tasks -------------------------------------------------------
    RushCounter& GetRushCounter() { return mRush; }
    TaskCounters& GetTaskCounters() { return mTasks; }
    // The mini-game: built with the board from the ui root's "minigame" (null without one).
    KtMiniGame* GetMiniGame() const { return mMiniGame; }
    // Hands the board another mini-game (the HUD's, or null); the board wires its hooks.
    void AttachMiniGame(KtMiniGame* miniGame);
    // A rush token: the running tutorial script's next forced kind, disabled, at the back;
    // nothing once its forced kinds are all out while it runs; with no such script a random
    // token. Nothing while the tutorial blocks the conveyor (event 6).
    void AddRushToken();
    // The running tutorial script's forced kinds not yet handed out, each disabled at the back.
    void AddForcedTokens();
    // Developer key: a random token.
    void AddDebugToken();
    // The HUD's redraw of its task icons, called whenever a counter changes.
    void SetTaskIconsRedraw(std::function<void()> redraw) { mTaskIconsRedraw = std::move(redraw); }

    // ---- Career, survival and upgrades ---------------------------------------------------------
    // The first functional catalogue entry of the object and name, else the first visual one,
    // is bought (in the flags of the mode of the loaded level).
    bool HasUpgrade(std::string_view object, std::string_view name) const;
    // The upgrade shop opens: in survival the oldest pending stage offer is taken (the HUD's
    // upgrade button goes with the last one); then the entries of the shop's kind on offer, at
    // most six. Returns the count.
    int GetUpgradeOffers(std::vector<UpgradeInfo*>& offers);
    // The shop selects (bought) or deselects an offer: the flag, the skins, the worker. Objects
    // re-skinned while the board stands still join the upgrade preview.
    void ApplyVisualUpgrade(const UpgradeInfo& entry, bool bought);
    // The objects whose upgrade effect the preview is playing (see AdvanceUpgradePreview).
    const std::vector<std::string>& GetUpgradePreview() const { return mUpgradePreview; }
    // Shows the upgrade shop; without one the result follows at once.
    void ShowUpgradeShop();
    // The upgrade shop has closed: a career level not abandoned shows its result.
    void OnUpgradeShopHidden();
    // The program ends between the end of a level not abandoned and the recording of its
    // result: the result is recorded now, once, as the level's finish would record it (nothing
    // is shown), so that the exit save holds it. On the end splash (the level over, the finish
    // not yet run) that is a survival run's hi-score, a career day's record, and for a won
    // newest day also the offer the shop would highlight first. After a won newest career day,
    // with the shop open (shopOpen) the offer it highlights is bought already and the day is
    // recorded as closing the shop records it; on the "upgrade" notice before the shop, the
    // offer the shop highlights first is bought, as opening the shop does, and the notice then
    // opens no shop. A level so recorded finishes with nothing more recorded or shown.
    void RecordResultBeforeExit(bool shopOpen);
    // The player leaves the level from the pause menu while its end splash shows
    // (the level over, the finish not yet run, which then never runs): the result is recorded
    // as on the program's end there, once, and the player's file saved. The day the splash
    // announced is kept, with the one upgrade of a won newest day; otherwise nothing happens.
    void KeepResultOfEndedLevel();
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
    // The screen the level was chosen on comes back with the damaged-data message.
    void OnLevelLoadFailed(const std::string& error) override;
    // The result of the level follows: the upgrade shop, then the record and the debriefing.
    void OnLevelFinished() override;
    void OnStopPlaying() override;
    void LoadLevelData(XmlNode sceneRoot, XmlNode level) override;
    void UnloadLevelData() override;
    // A click the tutorial allows goes to the heroine.
    void OnItemClicked(KtPickItem* item) override;
    bool TakesClickOn(const KtPickItem& item) const override;
    // The heroine keeps only the target she walks to.
    void OnCancelClicks() override;
    void UpdateLevelRules() override;
    // The floor's tables of "cfg\cfg.xml".
    void LoadConfig(XmlNode cfgRoot) override;
    void UnloadConfig() override;
    void OnMoneyChanged() override;
    void OnStageAdvanced() override;
    // Places the arrival on a free customer: a "client" on a standing one, a "family" at a
    // table, with patience 100, while the tutorial lets customers in. Refused, the arrival stays
    // with the flow (the first refusal of each arrival is traced).
    bool SpawnClient(ClientEvent& event) override;
    // The arrivals of the frame; then, when a lesson that waits for guests and lets them in got
    // none because no place was free, and none will come free, the lesson goes on as if one had
    // come.
    void UpdateClientFlow() override;
    // A lesson waits for guests and lets them in.
    bool LessonWaitsForGuests() const;
    // A standing place (or a table) is free or will come free on its own: a customer object is
    // in the pool, or a customer present is eating or on the way out.
    bool PlaceMayComeFree(bool seated) const;
    void OnPause() override {}
    void OnResume() override {}
    // The board's update, then the upgrade preview's.
    void Update() override;

    // The HUD and the level's music; after the start cutscene, or at once without one.
    void ShowBriefing();
    // Loads the named cutscene into the board's player and shows it.
    void PlayBoardCutscene(const std::string& name);
    // The HUD's operations (null: the default, which only traces them). Not owned.
    void SetHud(LevelHud* hud) { mHud = hud; }
    LevelHud& GetHud() { return mHud ? *mHud : mNoHud; }
    // The head-up display built from "cfg\ui.xml" (the named child "hud"; null without the ui
    // root) and what it asks of the board.
    KBoard_Hud* GetHudDialog() const { return mHudDialog; }
    // The HUD's achievement (task) icon with this 1-based index, for the developer's widget
    // nudger; null without a HUD or out of range.
    KtCandyWidget* GetHudAchievementIcon(int index) const;
    BoardHudLink& GetHudLink() { return mHudLink; }
    // The cutscene player the board owns (null when "cfg\ui.xml" was not given).
    KtComix* GetCutscenePlayer() const { return mComix; }
    // The panels around a level, the board's children (null when not built): the briefing
    // before it, the debriefings after it.
    KtCandyWidget* GetBriefing() const { return mPanels.briefing; }
    KtCandyWidget* GetDebriefing(bool failure = false) const
    {
        return failure ? mPanels.failureDebriefing : mPanels.debriefing;
    }
    KtCandyWidget* GetFailureDebriefing() const { return mPanels.failureDebriefing; }
    // The customer pictures held for the level.
    size_t GetPreloadedPictureCount() const { return mPreloadedPictures.size(); }
    // The player restarted or left the level from the pause menu.
    void SetLevelAbandoned(bool abandoned = true) { mLevelAbandoned = abandoned; }
    bool IsLevelAbandoned() const { return mLevelAbandoned; }
    // The upgrade shop, the board's named child "upgrade" (null when not built).
    KtCandyWidget* GetUpgradeShop() const { return mPanels.shop; }
    // The pause menu lies above the board, outside it; the application hands it over.
    void SetEscapeMenu(KtCandyWidget* menu) { mEscapeMenu = menu; }
    KtCandyWidget* GetEscapeMenu() const { return mEscapeMenu; }

private:
    // While the board cannot play (the shop, the debriefing after it) its items are not
    // updated, so an upgrade effect the shop starts would keep its first frame: the blink of
    // the sample data starts fully transparent, and the new look would never show. The effects
    // of the re-skinned objects are advanced here by the update step until the board plays
    // again, when the items' own update carries them on.
    void AdvanceUpgradePreview();
    // The career record update of the finished level (the player's file is not saved here);
    // returns the result code.
    int RecordCareerResult();
    // On the end splash (the level over, not yet finished, not abandoned, not yet recorded):
    // the result as the finish would record it (a won newest day's with the offer the shop
    // highlights first); the player's file is not saved here. False when not on the splash.
    bool RecordPendingFinish();
    // The finished level offers an upgrade: a newest career day won, no VIP lost.
    bool GrantsUpgrade() const;
    // The offer the upgrade shop highlights first on opening is bought.
    void BuyFirstOffer();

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

    // The panels the maker built, then the cutscene player, as children of the board.
    void AddPanels();
    // Career: every picture of the customers the schedule names, held until the level goes.
    void PreloadClientTextures(XmlNode level);
    TextVarTable& TextVariables();

    std::vector<Kesto::SharedImageHandle> mPreloadedPictures;
    ComixOwner mComixOwner{*this};
    KtComix* mComix = nullptr;
    LevelHud mNoHud;
    LevelHud* mHud = nullptr;
    TutorialDirector mTutorial;
    BoardTutorialTargets mTutorialTargets{*this};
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
    std::function<void()> mTaskIconsRedraw;
    LevelRules* mPreviousRules = nullptr;
    BoardClientLink mClientLink{*this};
    ClientBoard* mPreviousClientBoard = nullptr;
    // Without other targets the chain bonuses and overrides reach the floor and the HUD.
    FloorBonusTargets mNoBonusTargets;
    BoardHudLink mHudLink{*this};
    HudTutorialTargets mHudTutorialTargets{*this};
    KBoard_Hud* mHudDialog = nullptr;
    BonusTargets* mBonusTargets = nullptr;
    GameTimeout mFreezeTimeout{true};
    LevelParams mLevelParams;
    int mShopUpgradeKind = 0;
    // The names of the objects a visual upgrade re-skinned while the board could not play.
    std::vector<std::string> mUpgradePreview;
    bool mGoalReached = false;
    bool mExpertReached = false;
    bool mVipLost = false;
    bool mLevelAbandoned = false;
    // The "upgrade" notice of a won newest career day waits for its answer; the shop follows it.
    bool mUpgradeNoticeOpen = false;
    // The level's result is recorded before its finish or its shop would record it: by the
    // program's end (on the end splash or the notice) or by the pause menu on the end splash.
    bool mRecordedEarly = false;
    // The arrival last refused per kind (standing, seated), so each is traced once.
    std::array<const ClientEvent*, 2> mLastRefused{};
    // An arrival due in this frame found no free place.
    bool mArrivalRefused = false;
    ProfileStore* mProfiles = nullptr;
    LevelPanels mPanels;

    // Career, survival and upgrades.
    ProfileStore* Profiles() const;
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
    KtCandyWidget* mEscapeMenu = nullptr;
};

// The concrete board while it exists, else null.
KtBoard_Game3* GetGameBoard3();
// The developer keys that reach the concrete board's mini-game (a random token) and level tasks
// (restart); they do nothing while no board exists.
void AddBoardDebugHooks(DebugSettings::Hooks& hooks);
// For the developer tools: the item under the mouse on the board.
KtPickItem* GetBoardHoveredItem();
// The n-th tutorial hint dialog of the board's HUD counted from 1; null without a board, a HUD,
// or for n outside 1..count (developer tools).
KtCandyWidget* GetHudTutorialDialog(int n);
// The hint dialogs' buttons: key 11 on the board's director. The HUD's skip button (and the
// developer key) skip the board's tutorial. Nothing without a board.
void OnTutorialButtonClicked();
void SkipTutorial();
// The application's text-variable table.
TextVarTable& GetTextVariables();
// The value is 0 (a missing value counts as 0).
bool IsValueZero(const int32_t* value);
