#pragma once

// Drawing order of the floor's parts. Every static part stands on a z-line (three floor points);
// the solver rasterises the lines into a screen-sized depth grid in which each cell belongs to
// the nearest line above it, derives "directly in front of" relations from the grid, orders the
// static parts by a depth-first walk from the parts with nothing behind them, keeps each
// top-level part's z-children right after it, puts each walking part after the owner of the
// nearest line above it, and draws "zover" parts last.
//
// The solver owns no part. A part is described by a ZOrderPart record that its owner keeps
// alive and up to date (a walking part's z-line follows the walker).

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class KtItemPart;

struct ZPoint
{
    int32_t x = 0;
    int32_t y = 0;
};

struct ZOrderPart
{
    std::string itemName;
    std::string partName;
    std::array<ZPoint, 3> zLine{};
    // The part the "parent_z" path names; null for a top-level part.
    const ZOrderPart* zParent = nullptr;
    // The "parent_z" path is not empty (also when it names no part).
    bool hasZParentPath = false;
    // The item part this record describes, for the drawer of the list; null in plain records.
    KtItemPart* part = nullptr;
};

class ZOrderSolver
{
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    // The grid is allocated here, once, and only cleared afterwards.
    ZOrderSolver();

    // Empties every list and clears the grid.
    void Clear();
    // A part that is not "zover": movable parts are placed per draw list; a static part whose
    // z-line leaves the grid is never drawn; a z-child joins its parent's group; any other
    // static part is rasterised.
    void AddPart(const ZOrderPart* part, bool movable);
    void AddZOverPart(const ZOrderPart* part);
    // The static order, once every part is registered.
    void Solve();
    // Rebuilt when empty or forced; the attached-after pairs are used up by a rebuild.
    const std::vector<const ZOrderPart*>& GetDrawList(bool force);
    // Draws the part right after the movable part in the next rebuild.
    void AttachAfter(const ZOrderPart* movable, const ZOrderPart* part);

    const std::vector<const ZOrderPart*>& OrderList() const { return mOrder; }
    // The rasterised parts (top-level, inside the grid), in registration order.
    const std::vector<const ZOrderPart*>& StaticParts() const { return mStatic; }

    // The heroine's ("boss") reference line of the last rebuild: x, y, x, y - depth.
    struct ReferenceLine
    {
        int32_t x1 = 0;
        int32_t y1 = 0;
        int32_t x2 = 0;
        int32_t y2 = 0;
    };
    const ReferenceLine& HeroineReferenceLine() const { return mHeroineLine; }

    struct DepthCell
    {
        int32_t depth = 0;  // 0 empty, else 1 + rows below the owner's line
        int32_t owner = -1; // index into the static parts
    };
    const DepthCell& Cell(int x, int y) const { return mGrid[size_t(x) * kHeight + size_t(y)]; }

private:
    DepthCell& CellAt(int x, int y) { return mGrid[size_t(x) * kHeight + size_t(y)]; }
    void Rasterize(int32_t owner, std::array<ZPoint, 3> line);
    void ResolveParents();
    void FindRelations();
    void AppendWithGroup(const ZOrderPart* part);
    void Walk(int32_t part);
    void PlaceLeftovers();
    void BuildDrawList();
    void PlaceMovable(const ZOrderPart* movable);
    const std::vector<const ZOrderPart*>* GroupOf(const ZOrderPart* parent) const;
    void DumpRoots() const;
    void DumpRelations() const;
    void DumpGroups() const;

    std::vector<DepthCell> mGrid;
    std::vector<const ZOrderPart*> mStatic;
    std::vector<const ZOrderPart*> mMovable;
    std::vector<const ZOrderPart*> mZOver;
    std::vector<const ZOrderPart*> mChildren; // z-children in registration order
    std::vector<const ZOrderPart*> mPending;
    // Top-level parent -> its z-children and their descendants, groups in creation order.
    std::vector<std::pair<const ZOrderPart*, std::vector<const ZOrderPart*>>> mGroups;
    std::unordered_map<const ZOrderPart*, size_t> mGroupOfParent;
    std::unordered_map<const ZOrderPart*, size_t> mGroupOfMember;
    // Relations (p, q): q directly in front of p, by static index, in discovery order.
    std::vector<std::pair<int32_t, int32_t>> mRelations;
    std::vector<std::vector<int32_t>> mInFront; // per p: the q's in discovery order
    std::vector<int32_t> mBehindCount;          // per q: how many p's
    std::vector<int32_t> mBehindPlaced;         // per q: how many of those are placed
    std::vector<uint8_t> mPlaced;               // per static part
    std::unordered_map<const ZOrderPart*, int32_t> mStaticIndex;
    std::vector<const ZOrderPart*> mOrder;
    std::vector<const ZOrderPart*> mDrawList;
    std::vector<std::pair<const ZOrderPart*, const ZOrderPart*>> mAttached;
    ReferenceLine mHeroineLine;
};
