/*
 * Takes a standing customer from absent to waiting at a bar place, and between waiting and
 * thinking, until it is absent again. SpawnStandingClient picks a customer from the shared pool,
 * prepares and binds its visit, then starts it through SetState. SetState does the work that
 * belongs to each pair of old and new state and then passes the new state to KtClient. The record
 * in mParams supplies patience, decision time, prices and loss while the visit lasts.
 */
#include "game/floor/KtClientStand.h"

#include "game/floor/ClientEvent.h"
#include "game/floor/ClientParams.h"
#include "game/floor/FloorLog.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/LevelBonusValues.h"

#include <algorithm>

namespace {

// One state change at a time for every standing customer.
bool gStandChanging = false;

std::vector<KtClient*>& StandPool()
{
    static std::vector<KtClient*> pool;
    return pool;
}

} // namespace

KtClientStand::~KtClientStand()
{
    // The pool keeps plain pointers, so a destroyed customer must not stay in it. Once the base
    // destructor runs, a virtual call no longer reaches this class's FreePool.
    LeavePool();
}

void KtClientStand::SetActive(bool on)
{
    KtClient::SetActive(on);
    if (!on)
        return;
    SetState(kAbsent);
    if (mBarPart)
        mBarPart->Show(false);
    mReusePause.Start(0.0f);
}

void KtClientStand::ApplyLevelSettings(XmlNode levelObject)
{
    // Cleared first, so that a customer left without a place does not keep the bar part of an
    // earlier one.
    mBarPart = nullptr;
    KtClient::ApplyLevelSettings(levelObject);
    if (!mPlace)
        return;
    mBarPart = mPlace->FindPart("bar");
    if (!mBarPart)
        FloorLog("WARNING: Place '%s' has no part 'bar'", mPlace->GetName().c_str());
}

void KtClientStand::DestroyParts()
{
    mBarPart = nullptr;
    mShadowPart = nullptr;
    KtClient::DestroyParts();
}

void KtClientStand::Update()
{
    if (mState == kThinking && !mActionTimer.IsRunning())
        SetState(kWaiting);
    KtClient::Update();
}

void KtClientStand::SetState(int state)
{
    // A call made while any standing customer is changing state is dropped, not queued.
    if (gStandChanging)
        return;
    gStandChanging = true;
    const int from = mState;
    // The steps depend on the old state as well as the new; a pair not listed here gets the base
    // class's step alone.
    if (state == kAbsent && from == kWaiting) {
        mProductCode.clear();
        Show(false);
        if (mBarPart)
            mBarPart->Show(false);
        ShowShadow(false);
        mParams = nullptr;
        BindEvent(nullptr, 0);
    } else if (state == kWaiting && from == kAbsent) {
        Show(true);
        if (mBarPart)
            mBarPart->Show(true);
        mParams = PeekClientParams(mSkin);
        ShowShadow(true);
        // An overridden record's start patience replaces the one given at spawn.
        if (mParams && mParams->overridden)
            mPatience = mParams->startPatience;
        StartArrivalClips();
    } else if (state == kWaiting && from == kThinking) {
        TakeNextOrder(false);
        PlayIdleByColour();
    } else if (state == kWaiting && from == kWaiting) {
        PlayIdleByColour();
    } else if (state == kThinking && from == kWaiting) {
        mParams = PeekClientParams(mSkin);
        mActionTimer.Start(mParams ? mParams->decisionTime : 0.0f);
        StartAnimation("idle_thinking", false);
    }
    KtClient::SetState(state);
    gStandChanging = false;
}

std::vector<KtClient*>& KtClientStand::FreePool()
{
    return StandPool();
}

int KtClientStand::GetPayment()
{
    if (!mParams)
        return 0;
    return IsGreen() ? mParams->greenPrice : IsYellowOrBetter() ? mParams->yellowPrice : mParams->redPrice;
}

int KtClientStand::GetPenalty()
{
    return mParams ? WalkOutPenalty(mParams->loss) : 0;
}

KtItem* KtClientStand::FindPlace()
{
    return FindPlaceByPrefix("client_place", 6);
}

void KtClientStand::BindShadows()
{
    mShadowPart = nullptr;
    if (!mPlace)
        return;
    const std::string& place = mPlace->GetName();
    // The last two characters number the shadow: "client_place03" gives "bar01_shadow03". For a
    // one-character name, size() - 2 would wrap and substr would throw.
    if (place.size() <= 2)
        return;
    const std::string name = "bar01_shadow" + place.substr(place.size() - 2);
    mShadowPart = mPlace->FindPart(name);
    if (!mShadowPart)
        FloorLog("WARNING: Place '%s' has no part '%s'", place.c_str(), name.c_str());
    else
        mShadowPart->Show(false);
}

void KtClientStand::ShowShadow(bool on)
{
    if (!mShadowPart)
        return;
    mShadowPart->Show(on);
    if (on && mPlace)
        mPlace->StartAnimation("shadow", true);
}

void KtClientStand::OnPaid()
{
    if (mParams)
        AddPatience(mParams->bonusPatience);
}

KtClientStand* TakeFreeStandingClient()
{
    // The unchecked cast relies on this pool holding nothing but KtClientStand objects.
    return static_cast<KtClientStand*>(TakeFreeClient(StandPool()));
}

bool SpawnStandingClient(ClientEvent& event, size_t orderPosition, float patience)
{
    KtClientStand* client = TakeFreeStandingClient();
    if (!client)
        return false;
    client->PrepareVisit(event, patience, true);
    client->BindEvent(&event, orderPosition);
    // Comes last, since the arrival branch may replace the patience set by PrepareVisit.
    client->SetState(KtClient::kWaiting);
    return true;
}

const std::vector<KtClient*>& GetStandingPool()
{
    return StandPool();
}
