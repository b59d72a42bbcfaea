/*
 * Runs a cafe worker as a state machine around HandleEvent, which plays the clip for a change and
 * stores the new state. Loading enters the worker in a map by name, ApplyLevelSettings then finds
 * its parameters, table and table parts, and SetActive resets it for play. From there Update moves
 * it by work time and tidiness, Interact by the heroine's visits, and OnClipFinished re-enters the
 * current state to chain the next clip. Changes of tidiness during play go through AddTidiness,
 * which also refreshes the soiling overlays.
 */
#include "game/floor/KtWorker.h"

#include "game/floor/FloorLog.h"
#include "game/floor/HeroineHands.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/LevelRules.h"
#include "game/floor/MeterRules.h"
#include "game/floor/ProductCode.h"
#include "game/floor/ProductTake.h"
#include "game/floor/WorkerParams.h"
#include "game/shell/GameRandom.h"
#include "game/shell/KtSoundInstance.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/PlayTrace.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The tutorial's event keys the worker asks about or fires.
constexpr int kEventRecover = 2;
constexpr int kEventSoil = 3;
constexpr int kEventWorkTime = 4;
constexpr int kEventWorkStarted = 7;
constexpr int kEventWorkFinished = 8;

const char* const kCookingClips[] = {"cooking_idle", "cooking_process_01", "cooking_process_02",
                                     "cooking_process_03"};
const char* const kWorkerStateNames[] = {"idle", "broken", "ready", "working"};

// One state change at a time for every worker: a clip that ends inside a change cannot start
// another one.
bool gHandlingEvent = false;

// A local static is built on first use, so the map exists whenever the first worker asks for it.
std::map<std::string, KtWorker*>& Workers()
{
    static std::map<std::string, KtWorker*> workers;
    return workers;
}

void PlayWorkerSound(const char* name)
{
    if (KtSoundManager* sounds = GetSoundManager())
        sounds->PlaySound(name);
}

bool Allowed(int key)
{
    return GetLevelRules().IsTutorialEventAllowed(key);
}

bool HoldsBrush(const HeroineHands* hands)
{
    return hands && (hands->GetHand1() == "wash" || hands->GetHand2() == "wash");
}

} // namespace

KtWorker::KtWorker() = default;

KtWorker::~KtWorker()
{
    // With two workers of one name the map holds the first, so the entry is removed only when it
    // points to this one.
    const auto found = Workers().find(mName);
    if (found != Workers().end() && found->second == this)
        Workers().erase(found);
}

void KtWorker::SetActive(bool on)
{
    if (!on)
        return;
    mSpeedUpgrade = false;
    mTidinessUpgrade = false;
    mProductCode.clear();
    mLastHighlight = false;
    // Set directly, before HandleEvent: coming from idle it starts "idle_green", while coming from
    // broken it would start no clip at all.
    mState = kIdle;
    mTidiness = mParams && mParams->overridden ? mParams->overrideStartTidiness : 100.0f;
    ApplySoilingAlpha();
    HandleEvent(kIdle);
    Show(true);
    ApplyUpgrade("");
}

void KtWorker::OnClipFinished(KtItemPart* part, const std::string& clip)
{
    KtItem::OnClipFinished(part, clip);
    if (!part || part->GetName() != "worker_up")
        return;
    if (clip == "direct_character") {
        if (mState != kIdle)
            return;
        // The greeting takes two clip ends. The first only sets mGreeting, the next one returns to
        // the idle clip. SetHighlighted clears the flag when it starts the greeting.
        if (!mGreeting)
            mGreeting = true;
        else
            HandleEvent(kIdle);
        return;
    }
    static const char* const kChained[] = {"ready_green_begin",  "ready_green_end",   "switch_work",
                                           "switch_idle",        "cooking_idle",      "cooking_process_01",
                                           "cooking_process_02", "cooking_process_03"};
    for (const char* name : kChained) {
        if (clip == name) {
            // Entering the state it is already in picks the follow-up clip. When "switch_work"
            // ends while working, a cooking clip starts; when "switch_idle" ends while broken,
            // "idle_broken_workplace" starts.
            HandleEvent(mState);
            return;
        }
    }
}

