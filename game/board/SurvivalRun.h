#pragma once

// What a survival run keeps beside the board's stages: the lives, its own 29 upgrade flags (every
// stage run begins without upgrades), the stage offers of the level document and the offers
// reached but not yet taken to the shop. A stage offer counts only when the run reaches exactly
// its stage: an offer listed out of order is passed and blocks every later one.

#include "game/board/UpgradeCatalogue.h"
#include "game/shell/XmlHelpers.h"

#include <deque>
#include <vector>

struct StageUpgradeOffer
{
    int stage = 0;
    // 1 functional ("func"), 2 visual ("vis").
    int kind = 0;
};

class SurvivalRun
{
public:
    static constexpr int kStartLives = 3;

    // The level element's "stages/stage" elements with an "upgrade" of "func" or "vis", in
    // document order, replace the stage offers; a stage without "num" is skipped with one
    // "WARNING: " line. The flags are cleared.
    void LoadStages(XmlNode level);
    // A run starts: 3 lives, no pending offer, the first stage offer next, no upgrade bought.
    void Start();

    // A stage was reached: when the next stage offer is for this stage its kind becomes pending
    // and the offer after it is next. True when an offer became pending.
    bool OnStageReached(int stage);
    bool HasPendingOffer() const { return !mPending.empty(); }
    // The oldest pending offer's kind, removed; 0 when none is pending.
    int TakePendingOffer();
    void ClearPendingOffers() { mPending.clear(); }

    // One life less; the lives left (below 0: the run is over).
    int LoseLife() { return --mLives; }
    int GetLives() const { return mLives; }
    bool IsOver() const { return mLives < 0; }

    UpgradeFlags& GetFlags() { return mFlags; }
    const std::vector<StageUpgradeOffer>& GetStageOffers() const { return mOffers; }
    const std::deque<int>& GetPendingOffers() const { return mPending; }
    size_t GetNextOffer() const { return mNextOffer; }

private:
    std::vector<StageUpgradeOffer> mOffers;
    size_t mNextOffer = 0;
    std::deque<int> mPending;
    UpgradeFlags mFlags{};
    int mLives = kStartLives;
};
