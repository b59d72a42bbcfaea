/*
 * Runs a customer's visit from arrival to departure: state changes, patience, scandals, serving
 * and payment. Arrive moves a customer from its free pool to the shared list of present ones;
 * hiding it leads to Depart, which moves it back. In between, Update drains the patience of a
 * waiting customer and Interact matches the wanted product against the heroine's hands. SetState
 * holds the common part of the state machine, and the seated group runs its own steps before
 * calling it. The name map, the present list and the change guard are shared by all customers, and
 * orders can be taken only while a ClientEvent is bound.
 */
#include "game/floor/KtClient.h"

#include "engine/diag/DebugSettings.h"
#include "game/floor/ClientBoard.h"
#include "game/floor/ClientEvent.h"
#include "game/floor/ClientParams.h"
#include "game/floor/FloorLog.h"
#include "game/floor/HeroineHands.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemBonus.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/LevelBonusValues.h"
#include "game/floor/LevelRules.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/PlayTrace.h"

#include <algorithm>
#include <cstdio>

namespace {

// The tutorial's event keys the customers ask about or fire.
constexpr int kEventPatienceLoss = 1;
constexpr int kEventPaid = 3;
constexpr int kEventReady = 4;

// Indexed by the State value, so the order must follow the enum; the range check at the top of
// SetState keeps the index valid.
const char* const kStateNames[] = {"absent", "waiting", "thinking", "eating"};

// One base state change at a time for every customer: a clip that ends inside a change cannot
// start another one.
bool gChangingState = false;

// Holds plain pointers without owning them, which is why DestroyParts and the destructor both take
// the entry out. The local static is built on first use, so it does not depend on the
// initialisation order of other globals.
std::map<std::string, KtClient*>& ClientMap()
{
    static std::map<std::string, KtClient*> clients;
    return clients;
}

std::vector<KtClient*>& PresentClients()
{
    static std::vector<KtClient*> clients;
    return clients;
}

void PlayClientSound(const char* name)
{
    if (KtSoundManager* sounds = GetSoundManager())
        sounds->PlaySound(name);
}

const ClientPatienceLevels& Levels()
{
    return GetClientPatienceLevels();
}

} // namespace

KtClient::KtClient() = default;

KtClient::~KtClient()
{
    // LoadFromXml keeps the first customer of a name, so a later one with the same name must not
    // erase an entry that points to the other.
    const auto found = ClientMap().find(mName);
    if (found != ClientMap().end() && found->second == this)
        ClientMap().erase(found);
    // The free pool is not touched here: FreePool is pure virtual and the subclass part is already
    // gone, so the subclass destructor has to call LeavePool.
    if (mPresent) {
        std::erase(PresentClients(), this);
        PresentCustomers::Remove(this);
    }
    if (mEvent)
        std::exchange(mEvent, nullptr)->Release();
}

void KtClient::SetVisible(bool visible)
{
    // Tests mEnabled so that a disabled customer, such as one without a place, never enters the
    // free pool by being hidden.
    if (!visible && mEnabled)
        Depart();
    KtItem::SetVisible(visible);
}

void KtClient::SetActive(bool on)
{
    if (!on) {
        LeavePresent();
        LeavePool();
        BindEvent(nullptr, 0);
        return;
    }
    // A restart lets go of the arrival the customer served before.
    BindEvent(nullptr, 0);
    // For an enabled customer this goes through Depart, so hiding it is also what puts it into the
    // free pool at level start.
    SetVisible(false);
    mState = kAbsent;
    mParams = nullptr;
    mProductCode.clear();
    ShowShadow(false);
    if (mMoneyPart) {
        mMoneyPart->LoadFrameImages();
        mMoneyPart->Show(false);
    }
}

void KtClient::OnClipFinished(KtItemPart* part, const std::string& clip)
{
    KtItem::OnClipFinished(part, clip);
    if (!part || (part->GetName() != "client_stand_up" && part->GetName() != "client_sitting_up"))
        return;
    // Re-entering the current state changes no state; it lets the subclass pick the idle clip
    // again, which for a waiting group depends on its patience at that moment.
    if (clip == "direct_green" || clip == "scandal" || clip == "direct_yellow")
        SetState(mState);
}

bool KtClient::IsBusy() const
{
    return mState == kThinking;
}

