/*
 * Holds the lives and the queue of upgrade offers of a survival run: loading fills the offer list,
 * reaching stages moves offers into the queue, and they are taken out oldest first.
 */
#include "game/board/SurvivalRun.h"

#include "game/shell/GameLog.h"

#include <cstring>

void SurvivalRun::LoadStages(XmlNode level)
{
    mOffers.clear();
    mNextOffer = 0;
    mFlags.fill(0);
    if (!level)
        return;
    for (XmlNode node : level.child("stages").children("stage")) {
        StageUpgradeOffer offer;
        if (!XmlGetAttrIntSigned(node, "num", offer.stage)) {
            Log("WARNING: Survival stage without 'num' skipped");
            continue;
        }
        const char* upgrade = node.attribute("upgrade").value();
        offer.kind = std::strcmp(upgrade, "func") == 0 ? 1 : std::strcmp(upgrade, "vis") == 0 ? 2 : 0;
        // Any other text gives kind 0, which must stay out of the list because TakePendingOffer
        // returns 0 for an empty queue.
        if (offer.kind != 0)
            mOffers.push_back(offer);
    }
}

void SurvivalRun::Start()
{
    mLives = kStartLives;
    mPending.clear();
    mNextOffer = 0;
    mFlags.fill(0);
}

bool SurvivalRun::OnStageReached(int stage)
{
    if (mNextOffer >= mOffers.size() || mOffers[mNextOffer].stage != stage)
        return false;
    mPending.push_back(mOffers[mNextOffer].kind);
    ++mNextOffer;
    return true;
}

int SurvivalRun::TakePendingOffer()
{
    if (mPending.empty())
        return 0;
    const int kind = mPending.front();
    mPending.pop_front();
    return kind;
}