bool KtWorker::IsBusy() const
{
    return mState == kBroken || mState == kWorking;
}

void KtWorker::SetHighlighted(ItemPoint mouse, bool on)
{
    KtItem::SetHighlighted(mouse, on);
    // What follows reacts to a change of highlight, so repeated calls with the same value do not
    // restart a clip.
    if (on == mLastHighlight)
        return;
    if (mState == kIdle && on) {
        if (mCurrentClip != "direct_character") {
            StartClip("direct_character");
            SetPartsStopFrame(mParams ? mParams->directCharacterBreakFrame : 0);
            mGreeting = false;
        }
    } else if (mState == kIdle && !on && mCurrentClip == "direct_character") {
        // The cursor has left. If the first clip end has already come, the paused parts play on to
        // the end; otherwise the flag is set now, so that the next end goes straight to idle.
        if (mGreeting)
            SetPartsPaused(false);
        else
            mGreeting = true;
        RemoveIdleRestart(mCurrentClip);
    } else if (mState == kReady && on) {
        StartClip("ready_green_action");
    }
    mLastHighlight = on;
}

void KtWorker::ApplyLevelSettings(XmlNode levelObject)
{
    KtItem::ApplyLevelSettings(levelObject);
    mParams = FindWorkerParams(mSkin, this);
    if (!mParams) {
        FloorLog("ERROR: Worker '%s' has no parameters for skin '%s'; it sits out the level", mName.c_str(),
                 mSkin.c_str());
        // Disabled items are passed over by the activate, update and clear passes, so the null
        // mParams is not met there; methods reachable from elsewhere check it themselves.
        SetEnabled(false);
        return;
    }
    mWorkSound.reset();
    if (KtSoundManager* sounds = GetSoundManager())
        mWorkSound = sounds->CreateInstance(mParams->workSound);
    for (const char* clip : {"idle_green", "idle_red"})
        SetIdleRestart(clip, mParams->idleStopFrame, mParams->idleRestartMin, mParams->idleRestartMax);

    mTable = FindTable();
    mSoiling[0] = mSoiling[1] = mSoiling[2] = nullptr;
    mCleaning = nullptr;
    if (!mTable) {
        FloorLog("WARNING: Worker '%s' has no table", mName.c_str());
    } else {
        // Cuts off the six letters of "worker": "worker02" gives "02" and so the part
        // "soiling_table02". A name of six characters or fewer gives an empty suffix.
        const std::string suffix = mName.size() > 6 ? mName.substr(6) : std::string();
        const auto either = [this](const char* first, const char* second) {
            KtItemPart* part = mTable->FindPart(first);
            return part ? part : mTable->FindPart(second);
        };
        mSoiling[0] = mTable->FindPart("soiling_table" + suffix);
        if (!mSoiling[0])
            FloorLog("WARNING: Table '%s' has no part 'soiling_table%s'", mTable->GetName().c_str(),
                     suffix.c_str());
        mSoiling[1] = either("soiling_floor01", "soiling_floor02");
        if (!mSoiling[1])
            FloorLog("WARNING: Table '%s' has no floor soiling part", mTable->GetName().c_str());
        mSoiling[2] = either("soiling_front01", "soiling_front02");
        mCleaning = either("cleaning", "cleaning_small");
        if (!mCleaning) {
            FloorLog("WARNING: Table '%s' has no cleaning part", mTable->GetName().c_str());
        } else {
            mCleaning->LoadFrameImages();
            mCleaning->Show(false);
        }
    }
    mSpeedUpgradePart = FindPart("worker_upgrade_1");
    mTidinessUpgradePart = FindPart("worker_upgrade_2");
}

void KtWorker::Clear()
{
    KtItem::Clear();
    DeleteSoundInstance(mWorkSound);
}

void KtWorker::LoadFromXml(XmlNode object)
{
    KtItem::LoadFromXml(object);
    // emplace keeps an existing entry, so the first worker loaded under a name stays the one
    // FindWorker returns. The base call comes first because mName is the key.
    Workers().emplace(mName, this);
}

