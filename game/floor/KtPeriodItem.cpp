/*
 * Runs a two-state cycle driven by a timer and by finished clips. Update turns a waiting item
 * ready once its pause has run out, Interact turns it back, and OnClipFinished lets the steady
 * clip follow the transitional one. All three go through SetState, which picks the clip from the
 * old and the new state. Two flags shared by every period item keep state changes and clip
 * callbacks from nesting.
 */
#include "game/floor/KtPeriodItem.h"

#include "game/floor/FloorLog.h"
#include "game/floor/HeroineHands.h"
#include "game/floor/KtTray.h"
#include "game/floor/PeriodTimeouts.h"
#include "game/shell/GameRandom.h"
#include "game/shell/PlayTrace.h"

namespace {

bool gSettingState = false;
bool gFinishingClip = false;

} // namespace

void KtPeriodItem::LoadFromXml(XmlNode object)
{
    KtPickItem::LoadFromXml(object);
    mProductCode = ReadThing(object);
    mTimeouts = FindPeriodTimeouts(mName);
}

void KtPeriodItem::ApplyLevelSettings(XmlNode levelObject)
{
    KtPickItem::ApplyLevelSettings(levelObject);
    if (!mTimeouts) {
        FloorLog("ERROR: Period item '%s' has no pause bounds; it sits out the level", mName.c_str());
        SetEnabled(false);
    }
}

void KtPeriodItem::SetActive(bool on)
{
    KtPickItem::SetActive(on);
    if (!on)
        return;
    // Set before the call so that SetState sees waiting to waiting and plays "idle" instead of
    // "deactivation". That branch starts no pause, hence the separate StartPause.
    mState = kWaiting;
    SetState(kWaiting);
    StartPause();
}

void KtPeriodItem::Update()
{
    KtPickItem::Update();
    if (mVisible && mTimeouts && mState == kWaiting && !mTimer.IsRunning())
        SetState(kReady);
}

void KtPeriodItem::OnClipFinished(KtItemPart* part, const std::string& clip)
{
    if (gFinishingClip)
        return;
    gFinishingClip = true;
    KtPickItem::OnClipFinished(part, clip);
    // Passing the current state again selects the steady clip: "ready" for a ready item, "idle"
    // for a waiting one.
    if (clip == "activation" || clip == "deactivation")
        SetState(mState);
    gFinishingClip = false;
}

bool KtPeriodItem::Interact(KtItem* other, bool testOnly)
{
    if (!other || other->GetName() != "boss" || mState != kReady)
        return false;
    // A walker without hands of its own has nothing in them.
    const HeroineHands* hands = dynamic_cast<const HeroineHands*>(other);
    if (hands && !hands->GetHand1().empty() && !hands->GetHand2().empty())
        return false;
    // A test leaves state and pause alone; acting plays "deactivation" and draws a new pause.
    if (!testOnly)
        SetState(kWaiting);
    return true;
}

void KtPeriodItem::SetState(int state)
{
    if (gSettingState || (state != kWaiting && state != kReady))
        return;
    gSettingState = true;
    const int from = mState;
    if (state == kWaiting && from == kWaiting) {
        StartAnimation("idle", false);
    } else if (state == kWaiting) {
        StartAnimation("deactivation", false);
        StartPause();
    } else if (from == kWaiting) {
        StartAnimation("activation", false);
    } else {
        StartAnimation("ready", false);
    }
    mState = state;
    if (from != state && PlayTraceOn())
        PlayTrace(mName, state == kReady ? "state ready" : "state waiting");
    gSettingState = false;
}

void KtPeriodItem::StartPause()
{
    if (mTimeouts)
        mTimer.Start(RandFloat(mTimeouts->timeoutMin, mTimeouts->timeoutMax));
}
