#include "game/board/KtBoard_Game3.h"

#include "engine/app/KestoAppBase.h"
#include "engine/diag/DebugSettings.h"
#include "game/board/CafeDay.h"
#include "game/board/ChainBonus.h"
#include "game/board/ClientPictures.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtMiniGame.h"
#include "game/board/LevelEnd.h"
#include "game/board/LevelOverrides.h"
#include "game/floor/BossParams.h"
#include "game/floor/CharacterDef.h"
#include "game/floor/ClientEvent.h"
#include "game/floor/ClientParams.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtClientSit.h"
#include "game/floor/KtClientStand.h"
#include "game/floor/KtMoveItem.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/LevelBonusValues.h"
#include "game/floor/LevelRules.h"
#include "game/floor/PeriodTimeouts.h"
#include "game/floor/ProductCode.h"
#include "game/floor/WorkerParams.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtMusic.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/LocTable.h"
#include "game/shell/PlayTrace.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/XmlStrictNumbers.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtDialog.h"
#include "game/ui/ScreenWidgets.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

std::atomic<KtBoard_Game3*> gBoard3{nullptr};

// The tutorial's keys: the player's clicks on the floor, and a click handed to the heroine.
constexpr int kTutorialClicks = 7;
constexpr int kTutorialClickHanded = 2;

// Virtual-key codes of the keys the board acts on.
constexpr int kKeyN = 'N';
constexpr int kKeyF8 = 0x77;
constexpr int kKeyF9 = 0x78;
constexpr int kKeyF10 = 0x79;
constexpr int kKeyF11 = 0x7A;

// The developer key N: money that passes every goal.
constexpr int kDeveloperMoney = 10000;

// The tutorial's event that gates the conveyor and the rush tokens, and the one a chain bonus
// fires.
constexpr int kTutorialKeyConveyor = 6;
constexpr int kTutorialKeyChainBonus = 6;

// Escape during a level: with none of the level's dialogs open (openDialogs: the shop, the
// cutscene player, the briefing, the debriefings) the pause menu opens; otherwise the menu closes
// when open and each of closeDialogs is hidden when visible.
void EscapeDuringLevel(KtCandyWidget* menu, std::initializer_list<KtCandyWidget*> openDialogs,
                       std::initializer_list<KtCandyWidget*> closeDialogs)
{
    bool dialogOpen = menu && menu->mVisible;
    for (const KtCandyWidget* dialog : openDialogs)
        dialogOpen = dialogOpen || (dialog && dialog->mVisible);
    if (!dialogOpen) {
        if (menu)
            menu->Show();
        return;
    }
    if (menu && menu->mVisible)
        menu->Hide();
    for (KtCandyWidget* dialog : closeDialogs)
        if (dialog && dialog->mVisible)
            dialog->Hide();
}

void TraceBoard(const std::string& event)
{
    if (PlayTraceOn())
        PlayTrace("board", event);
}

void LoadBossTable(XmlNode cfgRoot)
{
    LoadBossParams(cfgRoot);
}

void UnloadBossTable()
{
    UnloadBossParams();
}

KtMoveItem* Heroine()
{
    return dynamic_cast<KtMoveItem*>(GetHeroine());
}

} // namespace

KtBoard_Game3* GetGameBoard3()
{
    return gBoard3.load();
}

KtCandyWidget* KtBoard_Game3::GetHudAchievementIcon(int index) const
{
    if (!mHudDialog || index < 1 || index > KBoard_Hud::kTaskKinds)
        return nullptr;
    return mHudDialog->GetTaskIcon(index - 1).icon;
}

KtPickItem* GetBoardHoveredItem()
{
    KtBoard_Game3* board = GetGameBoard3();
    return board ? board->GetHoveredItem() : nullptr;
}

KtCandyWidget* GetHudTutorialDialog(int n)
{
    const KtBoard_Game3* board = GetGameBoard3();
    const KBoard_Hud* hud = board ? board->GetHudDialog() : nullptr;
    if (!hud || n < 1 || n > int(hud->GetHints().size()))
        return nullptr;
    return hud->GetHints()[size_t(n - 1)];
}

void OnTutorialButtonClicked()
{
    if (KtBoard_Game3* board = GetGameBoard3())
        board->GetTutorial().FireEvent(TutorialEventKey::HintButton);
}

void SkipTutorial()
{
    if (KtBoard_Game3* board = GetGameBoard3())
        board->GetTutorial().Skip();
}

void AddBoardDebugHooks(DebugSettings::Hooks& hooks)
{
    hooks.addMiniGameToken = [] {
        if (KtBoard_Game3* board = GetGameBoard3())
            board->AddDebugToken();
    };
    hooks.restartTasks = [] {
        if (KtBoard_Game3* board = GetGameBoard3())
            board->GetTaskCounters().Restart();
    };
}

