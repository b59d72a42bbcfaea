#pragma once

// What the floor's items need of the game board and of the application, set by them before a
// level loads. The items lie below the board, so they reach it only through this interface.
//
// The board (one instance, set with SetItemBoard):
// - DeferImageRelease: a part gives up a frame image at level end; the board keeps the handle
//   and drops it only after the next level's objects exist, so a picture shared by consecutive
//   levels is not loaded twice.
// - AddPart / AddZOverPart / SolveZOrder: drawing-order registration of every part
//   (RegisterAllPartsForZOrder), then one solve; the board builds its draw list from them and
//   draws each entry with KtItemPart::Draw when the entry's item and part are visible
//   (KtItemPart::IsVisible).
// - AttachAfter / MarkZOrderDirty: a walker keeps parts right after its own in the next draw
//   list (the pairs last until that rebuild), and marks the draw list for a rebuild when it
//   moved.
// - GetRouteMover: a walking character's route mover (its walk graphs), by the walker's name;
//   null for a name that has none.
// Without a board, released handles are dropped at once and registration does nothing.
//
// The frame step of an update is the global frameTime of game/shell/GameClock.h, which the board
// writes at the start of every update (0.01 s while it can play, 0 otherwise).
//
// The services (SetItemServices): the font registry for text parts, the source of the clips'
// pictures (the application's shared images when empty) and the place-to-occupant lookup (no
// occupant when empty). The particle systems of the parts' effects are those of the effect
// services (GetEffectServices().particles).

#include "engine/graphics/SharedImage.h"

#include <functional>
#include <string>

class KtFont;
class KtItem;
class KtItemPart;
class RouteMover;

// Each method's body here is what a board that leaves it out does: the handle dropped at once,
// nothing registered, no draw list kept, no route mover.
class ItemBoard
{
public:
    virtual void DeferImageRelease(Kesto::SharedImageHandle handle) {}
    // A part that is not "zover"; movable for the parts of walking items.
    virtual void AddPart(KtItemPart* part, bool movable) {}
    virtual void AddZOverPart(KtItemPart* part) {}
    // Every part of the level is registered.
    virtual void SolveZOrder() {}
    // Draws the part right after the movable part in the next draw list; each pair once.
    virtual void AttachAfter(KtItemPart* movable, KtItemPart* part) {}
    // The draw list is rebuilt before the next draw.
    virtual void MarkZOrderDirty() {}
    virtual RouteMover* GetRouteMover(const std::string& walker) const { return nullptr; }

protected:
    ~ItemBoard() = default;
};

// Sets the board (null removes it); returns the previous one.
ItemBoard* SetItemBoard(ItemBoard* board);
ItemBoard* GetItemBoard();

struct ItemServices
{
    KtFont* fonts = nullptr;
    // Loads a clip's picture by file name; empty: the application's shared images.
    std::function<Kesto::SharedImageHandle(const std::string& file)> images;
    // From a place item (a worker's table, a customer's place) to the item standing at it.
    std::function<KtItem*(const KtItem& place)> locateOccupant;
};

// Replaces the services; returns the previous ones.
ItemServices SetItemServices(ItemServices services);
const ItemServices& GetItemServices();

// The item standing at a place item, through the services' lookup; null without one.
KtItem* LocateOccupant(const KtItem& place);
