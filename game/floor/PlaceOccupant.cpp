#include "game/floor/PlaceOccupant.h"

#include "game/floor/ItemRegistry.h"
#include "game/floor/KtWorker.h"

#include <string>

namespace {

// The name's rest after the prefix when it begins with it.
bool Suffix(const std::string& name, const std::string& prefix, std::string& rest)
{
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    rest = name.substr(prefix.size());
    return true;
}

} // namespace

KtItem* LocatePlaceOccupant(const KtItem& place)
{
    const std::string& name = place.GetName();
    std::string rest;
    if (Suffix(name, "table", rest)) {
        KtWorker* worker = FindWorker("worker" + rest);
        return worker && worker->IsEnabled() ? worker : nullptr;
    }
    // Customers are found by their item name.
    if (Suffix(name, "client_place", rest))
        return FindItem("client" + rest);
    if (Suffix(name, "client_sit_place", rest))
        return FindItem("client_sit" + rest);
    return nullptr;
}