TextVarTable& GetTextVariables()
{
    return GetTextVarTable();
}

bool IsValueZero(const int32_t* value)
{
    return value == nullptr || *value == 0;
}

KtBoard_Game3::KtBoard_Game3(const KtUiServices* services, XmlNode uiRoot, LevelPanelMaker* panels)
    : KtBoard_Game(services)
{
    gBoard3.store(this);
    mPreviousRules = SetLevelRules(&mRules);
    // The pausable timeouts stand still while the tutorial holds all input.
    GameClock::SetEventGate([](int key) { return GetLevelRules().IsTutorialEventAllowed(key); });
    mPreviousClientBoard = SetClientBoard(&mClientLink);
    // A customer without its parameter record could not run: the flow leaves its arrivals out.
    mFlow.SetSkinCheck([](const std::string& skin) { return FindClientParams(skin) != nullptr; });
    mTutorial.SetTargets(&mTutorialTargets);
    // The board's widgets in the order they are built: the cutscene player, the HUD, the menus
    // (the pause menu and the upgrade shop), the mini-game, the briefing and the debriefings. A
    // damaged ui.xml is reported in this order.
    KtCandyWidget* shop = nullptr;
    if (uiRoot) {
        mComix = new KtComix(this);
        mComix->SetOwner(&mComixOwner);
        mComix->LoadByName(uiRoot, "comix_ui");
        mHudDialog = new KBoard_Hud(this, services, uiRoot, &mHudLink);
        AddNamedChild("hud", mHudDialog);
        if (panels)
            shop = panels->MakeMenus(*this, services, uiRoot);
    }
    // The mini-game joins the HUD as its child "minigame" before the hints are raised, so the
    // hints that point at its tokens draw over the conveyor.
    InitBonusRush(uiRoot);
    if (mHudDialog) {
        mHudDialog->RaiseHints();
        SetHud(mHudDialog);
        mNoBonusTargets.SetHud(mHudDialog);
        mHudLink.taskCounters = &mTasks;
        SetTaskIconsRedraw([this] { mHudDialog->UpdateTaskIcons(); });
        mHudLink.skipTutorial = [this] { mTutorial.Skip(); };
        mHudLink.showEscapeMenu = [this] {
            if (mEscapeMenu)
                mEscapeMenu->Show();
        };
        mHudLink.upgradeOfferPending = [this] { return mSurvival && mSurvivalRun.HasPendingOffer(); };
        mHudLink.showUpgradeShop = [this] { ShowUpgradeShop(); };
        mHudTutorialTargets.SetHud(mHudDialog);
        SetTutorialTargets(&mHudTutorialTargets);
        if (panels)
            mPanels = panels->MakeDialogs(*this, services, uiRoot);
        mPanels.shop = shop;
        AddPanels();
    }
    // The result of a level records the tasks as the counters stand.
    SetTaskQuery([this](int type) { return mTasks.IsTaskDone(type, mMoney, mLevelParams.expertGoal); });
}

void KtBoard_Game3::AddPanels()
{
    const std::pair<const char*, KtCandyWidget*> children[] = {
        {"upgrade", mPanels.shop},
        {"briefingdlg", mPanels.briefing},
        {"debriefing_dialog", mPanels.debriefing},
        {"debriefing_dialog_fail", mPanels.failureDebriefing},
    };
    // Closed, the panels need no updates (see KtCandyWidget::SetRestWhileHidden).
    for (const auto& [name, panel] : children)
        if (panel)
            panel->SetRestWhileHidden(true);
    for (const auto& [name, panel] : children)
        if (panel)
            AddNamedChild(name, panel);
    // The cutscene player, built first, is added last, so it is drawn above everything. The
    // pause menu lies outside the board; the application hands it over.
    AddNamedChild("comix", mComix);
}

KtBoard_Game3::~KtBoard_Game3()
{
    // The player is deleted with the board's children, after this board's members.
    if (mComix)
        mComix->SetOwner(nullptr);
    // The level goes while this board's hooks still exist.
    JoinLoadingThread();
    ClearLevel();
    KtBoard_Game3* self = this;
    gBoard3.compare_exchange_strong(self, nullptr);
    if (&GetLevelRules() == &mRules)
        SetLevelRules(mPreviousRules);
    if (!GetGameBoard3())
        GameClock::SetEventGate(nullptr);
    if (&GetClientBoard() == &mClientLink)
        SetClientBoard(mPreviousClientBoard);
}

// ---- Configuration and level data ---------------------------------------------------------------

bool KtBoard_Game3::TakesClickOn(const KtPickItem& item) const
{
    LevelRules& rules = GetLevelRules();
    return rules.IsTutorialEventAllowed(kTutorialClicks) && rules.IsTutorialItemAllowed(item.GetName());
}

