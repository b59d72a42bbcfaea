/*
 * Holds the run's one board pointer, null until SetItemBoard is called, and its one set of
 * services.
 */
#include "game/floor/ItemBoard.h"

#include <utility>

namespace {

ItemBoard* gItemBoard = nullptr;

// Built on first use, so a call made during another static object's construction still finds it
// ready.
ItemServices& Services()
{
    static ItemServices services;
    return services;
}

} // namespace

ItemBoard* SetItemBoard(ItemBoard* board)
{
    return std::exchange(gItemBoard, board);
}

ItemBoard* GetItemBoard()
{
    return gItemBoard;
}

ItemServices SetItemServices(ItemServices services)
{
    return std::exchange(Services(), std::move(services));
}

const ItemServices& GetItemServices()
{
    return Services();
}

KtItem* LocateOccupant(const KtItem& place)
{
    const ItemServices& services = Services();
    return services.locateOccupant ? services.locateOccupant(place) : nullptr;
}
