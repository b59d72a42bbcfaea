#pragma once

// The upgrade catalogue of "cfg\cfg.xml" ("upgrade/functional" and "upgrade/visual") and the 29
// bought flags it reads and writes. Each entry owns one flag slot, worked out when the catalogue
// is read:
//
//   functional "bonus" "money"           13
//   functional "boss" "speed"            12
//   functional worker W "speed"          W's number + 5
//   functional worker W "tidiness"       W's number - 1
//   visual "floor..."                    5 x (min_level - 1) + 14
//   visual "worker_table..."             5 x (min_level - 1) + 15
//   visual "bar..."                      5 x (min_level - 1) + 16
//   visual "decor..."                    5 x (min_level - 1) + 17
//   visual "client_table..."             5 x (min_level - 1) + 18
//
// A worker's number is its place (1, 2, ...) among the configuration's "workers/worker" records.
// An entry that fits no row (no "name" or "object", a visual min_level outside 1..3, a worker
// number outside 1..6, an unknown worker or combination) is refused with one "ERROR: " line, so
// no flag outside the 29 is ever touched; two entries on one slot share it, with one "WARNING: ".
//
// The flags themselves live elsewhere (the current profile's in career, the board's own in
// survival): Bind points the catalogue at the array of the level being loaded.

#include "game/shell/ProfileFormat.h"
#include "game/shell/XmlHelpers.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KtIUpgrade;

using UpgradeFlags = std::array<uint8_t, kUpgradeFlagCount>;

struct UpgradeInfo
{
    static constexpr int kFunctional = 1;
    static constexpr int kVisual = 2;

    // What the upgrade improves ("speed", "tidiness", "money", a decoration's name).
    std::string name;
    // What it belongs to: a worker's name, "boss", "bonus", or the prefix of the decorated objects.
    std::string object;
    // Functional upgrades of a worker: the worker item of the loaded level, else null. Not owned.
    KtIUpgrade* interface = nullptr;
    // Visual upgrades: the scene objects that change skin.
    std::vector<std::string> objects;
    int kind = 0;
    // The first and last cafe in which the upgrade is offered and applied.
    int minLevel = 0;
    int maxLevel = 0;
    // Its bought flag: 0..28.
    int slot = 0;
};

class UpgradeCatalogue
{
public:
    static constexpr int kMaxOffers = 6;
    static constexpr int kMaxWorkerNumber = 6;

    // Reads both lists from the configuration root, in document order, replacing what was there.
    void Load(XmlNode cfgRoot);
    void Clear();

    const std::vector<UpgradeInfo>& GetFunctional() const { return mFunctional; }
    const std::vector<UpgradeInfo>& GetVisual() const { return mVisual; }
    // The list of a kind (1 functional, 2 visual); null for any other kind.
    std::vector<UpgradeInfo>* List(int kind);

    // Points the entries at this flag array (null: nothing is bought and nothing can be) and
    // each functional entry on a worker at the worker item of the loaded level.
    void Bind(UpgradeFlags* flags);
    UpgradeFlags* GetFlags() const { return mFlags; }

    bool IsBought(const UpgradeInfo& entry) const;
    void SetBought(const UpgradeInfo& entry, bool bought);
    // The first functional entry of that object and name, else the first visual one, else null.
    const UpgradeInfo* Find(std::string_view object, std::string_view name) const;
    bool HasUpgrade(std::string_view object, std::string_view name) const;

    // The entries of the kind the shop may offer in this cafe, in catalogue order, at most six:
    // not bought, the cafe within min_level..max_level, and for a worker's upgrade, a worker
    // without parameter record or a worker present and enabled in the level. Returns the count.
    int GetOffers(int kind, int cafe, std::vector<UpgradeInfo*>& offers);

    // Some visual entry is bought.
    bool AnyVisualBought() const;
    // At level load, after Bind: every bought visual entry of this cafe puts the upgrade skin on
    // its objects.
    void ApplyBought(int cafe, const std::string& upgradeSkin) const;
    // Sets the entry's flag. A visual entry then puts the upgrade skin (bought) or the default
    // skin on each of its objects and sends it "on_upgrade" or "on_downgrade"; a functional one
    // with a worker makes the worker read its upgrades again.
    void ApplyVisualUpgrade(const UpgradeInfo& entry, bool bought, const std::string& upgradeSkin,
                            const std::string& defaultSkin);

private:
    std::vector<UpgradeInfo> mFunctional;
    std::vector<UpgradeInfo> mVisual;
    UpgradeFlags* mFlags = nullptr;
};