void KtBoard_Game3::OnItemClicked(KtPickItem* item)
{
    // The tutorial drops a click on an item it holds back.
    if (!item || !TakesClickOn(*item))
        return;
    LevelRules& rules = GetLevelRules();
    if (KtMoveItem* heroine = Heroine()) {
        heroine->QueueTarget(item);
        rules.FireTutorialEvent(kTutorialClickHanded);
    }
}

void KtBoard_Game3::OnCancelClicks()
{
    if (!GetLevelRules().IsTutorialEventAllowed(kTutorialClicks))
        return;
    if (KtMoveItem* heroine = Heroine())
        heroine->DropQueuedTargets();
}

void KtBoard_Game3::LoadConfig(XmlNode cfgRoot)
{
    LoadCharacterDefs(cfgRoot);
    LoadWorkersConfig(cfgRoot);
    LoadClientsConfig(cfgRoot);
    LoadPeriodItems(cfgRoot);
    LoadBossTable(cfgRoot);
    LoadLevelBonusValues(cfgRoot);
    mRush.Load(cfgRoot);
    mUpgrades.Load(cfgRoot);
    mVipLost = false;
    mLevelAbandoned = false;
}

void KtBoard_Game3::UnloadConfig()
{
    UnloadCharacterDefs();
    UnloadWorkerTable();
    UnloadClientTable();
    UnloadPeriodItemTable();
    UnloadBossTable();
}

void KtBoard_Game3::LoadLevelData(XmlNode sceneRoot, XmlNode level)
{
    mLevelParams = LevelParams();
    // The scene names the skins of its upgradable objects, and a career day its two goals: a
    // document without them is damaged. A goal the day gives is taken as it is, 0 included.
    if (XmlNode param = XmlRequireChild(sceneRoot, "param", {"upgrade_skin", "default_skin"})) {
        XmlGetAttrStringA(param, "upgrade_skin", mLevelParams.upgradeSkin);
        XmlGetAttrStringA(param, "default_skin", mLevelParams.defaultSkin);
    }
    if (XmlNode params =
            mSurvival ? level.child("params") : XmlRequireChild(level, "params", {"normal", "expert"})) {
        XmlGetAttrIntSigned(params, "normal", mLevelParams.normalGoal);
        XmlGetAttrIntSigned(params, "expert", mLevelParams.expertGoal);
    }
    LoadSurvivalStages(level);
    LoadLevelOverrides(level, GetBonusTargets());
    LoadBonusRushLevel(level);
    PreloadClientTextures(level);
}

void KtBoard_Game3::PreloadClientTextures(XmlNode level)
{
    if (mSurvival)
        return;
    Kesto::KestoAppBase* app = GetServices().app;
    if (!app)
        app = Kesto::GetApp();
    if (!app)
        return;
    for (const std::string& name : ClientPictureNames(level))
        mPreloadedPictures.push_back(app->GetSharedImage(name, ""));
}

void KtBoard_Game3::UnloadLevelData()
{
    mUpgradePreview.clear();
    mPreloadedPictures.clear();
    SetHeroine(nullptr);
    SetBonusItem(nullptr);
    mLastRefused = {};
    RestoreLevelOverrides(GetBonusTargets());
    DetachWorkerParams();
    mUpgrades.Bind(nullptr);
}

// ---- Queries ------------------------------------------------------------------------------------

bool KtBoard_Game3::IsNewestCareerLevel() const
{
    ProfileStore* profiles = Profiles();
    return mShopUpgradeKind != 0 && profiles && mLevelNumber == profiles->GetProfile().progress;
}

int KtBoard_Game3::DetectCafe() const
{
    return ::DetectCafe(mLevelNumber, mSurvival);
}

int KtBoard_Game3::DetectDay() const
{
    return ::DetectDay(mLevelNumber, mSurvival, mStage);
}

// ---- Play ---------------------------------------------------------------------------------------

TextVarTable& KtBoard_Game3::TextVariables()
{
    return GetServices().textVars ? *GetServices().textVars : GetTextVariables();
}

void KtBoard_Game3::OnLevelLoadFailed(const std::string& error)
{
    Hide();
    GetCareerScreens().ShowLevelLoadFailure(mSurvival, error);
}

void KtBoard_Game3::OnLevelStart()
{
    StartBonusRush();
    mGoalReached = false;
    mExpertReached = false;
    mVipLost = false;
    mLevelAbandoned = false;
    mRecordedEarly = false;
    LevelHud& hud = GetHud();
    hud.Reset(mSurvival);
    StartModeState();
    TextVarTable& textVars = TextVariables();
    if (mSurvival) {
        textVars.SetInt("normal", GetStageTarget());
        hud.HideTutorialPanel();
    } else {
        textVars.SetInt("normal", mLevelParams.normalGoal);
        textVars.SetInt("expert", mLevelParams.expertGoal);
        mTutorial.StartForLevel(mLevelNumber);
    }
    textVars.SetInt("cafe", DetectCafe());
    textVars.SetInt("day", DetectDay());
    Show();
    if (DebugSettings::NoComix() || mOnStartComix.empty() || !mComix)
        ShowBriefing();
    else
        PlayBoardCutscene(mOnStartComix);
}

