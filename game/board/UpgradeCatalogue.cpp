/*
 * Reads the shop's upgrades from the configuration, gives each a fixed slot in an array of bought
 * flags, and uses those flags to decide what is offered and which floor items wear the upgraded
 * skin. The flags belong to the caller: Load clears the lists and the binding, so Bind has to
 * follow it, and until then nothing counts as bought and SetBought does nothing. Find and
 * GetOffers return pointers into the lists, which the next Load or Clear makes invalid. Slots are
 * checked once, while loading, so the later methods index the flags without a test.
 */
#include "game/board/UpgradeCatalogue.h"

#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/WorkerParams.h"
#include "game/shell/GameLog.h"

#include <algorithm>

namespace {

// Slots 0 to 5 are the tidiness of workers 1 to 6 and 6 to 11 their speed; the boss, the money
// bonus and the visual upgrades follow. A seventh worker would break this layout: its tidiness, 7
// - 1 = 6, is the first worker's speed slot.
constexpr int kBonusMoneySlot = 13;
constexpr int kBossSpeedSlot = 12;
constexpr int kVisualFirstSlot = 14;
constexpr int kVisualSlotsPerCafe = 5;
constexpr int kCafes = 3;

// The decorated objects' prefixes in the order of their slots within a cafe.
constexpr const char* kVisualPrefixes[kVisualSlotsPerCafe] = {"floor", "worker_table", "bar", "decor",
                                                              "client_table"};

// The workers' names in the order of their records: a record without name or with a repeated
// name is no record.
std::vector<std::string> WorkerOrder(XmlNode cfgRoot)
{
    // The position in this list decides a worker's slots, so reordering the worker records in the
    // configuration changes which flag an upgrade uses. Records named a, a, b give a number 1 and
    // b number 2.
    std::vector<std::string> names;
    XmlForEachNode(cfgRoot, "workers/worker", [&names](XmlNode node) {
        std::string name;
        XmlGetAttrStringA(node, "name", name);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        return true;
    });
    return names;
}

// The entry's slot, or -1 (with its "ERROR: " line) when it has none.
int SlotOf(const UpgradeInfo& entry, const std::vector<std::string>& workers)
{
    const char* name = entry.name.c_str();
    const char* object = entry.object.c_str();
    if (entry.kind == UpgradeInfo::kVisual) {
        for (int i = 0; i < kVisualSlotsPerCafe; ++i) {
            // No prefix in the table begins with another one, so an object can match just one of
            // them and the order serves the slot number alone.
            if (!entry.object.starts_with(kVisualPrefixes[i]))
                continue;
            // For a visual upgrade the lowest level doubles as the cafe number that selects its
            // group of slots.
            if (entry.minLevel < 1 || entry.minLevel > kCafes) {
                Log("ERROR: Visual upgrade '%s' of '%s' has min_level %d outside 1..%d; refused", name,
                    object, entry.minLevel, kCafes);
                return -1;
            }
            // A bar of cafe 2 gets 5 * (2 - 1) + 14 + 2 = 21; the last slot, a client_table of
            // cafe 3, is 5 * 2 + 14 + 4 = 28.
            return kVisualSlotsPerCafe * (entry.minLevel - 1) + kVisualFirstSlot + i;
        }
        Log("ERROR: Visual upgrade '%s' of '%s' decorates no known object; refused", name, object);
        return -1;
    }
    if (entry.object == "bonus" && entry.name == "money")
        return kBonusMoneySlot;
    if (entry.object == "boss" && entry.name == "speed")
        return kBossSpeedSlot;
    // The boss and the bonus are kept out of the worker lookup, so any other upgrade of theirs
    // ends at the error below.
    if (entry.object != "bonus" && entry.object != "boss" &&
        (entry.name == "speed" || entry.name == "tidiness")) {
        const auto found = std::find(workers.begin(), workers.end(), entry.object);
        if (found == workers.end()) {
            Log("ERROR: Upgrade '%s' of '%s' names no worker; refused", name, object);
            return -1;
        }
        const int number = int(found - workers.begin()) + 1;
        if (number > UpgradeCatalogue::kMaxWorkerNumber) {
            Log("ERROR: Upgrade '%s' of worker '%s': worker number %d outside 1..%d; refused", name, object,
                number, UpgradeCatalogue::kMaxWorkerNumber);
            return -1;
        }
        // The second worker gets slot 7 for speed and slot 1 for tidiness.
        return entry.name == "speed" ? number + 5 : number - 1;
    }
    Log("ERROR: Functional upgrade '%s' of '%s' is not known; refused", name, object);
    return -1;
}

} // namespace

