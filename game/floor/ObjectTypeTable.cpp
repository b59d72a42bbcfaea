/*
 * Turns class names from a scene into new items, and hands items with certain object names to
 * functions that keep them in globals. Both jobs are linear searches over constant tables, so a
 * new class or global needs only a new row.
 */
#include "game/floor/ObjectTypeTable.h"

#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClientSit.h"
#include "game/floor/KtClientStand.h"
#include "game/floor/KtItemBonus.h"
#include "game/floor/KtPeriodItem.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtStatus_Bubble.h"
#include "game/floor/KtStatus_HP_Client.h"
#include "game/floor/KtStatus_HP_Worker.h"
#include "game/floor/KtTrash.h"
#include "game/floor/KtTray.h"
#include "game/floor/KtWorker.h"

#include <cstring>

namespace {

// Gives each class a function of one common type for the table, since a constructor's address
// cannot be taken. Nothing here keeps the new item, so the caller must see to its deletion.
template <typename T> KtItem* Create()
{
    return new T();
}

} // namespace

const ObjectType kObjectTypeTable[] = {
    {"item", &Create<KtItem>},
    {"pickable", &Create<KtPickItem>},
    {"boss", &Create<KtBoss>},
    {"worker", &Create<KtWorker>},
    {"tray", &Create<KtTray>},
    {"status_bubble", &Create<KtStatus_Bubble>},
    {"trash_bin", &Create<KtTrash>},
    {"status_hp_worker", &Create<KtStatus_HP_Worker>},
    {"status_hp_client", &Create<KtStatus_HP_Client>},
    {"period_item", &Create<KtPeriodItem>},
    {"client", &Create<KtClientStand>},
    {"client_sit", &Create<KtClientSit>},
    {"item_bonus", &Create<KtItemBonus>},
};
// Computed beside the table because the header declares the array without a size, where sizeof
// cannot be used.
const size_t kObjectTypeCount = sizeof(kObjectTypeTable) / sizeof(kObjectTypeTable[0]);

const ObjectType* FindObjectType(const char* className)
{
    for (size_t i = 0; i < kObjectTypeCount; ++i)
        if (std::strcmp(kObjectTypeTable[i].className, className) == 0)
            return &kObjectTypeTable[i];
    return nullptr;
}

const NamedObject kNamedObjectTable[] = {
    {"boss", &SetHeroine},
    {"bonus", &SetBonusItem},
};
const size_t kNamedObjectCount = sizeof(kNamedObjectTable) / sizeof(kNamedObjectTable[0]);

void StoreNamedObject(const char* name, KtItem* item)
{
    // The loop goes on after a match, so two rows with one name would both store the item.
    for (size_t i = 0; i < kNamedObjectCount; ++i)
        if (std::strcmp(kNamedObjectTable[i].name, name) == 0)
            kNamedObjectTable[i].store(item);
}
