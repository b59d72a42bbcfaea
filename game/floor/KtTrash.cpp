/*
 * Drives a bin with two states, idle and in use, each started by playing its clip. A visit by the
 * heroine with something in a hand starts the use, and OnClipFinished or a new activation leads
 * back to idle.
 */
#include "game/floor/KtTrash.h"

#include "game/floor/HeroineHands.h"

namespace {

bool gTrashSettingState = false;

} // namespace

void KtTrash::SetActive(bool on)
{
    KtPickItem::SetActive(on);
    if (on)
        SetState(kIdle);
}

void KtTrash::OnClipFinished(KtItemPart* part, const std::string& clip)
{
    KtPickItem::OnClipFinished(part, clip);
    SetState(kIdle);
}

bool KtTrash::Interact(KtItem* other, bool testOnly)
{
    if (!other || other->GetName() != "boss")
        return false;
    const HeroineHands* hands = dynamic_cast<const HeroineHands*>(other);
    if (!hands || (hands->GetHand1().empty() && hands->GetHand2().empty()))
        return false;
    if (testOnly)
        return true;
    SetState(kInUse);
    return false;
}

void KtTrash::SetState(int state)
{
    // If a clip ends inside StartAnimation below, OnClipFinished comes back here; dropping that
    // call keeps the state being set.
    if (gTrashSettingState)
        return;
    gTrashSettingState = true;
    if (state == kIdle)
        StartAnimation("idle", false);
    else if (state == kInUse)
        StartAnimation("activation", false);
    mState = state;
    gTrashSettingState = false;
}
