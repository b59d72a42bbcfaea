/*
 * Binds a bubble to its owner's status once per level and then polls that status on every update.
 * Update compares the current word with the one last shown: a new word hides the bubble, and a
 * later update shows it again with the new content. Shaking and product highlighting are
 * remembered as flags, so their effect messages go out on a change and not on every frame. Refresh
 * puts the matching clips on the two parts.
 */
#include "game/floor/KtStatus_Bubble.h"

#include "game/floor/FloorLog.h"
#include "game/floor/KIStatSrc.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/StatusQueries.h"
#include "game/shell/PlayTrace.h"
#include "game/ui/KtAnimController.h"

#include <algorithm>

void KtStatus_Bubble::ApplyLevelSettings(XmlNode levelObject)
{
    KtItem::ApplyLevelSettings(levelObject);
    mBubblePart = FindPart("status_bubble");
    mProductionPart = FindPart("status_production");
    // An indicator first shows well into the level: its pictures come with the level, so showing
    // it reads no file during play.
    for (KtItemPart* part : {mBubblePart, mProductionPart})
        if (KtAnimController* controller = part ? part->GetController() : nullptr)
            controller->LoadAllImages();
    mOwner = nullptr;
    mStatus = nullptr;
    mWorkerBubble = false;
    std::string suffix;
    // FindStatusOwner also fills mStatus, which stays null for a name that fits neither pattern;
    // Update then keeps the bubble hidden.
    if (IndicatorSuffix(mName, "status_bubble_worker", suffix)) {
        mWorkerBubble = true;
        mOwner = FindStatusOwner("worker" + suffix, mStatus);
    } else if (IndicatorSuffix(mName, "status_bubble_client", suffix)) {
        mOwner = FindStatusOwner("client" + suffix, mStatus);
    }
    if (mOwner)
        SetPosition(mOwner->GetPosition());
}

void KtStatus_Bubble::SetActive(bool on)
{
    if (!on)
        return;
    mShown = false;
    mProductHighlighted = false;
    mShaking = false;
    SetVisible(false);
}

void KtStatus_Bubble::Refresh(const std::string& word)
{
    // The scandal word is not remembered, so when the scandal ends and the earlier word returns,
    // Update sees no change and the bubble stays up.
    if (word != "scandal")
        mShownWord = word;
    std::string group;
    // Needs a status; Update calls this only after its null check.
    mStatus->GetStatusGroup(group);
    if (mProductHighlighted)
        group += "_active";
    if (mBubblePart)
        mBubblePart->PlayClip(group, false);
    if (mProductionPart)
        mProductionPart->PlayClip(word, false);
    if (PlayTraceOn())
        PlayTrace(mName, "shows " + group + " " + word);
}

void KtStatus_Bubble::UpdateWorkProgress()
{
    KtAnimController* controller = mProductionPart ? mProductionPart->GetController() : nullptr;
    if (!controller)
        return;
    const float progress = WorkProgressOf(*mOwner);
    // A progress of -1 means there is none to show, and the part leaves stage display. Otherwise
    // the stage is the complement: 0.25 gives 0.75, and 1.0 gives 0.00011 instead of 0.
    if (progress != -1.0f) {
        if (!controller->IsStageDisplay())
            controller->SetStageDisplay(true);
        // The first frame is kept off 0 so the finished product never shows as empty.
        const float stage = std::min(std::max(1.0f - progress, 0.00011f), 1.0f);
        controller->SetStageValue(stage);
        FloorLog("worker '%s', animStage = %f", mOwner->GetName().c_str(), double(stage));
    } else if (controller->IsStageDisplay()) {
        controller->SetStageDisplay(false);
    }
}

void KtStatus_Bubble::Update()
{
    KtItem::Update();
    if (!mEnabled)
        return;
    if (!mStatus) {
        if (mVisible)
            SetVisible(false);
        return;
    }
    std::string word;
    const bool has = mStatus->GetStatusWord(word) && mStatus->HasStatus();
    // A bubble that is still visible but no longer marked shown waits here until it is invisible;
    // only then can it come back with a new word.
    if (!(mVisible && mShown)) {
        if (has && !mVisible) {
            mShown = true;
            Show(true);
            Refresh(word);
        }
        return;
    }
    const bool scandal = word == "scandal";
    // A scandal does not count as a new word: the bubble stays and shakes instead of hiding.
    const bool changed = word != mShownWord && !scandal;
    if (!has || changed) {
        mShown = false;
        SendEffectMessage("hide_product_highlight");
        SendEffectMessage("shake_stop");
        mShaking = false;
        mProductHighlighted = false;
        Show(false);
    }
    if (mWorkerBubble)
        UpdateWorkProgress();
    // Clips are refreshed only when a flag flips, so running clips aren't restarted each frame.
    // The return skips the carried-product check, which keeps the highlight off during a scandal.
    if (scandal) {
        if (!mShaking) {
            SendEffectMessage("shake_start");
            mShaking = true;
            if (has)
                Refresh(word);
        }
        if (mProductHighlighted) {
            SendEffectMessage("hide_product_highlight");
            mProductHighlighted = false;
            if (has)
                Refresh(word);
        }
        return;
    }
    if (mShaking) {
        SendEffectMessage("shake_stop");
        mShaking = false;
        if (has)
            Refresh(word);
    }
    std::string first;
    std::string second;
    CarriedProducts(first, second);
    // Without the test for an empty word, a bubble with no word would match an empty hand.
    const bool carried = !mShownWord.empty() && (mShownWord == first || mShownWord == second);
    if (!carried) {
        if (mProductHighlighted) {
            SendEffectMessage("hide_product_highlight");
            mProductHighlighted = false;
            if (has)
                Refresh(word);
        }
    } else if (!mProductHighlighted) {
        SendEffectMessage("product_highlight");
        mProductHighlighted = true;
        if (has)
            Refresh(word);
    }
}
