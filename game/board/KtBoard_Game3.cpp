#include "game/board/KtBoard_Game3.h"

#include "game/board/CafeDay.h"
#include "game/board/KtBoard_Briefing.h"
#include "game/board/KtBoard_Debriefing.h"
#include "game/board/KtEngine.h"
#include "game/board/LevelOverrides.h"
#include "game/floor/BossParams.h"
#include "game/floor/CharacterDef.h"
#include "game/floor/ClientParams.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtMoveItem.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/LevelBonusValues.h"
#include "game/floor/PeriodTimeouts.h"
#include "game/floor/WorkerParams.h"
#include "game/shell/GameLog.h"
#include "game/shell/LocTable.h"
#include "game/shell/PlayTrace.h"
#include "game/shell/ProfileStore.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<KtBoard_Game3*> gBoard3{nullptr};

// The tutorial's keys: the player's clicks on the floor, and a click handed to the heroine.
constexpr int kTutorialClicks = 7;
constexpr int kTutorialClickHanded = 2;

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

TextVarTable& GetTextVariables()
{
    return GetTextVarTable();
}

bool IsValueZero(const int32_t* value)
{
    return value == nullptr || *value == 0;
}

KtBoard_Game3::KtBoard_Game3(const KtUiServices* services, XmlNode uiRoot) : KtBoard_Game(services)
{
    gBoard3.store(this);
    mPreviousRules = SetLevelRules(&mRules);
    // A customer without its parameter record could not run: the flow leaves its arrivals out.
    mFlow.SetSkinCheck([](const std::string& skin) { return FindClientParams(skin) != nullptr; });
    // The panels around a level, owned as named children.
    mBriefing = new KtBoard_Briefing(this, services, uiRoot);
    AddNamedChild("briefingdlg", mBriefing);
    KtDebriefingLinks links;
    links.finishCutscene = [this] { return mOnFinishComix; };
    links.vipLost = [this] { return mVipLost; };
    mResultFlow.GetLinks().vipLost = links.vipLost;
    mDebriefing = new KtBoard_Debriefing(this, services, uiRoot, false, links);
    AddNamedChild("debriefing_dialog", mDebriefing);
    mFailureDebriefing = new KtBoard_Debriefing(this, services, uiRoot, true, links);
    AddNamedChild("debriefing_dialog_fail", mFailureDebriefing);
}

KtBoard_Game3::~KtBoard_Game3()
{
    // The level goes while this board's hooks still exist.
    JoinLoadingThread();
    ClearLevel();
    KtBoard_Game3* self = this;
    gBoard3.compare_exchange_strong(self, nullptr);
    if (&GetLevelRules() == &mRules)
        SetLevelRules(mPreviousRules);
}

// ---- Configuration and level data ---------------------------------------------------------------

void KtBoard_Game3::OnItemClicked(KtPickItem* item)
{
    LevelRules& rules = GetLevelRules();
    if (!item || !rules.IsTutorialEventAllowed(kTutorialClicks) ||
        !rules.IsTutorialItemAllowed(item->GetName()))
        return;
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
    if (XmlNode param = sceneRoot ? sceneRoot.child("param") : XmlNode()) {
        XmlGetAttrStringA(param, "upgrade_skin", mLevelParams.upgradeSkin);
        XmlGetAttrStringA(param, "default_skin", mLevelParams.defaultSkin);
    }
    if (XmlNode params = level ? level.child("params") : XmlNode()) {
        XmlGetAttrIntSigned(params, "normal", mLevelParams.normalGoal);
        XmlGetAttrIntSigned(params, "expert", mLevelParams.expertGoal);
    }
    if (!mSurvival) {
        const char* upgrade = level ? level.attribute("upgrade").value() : "";
        mShopUpgradeKind = std::strcmp(upgrade, "func") == 0 ? 1 : std::strcmp(upgrade, "vis") == 0 ? 2 : 0;
    }
    LoadLevelOverrides(level, GetBonusTargets());
}

void KtBoard_Game3::UnloadLevelData()
{
    mLastRefused = {};
    RestoreLevelOverrides(GetBonusTargets());
    DetachWorkerParams();
}

// ---- Queries ------------------------------------------------------------------------------------

bool KtBoard_Game3::IsNewestCareerLevel() const
{
    ProfileStore* profiles = mProfiles;
    if (!profiles) {
        if (const KtEngine* engine = GetKtEngine())
            profiles = &engine->GetProfiles();
    }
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

void KtBoard_Game3::OnLevelStart()
{
    mGoalReached = false;
    mExpertReached = false;
    mVipLost = false;
    mLevelAbandoned = false;
    TextVarTable& textVars = GetServices().textVars ? *GetServices().textVars : GetTextVariables();
    if (mSurvival) {
        textVars.SetInt("normal", GetStageTarget());
    } else {
        textVars.SetInt("normal", mLevelParams.normalGoal);
        textVars.SetInt("expert", mLevelParams.expertGoal);
    }
    textVars.SetInt("cafe", DetectCafe());
    textVars.SetInt("day", DetectDay());
    Show();
}

void KtBoard_Game3::OnMoneyChanged()
{
    if (mSurvival)
        return;
    // One change announces one goal: money past both goals announces the expert goal at the
    // next change.
    if (!mGoalReached && mMoney >= mLevelParams.normalGoal) {
        mGoalReached = true;
        if (PlayTraceOn())
            PlayTrace("board", "goal reached");
    } else if (mGoalReached && !mExpertReached && mMoney >= mLevelParams.expertGoal) {
        mExpertReached = true;
        if (PlayTraceOn())
            PlayTrace("board", "expert reached");
    }
}

bool KtBoard_Game3::SpawnClient(ClientEvent& event)
{
    const ClientEvent*& last = mLastRefused[event.type == "family" ? 1 : 0];
    if (&event != last && PlayTraceOn()) {
        std::string line = "spawn " + event.type;
        for (const std::string& person : event.persons)
            if (!person.empty())
                line += " " + person;
        PlayTrace("board", line + " refused");
    }
    last = &event;
    return false;
}