void KtBoard_Game3::ShowBriefing()
{
    GetHud().Show();
    if (mPanels.briefing)
        mPanels.briefing->Show();
    static const char* const kMusic[] = {"level1", "level2", "level3"};
    const int cafe = DetectCafe();
    if (cafe >= 1 && cafe <= 3) {
        if (KtMusic* music = GetMusic())
            music->Change(kMusic[cafe - 1]);
    }
    TraceBoard("briefing");
}

void KtBoard_Game3::PlayBoardCutscene(const std::string& name)
{
    TraceBoard("cutscene " + name);
    if (!mComix)
        return;
    mComix->Load(name);
    // A player already on the screen shows the new cutscene without taking a second pause.
    if (!mComix->mVisible || mComix->IsHideRunning())
        mComix->Show();
}

bool KtBoard_Game3::IsComixShown()
{
    return mComix && mComix->mVisible;
}

bool KtBoard_Game3::IsLevelOver()
{
    LevelEndState state;
    state.survival = mSurvival;
    state.lives = mSurvivalRun.GetLives();
    state.vipLost = mVipLost;
    state.customersPresent = !PresentCustomers::All().empty();
    state.queuesDone = KtBoard_Game::IsLevelOver();
    return IsLevelEnded(state);
}

void KtBoard_Game3::OnLevelOver()
{
    LevelEndState state;
    state.survival = mSurvival;
    state.vipLost = mVipLost;
    state.money = mMoney;
    state.normalGoal = mLevelParams.normalGoal;
    const EndSplash splash = ChooseEndSplash(state);
    if (!splash.causeText.empty()) {
        const LocTable* loc = GetServices().loc;
        TextVariables().SetText("fail_cause", loc ? loc->GetString(splash.causeText) : std::u16string());
    }
    TraceBoard("end splash " + splash.name);
    KtCandyWidget* widget = GetHud().FindSplash(splash.name);
    if (!widget)
        return;
    widget->SetVisible(false);
    if (Kesto::WidgetContainer* parent = widget->GetParent())
        parent->RaiseToTop(widget);
    widget->Show();
    widget->ShowChildren();
}

void KtBoard_Game3::OnStopPlaying()
{
    LevelHud& hud = GetHud();
    hud.Hide();
    hud.HideTransientParts();
    mTutorial.Reset();
    mSurvivalRun.ClearPendingOffers();
}

void KtBoard_Game3::KeyUp(int key)
{
    KtBoard_Game::KeyUp(key);
    if (key == kKeyEscape) {
        // Only a level on screen has a pause menu: a result that closes after its day was left
        // for the book hands the keyboard back to the hidden board, and Escape on the book
        // then belongs to the book.
        if (!mVisible)
            return;
        // With a screen of the level open the pause menu stays shut; Escape closes the briefing
        // and the debriefings (a finished day then stays on the board until the pause menu
        // leads on). The shop and the cutscene close only by their own buttons.
        EscapeDuringLevel(mEscapeMenu,
                          {mPanels.shop, mComix, mPanels.briefing, mPanels.debriefing, mPanels.failureDebriefing},
                          {mPanels.briefing, mPanels.debriefing, mPanels.failureDebriefing});
        return;
    }
    if (!DebugSettings::IsEnabled())
        return;
    switch (key) {
    case kKeyN:
        // A cheat: only with cheats allowed.
        if (!DebugSettings::AllowCheats())
            break;
        AddMoney(kDeveloperMoney);
        FinishLevel();
        break;
    case kKeyF8:
        if (DebugSettings::DbgUpgradeType() == "None")
            break;
        mShopUpgradeKind = DebugSettings::DbgUpgradeType() == "Vis" ? 2 : 1;
        GetCareerScreens().RunMessage("upgrade");
        if (mPanels.shop)
            mPanels.shop->Show();
        break;
    case kKeyF9:
        ApplyMiniGameBonus(1, 1);
        break;
    case kKeyF10:
        ApplyMiniGameBonus(2, 1);
        break;
    case kKeyF11:
        mTutorial.Skip();
        break;
    default:
        break;
    }
}

void KtBoard_Game3::UpdateLevelRules()
{
    UpdateBonusRush();
    mTutorial.Update(frameTime);
}

void KtBoard_Game3::OnMoneyChanged()
{
    if (mSurvival)
        return;
    // One change announces one goal: money past both goals announces the expert goal at the
    // next change.
    if (!mGoalReached && mMoney >= mLevelParams.normalGoal) {
        mGoalReached = true;
        TraceBoard("goal reached");
        GetHud().ShowGoalSplash();
    } else if (mGoalReached && !mExpertReached && mMoney >= mLevelParams.expertGoal) {
        mExpertReached = true;
        TraceBoard("expert reached");
        GetHud().ShowExpertSplash();
    }
}