void KtClient::SetHighlighted(ItemPoint mouse, bool on)
{
    // The old mHighlighted is compared before the base call, so the greeting starts when the
    // cursor arrives and not on each call while it stays. A greeting already playing is not
    // restarted. Patience between the yellow and green levels still gets the green greeting.
    if (on && !mHighlighted && mState == kWaiting && mCurrentClip != "direct_green" &&
        mCurrentClip != "direct_yellow")
        StartAnimation(IsYellowOrBetter() ? "direct_green" : "direct_yellow", false);
    KtItem::SetHighlighted(mouse, on);
}

void KtClient::ApplyLevelSettings(XmlNode levelObject)
{
    KtItem::ApplyLevelSettings(levelObject);
    mPlace = nullptr;
    mMoneyPart = nullptr;
    if (!mEnabled)
        return;
    mPlace = FindPlace();
    if (!mPlace) {
        FloorLog("WARNING: Client '%s' has no place; it sits out the level", mName.c_str());
        // Disabled before it is hidden; in the other order SetVisible would run Depart and the
        // board could spawn an arrival onto a customer without a place.
        SetEnabled(false);
        SetVisible(false);
        return;
    }
    mMoneyPart = mPlace->FindPart("client_money");
    if (!mMoneyPart)
        FloorLog("WARNING: Place '%s' has no part 'client_money'", mPlace->GetName().c_str());
    BindShadows();
}

void KtClient::LoadFromXml(XmlNode object)
{
    KtItem::LoadFromXml(object);
    // emplace does not overwrite: with two customers of one name, lookups keep finding the first
    // one loaded.
    ClientMap().emplace(mName, this);
}

void KtClient::DestroyParts()
{
    const auto found = ClientMap().find(mName);
    if (found != ClientMap().end() && found->second == this)
        ClientMap().erase(found);
    mPlace = nullptr;
    mMoneyPart = nullptr;
    KtItem::DestroyParts();
}

// Drains patience while waiting, then lets the base update run. When patience reaches 0,
// AddPatience clears mHappy, and the next update takes the other branch: the no-walkouts goal
// fails, Pay charges the penalty because mHappy is false, and the customer leaves.
void KtClient::Update()
{
    if (mState == kWaiting && mParams) {
        if (mHappy) {
            const float before = mPatience;
            AddPatience(-mParams->patienceSpeed * frameTime);
            const float after = mPatience;
            // A fall counts when it ends on the level or below it. With a level at 50, going from
            // 50.2 to 49.9 or to exactly 50 re-enters the state, while going from 50 to 49.7 does
            // not, so each crossing changes the idle clip once.
            const auto crossed = [before, after](float level) { return before > level && after <= level; };
            if (crossed(Levels().red) || crossed(Levels().yellow) || crossed(Levels().green))
                SetState(kWaiting);
            if (mPatience <= mParams->scandalLevel && !mScandalTimer.IsRunning())
                Scandal();
        } else {
            GetLevelRules().FailNoWalkouts();
            Pay();
            SetState(kAbsent);
        }
    }
    KtItem::Update();
}

// Restarting the timer first makes the scandal repeat once per interval for as long as patience
// stays at or below the scandal level. The customer itself is passed as the source, so its own
// patience is spared.
void KtClient::Scandal()
{
    mScandalTimer.Start(mParams->scandalInterval);
    if (PlayTraceOn())
        PlayTrace(mName, "scandal");
    SpreadPatience(2, Levels().scandalEffect, this);
    mBubbleTimer.Start(Levels().scandalBubbleTime);
    if (mState == kWaiting && mCurrentClip != "scandal") {
        StartAnimation("scandal", true);
        PlayClientSound("client_scandal");
    }
}

