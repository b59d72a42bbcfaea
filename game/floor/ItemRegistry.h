#pragma once

// The global item state of the whole run: the item map (name -> the first item of that name),
// the item list (every created item in creation order, duplicates included; it owns the items),
// the registry of clickable items (name -> the first pick item of that name) and the heroine and
// bonus pointers. Filled on the level-loading thread while the board is hidden, used on the main
// thread otherwise.

#include <map>
#include <string>
#include <vector>

class KtItem;
class KtPickItem;

// The item of that name, or null.
KtItem* FindItem(const std::string& name);
// The registered pick item of that name, or null.
KtPickItem* FindPickItem(const std::string& name);

// Adds a created item: the map keeps the first item of a name; the list takes ownership.
void AddItem(KtItem* item);
const std::vector<KtItem*>& GetItemList();
const std::map<std::string, KtItem*>& GetItemMap();
// Empties the map and hands the list (and the ownership of its items) to the caller.
std::vector<KtItem*> TakeAllItems();

// The registry, ordered by name (the board hovers from the last name to the first).
const std::map<std::string, KtPickItem*>& GetPickItemRegistry();
// False (nothing changed) when the name is taken.
bool RegisterPickItem(const std::string& name, KtPickItem* item);
// Removes the entry only when it holds that item.
void UnregisterPickItem(const std::string& name, KtPickItem* item);

// The heroine ("boss") and the cash pop-up ("bonus"), set when objects of those names are
// created; the game clears both when it unloads the level data.
KtItem* GetHeroine();
void SetHeroine(KtItem* item);
KtItem* GetBonusItem();
void SetBonusItem(KtItem* item);