// ---- The cutscene player's calls ----------------------------------------------------------------

void KtBoard_Game3::ComixOwner::Pause()
{
    mBoard.Pause();
}

void KtBoard_Game3::ComixOwner::Resume()
{
    mBoard.Resume();
}

void KtBoard_Game3::ComixOwner::ShowBriefing()
{
    mBoard.ShowBriefing();
}

std::string KtBoard_Game3::ComixOwner::GetStartComixName() const
{
    return mBoard.GetOnStartComix();
}

void KtBoard_Game3::ComixOwner::ContinueCareer()
{
    // Any cutscene but the start one is made invisible without its hide step: the pause it
    // took when it showed is given back here, or the next level would never play.
    mBoard.Resume();
    // The finishing cutscene has ended: the debriefing starts the next level.
    TraceBoard("continue career");
    mBoard.GetCareerScreens().FinishingCutsceneEnded();
}

bool KtBoard_Game3::ComixOwner::IsBoxRunning() const
{
    const BoardHost* host = mBoard.GetHost();
    return host && host->IsBoxRunning();
}

bool KtBoard_Game3::LessonWaitsForGuests() const
{
    return mTutorial.WaitsFor(TutorialEventKey::ClientArrived) &&
           GetLevelRules().IsTutorialEventAllowed(TutorialEventKey::TrayUsed);
}

bool KtBoard_Game3::PlaceMayComeFree(bool seated) const
{
    // A customer object in the pool is free, or will be when its pause after the last guest ends.
    if (!(seated ? GetSittingPool() : GetStandingPool()).empty())
        return true;
    for (const KtClient* client : GetPresentClients())
        if ((dynamic_cast<const KtClientSit*>(client) != nullptr) == seated &&
            (client->GetState() == KtClient::kEating || client->GetState() == KtClient::kAbsent))
            return true;
    return false;
}

void KtBoard_Game3::UpdateClientFlow()
{
    mArrivalRefused = false;
    KtBoard_Game::UpdateClientFlow();
    if (mSurvival || !mArrivalRefused || !LessonWaitsForGuests())
        return;
    // A lesson that waits for guests while an arrival due finds no place would wait for good
    // when no place that an arrival still to come could take will come free: the guests holding
    // them wait for service, which the lessons' held clicks no longer let the player give, and
    // keep their patience. A guest the player left unserved before the lesson is enough for that.
    // The lesson goes on as if the guest had come; the guest comes once a place is free.
    bool stuck = true;
    for (int queue = 0; queue < 2; ++queue)
        if (!mFlow.IsQueueDone(queue) && PlaceMayComeFree(queue == 1))
            stuck = false;
    if (stuck) {
        if (PlayTraceOn())
            PlayTrace("board", "lesson goes on: no place for the guest");
        GetLevelRules().FireTutorialEvent(TutorialEventKey::ClientArrived);
    }
}

bool KtBoard_Game3::SpawnClient(ClientEvent& event)
{
    LevelRules& rules = GetLevelRules();
    // The tutorial lets customers in one at a time.
    if (!rules.IsTutorialEventAllowed(TutorialEventKey::TrayUsed))
        return false;
    // Only a "family" is seated: a "client" waits for a standing place.
    bool placed = false;
    if (event.type == "client")
        placed = SpawnStandingClient(event, 0, 100.0f);
    else if (event.type == "family")
        placed = SpawnSittingGroup(event, 0, 100.0f);
    const ClientEvent*& last = mLastRefused[event.type == "family" ? 1 : 0];
    if (PlayTraceOn() && (placed || &event != last)) {
        std::string line = "spawn " + event.type;
        for (const std::string& person : event.persons)
            if (!person.empty())
                line += " " + person;
        if (event.vip)
            line += " vip";
        PlayTrace("board", line + (placed ? "" : " refused"));
    }
    if (placed) {
        last = nullptr;
        rules.FireTutorialEvent(TutorialEventKey::ClientArrived);
        return true;
    }
    last = &event;
    mArrivalRefused = true;
    return false;
}

// ---- Bonus rush, mini-game and level tasks ------------------------------------------------------
// The board owns the rush counter, the task counters and the mini-game, and wires them to each
// other, to the chain bonus and to the tutorial.