// A test returns true when a click would achieve something; an acting call returns false even
// after a successful serving, so the result says nothing about success. An empty product code
// means the customer has not ordered yet, and the click sends it to thinking instead of serving
// it.
bool KtClient::Interact(KtItem* other, bool testOnly)
{
    if (!other || other != GetHeroine() || mState != kWaiting)
        return false;
    if (mProductCode.empty()) {
        // Ready to order: the customer thinks about it first.
        if (!testOnly)
            SetState(kThinking);
        return testOnly;
    }
    FloorLog("Client wants '%s'", mProductCode.c_str());
    auto* hands = dynamic_cast<HeroineHands*>(other);
    std::string hand1 = hands ? hands->GetHand1() : std::string();
    std::string hand2 = hands ? hands->GetHand2() : std::string();
    int fit = 0;
    // Hand 1 wins when both hands fit, so a "super" in hand 1 is used up even if hand 2 holds
    // exactly the wanted product. With FoodAll on, hand 1 fits whatever it holds, even when empty.
    if (hand1 == mProductCode || hand1 == "super" || DebugSettings::FoodAll())
        fit = 1;
    else if (hand2 == mProductCode || hand2 == "super")
        fit = 2;
    if (testOnly && fit != 0)
        return true;
    // Wanted "B" with hands "A" and "B" gives fit 2 and leaves "A" and an empty hand. Wanted "A"
    // empties hand 1, and the swap below moves "B" into it.
    if (fit == 1)
        hand1.clear();
    else if (fit == 2)
        hand2.clear();
    // Her hands are compacted, also when nothing fitted: a lone second hand moves to the first.
    if (hand1.empty() && !hand2.empty())
        std::swap(hand1, hand2);
    if (hands)
        hands->SetHands(hand1, hand2);
    if (fit != 0) {
        if (PlayTraceOn())
            PlayTrace(mName, "served " + mProductCode);
        OnServed();
    }
    return false;
}

void KtClient::OnServed()
{
    // Pays before the state change, because going absent lets go of the arrival. The order is only
    // peeked at here, so the position in the list stays where it is.
    Pay();
    SetState(TakeNextOrder(true) ? kThinking : kAbsent);
}

// The old state stays in mState until the switch is done, and each case decides by where the
// customer came from. A call with the current state passes through without entry effects.
void KtClient::SetState(int state)
{
    if (gChangingState || state < kAbsent || state > kEating)
        return;
    gChangingState = true;
    const int from = mState;
    switch (state) {
    case kAbsent:
        // A customer leaving from eating gets neither clip nor release here; the seated group does
        // both itself before calling this.
        if (from == kWaiting || from == kThinking) {
            StartAnimation(mHappy ? "go_happy" : "go_unhappy", true);
            BindEvent(nullptr, 0);
        }
        break;
    case kWaiting:
        if (from == kAbsent) {
            // Parameters are looked up by skin, so the skin must be set before the customer starts
            // waiting.
            mParams = FindClientParams(mSkin);
            // No scandal right after arrival.
            mScandalTimer.Start(mParams ? mParams->scandalInterval : 0.0f);
            mBubbleTimer.Start(0.0f);
            mHappy = true;
        } else if (from == kThinking) {
            PlayClientSound("client_ready");
            GetLevelRules().FireTutorialEvent(kEventReady);
        }
        break;
    case kThinking:
        // Reached when a customer starts its visit by thinking; it needs the same fresh timers and
        // good mood as an arrival that starts by waiting.
        if (from == kAbsent) {
            mScandalTimer.Start(mParams ? mParams->scandalInterval : 0.0f);
            mBubbleTimer.Start(0.0f);
            mHappy = true;
        }
        break;
    default:
        break;
    }
    mState = state;
    if (from != state && PlayTraceOn())
        PlayTrace(mName, std::string("state ") + kStateNames[state]);
    gChangingState = false;
}

// The mPresent flag keeps a repeated call from entering the customer twice. Appending at the end
// keeps the list in arrival order.
void KtClient::Arrive()
{
    if (!mPresent) {
        mPresent = true;
        PresentClients().push_back(this);
        PresentCustomers::Add(this);
    }
    LeavePool();
}

void KtClient::PrepareVisit(const ClientEvent& event, float patience, bool standing)
{
    SetVip(event.vip);
    SetPatience(patience);
    // A missing skin is reported but does not stop the visit; the empty skin is still set.
    if (event.persons[0].empty())
        FloorLog("WARNING: Client skin not defined!");
    SetSkin(event.persons[0], standing);
}

KtClient* TakeFreeClient(std::vector<KtClient*>& pool)
{
    // Asking the front alone is enough to find the longest absent customer, since Depart appends
    // at the back. While its pause runs, nobody behind it is offered either. Arrive then takes it
    // out of the pool, so it cannot be handed out twice.
    if (pool.empty() || pool.front()->GetReusePause().IsRunning())
        return nullptr;
    KtClient* client = pool.front();
    client->Arrive();
    return client;
}

