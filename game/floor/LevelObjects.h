#pragma once

// The level life cycle of the floor's items. What the game board calls, and when:
//
// Before any level: SetItemBoard(board) and SetItemServices(...) (ItemBoard.h).
// Loading (level-loading thread, board hidden), in this order:
//   1. the previous level is cleared: DeactivateAllItems (when it stops playing), the walk
//      graphs, the board's drawing order, ClearAllItems, DestroyAllItems;
//   2. CreateLevelObjects(scene root "root");
//   3. ApplyLevelObjectSettings(level element "level");
//   4. the board drops the images parts handed back last level (ItemBoard::DeferImageRelease);
//   5. RegisterAllPartsForZOrder() (ItemBoard::AddPart / AddZOverPart, then SolveZOrder);
//   then stages (FindItem), walk graphs (KtPickItem::GetAccessPoint) and the customer flow.
// Start (main thread, level reset): ActivateAllItems().
// Every update while the board can play, after it wrote frameTime and advanced the game clock:
//   UpdateAllItems().
// Stop (stop playing, level finished): DeactivateAllItems().
// Draw: each registered part whose item and part are visible (KtItemPart::IsVisible) with
//   KtItemPart::Draw(graphics).
// Hover and click: GetPickItemRegistry() from the last name to the first, KtPickItem::HitTest,
//   SetHighlighted, IsPickable; a queued click calls KtPickItem::IncClickCount.
// Exit: the level is cleared the same way, so no item outlives the board.

#include "game/shell/XmlHelpers.h"

// Every "objects/object" of the scene: an object of a known class is created, loaded and added
// to the map and the list; an unknown class is skipped with one "WARNING: " line naming the class
// and the object.
void CreateLevelObjects(XmlNode sceneRoot);
// Every item of the list takes the settings of the first "object" of its name below the level's
// "objects" element (at any depth); an item the level does not name is hidden and disabled.
void ApplyLevelObjectSettings(XmlNode level);
void RegisterAllPartsForZOrder();
// SetActive(true) / SetActive(false) / Update / Clear on every enabled item in list order.
void ActivateAllItems();
void DeactivateAllItems();
void UpdateAllItems();
void ClearAllItems();
// DestroyParts and delete on every item; the map, the list and the registry end empty.
void DestroyAllItems();
// DeactivateAllItems, ClearAllItems, DestroyAllItems.
void ClearLevelObjects();