void KtWorker::DestroyParts()
{
    const auto found = Workers().find(mName);
    if (found != Workers().end() && found->second == this)
        Workers().erase(found);
    // The soiling and cleaning parts belong to the table, which may already have been destroyed,
    // so the pointers are dropped here without being used.
    mSoiling[0] = mSoiling[1] = mSoiling[2] = nullptr;
    mCleaning = nullptr;
    mSpeedUpgradePart = nullptr;
    mTidinessUpgradePart = nullptr;
    mTable = nullptr;
    KtItem::DestroyParts();
}

void KtWorker::Update()
{
    KtItem::Update();
    if (!mVisible || !mParams)
        return;
    const float dt = frameTime;
    switch (mState) {
    case kIdle:
    case kReady:
        if (mTidiness < 100.0f && Allowed(kEventRecover)) {
            const float before = mTidiness;
            const float after = AddTidiness(dt * mParams->tidinessUp);
            // A level counts as crossed once the value is above it. If a level were 30, a step
            // from 29.8 to 30 would not cross it, but the next one from 30 to 30.2 would.
            const auto crossed = [before, after](float level) { return before <= level && level < after; };
            if (crossed(gTidinessRedLevel) || crossed(gTidinessYellowLevel) || crossed(gTidinessGreenLevel) ||
                after == 100.0f)
                HandleEvent(mState);
        }
        break;
    case kBroken:
        // The unfinished work waits.
        mWorkTimer.Extend(dt);
        break;
    case kWorking:
        // While the tutorial holds the work time but allows all input, the timer is pushed along
        // with the clock and the work does not advance.
        if (!Allowed(kEventWorkTime) && Allowed(kTutorialKeyAllInput))
            mWorkTimer.Extend(dt);
        // Checked before the soiling, so a worker whose time runs out in this frame finishes its
        // product instead of breaking down.
        if (!mWorkTimer.IsRunning()) {
            HandleEvent(kReady);
        } else if (Allowed(kEventSoil)) {
            const float factor = mTidinessUpgrade ? mParams->upgradeTidinessDown : 1.0f;
            // With a frame of 0.1 s, tidinessDown 5 and an upgrade factor of 0.5, the loss is 0.25
            // points; without the upgrade it is 0.5. A frozen worker gets its unchanged value
            // back.
            if (AddTidiness(-dt * mParams->tidinessDown * factor) <= 0.0f) {
                GetLevelRules().FailNoBreakdowns();
                HandleEvent(kBroken);
            }
        }
        break;
    default:
        break;
    }
}

bool KtWorker::Interact(KtItem* other, bool testOnly)
{
    if (!other || other != GetHeroine())
        return false;
    const HeroineHands* hands = dynamic_cast<const HeroineHands*>(other);
    // Tested before the state, so the brush works in every state. It is also the one thing a
    // broken worker accepts, as the switch below refuses it.
    if (HoldsBrush(hands)) {
        if (!testOnly)
            Clean();
        return true;
    }
    switch (mState) {
    case kIdle:
        if (!testOnly)
            HandleEvent(kWorking);
        return true;
    case kReady: {
        static const std::string kNothing;
        if (!CanHandTake(hands ? hands->GetHand1() : kNothing, hands ? hands->GetHand2() : kNothing))
            return false;
        // Only the state and clip change here; mProductCode is left as it is.
        if (!testOnly)
            HandleEvent(kIdle);
        return true;
    }
    default:
        return false;
    }
}

bool KtWorker::IsFrozen() const
{
    return GetLevelRules().IsFreezeRunning();
}

void KtWorker::ApplyUpgrade(const std::string&)
{
    mTidinessUpgrade = GetLevelRules().HasUpgrade(mSkin, "tidiness");
    mSpeedUpgrade = GetLevelRules().HasUpgrade(mSkin, "speed");
    if (mSpeedUpgradePart)
        mSpeedUpgradePart->Show(mSpeedUpgrade);
    if (mTidinessUpgradePart)
        mTidinessUpgradePart->Show(mTidinessUpgrade);
}

bool KtWorker::HasStatus()
{
    return mState >= kBroken && mState <= kWorking;
}

