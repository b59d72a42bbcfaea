/*
 * Carries the seated group of up to four persons through its visit: waiting, thinking, eating,
 * paying, leaving. SpawnSittingGroup takes a free group and prepares it, and its last step, the
 * change to waiting, starts the visit. Update ends thinking and eating when the action timer runs
 * out, while serving moves a waiting group to eating. SetState does the group's own steps and then
 * hands over to KtClient::SetState, which stores the new state. The skins of the persons present
 * decide the price, the penalty and the number of shadows.
 */
#include "game/floor/KtClientSit.h"

#include "game/floor/ClientEvent.h"
#include "game/floor/ClientParams.h"
#include "game/floor/FloorLog.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/LevelBonusValues.h"

#include <algorithm>
#include <cstdio>

namespace {

// One state change at a time for every seated group.
bool gChanging = false;

std::vector<KtClient*>& Pool()
{
    static std::vector<KtClient*> pool;
    return pool;
}

const char* const kSeatParts[] = {"client_sitting_up", "client_sitting_down", "client_sitting_head"};

} // namespace

KtClientSit::~KtClientSit()
{
    // Must happen here, while FreePool still resolves to this class; the base destructor can no
    // longer reach the pool.
    LeavePool();
}

void KtClientSit::SetActive(bool on)
{
    KtClient::SetActive(on);
    if (!on)
        return;
    SetState(kAbsent);
    // Hiding the group in the base call may have started the reuse pause; clearing it lets the
    // first arrival of the level come at once.
    mReusePause.Start(0.0f);
}

void KtClientSit::DestroyParts()
{
    // The shadow parts belong to the place, so the pointers are dropped here and not kept past
    // this call.
    mShadows = {};
    KtClient::DestroyParts();
}

void KtClientSit::Update()
{
    if (mState == kThinking && !mActionTimer.IsRunning()) {
        SetState(kWaiting);
    } else if (mState == kEating && !mActionTimer.IsRunning()) {
        // The group pays when it has finished eating, not when served. With another order left it
        // thinks again, or waits at once if its decision time is 0. The base update follows in the
        // same frame, so a group that has just become waiting already loses patience.
        Pay();
        if (!TakeNextOrder(true)) {
            SetState(kAbsent);
        } else {
            mParams = PeekClientParams(mSkin);
            SetState(mParams && mParams->decisionTime == 0.0f ? kWaiting : kThinking);
        }
    }
    KtClient::Update();
}

// mState keeps the old state until the base call at the end, which also branches on it. The guard
// covers the steps before that call, so a clip or patience change among them cannot start a second
// change.
void KtClientSit::SetState(int state)
{
    if (gChanging)
        return;
    gChanging = true;
    const int from = mState;
    if (state == kAbsent && (from == kWaiting || from == kEating)) {
        mProductCode.clear();
        Show(false);
        mParams = nullptr;
        ShowShadow(false);
        // The common change plays the leaving clip for a waiting group.
        if (from == kEating)
            StartAnimation(mHappy ? "go_happy" : "go_unhappy", true);
        BindEvent(nullptr, 0);
    } else if (state == kWaiting && from == kAbsent) {
        Show(true);
        mParams = PeekClientParams(mSkin);
        ShowShadow(true);
        // Overridden parameters replace the patience PrepareVisit set from the arrival.
        if (mParams && mParams->overridden)
            mPatience = mParams->startPatience;
        StartArrivalClips();
    } else if (state == kWaiting && (from == kThinking || from == kEating)) {
        // The order is taken as thinking ends, so until then the list position still points at it.
        // Re-entering waiting, below, picks the idle clip without taking another order.
        TakeNextOrder(false);
        PlayIdleByColour();
    } else if (state == kWaiting && from == kWaiting) {
        PlayIdleByColour();
    } else if (state == kThinking && (from == kWaiting || from == kEating)) {
        mParams = PeekClientParams(mSkin);
        mActionTimer.Start(mParams ? mParams->decisionTime : 0.0f);
        StartAnimation("idle_thinking", false);
    } else if (state == kEating && from == kWaiting) {
        mParams = PeekClientParams(mSkin);
        mActionTimer.Start(mParams ? mParams->eatingTime : 0.0f);
        // The bonus may cross a level and ask to re-enter the state, which is still waiting here;
        // the guard drops that call.
        if (mParams)
            AddPatience(mParams->bonusPatience);
        StartAnimation("eating_process", false);
    }
    KtClient::SetState(state);
    gChanging = false;
}

