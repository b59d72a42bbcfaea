#pragma once

// The heroine, the walking item the player steers. The board hands her every clicked item; she
// walks to it and, on arrival, acts on it by the target's name and the product codes involved:
// she takes materials and machine drinks, picks up the brush at the wash stand, drops what she
// carries in the trash bin, takes finished products from a worker's table (combining them with
// what she holds), starts idle workers, cleans workers with the brush and serves customers.
//
// Two hands (HeroineHands), each holding a product code, the brush "wash" or nothing. Her clips
// and the items drawn in her hands follow what she holds. A speed upgrade and a timed speed
// bonus make her walk faster. Every action feeds the level's rush counter: useful ones count,
// wasted ones reset it.

#include "game/floor/HeroineHands.h"
#include "game/floor/KtMoveItem.h"

#include <memory>
#include <string>

struct BossParams;
class KtItemPart;
class KtSoundInstance;

class KtBoss : public KtMoveItem, public HeroineHands
{
public:
    // The countdown id of the wash after cleaning a broken worker.
    static constexpr int kWashTimer = 4;
    // The held-item slots, in the order the "held_items" parts fill them.
    enum HeldSlot
    {
        kHand1Item,
        kHand1Product,
        kHand2Item,
        kHand2Product,
        kHeldSlots
    };

    KtBoss();
    ~KtBoss() override;

    // On: shown, parts and parameters bound, idle restarts set, hand 1 emptied, standing clip.
    // Off: the step sound stops.
    void SetActive(bool on) override;
    // 3 (arrived): standing; 4 (washing done): the walk clip starts again with the next route.
    void OnTimer(int id) override;
    void OnClipFinished(KtItemPart* part, const std::string& clip) override;
    // Also empties hand 1.
    void Clear() override;
    void Update() override;
    // What she does at the target (the action table); testOnly asks without acting.
    bool Interact(KtItem* target, bool testOnly) override;
    void PlayPartsAnimation(const std::string& clip) override;

    // The body part "boss", then up to four "held_items" parts; then her parameters.
    const CharacterDef* BindCharacter() override;
    // The items in her hands follow what she holds, her clip and her orientation.
    void ShowHeldItems() override;
    // move_speed, plus the upgrade's and the running bonus's additions.
    float GetSpeed() override;

    // A speed bonus of that many seconds; a running one keeps the longer of both.
    void StartSpeedBonus(float seconds);
    // 0 standing, 1 walking: the clip matching her hands; any other value is only stored.
    void SetWalkState(int state);

    bool IsSpeedBonusOn() const { return mSpeedBonusOn; }
    float GetSpeedBonusLeft() const { return mSpeedBonusLeft; }
    int GetWalkState() const { return mWalkState; }
    KtItemPart* GetBodyPart() const { return mBody; }
    KtItemPart* GetHeldPart(int slot) const { return mHeld[slot]; }
    const BossParams* GetParams() const { return mParams; }
    bool IsCustomerAccepted() const { return mCustomerAccepted; }

private:
    // The parameters, or the defaults (reported once) when she has none.
    const BossParams& Params();
    // Hand 1 when empty, else hand 2 when empty, else null.
    std::string* EmptyHand();
    void ShowHand(const std::string& hand, KtItemPart* item, KtItemPart* product, bool second);
    void TraceHands() const;
    bool Refuse();

    bool InteractMaterial(KtItem* target, bool testOnly);
    bool InteractWashStand(KtItem* target, bool testOnly);
    bool InteractTrash(bool testOnly);
    bool InteractCustomer(KtItem* place, bool testOnly);
    bool InteractWorker(KtItem* table, bool testOnly);
    // The ready product of the worker into her hands.
    void TakeFromWorker(KtItem& worker);

    bool mSpeedBonusOn = false;
    float mSpeedBonusLeft = 0.0f;
    int mWalkState = 0;
    bool mLastSeenMoving = false;
    KtItemPart* mHeld[kHeldSlots] = {};
    KtItemPart* mBody = nullptr;
    std::unique_ptr<KtSoundInstance> mStepSound;
    const BossParams* mParams = nullptr;
    bool mCustomerAccepted = false;
    // The worker's state seen by her test at a table, for the acting call after it.
    int mWorkerStateSeen = -1;
    bool mWarnedNoParams = false;
    bool mWarnedNoParts = false;
};