// Only the pointer to the flags is dropped; the flags themselves keep their values.
void UpgradeCatalogue::Clear()
{
    mFunctional.clear();
    mVisual.clear();
    mFlags = nullptr;
}

void UpgradeCatalogue::Load(XmlNode cfgRoot)
{
    Clear();
    const std::vector<std::string> workers = WorkerOrder(cfgRoot);
    // The first entry found for each slot, used below to report entries that share one.
    std::array<const UpgradeInfo*, kUpgradeFlagCount> owners{};
    auto read = [&](XmlNode node, int kind) {
        UpgradeInfo entry;
        entry.kind = kind;
        XmlGetAttrStringA(node, "name", entry.name);
        XmlGetAttrStringA(node, "object", entry.object);
        XmlGetAttrIntSigned(node, "min_level", entry.minLevel);
        XmlGetAttrIntSigned(node, "max_level", entry.maxLevel);
        if (entry.name.empty() || entry.object.empty()) {
            Log("ERROR: Upgrade without %s refused", entry.name.empty() ? "name" : "object");
            return true;
        }
        // Needs the kind, the names and the lowest level, so it comes after they are read. A
        // negative slot has already been logged and must not reach the lists, where it would be
        // used as an index.
        entry.slot = SlotOf(entry, workers);
        if (entry.slot < 0)
            return true;
        if (kind == UpgradeInfo::kVisual) {
            // These child elements name the floor items that change their skin; the attribute of
            // the same name, read above, only chooses the slot.
            for (XmlNode object : node.children("object")) {
                std::string objectName;
                XmlGetAttrStringA(object, "name", objectName);
                entry.objects.push_back(std::move(objectName));
            }
        }
        std::vector<UpgradeInfo>& list = kind == UpgradeInfo::kVisual ? mVisual : mFunctional;
        list.push_back(std::move(entry));
        return true;
    };
    XmlForEachNode(cfgRoot, "upgrade/functional",
                   [&](XmlNode node) { return read(node, UpgradeInfo::kFunctional); });
    XmlForEachNode(cfgRoot, "upgrade/visual", [&](XmlNode node) { return read(node, UpgradeInfo::kVisual); });

    // Reported once both lists are read (their entries no longer move).
    for (const std::vector<UpgradeInfo>* list : {&mFunctional, &mVisual}) {
        for (const UpgradeInfo& entry : *list) {
            const UpgradeInfo*& owner = owners[size_t(entry.slot)];
            // Sharing a slot is reported but not refused: both entries stay listed, and buying one
            // marks the other as bought too. Later entries are compared with the first owner.
            if (owner)
                Log("WARNING: Upgrade '%s' of '%s' shares flag %d with '%s' of '%s'", entry.name.c_str(),
                    entry.object.c_str(), entry.slot, owner->name.c_str(), owner->object.c_str());
            else
                owner = &entry;
        }
    }
}

// Null for an unknown kind, which GetOffers turns into no offers.
std::vector<UpgradeInfo>* UpgradeCatalogue::List(int kind)
{
    return kind == UpgradeInfo::kFunctional ? &mFunctional
           : kind == UpgradeInfo::kVisual   ? &mVisual
                                            : nullptr;
}

void UpgradeCatalogue::Bind(UpgradeFlags* flags)
{
    mFlags = flags;
    for (UpgradeInfo& entry : mFunctional) {
        // Cleared first, so an entry whose worker is not found now keeps no pointer from an
        // earlier Bind.
        entry.interface = nullptr;
        if (entry.object == "bonus" || entry.object == "boss")
            continue;
        // The owner is copied at this moment, so the workers have to be registered before Bind;
        // otherwise the entry has no object to notify.
        if (const WorkerParams* record = FindWorkerParams(entry.object, nullptr))
            entry.interface = record->owner;
    }
}