bool KtWorker::IsBusy()
{
    // The cast selects the const overload. Without it the call would resolve to this function
    // again and recurse without end.
    return static_cast<const KtWorker*>(this)->IsBusy();
}

bool KtWorker::IsAlert()
{
    return false;
}

bool KtWorker::GetLevel(float& level)
{
    if (!mEnabled)
        return false;
    level = mTidiness;
    return true;
}

bool KtWorker::GetStatusWord(std::string& word)
{
    // Cleared first, so an idle worker, or a ready one without parameters, leaves an empty word
    // and answers false.
    word.clear();
    if (mState == kBroken)
        word = "broken";
    else if (mState == kReady)
        word = mParams ? mParams->productType : std::string();
    else if (mState == kWorking)
        word = "working";
    return !word.empty();
}

bool KtWorker::GetStatusGroup(std::string& group)
{
    if (mState == kBroken)
        group = "broken";
    else if (mState == kReady || mState == kWorking)
        group = "worker";
    return true;
}

bool KtWorker::GetProductType(std::string& product)
{
    product = mParams ? mParams->product : std::string();
    return true;
}

// Picks the clip by the pair of old and new state. A pair without a branch, such as idle to
// broken, still changes the state but starts no clip.
void KtWorker::HandleEvent(int event)
{
    if (gHandlingEvent || event < kIdle || event > kWorking)
        return;
    gHandlingEvent = true;
    // mState keeps the old value until the end of the function, so code called from the branches,
    // such as the tutorial events, still sees the state being left.
    const int from = mState;
    switch (event) {
    case kIdle:
        if (from == kIdle || from == kWorking)
            StartClip("idle_green");
        else if (from == kReady)
            StartClip("ready_green_end");
        break;
    case kBroken:
        if (from == kBroken) {
            StartClip("idle_broken_workplace");
        } else if (from == kWorking) {
            StartClip("switch_idle");
            PlayWorkerSound("worker_broke");
            if (mWorkSound)
                mWorkSound->Pause();
        }
        break;
    case kReady:
        if (from == kIdle) {
            FinishProduct();
            PlayWorkerSound("worker_finish");
        } else if (from == kReady) {
            StartClip("ready_green_action");
        } else if (from == kWorking) {
            StartClip("switch_idle");
            // The event goes out before the product joins the code, so whatever it runs finds
            // mProductCode without the new product.
            GetLevelRules().FireTutorialEvent(kEventWorkFinished);
            FinishProduct();
            PlayWorkerSound("worker_finish");
        }
        break;
    case kWorking:
        if (from == kIdle) {
            StartClip("switch_work");
            mWorkTimer.Start(GetWorkDuration());
            if (mWorkSound)
                mWorkSound->Play();
            GetLevelRules().FireTutorialEvent(kEventWorkStarted);
            if (mWorkSound)
                mWorkSound->Resume();
        } else if (from == kBroken) {
            // The timer is not started again: Update has been extending it during the breakdown,
            // so the work goes on with the time it had left.
            StartClip("switch_work");
            if (mWorkSound)
                mWorkSound->Resume();
        } else if (from == kReady) {
            // The new work time already runs while this closing clip plays. Its end re-enters
            // kWorking, where the clip name leads to "switch_work" and, after that, to the cooking
            // clips.
            StartClip("ready_green_end");
            mWorkTimer.Start(GetWorkDuration());
        } else if (mCurrentClip == "ready_green_end") {
            StartClip("switch_work");
        } else {
            // Each cooking clip that ends comes back here and draws again, which keeps the cooking
            // going until the state changes.
            StartClip(kCookingClips[RandInt(0, 3)]);
        }
        break;
    }
    mState = event;
    if (from != event && PlayTraceOn())
        PlayTrace(mName, std::string("state ") + kWorkerStateNames[event]);
    gHandlingEvent = false;
}

float KtWorker::AddTidiness(float delta)
{
    const float before = mTidiness;
    if (delta > 0.0f) {
        mTidiness = std::min(mTidiness + delta, 100.0f);
    } else if (!IsFrozen() && Allowed(kEventSoil)) {
        mTidiness = std::max(mTidiness + delta, 0.0f);
    }
    ApplySoilingAlpha();
    TraceTidiness(before, mTidiness);
    return mTidiness;
}