void KtBoard_Game3::InitBonusRush(XmlNode uiRoot)
{
    RushCounter::Hooks rush;
    rush.addRushToken = [this] { AddRushToken(); };
    rush.fireTutorialEvent = [](int key) { GetLevelRules().FireTutorialEvent(key); };
    mRush.SetHooks(std::move(rush));

    TaskCounters::Hooks tasks;
    tasks.taskComplete = [this] {
        if (PlayTraceOn())
            PlayTrace("board", "task complete");
        if (KtSoundManager* sounds = GetServices().sounds)
            sounds->PlaySound("task_complete");
    };
    tasks.iconsChanged = [this] {
        if (mTaskIconsRedraw)
            mTaskIconsRedraw();
    };
    mTasks.SetHooks(std::move(tasks));

    // A ui document without the dialog plays without a mini-game, as the HUD skips the
    // children its document lacks.
    if (!uiRoot || !uiRoot.find_child_by_attribute("element", "name", "minigame"))
        return;
    // The mini-game lives in the HUD when the board has one, else on the board itself; the widget
    // tree owns it either way.
    KtCandyWidget* host = GetChild("hud");
    if (!host)
        host = this;
    auto* miniGame = new KtMiniGame(host, nullptr, uiRoot);
    host->AddNamedChild("minigame", miniGame);
    AttachMiniGame(miniGame);
}

void KtBoard_Game3::AttachMiniGame(KtMiniGame* miniGame)
{
    mMiniGame = miniGame;
    if (!miniGame)
        return;
    KtMiniGame::Hooks hooks;
    hooks.applyBonus = [this](int kind, int strength) { ApplyMiniGameBonus(kind, strength); };
    hooks.taskRemaining = [this](int kind) { return mTasks.GetRemaining(kind); };
    hooks.taskLoaded = [this](int kind) { return mTasks.GetLoaded(kind); };
    hooks.countDownTask = [this](int kind) { mTasks.CountDown(kind); };
    // Tokens take no click while the pause menu is on screen.
    hooks.escapeMenuVisible = [this] { return mEscapeMenu && mEscapeMenu->mVisible; };
    miniGame->SetHooks(std::move(hooks));
}

void KtBoard_Game3::AddRushToken()
{
    if (!mMiniGame || !GetLevelRules().IsTutorialEventAllowed(kTutorialKeyConveyor))
        return;
    const int forced = mTutorial.NextForcedToken();
    if (forced >= 0) {
        if (PlayTraceOn())
            PlayTrace("board", "rush token " + std::to_string(forced) + " forced");
        mMiniGame->AddToken(forced, false, false);
        return;
    }
    // While a script that hands out tokens runs, its belt holds its tokens only: a random token,
    // clickable, could join them into a chain of its own, and a coin chain's lesson would
    // replace the script before its last notes.
    if (mTutorial.HandsOutTokens())
        return;
    if (PlayTraceOn())
        PlayTrace("board", "rush token");
    mMiniGame->AddRandomToken();
}

void KtBoard_Game3::AddForcedTokens()
{
    if (!mMiniGame)
        return;
    for (int forced = mTutorial.NextForcedToken(); forced >= 0; forced = mTutorial.NextForcedToken()) {
        if (PlayTraceOn())
            PlayTrace("board", "forced token " + std::to_string(forced) + " added");
        mMiniGame->AddToken(forced, false, false);
    }
}

void KtBoard_Game3::AddDebugToken()
{
    if (mMiniGame)
        mMiniGame->AddRandomToken();
}

void KtBoard_Game3::LoadBonusRushLevel(XmlNode level)
{
    // Survival keeps the last career level's counters.
    if (!mSurvival)
        mTasks.Load(level);
    mMiniGameParams = ReadMiniGameParams(level);
}

void KtBoard_Game3::StartBonusRush()
{
    mTasks.ResetFlags();
    mRush.Reset();
    if (mMiniGame) {
        // The parameters were read on the loading thread; the widgets change here, on the main
        // thread.
        mMiniGame->ApplyLevelParams(mMiniGameParams);
        mMiniGame->Show();
    }
    if (mTaskIconsRedraw)
        mTaskIconsRedraw();
}

void KtBoard_Game3::UpdateBonusRush()
{
    mRush.Update(frameTime);
}

// A chain of the mini-game: the bonus of its kind, the sound, and the bonus lesson the first time.
void KtBoard_Game3::ApplyMiniGameBonus(int kind, int strength)
{
    if (kind < 0 || kind >= kMiniGameKindCount || strength < 1)
        return;
    GetLevelRules().FireTutorialEvent(kTutorialKeyChainBonus);
    if (PlayTraceOn())
        PlayTrace("board", "chain bonus " + std::to_string(kind) + " strength " + std::to_string(strength));
    KtSoundManager* sounds = GetServices().sounds;
    const auto play = [sounds](const char* sound) {
        if (sounds)
            sounds->PlaySound(sound);
    };
    const LevelBonusValues& values = GetLevelBonusValues();
    BonusTargets& targets = GetBonusTargets();
    switch (kind) {
    case kMiniGameCoin:
        AddMoney(CoinBonusMoney(strength, GetLevelRules().HasUpgrade("bonus", "money")));
        play("minigame_coin");
        break;
    case kMiniGameHappy:
        targets.SpreadPatience(float(strength) * values.clientStamina);
        play("minigame_happy");
        targets.ShowHappyBonus();
        break;
    case kMiniGameClean:
        targets.CleanAllWorkers(1, float(strength) * values.workerStamina);
        play("minigame_clean");
        targets.ShowCleaningBonus();
        break;
    case kMiniGameSpeed:
        targets.StartSpeedBonus(strength);
        play("minigame_momentready");
        break;
    case kMiniGameIce: {
        const float seconds = float(strength) * values.freezeTimeout;
        mFreezeTimeout.Start(seconds);
        play("minigame_ice");
        targets.ShowFreeze(seconds);
        break;
    }
    default:
        break;
    }
    if (!mSurvival && MarkBonusExplained(kind)) {
        mTutorial.StartBonus(kind);
        targets.StartBonusTutorial(kind);
    }
}