std::vector<KtClient*>& KtClientSit::FreePool()
{
    return Pool();
}

// The group pays one price, the highest among its persons for the current colour: 30 and 45 give
// 45, not 75. Persons without parameters are skipped, and with none left the result is 0.
int KtClientSit::GetPayment()
{
    int best = 0;
    bool any = false;
    for (const std::string& skin : mPersonSkins) {
        const ClientParams* params = PeekClientParams(skin);
        if (!params)
            continue;
        const int price = IsGreen()            ? params->greenPrice
                          : IsYellowOrBetter() ? params->yellowPrice
                                               : params->redPrice;
        best = any ? std::max(best, price) : price;
        any = true;
    }
    return best;
}

int KtClientSit::GetPenalty()
{
    int worst = 0;
    bool any = false;
    for (const std::string& skin : mPersonSkins) {
        if (const ClientParams* params = PeekClientParams(skin)) {
            // The first loss is taken as it is, so the starting 0 does not take part in the
            // comparison.
            worst = any ? std::max(worst, params->loss) : params->loss;
            any = true;
        }
    }
    return WalkOutPenalty(worst);
}

KtItem* KtClientSit::FindPlace()
{
    return FindPlaceByPrefix("client_sit_place", 10);
}

void KtClientSit::BindShadows()
{
    mShadows = {};
    if (!mPlace)
        return;
    for (size_t i = 0; i < mShadows.size(); ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "client_table01_shadow%02d", int(i + 1));
        mShadows[i] = mPlace->FindPart(name);
        if (!mShadows[i])
            FloorLog("WARNING: Place '%s' has no part '%s'", mPlace->GetName().c_str(), name);
        else
            mShadows[i]->Show(false);
    }
}

void KtClientSit::ShowShadow(bool on)
{
    // The shadows follow the count of persons present.
    for (size_t i = 0; i < mShadows.size(); ++i)
        if (mShadows[i])
            mShadows[i]->Show(on && i < mPersonSkins.size());
}

void KtClientSit::SetPersons(const std::array<std::string, 4>& persons)
{
    mPersonSkins.clear();
    for (size_t seat = 0; seat < persons.size(); ++seat) {
        const bool present = !persons[seat].empty();
        for (const char* name : kSeatParts) {
            if (KtItemPart* part = FindPart(name, int(seat))) {
                // An absent person's seat must be set to "empty", or it would keep the skin of the
                // previous group.
                part->SetSkin(present ? persons[seat] : std::string("empty"));
                if (present)
                    part->LoadFrameImages();
            }
        }
        if (present)
            mPersonSkins.push_back(persons[seat]);
    }
}

void KtClientSit::OnServed()
{
    SetState(kEating);
}

KtClientSit* TakeFreeSittingClient()
{
    // The cast holds because this pool is filled through KtClientSit::FreePool alone.
    return static_cast<KtClientSit*>(TakeFreeClient(Pool()));
}

bool SpawnSittingGroup(ClientEvent& event, size_t orderPosition, float patience)
{
    // When no group is free, the event is left untouched and no reference is taken.
    KtClientSit* client = TakeFreeSittingClient();
    if (!client)
        return false;
    client->PrepareVisit(event, patience, false);
    client->SetPersons(event.persons);
    client->BindEvent(&event, orderPosition);
    // Comes last: the change reads the skin, the person count for the shadows and the patience set
    // above.
    client->SetState(KtClient::kWaiting);
    return true;
}

const std::vector<KtClient*>& GetSittingPool()
{
    return Pool();
}
