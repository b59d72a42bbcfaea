#pragma once

// The common base of the cafe's customers: the seated group (KtClientSit) and the single
// standing customer (KtClientStand). A customer waits hidden in the free pool of its kind until
// the board spawns an arrival (ClientEvent) onto it; then it waits for its order with a patience
// meter that falls every frame, thinks before each order, is served by the heroine, pays (or,
// when its patience ran out, costs its penalty) and leaves. A customer kept waiting below its
// scandal level makes scandals that cost every other present customer patience.
//
// Names: the customer "client" + suffix stands at the place "client_place" + suffix, the group
// "client_sit" + suffix at "client_sit_place" + suffix. The place carries the money part
// "client_money"; the customer carries the "cash" part its pop-ups start from.
//
// The board reaches customers through the present-customer set and the name map below; the
// customers reach the board's money, lives and VIP flag through ClientBoard (ClientBoard.h).

#include "game/floor/KIStatSrc.h"
#include "game/floor/KtItem.h"
#include "game/floor/ProductCode.h"
#include "game/shell/GameClock.h"

#include <map>
#include <string>
#include <vector>

class KtItemPart;
struct ClientEvent;
struct ClientParams;

class KtClient : public KtItem, public KIStatSrc, public ProductCustomer
{
public:
    enum State
    {
        kAbsent = 0,
        kWaiting = 1,
        kThinking = 2,
        kEating = 3,
    };

    KtClient();
    // Leaves the present set, the name map and its pool; lets go of its arrival.
    ~KtClient() override;

    // Hiding an enabled customer first sends it back to its pool (Depart).
    void SetVisible(bool visible) override;
    // On (level start): hidden and free, absent, the place's parts hidden. Off: out of the
    // present set and the free pool, the arrival released.
    void SetActive(bool on) override;
    // The end of a greeting or scandal clip on the body restarts the state's idle clip.
    void OnClipFinished(KtItemPart* part, const std::string& clip) override;
    // Thinking.
    bool IsBusy() const override;
    // The greeting of a waiting customer under the cursor.
    void SetHighlighted(ItemPoint mouse, bool on) override;
    // The place and its parts. A customer without its place sits out the level (disabled), and
    // every missing place part is skipped; each with one "WARNING: ".
    void ApplyLevelSettings(XmlNode levelObject) override;
    // Also enters the name map.
    void LoadFromXml(XmlNode object) override;
    // Also leaves the name map.
    void DestroyParts() override;
    // Patience, colour crossings, scandals, the walk-out one update after patience reached 0.
    void Update() override;
    // Serving by the heroine (see the .cpp for the steps).
    bool Interact(KtItem* other, bool testOnly) override;

    // The state machine; a call made while another change runs is ignored.
    virtual void SetState(int state);
    // Joins the present set and leaves its free pool. Leaves the present set and goes to the
    // back of its free pool, where the reuse pause ("client_pause") starts; a customer already
    // in its pool (a late hide during its leaving clip after a restart) is not held back again.
    void Arrive();
    void Depart();
    // The amount paid (positive) or the penalty (negative) as the customer stands now.
    virtual int GetPayment() = 0;
    virtual int GetPenalty() = 0;
    // The place of this customer, found by name.
    virtual KtItem* FindPlace() = 0;
    virtual bool IsHighlightedNow() const { return IsHighlighted(); }
    // The place's shadow parts: found (hidden); shown or hidden as persons are present.
    virtual void BindShadows() = 0;
    virtual void ShowShadow(bool on) = 0;
    // After a payment.
    virtual void OnPaid() {}

    // ProductCustomer: waiting; the wanted product is a or b, or either is "super" (or the
    // developer setting FoodAll is on).
    bool IsWaitingForOrder() const override { return mState == kWaiting; }
    bool AcceptsProduct(const std::string& a, const std::string& b) const override;

    // KIStatSrc.
    bool HasStatus() override { return mState != kAbsent; }
    bool IsBusy() override { return static_cast<const KtClient*>(this)->IsBusy(); }
    bool IsAlert() override { return false; }
    bool GetLevel(float& level) override;
    bool GetStatusWord(std::string& word) override;
    bool GetStatusGroup(std::string& group) override;
    bool GetProductType(std::string&) override { return false; }