// ---- Career, survival and upgrades --------------------------------------------------------------
// The catalogue's flags bound to the mode of the loaded level, the shop's offers, the survival
// lives and stage offers, and the result of a finished level.

ProfileStore* KtBoard_Game3::Profiles() const
{
    return mProfiles;
}

// ---- Level load and start -----------------------------------------------------------------------

void KtBoard_Game3::LoadSurvivalStages(XmlNode level)
{
    if (mSurvival) {
        mSurvivalRun.LoadStages(level);
    } else {
        // Any other value than "func" or "vis" means no shop after this level.
        const char* upgrade = level ? level.attribute("upgrade").value() : "";
        mShopUpgradeKind = std::strcmp(upgrade, "func") == 0 ? 1 : std::strcmp(upgrade, "vis") == 0 ? 2 : 0;
    }
    ApplyBoughtUpgrades();
}

void KtBoard_Game3::ApplyBoughtUpgrades()
{
    UpgradeFlags* flags = nullptr;
    if (mSurvival) {
        flags = &mSurvivalRun.GetFlags();
    } else if (ProfileStore* profiles = Profiles()) {
        flags = &profiles->GetProfile().upgrades;
    }
    mUpgrades.Bind(flags);
    // The cafe is asked only when there is a skin to put on (an odd level number logs a warning).
    if (mUpgrades.AnyVisualBought())
        mUpgrades.ApplyBought(DetectCafe(), mLevelParams.upgradeSkin);
}

void KtBoard_Game3::StartModeState()
{
    if (!mSurvival)
        return;
    mSurvivalRun.Start();
    GetHud().SetLives(mSurvivalRun.GetLives());
    GetCareerScreens().SetLives(mSurvivalRun.GetLives());
}

// ---- Upgrades -----------------------------------------------------------------------------------

bool KtBoard_Game3::HasUpgrade(std::string_view object, std::string_view name) const
{
    return mUpgrades.HasUpgrade(object, name);
}

int KtBoard_Game3::GetUpgradeOffers(std::vector<UpgradeInfo*>& offers)
{
    if (mSurvival) {
        // A shop opened with nothing pending has kind 0 and offers nothing.
        mShopUpgradeKind = mSurvivalRun.TakePendingOffer();
        if (!mSurvivalRun.HasPendingOffer())
            GetCareerScreens().ShowUpgradeButton(false);
    }
    return mUpgrades.GetOffers(mShopUpgradeKind, DetectCafe(), offers);
}

void KtBoard_Game3::ApplyVisualUpgrade(const UpgradeInfo& entry, bool bought)
{
    mUpgrades.ApplyVisualUpgrade(entry, bought, mLevelParams.upgradeSkin, mLevelParams.defaultSkin);
    // The looks change while the level stands under the shop: its floor's record is stale.
    NoteFloorMayChange();
    if (entry.kind != UpgradeInfo::kVisual || CanPlay())
        return;
    for (const std::string& name : entry.objects)
        if (std::find(mUpgradePreview.begin(), mUpgradePreview.end(), name) == mUpgradePreview.end())
            mUpgradePreview.push_back(name);
}

void KtBoard_Game3::Update()
{
    KtBoard_Game::Update();
    AdvanceUpgradePreview();
}

void KtBoard_Game3::AdvanceUpgradePreview()
{
    // The items (and this list, which the level's clearing empties) belong to the level-loading
    // thread until the load is done.
    if (IsLoading() || mUpgradePreview.empty())
        return;
    if (CanPlay()) {
        mUpgradePreview.clear();
        return;
    }
    const Kesto::KestoAppBase* app = GetServices().app;
    const float dt = float(app ? app->mFrameTime : 10) / 1000.0f;
    for (const std::string& name : mUpgradePreview)
        if (KtItem* item = FindItem(name))
            item->UpdateEffect(dt);
    NoteFloorMayChange();
}

void KtBoard_Game3::ShowUpgradeShop()
{
    if (!GetCareerScreens().ShowUpgradeShop())
        OnUpgradeShopHidden();
}

