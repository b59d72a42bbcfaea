/*
 * Takes the floor's items through their life: they are created from the scene, matched by name
 * with the level's settings, then activated, updated, cleared and destroyed as a group. The passes
 * from activation to clearing skip disabled items, whereas z-order registration and destruction
 * take them all. Settings therefore have to be applied before activation, since they decide which
 * items take part.
 */
#include "game/floor/LevelObjects.h"

#include "game/floor/FloorLog.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/ObjectTypeTable.h"

#include <cstring>
#include <unordered_map>

void CreateLevelObjects(XmlNode sceneRoot)
{
    XmlForEachNode(sceneRoot, "objects/object", [](XmlNode node) {
        char className[128] = {};
        char name[128] = {};
        XmlGetAttr(node, "class", className, sizeof(className));
        XmlGetAttr(node, "name", name, sizeof(name));
        const ObjectType* type = FindObjectType(className);
        if (!type) {
            FloorLog("WARNING: Unknown class '%s' of object '%s'; the object is skipped", className, name);
            // Answering true goes on with the next node, so one unknown class does not stop the
            // rest from loading.
            return true;
        }
        KtItem* item = type->create();
        StoreNamedObject(name, item);
        item->LoadFromXml(node);
        AddItem(item);
        return true;
    });
}

void ApplyLevelObjectSettings(XmlNode level)
{
    // The first "object" of each name at any depth below the level's "objects" elements, in
    // document order: one walk, then one lookup per item.
    std::unordered_map<std::string, XmlNode> settings;
    for (XmlNode objects = level.child("objects"); objects; objects = objects.next_sibling("objects")) {
        for (XmlNode node = objects.first_child(); node;) {
            if (node.type() == pugi::node_element && std::strcmp(node.name(), "object") == 0) {
                XmlAttribute name = node.attribute("name");
                if (name)
                    settings.emplace(XmlUtf8ToNarrow(name.value()), node);
            }
            // Depth first, in document order, without leaving this "objects" element.
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            // Climbs until a node has a next sibling; reaching the "objects" element itself means
            // its whole subtree has been walked.
            while (node != objects && !node.next_sibling())
                node = node.parent();
            if (node == objects)
                break;
            node = node.next_sibling();
        }
    }
    const std::vector<KtItem*>& items = GetItemList();
    for (size_t i = 0; i < items.size(); ++i) {
        KtItem* item = items[i];
        const auto found = settings.find(item->GetName());
        if (found != settings.end()) {
            item->ApplyLevelSettings(found->second);
        } else {
            // An item the level does not mention stays in the list but is hidden, and disabling it
            // keeps it out of the later passes.
            item->SetVisible(false);
            item->SetEnabled(false);
        }
    }
}

void RegisterAllPartsForZOrder()
{
    for (KtItem* item : GetItemList())
        item->RegisterPartsForZOrder();
    if (ItemBoard* board = GetItemBoard())
        board->SolveZOrder();
}

namespace {

template <typename Action> void ForEachEnabledItem(Action action)
{
    const std::vector<KtItem*>& items = GetItemList();
    // Going by index with the size read anew stays valid if an action adds items to the list,
    // where iterators could dangle.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->IsEnabled())
            action(*items[i]);
}

} // namespace

void ActivateAllItems()
{
    ForEachEnabledItem([](KtItem& item) { item.SetActive(true); });
}

void DeactivateAllItems()
{
    ForEachEnabledItem([](KtItem& item) { item.SetActive(false); });
}

void UpdateAllItems()
{
    ForEachEnabledItem([](KtItem& item) { item.Update(); });
}

void ClearAllItems()
{
    ForEachEnabledItem([](KtItem& item) { item.Clear(); });
}

void DestroyAllItems()
{
    // The map empties at once; the items die in creation order.
    std::vector<KtItem*> items = TakeAllItems();
    for (KtItem* item : items) {
        // Called before delete because a virtual call from a base destructor would no longer reach
        // the derived class's version.
        item->DestroyParts();
        delete item;
    }
    // Nothing may point at a destroyed item.
    SetHeroine(nullptr);
    SetBonusItem(nullptr);
}

void ClearLevelObjects()
{
    // The order matters: the first two passes call into the items, so they have to run before the
    // last one deletes them.
    DeactivateAllItems();
    ClearAllItems();
    DestroyAllItems();
}