    // Patience change: a loss is dropped while the tutorial holds event 1 or the freeze runs
    // (which also pushes the next scandal back by the frame step); clamped to 0..100, and 0 makes
    // the customer unhappy; rising across a level re-enters the state.
    void AddPatience(float delta);
    void SetPatience(float patience) { mPatience = patience; }
    void SetVip(bool vip) { mVip = vip; }
    bool IsWaiting() const { return mState == kWaiting; }
    bool IsFrozen() const;
    // The next order: false at the end of the list; peek only asks.
    bool TakeNextOrder(bool peek);
    // Payment when happy, else the penalty (a life in survival, the VIP flag); pop-up, money,
    // tutorial event 3.
    void Pay();
    // Holds the arrival (letting go of the previous one); the next order is at position.
    void BindEvent(ClientEvent* event, size_t orderPosition);
    // The start of a visit shared by both kinds: the arrival's VIP flag, the patience and the
    // first person's skin (a standing customer shows its parts).
    void PrepareVisit(const ClientEvent& event, float patience, bool standing);
    // The tutorial's retry: no wanted product, the next order back at the first of the list.
    void RestartOrders()
    {
        mProductCode.clear();
        mNextOrder = 0;
    }
    // The item named prefix + this name after its first ownPrefixLength characters.
    KtItem* FindPlaceByPrefix(const std::string& prefix, size_t ownPrefixLength) const;

    int GetState() const { return mState; }
    float GetPatience() const { return mPatience; }
    bool IsHappy() const { return mHappy; }
    bool IsVip() const { return mVip; }
    bool IsPresent() const { return mPresent; }
    bool IsInPool() const { return mInPool; }
    const GameTimeout& GetReusePause() const { return mReusePause; }
    const ClientParams* GetParams() const { return mParams; }
    ClientEvent* GetEvent() const { return mEvent; }
    size_t GetNextOrder() const { return mNextOrder; }
    KtItem* GetPlace() const { return mPlace; }
    KtItemPart* GetMoneyPart() const { return mMoneyPart; }
    const GameTimeout& GetActionTimer() const { return mActionTimer; }
    const GameTimeout& GetScandalTimer() const { return mScandalTimer; }
    const GameTimeout& GetBubbleTimer() const { return mBubbleTimer; }

protected:
    // The free pool of this kind of customer, front first.
    virtual std::vector<KtClient*>& FreePool() = 0;
    // Out of the free pool (subclasses also call it from their destructors, while the pool is
    // still theirs).
    void LeavePool();
    // The idle clip of the patience's colour.
    void PlayIdleByColour();
    // Patience is above the green level; above the yellow level.
    bool IsGreen() const;
    bool IsYellowOrBetter() const;
    void PlayClip(const std::string& clip);
    // The arrival's idle restarts, the place's "pack" and the customer's "direct_green".
    void StartArrivalClips();
    // A waiting customer was served with its wanted product: the standing customer pays and
    // thinks about its next order or leaves; the seated group eats.
    virtual void OnServed();

    int mState = kAbsent;
    ClientParams* mParams = nullptr;
    ClientEvent* mEvent = nullptr;
    size_t mNextOrder = 0;
    KtItem* mPlace = nullptr;
    KtItemPart* mMoneyPart = nullptr;
    bool mHappy = true;
    float mPatience = 100.0f;
    GameTimeout mActionTimer{true};
    GameTimeout mScandalTimer{true};
    GameTimeout mBubbleTimer{true};
    bool mVip = false;
    bool mPresent = false;
    bool mInPool = false;
    GameTimeout mReusePause{true};

private:
    // Out of the present set (the arrival-order list and the product rules' customers).
    void LeavePresent();
    void TracePatience(float before, float after) const;
    void Scandal();
};

// The front of a free pool, arrived; null while the pool is empty or its reuse pause runs.
KtClient* TakeFreeClient(std::vector<KtClient*>& pool);
// The customer of that item name, or null.
KtClient* FindClientByName(const std::string& name);
// The customers by item name, filled as they load and emptied as they are destroyed.
const std::map<std::string, KtClient*>& GetClientMap();
// The customers between arrival and departure, in arrival order.
const std::vector<KtClient*>& GetPresentClients();
bool AnyClientPresent();
// Mode 1 adds the amount to every present customer with a status (the happy bonus); mode 2
// takes it from every present customer with a status but the source (a scandal).
void SpreadPatience(int mode, float amount, KtClient* source);
