#pragma once

// A group of up to four persons at a table place: it orders, eats after being served and pays
// when it has eaten, possibly several orders in a row. Each seat has the body parts
// "client_sitting_up", "client_sitting_down" and "client_sitting_head" (the r-th part of each
// name is seat r); an absent person's parts show the skin "empty". The table shows the shadows
// "client_table01_shadow01".."04", one per person present.

#include "game/floor/KtClient.h"

#include <array>
#include <string>
#include <vector>

struct ClientEvent;

class KtClientSit : public KtClient
{
public:
    ~KtClientSit() override;

    // On: absent and free at once. Off: out of the pool.
    void SetActive(bool on) override;
    // Thinking and eating end with the action timer; then the common update.
    void Update() override;
    void SetState(int state) override;
    // The largest price of the persons' records at the group's colour; minus the largest loss.
    int GetPayment() override;
    int GetPenalty() override;
    // "client_sit_place" + the name after "client_sit".
    KtItem* FindPlace() override;
    void BindShadows() override;
    void ShowShadow(bool on) override;
    void DestroyParts() override;

    // The skins of the persons present, in seat order; the persons' skins for the seats.
    void SetPersons(const std::array<std::string, 4>& persons);
    const std::vector<std::string>& GetPersonSkins() const { return mPersonSkins; }
    KtItemPart* GetShadow(int i) const { return mShadows[size_t(i)]; }

protected:
    // Served: the group eats.
    void OnServed() override;
    // The seated groups' pool.
    std::vector<KtClient*>& FreePool() override;

private:
    std::array<KtItemPart*, 4> mShadows{};
    std::vector<std::string> mPersonSkins;
};

// The group object at the front of the seated pool, arrived; null when the pool is empty or the
// front's reuse pause still runs.
KtClientSit* TakeFreeSittingClient();
// Seats the arrival's persons on a free table with the given patience, its next order at the
// position; false when none is free.
bool SpawnSittingGroup(ClientEvent& event, size_t orderPosition, float patience);
const std::vector<KtClient*>& GetSittingPool();