bool UpgradeCatalogue::IsBought(const UpgradeInfo& entry) const
{
    return mFlags && (*mFlags)[size_t(entry.slot)] != 0;
}

void UpgradeCatalogue::SetBought(const UpgradeInfo& entry, bool bought)
{
    if (mFlags)
        (*mFlags)[size_t(entry.slot)] = bought ? 1 : 0;
}

// Functional entries are searched first, and the first match in file order wins.
const UpgradeInfo* UpgradeCatalogue::Find(std::string_view object, std::string_view name) const
{
    for (const std::vector<UpgradeInfo>* list : {&mFunctional, &mVisual})
        for (const UpgradeInfo& entry : *list)
            if (entry.object == object && entry.name == name)
                return &entry;
    return nullptr;
}

bool UpgradeCatalogue::HasUpgrade(std::string_view object, std::string_view name) const
{
    const UpgradeInfo* entry = Find(object, name);
    return entry && IsBought(*entry);
}

int UpgradeCatalogue::GetOffers(int kind, int cafe, std::vector<UpgradeInfo*>& offers)
{
    offers.clear();
    std::vector<UpgradeInfo>* list = List(kind);
    if (!list)
        return 0;
    for (UpgradeInfo& entry : *list) {
        // The offers are the first suitable entries in file order; the rest move up as earlier
        // ones are bought.
        if (int(offers.size()) >= kMaxOffers)
            break;
        // Both limits are inclusive: levels 2 to 3 are offered in cafes 2 and 3.
        if (IsBought(entry) || cafe < entry.minLevel || cafe > entry.maxLevel)
            continue;
        if (entry.kind == UpgradeInfo::kFunctional && entry.object != "bonus" && entry.object != "boss") {
            const WorkerParams* record = FindWorkerParams(entry.object, nullptr);
            // A worker with a record but no owner, or a disabled one, gets no offer. An entry
            // whose worker has no record at all passes.
            if (record && !(record->owner && record->owner->IsEnabled()))
                continue;
        }
        offers.push_back(&entry);
    }
    return int(offers.size());
}

bool UpgradeCatalogue::AnyVisualBought() const
{
    return std::any_of(mVisual.begin(), mVisual.end(),
                       [this](const UpgradeInfo& entry) { return IsBought(entry); });
}

// Puts the bought skins on the floor's items without the effect message that a purchase sends.
// Entries outside the cafe are skipped, so their items are not looked up. A missing item is logged
// and the others still change.
void UpgradeCatalogue::ApplyBought(int cafe, const std::string& upgradeSkin) const
{
    for (const UpgradeInfo& entry : mVisual) {
        if (!IsBought(entry) || cafe < entry.minLevel || cafe > entry.maxLevel)
            continue;
        for (const std::string& name : entry.objects) {
            if (KtItem* item = FindItem(name))
                item->ApplyUpgrade(upgradeSkin);
            else
                Log("ERROR: Cannot find upgrade item '%s'", name.c_str());
        }
    }
}

void UpgradeCatalogue::ApplyVisualUpgrade(const UpgradeInfo& entry, bool bought,
                                          const std::string& upgradeSkin, const std::string& defaultSkin)
{
    // Set before anything is notified, so code that asks HasUpgrade during the calls below sees
    // the new state.
    SetBought(entry, bought);
    if (entry.kind != UpgradeInfo::kVisual) {
        // Null for the bonus and the boss, before Bind, and when the worker was not found; then
        // the flag is the whole change.
        if (entry.interface)
            entry.interface->ApplyUpgrade("");
        return;
    }
    for (const std::string& name : entry.objects) {
        KtItem* item = FindItem(name);
        if (!item) {
            Log("ERROR: Cannot find upgrade item '%s'", name.c_str());
            continue;
        }
        // Works both ways: taking an upgrade back restores the default skin and sends the
        // downgrade effect.
        item->ApplyUpgrade(bought ? upgradeSkin : defaultSkin);
        item->SendEffectMessage(bought ? "on_upgrade" : "on_downgrade");
    }
}