void KtClient::LeavePresent()
{
    if (mPresent) {
        mPresent = false;
        std::erase(PresentClients(), this);
        PresentCustomers::Remove(this);
    }
}

void KtClient::Depart()
{
    LeavePresent();
    if (mInPool)
        return;
    FreePool().push_back(this);
    mInPool = true;
    mReusePause.Start(GetLevelBonusValues().clientPause);
}

void KtClient::LeavePool()
{
    if (mInPool) {
        std::erase(FreePool(), this);
        mInPool = false;
    }
}

bool KtClient::AcceptsProduct(const std::string& a, const std::string& b) const
{
    return mProductCode == a || mProductCode == b || a == "super" || b == "super" || DebugSettings::FoodAll();
}

bool KtClient::GetLevel(float& level)
{
    if (mState == kAbsent)
        return false;
    level = mPatience;
    return true;
}

// A running scandal bubble overrides the word of each present state. Otherwise a waiting customer
// shows its wanted product, or "ready" while it has not ordered, and an eating one shows nothing.
bool KtClient::GetStatusWord(std::string& word)
{
    switch (mState) {
    case kWaiting:
        word = mBubbleTimer.IsRunning() ? "scandal" : mProductCode.empty() ? "ready" : mProductCode;
        return true;
    case kThinking:
        word = mBubbleTimer.IsRunning() ? "scandal" : "think";
        return true;
    case kEating:
        if (mBubbleTimer.IsRunning()) {
            word = "scandal";
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool KtClient::GetStatusGroup(std::string& group)
{
    if (mBubbleTimer.IsRunning())
        group = "aggro";
    else if (!mEvent || mProductCode.empty() || mNextOrder >= mEvent->orders.size())
        group = "client";
    else
        group = "multi_client";
    return true;
}

// Applies the change, clamps it and reacts to rising levels; falling levels are watched by Update.
// Reaching 0 clears mHappy, and a later gain does not set it again: 3 with a loss of 5 becomes 0
// and the customer walks out, even if a bonus arrives before its next update.
void KtClient::AddPatience(float delta)
{
    const float before = mPatience;
    if (delta < 0.0f && !GetLevelRules().IsTutorialEventAllowed(kEventPatienceLoss))
        delta = 0.0f;
    if (IsFrozen()) {
        if (delta > 0.0f)
            mPatience += delta;
        // The frozen time does not count toward the next scandal.
        if (mScandalTimer.IsRunning())
            mScandalTimer.Extend(frameTime);
    } else {
        mPatience += delta;
    }
    if (mPatience > 100.0f)
        mPatience = 100.0f;
    // The second test skips a customer that already stood at 0 and lost nothing now, for example
    // because the tutorial dropped the loss.
    if (mPatience <= 0.0f && (before > 0.0f || delta < 0.0f)) {
        mPatience = 0.0f;
        mHappy = false;
    }
    TracePatience(before, mPatience);
    if (mPatience > before) {
        const float after = mPatience;
        // The mirror of the test in Update: a value exactly on the level counts as below it, as in
        // IsGreen and IsYellowOrBetter. With a level at 50, going from 50 to 50.1 crosses it. A
        // call made inside a running state change is ignored by SetState.
        const auto crossed = [before, after](float level) { return before <= level && level < after; };
        if (crossed(Levels().red) || crossed(Levels().yellow) || crossed(Levels().green))
            SetState(mState);
    }
}

bool KtClient::IsFrozen() const
{
    return GetLevelRules().IsFreezeRunning();
}

bool KtClient::TakeNextOrder(bool peek)
{
    if (!mEvent || mNextOrder >= mEvent->orders.size())
        return false;
    // Taking an order also moves the position on, so it must happen once per order; peeking
    // changes nothing.
    if (!peek)
        mProductCode = mEvent->orders[mNextOrder++];
    return true;
}

// mHappy alone decides between payment and penalty, so it must be settled before the call. The
// penalty goes through AddMoney as a negative amount, and the tutorial event fires in both cases.
void KtClient::Pay()
{
    ClientBoard& board = GetClientBoard();
    int amount = 0;
    if (mHappy) {
        amount = GetPayment();
        OnPaid();
        if (mMoneyPart) {
            mMoneyPart->Show(true);
            mMoneyPart->PlayClip("activation", false);
        }
        PlayClientSound("client_positiv");
    } else {
        amount = GetPenalty();
        PlayClientSound("client_negativ");
        board.ApplySurvivalLifeLoss();
        if (mVip)
            board.SetVipLost();
    }
    if (PlayTraceOn())
        PlayTrace(mName, (mHappy ? "pays " : "penalty ") + std::to_string(amount));
    if (KtItemBonus* popups = GetCashPopups())
        popups->ShowCash(this, amount);
    board.AddMoney(amount);
    GetLevelRules().FireTutorialEvent(kEventPaid);
}

void KtClient::BindEvent(ClientEvent* event, size_t orderPosition)
{
    // The new arrival gains its reference before the old one loses its own; binding the same event
    // again could otherwise release its last reference.
    if (event)
        event->AddRef();
    if (mEvent)
        mEvent->Release();
    mEvent = event;
    mNextOrder = orderPosition;
}

KtItem* KtClient::FindPlaceByPrefix(const std::string& prefix, size_t ownPrefixLength) const
{
    // "client_sit03" with an own prefix of 10 characters leaves "03", so the prefix
    // "client_sit_place" finds "client_sit_place03". The size test keeps substr from throwing on a
    // shorter name, which then looks up the bare prefix.
    return FindItem(prefix +
                    (mName.size() > ownPrefixLength ? mName.substr(ownPrefixLength) : std::string()));
}

void KtClient::PlayIdleByColour()
{
    StartAnimation(IsGreen() ? "idle_green" : IsYellowOrBetter() ? "idle_yellow" : "discontent", false);
}

bool KtClient::IsGreen() const
{
    return mPatience > Levels().green;
}

bool KtClient::IsYellowOrBetter() const
{
    return mPatience > Levels().yellow;
}

void KtClient::PlayClip(const std::string& clip)
{
    StartAnimation(clip, false);
}

void KtClient::StartArrivalClips()
{
    // Without parameters the idle clips keep their restart settings as they are; the arrival still
    // plays.
    if (mParams) {
        for (const char* clip : {"idle_green", "idle_yellow", "discontent"})
            SetIdleRestart(clip, mParams->idleStopFrame, mParams->idleRestartMin, mParams->idleRestartMax);
    }
    if (mPlace)
        mPlace->StartAnimation("pack", true);
    StartAnimation("direct_green", true);
    PlayClientSound("client_spawn");
}

void KtClient::TracePatience(float before, float after) const
{
    if (!PlayTraceOn() || before == after)
        return;
    for (const float level : {Levels().red, Levels().yellow, Levels().green}) {
        // Uses the same boundaries as the crossing tests, so a traced line matches a colour
        // change. One large step can cross several levels and writes a line for each.
        const char* direction = before <= level && level < after   ? "above"
                                : after <= level && level < before ? "below"
                                                                   : nullptr;
        if (direction) {
            char text[64];
            std::snprintf(text, sizeof text, "patience %s %g", direction, double(level));
            PlayTrace(mName, text);
        }
    }
    if (after == 0.0f)
        PlayTrace(mName, "patience 0");
}

KtClient* FindClientByName(const std::string& name)
{
    const auto found = ClientMap().find(name);
    return found == ClientMap().end() ? nullptr : found->second;
}

const std::map<std::string, KtClient*>& GetClientMap()
{
    return ClientMap();
}

const std::vector<KtClient*>& GetPresentClients()
{
    return PresentClients();
}

bool AnyClientPresent()
{
    return !PresentClients().empty();
}

// With an amount of 5, mode 1 gives 5 to each customer with a status and mode 2 takes 5 from each
// but the source. Losses still pass through AddPatience, so a freeze or the tutorial can cancel
// them.
void SpreadPatience(int mode, float amount, KtClient* source)
{
    if (mode != 1 && mode != 2)
        return;
    // A change may re-enter a state; the list is walked on a copy.
    const std::vector<KtClient*> present = PresentClients();
    for (KtClient* client : present) {
        // Asked at the customer's turn, not when the copy is made, so one that has become absent
        // meanwhile is skipped.
        if (!client->HasStatus())
            continue;
        if (mode == 1)
            client->AddPatience(amount);
        else if (client != source)
            client->AddPatience(-amount);
    }
}
