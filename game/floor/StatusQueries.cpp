/*
 * Answers what the status indicators ask about the floor. Work progress, VIP state and tidiness
 * levels come from an installed function when there is one, otherwise from the item or the shared
 * levels. The functions form one set that is replaced as a whole, so installing a single query
 * leaves the others empty unless they are copied along.
 */
#include "game/floor/StatusQueries.h"

#include "game/floor/HeroineHands.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KIStatSrc.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtWorker.h"
#include "game/floor/WorkerParams.h"

#include <utility>

namespace {

StatusQueries gQueries;

} // namespace

StatusQueries SetStatusQueries(StatusQueries queries)
{
    return std::exchange(gQueries, std::move(queries));
}

const StatusQueries& GetStatusQueries()
{
    return gQueries;
}

void CarriedProducts(std::string& first, std::string& second)
{
    // Casting a null heroine gives null, so having no heroine and having one without hands end in
    // the same empty texts.
    const auto* hands = dynamic_cast<const HeroineHands*>(GetHeroine());
    first = hands ? hands->GetHand1() : std::string();
    second = hands ? hands->GetHand2() : std::string();
}

float WorkProgressOf(const KtItem& worker)
{
    if (gQueries.workProgress)
        return gQueries.workProgress(worker);
    const auto* cook = dynamic_cast<const KtWorker*>(&worker);
    return cook ? cook->GetWorkProgress() : -1.0f;
}

bool IsVipOwner(const KtItem& owner)
{
    if (gQueries.isVip)
        return gQueries.isVip(owner);
    const auto* customer = dynamic_cast<const KtClient*>(&owner);
    return customer && customer->IsVip();
}

TidinessLevels TidinessLevelsOf(const KtItem& worker)
{
    if (gQueries.tidinessLevels)
        return gQueries.tidinessLevels(worker);
    return {gTidinessGreenLevel, gTidinessYellowLevel, gTidinessRedLevel};
}

KtItem* FindStatusOwner(const std::string& name, KIStatSrc*& status)
{
    KtItem* owner = FindItem(name);
    // Written on both outcomes, so a failed lookup cannot leave an old status pointer with the
    // caller.
    status = dynamic_cast<KIStatSrc*>(owner);
    return status ? owner : nullptr;
}

bool IndicatorSuffix(const std::string& name, const std::string& prefix, std::string& suffix)
{
    // A name shorter than the prefix simply compares unequal, and suffix then keeps its old value.
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    suffix = name.substr(prefix.size());
    return true;
}