void KtWorker::PlayActivation()
{
    if (mCleaning) {
        mCleaning->Show(true);
        mCleaning->PlayClip("activation", false);
    }
    // Continues the interrupted work whatever the tidiness is, so callers raise it first; a worker
    // left at 0 would break down again at its next soiling.
    if (mState == kBroken)
        HandleEvent(kWorking);
}

void KtWorker::Clean()
{
    // A full 100 points fills the meter from any value, since AddTidiness caps the sum.
    AddTidiness(100.0f);
    PlayActivation();
    PlayWorkerSound("worker_clean");
}

void KtWorker::FinishProduct()
{
    mProductCode = CombineProducts(mProductCode, mParams ? mParams->product : std::string());
}

bool KtWorker::IsProductReady() const
{
    return mParams && !CanCombineProducts(mProductCode, mParams->product);
}

float KtWorker::GetWorkDuration() const
{
    if (!mParams)
        return 0.0f;
    // The factor multiplies the time, so a value below 1 means faster work: 8 seconds at 0.75
    // become 6.
    return mParams->workTime * (mSpeedUpgrade ? mParams->upgradeWorkSpeed : 1.0f);
}

float KtWorker::GetWorkProgress() const
{
    if (mState != kWorking)
        return -1.0f;
    const float duration = GetWorkDuration();
    // With 2 of 8 seconds left this gives 0.25. A zero duration answers 0 instead of dividing by
    // it.
    return duration > 0.0f ? mWorkTimer.GetRemaining() / duration : 0.0f;
}

KtItem* KtWorker::FindTable() const
{
    return FindItem("table" + (mName.size() > 6 ? mName.substr(6) : std::string()));
}

bool KtWorker::CanHandTake(const std::string& hand1, const std::string& hand2) const
{
    return PlanProductTake(hand1, hand2, mProductCode).hand != 0;
}

void KtWorker::ApplySoilingAlpha()
{
    // The opacity goes into the top byte over white, so 128 gives 0x80FFFFFF. It must stay within
    // 0 to 255, as higher bits would be shifted out.
    const uint32_t color = (uint32_t(SoilingAlpha(mTidiness)) << 24) | 0x00FFFFFFu;
    for (KtItemPart* part : mSoiling)
        if (part)
            part->SetTint(color);
}

void KtWorker::StartClip(const std::string& clip)
{
    StartAnimation(clip, false);
}

void KtWorker::TraceTidiness(float before, float after) const
{
    // Update calls AddTidiness frame after frame; leaving on an unchanged value keeps "tidiness 0"
    // from being traced again each time.
    if (!PlayTraceOn() || before == after)
        return;
    for (const float level : {gTidinessRedLevel, gTidinessYellowLevel, gTidinessGreenLevel}) {
        // Standing exactly on a level counts as below it. If the level were 30, going from 30.2 to
        // 30 would trace "below" and from 30 to 30.1 "above". One large step, such as a cleaning,
        // can trace several levels.
        const char* direction = before <= level && level < after   ? "above"
                                : after <= level && level < before ? "below"
                                                                   : nullptr;
        if (direction) {
            char text[64];
            std::snprintf(text, sizeof text, "tidiness %s %g", direction, double(level));
            PlayTrace(mName, text);
        }
    }
    if (after == 0.0f)
        PlayTrace(mName, "tidiness 0");
    else if (after == 100.0f)
        PlayTrace(mName, "tidiness 100");
}

KtWorker* FindWorker(const std::string& name)
{
    const auto found = Workers().find(name);
    return found == Workers().end() ? nullptr : found->second;
}

const std::map<std::string, KtWorker*>& GetWorkerMap()
{
    return Workers();
}

void CleanAllWorkers(int mode, float amount)
{
    if (mode != 1)
        return;
    for (const auto& [name, worker] : Workers()) {
        if (worker->IsEnabled()) {
            // Raised before PlayActivation, which sends a broken worker back to work with just
            // this amount, not necessarily a full meter.
            worker->AddTidiness(amount);
            worker->PlayActivation();
        }
    }
}
