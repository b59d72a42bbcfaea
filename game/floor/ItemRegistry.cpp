/*
 * Keeps the run's items in one static record that the free functions below read and change.
 * AddItem fills the map and the list together and TakeAllItems empties both, while the pick
 * registry and the two special pointers change only through their own functions.
 */
#include "game/floor/ItemRegistry.h"

#include "game/floor/KtItem.h"

#include <utility>

namespace {

struct Registry
{
    std::map<std::string, KtItem*> items;
    std::vector<KtItem*> list;
    std::map<std::string, KtPickItem*> picks;
    KtItem* heroine = nullptr;
    KtItem* bonus = nullptr;
};

Registry& State()
{
    static Registry registry;
    return registry;
}

} // namespace

KtItem* FindItem(const std::string& name)
{
    const auto& items = State().items;
    const auto found = items.find(name);
    return found == items.end() ? nullptr : found->second;
}

KtPickItem* FindPickItem(const std::string& name)
{
    const auto& picks = State().picks;
    const auto found = picks.find(name);
    return found == picks.end() ? nullptr : found->second;
}

void AddItem(KtItem* item)
{
    Registry& state = State();
    // emplace leaves an existing entry alone: a second item of the same name goes into the list
    // but FindItem keeps returning the first.
    state.items.emplace(item->GetName(), item);
    state.list.push_back(item);
}

const std::vector<KtItem*>& GetItemList()
{
    return State().list;
}

const std::map<std::string, KtItem*>& GetItemMap()
{
    return State().items;
}

const std::map<std::string, KtPickItem*>& GetPickItemRegistry()
{
    return State().picks;
}

bool RegisterPickItem(const std::string& name, KtPickItem* item)
{
    return State().picks.emplace(name, item).second;
}

// The pointer test keeps a duplicate, whose own registration was refused, from removing the first
// item's entry.
void UnregisterPickItem(const std::string& name, KtPickItem* item)
{
    auto& picks = State().picks;
    const auto found = picks.find(name);
    if (found != picks.end() && found->second == item)
        picks.erase(found);
}

KtItem* GetHeroine()
{
    return State().heroine;
}

void SetHeroine(KtItem* item)
{
    State().heroine = item;
}

KtItem* GetBonusItem()
{
    return State().bonus;
}

void SetBonusItem(KtItem* item)
{
    State().bonus = item;
}

std::vector<KtItem*> TakeAllItems()
{
    Registry& state = State();
    state.items.clear();
    return std::exchange(state.list, {});
}