void KtBoard_Game3::OnUpgradeShopHidden()
{
    if (!mLevelAbandoned && !mSurvival)
        ShowLevelResult();
}

void KtBoard_Game3::RecordResultBeforeExit(bool shopOpen)
{
    // Saved without its day, an upgrade would stay while the day, still the newest, offers
    // another when it is won again; saved without its upgrade, the day would no longer be the
    // newest and its upgrade never offered again.
    if (mLevelAbandoned || mRecordedEarly)
        return;
    if (RecordPendingFinish() || mSurvival)
        return;
    if (shopOpen) {
        RecordCareerResult();
        return;
    }
    if (!mUpgradeNoticeOpen)
        return;
    mRecordedEarly = true;
    BuyFirstOffer();
    RecordCareerResult();
}

void KtBoard_Game3::KeepResultOfEndedLevel()
{
    if (!RecordPendingFinish())
        return;
    if (ProfileStore* profiles = Profiles())
        profiles->Save();
}

bool KtBoard_Game3::RecordPendingFinish()
{
    // Over and not yet finished (its end splash shows): the result goes in as the finish would
    // put it, with the upgrade the notice leads to; the finish then records nothing more.
    if (mLevelAbandoned || mRecordedEarly || !IsFinishPending() || !IsPlaying())
        return false;
    mRecordedEarly = true;
    if (mSurvival) {
        if (ProfileStore* profiles = Profiles())
            RecordSurvivalResult(*profiles, mMoney);
        return true;
    }
    if (GrantsUpgrade())
        BuyFirstOffer();
    RecordCareerResult();
    return true;
}

bool KtBoard_Game3::GrantsUpgrade() const
{
    // Only a level won on the newest day grants an upgrade: a VIP lost fails it whatever the
    // money.
    return !mSurvival && !mVipLost && IsNewestCareerLevel() && mMoney >= mLevelParams.normalGoal;
}

void KtBoard_Game3::BuyFirstOffer()
{
    std::vector<UpgradeInfo*> offers;
    if (GetUpgradeOffers(offers) > 0)
        ApplyVisualUpgrade(*offers.front(), true);
}

// ---- Survival -----------------------------------------------------------------------------------

void KtBoard_Game3::ApplySurvivalLifeLoss()
{
    if (!mSurvival)
        return;
    const int lives = mSurvivalRun.LoseLife();
    if (lives >= 0) {
        GetHud().SetLives(lives);
        GetCareerScreens().SetLives(lives);
    }
}

void KtBoard_Game3::OnStageAdvanced()
{
    if (PlayTraceOn())
        PlayTrace("board", "stage advanced " + std::to_string(mStage));
    if (!mSurvival)
        return;
    CareerScreens& screens = GetCareerScreens();
    screens.ShowGoalSplash();
    TextVariables().SetInt("day", DetectDay());
    if (mSurvivalRun.OnStageReached(mStage))
        screens.ShowUpgradeButton(true);
}

// ---- The end of a level -------------------------------------------------------------------------

void KtBoard_Game3::OnLevelFinished()
{
    if (PlayTraceOn())
        PlayTrace("board", "result of level " + std::to_string(mLevelNumber));
    // Recorded on the end splash (for the program's exit save, or as the pause menu left the
    // level), the level shows no result.
    if (mRecordedEarly)
        return;
    if (GrantsUpgrade()) {
        mUpgradeNoticeOpen = true;
        GetCareerScreens().RunMessage("upgrade");
        mUpgradeNoticeOpen = false;
        // Ended on the notice, the program has recorded the day with its upgrade for its exit
        // save: no shop opens to buy another.
        if (mRecordedEarly)
            return;
        ShowUpgradeShop();
        return;
    }
    ShowLevelResult();
}

void KtBoard_Game3::ShowLevelResult()
{
    ProfileStore* profiles = Profiles();
    CareerScreens& screens = GetCareerScreens();
    if (mSurvival) {
        const int row = profiles ? RecordSurvivalResult(*profiles, mMoney) : kHiScoreRows;
        screens.ShowSurvivalResult(row);
    } else {
        screens.ShowDebriefing(RecordCareerResult());
    }
    if (profiles)
        profiles->Save();
}

int KtBoard_Game3::RecordCareerResult()
{
    CareerLevelResult result;
    result.money = mMoney;
    result.code = ComputeLevelResultCode(mVipLost, mMoney, mLevelParams.normalGoal, mLevelParams.expertGoal);
    result.level = mLevelNumber;
    for (int type = 0; type < kTasksPerLevel; ++type)
        result.tasksDone[size_t(type)] = mTaskQuery && mTaskQuery(type);
    if (ProfileStore* profiles = Profiles())
        GetCareerScreens().RecordLevelResult(*profiles, result, TextVariables());
    else
        TextVariables().SetInt("debrief_money", mMoney);
    return result.code;
}
