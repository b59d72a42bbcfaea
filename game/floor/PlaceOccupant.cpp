/*
 * Finds the item that belongs to a floor place by replacing the prefix of the place's name and
 * looking up the result.
 */
#include "game/floor/PlaceOccupant.h"

#include "game/floor/KtClient.h"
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
    // No prefix tested here begins another, so their order does not matter. "table05" leaves "05"
    // and asks for "worker05".
    if (Suffix(name, "table", rest)) {
        KtWorker* worker = FindWorker("worker" + rest);
        return worker && worker->IsEnabled() ? worker : nullptr;
    }
    if (Suffix(name, "client_place", rest))
        return FindClientByName("client" + rest);
    if (Suffix(name, "client_sit_place", rest))
        return FindClientByName("client_sit" + rest);
    return nullptr;
}
