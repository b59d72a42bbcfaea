#pragma once

// A single standing customer at a bar place: it pays at once when served, then thinks about its
// next order or leaves. The place shows its "bar" part while the customer stands there and the
// shadow "bar01_shadow" + the place's last two characters.

#include "game/floor/KtClient.h"

#include <string>
#include <vector>

struct ClientEvent;

class KtClientStand : public KtClient
{
public:
    ~KtClientStand() override;

    // On: absent, the bar part hidden, free at once. Off: out of the pool.
    void SetActive(bool on) override;
    // Also finds the bar part (one "WARNING: " when missing).
    void ApplyLevelSettings(XmlNode levelObject) override;
    void DestroyParts() override;
    // Thinking ends with the action timer; then the common update.
    void Update() override;
    void SetState(int state) override;
    // The record's price at the customer's colour; minus its loss.
    int GetPayment() override;
    int GetPenalty() override;
    // "client_place" + the name after "client".
    KtItem* FindPlace() override;
    void BindShadows() override;
    void ShowShadow(bool on) override;
    // The bonus patience: a customer with a further order waits refreshed.
    void OnPaid() override;

    KtItemPart* GetBarPart() const { return mBarPart; }
    KtItemPart* GetShadowPart() const { return mShadowPart; }

protected:
    // The standing customers' pool.
    std::vector<KtClient*>& FreePool() override;

private:
    KtItemPart* mBarPart = nullptr;
    KtItemPart* mShadowPart = nullptr;
};

// The customer at the front of the standing pool, arrived; null when the pool is empty or the
// front's reuse pause still runs (the front is never skipped).
KtClientStand* TakeFreeStandingClient();
// Places the arrival on a free standing customer with the given patience, its next order at
// the position; false when none is free.
bool SpawnStandingClient(ClientEvent& event, size_t orderPosition, float patience);
// The free standing customers, front first.
const std::vector<KtClient*>& GetStandingPool();
