/*
 * Works out the back-to-front drawing order of scene parts from their three-point lines on a grid.
 * AddPart paints each static line downwards, so a cell knows the nearest line at or above it.
 * Solve reads from the grid which part lies directly in front of which, orders the parts behind
 * first and puts children after their parent. GetDrawList copies that order and inserts the
 * movable parts by looking up the grid under them. Solve has to run after the last AddPart, and
 * the parts, held as plain pointers, have to live as long as they are registered.
 */
#include "game/floor/ZOrderSolver.h"

#include "engine/diag/DebugSettings.h"
#include "game/floor/FloorLog.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

bool InsideGrid(const ZPoint& point)
{
    return point.x >= 0 && point.x < ZOrderSolver::kWidth && point.y >= 0 && point.y < ZOrderSolver::kHeight;
}

bool InsideGrid(const std::array<ZPoint, 3>& line)
{
    return InsideGrid(line[0]) && InsideGrid(line[1]) && InsideGrid(line[2]);
}

// The row of a segment's line in a column: a.y + slope x (x - a.x) truncated toward zero, the
// slope in single precision.
int64_t RowAt(const ZPoint& a, float slope, int64_t x)
{
    // From (0,10) to (4,20) the slope is 2.5, so column 1 gives row 12 and column 3 row 17. Going
    // up from (0,20) to (4,10), column 1 gives 20 - 2 = 18.
    return int64_t(a.y) + int64_t(std::trunc(slope * float(x - int64_t(a.x))));
}

float Slope(const ZPoint& a, const ZPoint& b)
{
    // Callers pass over segments with b.x <= a.x, so the divisor is never zero. The 64-bit
    // differences cannot overflow, even for movable points far off the grid.
    return float(int64_t(b.y) - int64_t(a.y)) / float(int64_t(b.x) - int64_t(a.x));
}

float SegmentLength(const ZPoint& a, const ZPoint& b)
{
    const float dx = float(int64_t(b.x) - int64_t(a.x));
    const float dy = float(int64_t(b.y) - int64_t(a.y));
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

ZOrderSolver::ZOrderSolver() : mGrid(size_t(kWidth) * kHeight)
{
    Clear();
}

void ZOrderSolver::Clear()
{
    std::fill(mGrid.begin(), mGrid.end(), DepthCell{});
    mStatic.clear();
    mMovable.clear();
    mZOver.clear();
    mChildren.clear();
    mPending.clear();
    mGroups.clear();
    mGroupOfParent.clear();
    mGroupOfMember.clear();
    mRelations.clear();
    mInFront.clear();
    mBehindCount.clear();
    mBehindPlaced.clear();
    mPlaced.clear();
    mStaticIndex.clear();
    mOrder.clear();
    mDrawList.clear();
    mAttached.clear();
}

void ZOrderSolver::AddPart(const ZOrderPart* part, bool movable)
{
    // Movable parts are taken before the grid test, since they may stand partly outside;
    // PlaceMovable clips them.
    if (movable) {
        mMovable.push_back(part);
        return;
    }
    // This comes before the parent test, so a child with a point outside the grid is left out as
    // well.
    if (!InsideGrid(part->zLine)) {
        return;
    }
    if (part->zParent != nullptr) {
        mChildren.push_back(part);
        return;
    }
    // The index is the owner number written into the grid and the position in mPlaced, mInFront
    // and the counters, so mStatic must keep its order until Clear.
    const int32_t index = int32_t(mStatic.size());
    mStatic.push_back(part);
    mStaticIndex.emplace(part, index);
    // Sorted by x in a copy, because Rasterize paints only segments that run left to right.
    std::array<ZPoint, 3> sorted = part->zLine;
    for (int i = 0; i < 2; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            if (sorted[i].x > sorted[j].x) {
                std::swap(sorted[i], sorted[j]);
            }
        }
    }
    Rasterize(index, sorted);
}

void ZOrderSolver::AddZOverPart(const ZOrderPart* part)
{
    mZOver.push_back(part);
}

// Fills every column under the line down to the grid's bottom, or until a nearer line takes over.
// The result does not depend on the order of the calls, except that of two lines on the same row
// the first one registered keeps the column.
void ZOrderSolver::Rasterize(int32_t owner, std::array<ZPoint, 3> line)
{
    for (int s = 0; s < 2; ++s) {
        const ZPoint a = line[s];
        const ZPoint b = line[s + 1];
        if (a.x >= b.x) {
            continue;
        }
        const float slope = Slope(a, b);
        // The end column is left out, so the shared middle point is not painted twice: points at x
        // 10, 20 and 30 paint columns 10 to 29.
        for (int32_t x = a.x; x < b.x; ++x) {
            const int32_t y = int32_t(std::clamp<int64_t>(RowAt(a, slope, x), 0, kHeight - 1));
            for (int32_t row = y; row < kHeight; ++row) {
                DepthCell& cell = CellAt(x, row);
                // The line's own row has depth 1. For a line on row 100, row 103 would get 4; if
                // another line already lies on row 102 with depth 1, painting stops there. An
                // older line on row 90 has depth 11 at row 100 and is overwritten from there down.
                const int32_t depth = row - y + 1;
                if (cell.depth != 0 && cell.depth <= depth) {
                    break; // a line at the same distance or nearer above holds the rest
                }
                cell = {depth, owner};
            }
        }
    }
}

// The pointer leads into mGroups and is good only until the groups are rebuilt or cleared.
const std::vector<const ZOrderPart*>* ZOrderSolver::GroupOf(const ZOrderPart* parent) const
{
    const auto found = mGroupOfParent.find(parent);
    return found == mGroupOfParent.end() ? nullptr : &mGroups[found->second].second;
}

void ZOrderSolver::ResolveParents()
{
    // Children of top-level parents start or join their parent's group.
    for (auto it = mPending.begin(); it != mPending.end();) {
        const ZOrderPart* child = *it;
        const ZOrderPart* parent = child->zParent;
        // The parent is a child itself, so this part waits for the second loop.
        if (parent->zParent != nullptr) {
            ++it;
            continue;
        }
        const auto found = mGroupOfParent.find(parent);
        if (found == mGroupOfParent.end()) {
            mGroupOfParent.emplace(parent, mGroups.size());
            mGroupOfMember.emplace(child, mGroups.size());
            mGroups.push_back({parent, {child}});
        } else {
            auto& members = mGroups[found->second].second;
            FloorLog("WARNING: Crossparent part: part: <%s:%s>, parent: <%s:%s>", child->itemName.c_str(),
                     child->partName.c_str(), parent->itemName.c_str(), parent->partName.c_str());
            FloorLog("         primary part: <%s:%s>\n", members.front()->itemName.c_str(),
                     members.front()->partName.c_str());
            members.push_back(child);
            mGroupOfMember.emplace(child, found->second);
        }
        it = mPending.erase(it);
    }
    // Descendants join the group of their parent, as long as any pending part finds one.
    bool placed = true;
    // With A already in a group and pending C (child of B) and B (child of A), the first pass
    // places B and the second C. Parents therefore always stand before their children in the
    // group.
    while (placed) {
        placed = false;
        for (auto it = mPending.begin(); it != mPending.end(); ++it) {
            const auto group = mGroupOfMember.find((*it)->zParent);
            if (group == mGroupOfMember.end()) {
                continue;
            }
            mGroups[group->second].second.push_back(*it);
            mGroupOfMember.emplace(*it, group->second);
            mPending.erase(it);
            placed = true;
            // The erase has invalidated the iterator, so the search starts again from the front.
            break;
        }
    }
    // Left over are parts whose chain of parents reaches no group, such as a loop of parents or a
    // child whose own parent was left out by AddPart. They are logged and never enter mOrder.
    if (!mPending.empty()) {
        FloorLog("Error! Isolated parts (no zorder, no zparent):");
        FloorLog("%s", std::string(44, '-').c_str());
        for (const ZOrderPart* part : mPending) {
            FloorLog("   --- part: <%s:%s>", part->itemName.c_str(), part->partName.c_str());
        }
        FloorLog("-end%s", std::string(40, '-').c_str());
    }
    if (DebugSettings::AutoDumpZOrder()) {
        DumpGroups();
    }
}

void ZOrderSolver::FindRelations()
{
    const size_t count = mStatic.size();
    mRelations.clear();
    mInFront.assign(count, {});
    mBehindCount.assign(count, 0);
    std::unordered_set<uint64_t> known;
    for (size_t p = 0; p < count; ++p) {
        const ZOrderPart* part = mStatic[p];
        const auto& line = part->zLine;
        // The sum is zero only when all three points coincide. Such a part owns no cell and gets
        // no relation, so Solve still places it as a root.
        if (SegmentLength(line[0], line[1]) + SegmentLength(line[1], line[2]) == 0.0f) {
            FloorLog("WARNING: Invalid part (no zorder, no zparent): <%s:%s>", part->itemName.c_str(),
                     part->partName.c_str());
            continue;
        }
        for (int s = 0; s < 2; ++s) {
            const ZPoint a = line[s];
            const ZPoint b = line[s + 1];
            if (b.x <= a.x) {
                continue;
            }
            const float slope = Slope(a, b);
            for (int32_t x = a.x; x < b.x; ++x) {
                const int32_t y = int32_t(std::clamp<int64_t>(RowAt(a, slope, x), 0, kHeight - 1));
                // In this column another line at the same row or nearer holds the cell, so the
                // part is not the one seen here.
                if (Cell(x, y).owner != int32_t(p)) {
                    continue;
                }
                // Goes down past the part's own cells to the first other owner. Only this direct
                // neighbour is recorded; parts further down follow through the neighbour's own
                // relations.
                for (int32_t row = y + 1; row < kHeight; ++row) {
                    const int32_t owner = Cell(x, row).owner;
                    if (owner == int32_t(p)) {
                        continue;
                    }
                    // The key packs both indexes, so a pair met in many columns counts once.
                    // Counting it again would raise mBehindCount above what AppendWithGroup can
                    // ever reach.
                    if (owner >= 0 && known.insert(uint64_t(p) << 32 | uint32_t(owner)).second) {
                        mRelations.emplace_back(int32_t(p), owner);
                        mInFront[p].push_back(owner);
                        ++mBehindCount[owner];
                    }
                    break;
                }
            }
        }
    }
}

// Must run once for each static part: a second call would push mBehindPlaced past mBehindCount,
// and Walk, which tests for equality, would never release the parts in front.
void ZOrderSolver::AppendWithGroup(const ZOrderPart* part)
{
    const auto index = mStaticIndex.find(part);
    if (index != mStaticIndex.end()) {
        mPlaced[index->second] = 1;
        for (const int32_t q : mInFront[index->second]) {
            ++mBehindPlaced[q];
        }
    }
    mOrder.push_back(part);
    if (const auto* group = GroupOf(part)) {
        mOrder.insert(mOrder.end(), group->begin(), group->end());
    }
}

// Depth first, placing a part once everything directly behind it is placed. If A is behind B and
// C, and B is behind C, then C waits with 1 of 2 after A; B is placed, C reaches 2 and follows,
// giving A, B, C.
void ZOrderSolver::Walk(int32_t part)
{
    for (const int32_t q : mInFront[part]) {
        if (mPlaced[q] == 0 && mBehindPlaced[q] == mBehindCount[q]) {
            AppendWithGroup(mStatic[q]);
            Walk(q);
        }
    }
}

void ZOrderSolver::PlaceLeftovers()
{
    // Parts on a cycle of relations (or behind one) would never be placed: they follow the
    // ordered parts from back to front, by the y of their z-line, then in registration order.
    std::vector<int32_t> left;
    for (size_t i = 0; i < mStatic.size(); ++i) {
        if (mPlaced[i] == 0) {
            left.push_back(int32_t(i));
        }
    }
    // Leftovers with first-point y of 300, 120 and 300 come out as second, first, third.
    std::stable_sort(left.begin(), left.end(), [this](int32_t a, int32_t b) {
        return mStatic[a]->zLine[0].y < mStatic[b]->zLine[0].y;
    });
    for (const int32_t i : left) {
        AppendWithGroup(mStatic[i]);
    }
}

void ZOrderSolver::Solve()
{
    mOrder.clear();
    mDrawList.clear();
    if (mStatic.empty()) {
        return;
    }
    // A copy, because ResolveParents erases what it places and a later Solve needs the full list
    // again.
    mPending = mChildren;
    mGroups.clear();
    mGroupOfParent.clear();
    mGroupOfMember.clear();
    ResolveParents();
    FindRelations();

    mPlaced.assign(mStatic.size(), 0);
    mBehindPlaced.assign(mStatic.size(), 0);
    for (size_t i = 0; i < mStatic.size(); ++i) {
        // Nothing lies behind these parts. All of them are placed before any walk, so a part
        // standing in front of several roots finds them already counted.
        if (mBehindCount[i] == 0) {
            AppendWithGroup(mStatic[i]);
        }
    }
    if (DebugSettings::AutoDumpZOrder()) {
        DumpRoots();
    }
    // Runs by index because Walk appends to mOrder meanwhile and may move its storage. Children
    // are not in mStaticIndex and are passed over.
    for (size_t i = 0; i < mOrder.size(); ++i) {
        const auto index = mStaticIndex.find(mOrder[i]);
        if (index != mStaticIndex.end()) {
            Walk(index->second);
        }
    }
    // Happens when one line is above another in one column and below it in a different one: each
    // part then waits for the other.
    if (std::find(mPlaced.begin(), mPlaced.end(), 0) != mPlaced.end()) {
        FloorLog("!!!Critical Error: Can't find root object, remake z-order");
        PlaceLeftovers();
    }
    if (DebugSettings::AutoDumpZOrder()) {
        DumpRelations();
    }
}

// The list is kept between calls, so movements of movable parts show only after a forced rebuild.
// A rebuild replaces the contents behind a reference returned earlier.
const std::vector<const ZOrderPart*>& ZOrderSolver::GetDrawList(bool force)
{
    if (mDrawList.empty() || force) {
        BuildDrawList();
    }
    return mDrawList;
}

// Holds for the next build only, since BuildDrawList clears the pairs; a repeated pair is ignored.
// Attached parts follow their movable in the order they were attached.
void ZOrderSolver::AttachAfter(const ZOrderPart* movable, const ZOrderPart* part)
{
    const std::pair<const ZOrderPart*, const ZOrderPart*> pair{movable, part};
    if (std::find(mAttached.begin(), mAttached.end(), pair) == mAttached.end()) {
        mAttached.push_back(pair);
    }
}

void ZOrderSolver::BuildDrawList()
{
    mDrawList = mOrder;
    std::vector<const ZOrderPart*> movables = mMovable;
    // Greatest y first, because each movable is inserted directly after its static part and pushes
    // earlier ones back. With y 400 and 300 after the same part S, the list becomes S, 400 and
    // then S, 300, 400, so the nearer one is drawn last.
    std::stable_sort(movables.begin(), movables.end(),
                     [](const ZOrderPart* a, const ZOrderPart* b) { return a->zLine[0].y > b->zLine[0].y; });
    for (const ZOrderPart* movable : movables) {
        PlaceMovable(movable);
    }
    // Added after all insertions, so these parts end up on top of everything else.
    mDrawList.insert(mDrawList.end(), mZOver.begin(), mZOver.end());
    mAttached.clear();
}

void ZOrderSolver::PlaceMovable(const ZOrderPart* movable)
{
    const auto& line = movable->zLine;
    const bool heroine = movable->itemName == "boss";
    // The reference cell starts under the middle point; a walker partly off the screen is
    // clipped to the grid, and one whose middle point is off it starts without a line above.
    DepthCell reference;
    if (InsideGrid(line[1])) {
        reference = Cell(line[1].x, line[1].y);
    }
    for (int s = 0; s < 2; ++s) {
        const ZPoint a = line[s];
        const ZPoint b = line[s + 1];
        if (b.x <= a.x) {
            continue;
        }
        const float slope = Slope(a, b);
        for (int64_t x = std::max<int64_t>(a.x, 0); x < b.x && x < kWidth; ++x) {
            const int64_t y = RowAt(a, slope, x);
            if (y < 0 || y >= kHeight) {
                continue;
            }
            const DepthCell& cell = Cell(int(x), int(y));
            // The smallest depth wins, which is the nearest line above any column of the walker;
            // on a tie the later column does. A cell without a line has depth 0 and so beats every
            // line found.
            if (cell.depth <= reference.depth) {
                reference = cell;
                if (heroine) {
                    // Depth counts from 1 on the line itself, so at y 205 with depth 6 the line is
                    // on row 200 and the stored end on row 199.
                    mHeroineLine = {int32_t(x), int32_t(y), int32_t(x), int32_t(y) - cell.depth};
                }
            }
        }
    }

    std::vector<const ZOrderPart*> placed{movable};
    for (const auto& [owner, part] : mAttached) {
        if (owner == movable) {
            placed.push_back(part);
        }
    }
    // With no line above, the movable and its attached parts go to the end of the list as it
    // stands.
    if (reference.owner < 0) {
        mDrawList.insert(mDrawList.end(), placed.begin(), placed.end());
        return;
    }
    auto at = std::find(mDrawList.begin(), mDrawList.end(), mStatic[reference.owner]);
    if (at == mDrawList.end()) {
        return; // the owner was never ordered
    }
    ++at;
    // Children stand directly after their parent in mOrder; stepping over them keeps the walker
    // from being drawn between the two.
    while (at != mDrawList.end() && (*at)->hasZParentPath) {
        ++at;
    }
    mDrawList.insert(at, placed.begin(), placed.end());
}

// Reads mBehindCount, so it is meaningful only after FindRelations.
void ZOrderSolver::DumpRoots() const
{
    FloorLog("Root objects:");
    for (size_t i = 0; i < mStatic.size(); ++i) {
        if (mBehindCount[i] == 0) {
            FloorLog("  [root]: <%s:%s>", mStatic[i]->itemName.c_str(), mStatic[i]->partName.c_str());
        }
    }
    FloorLog("%s", "");
}

void ZOrderSolver::DumpRelations() const
{
    for (size_t p = 0; p < mStatic.size(); ++p) {
        FloorLog("Объект <%s:%s> рисуется перед:", mStatic[p]->itemName.c_str(),
                 mStatic[p]->partName.c_str());
        // The parts listed are those drawn after this one, in front of it on the screen.
        for (const int32_t q : mInFront[p]) {
            FloorLog("   -- <%s:%s>", mStatic[q]->itemName.c_str(), mStatic[q]->partName.c_str());
        }
        FloorLog("%s", "");
    }
}

void ZOrderSolver::DumpGroups() const
{
    FloorLog("ZParent register:");
    for (const auto& [parent, members] : mGroups) {
        FloorLog("  +Parent object: <%s:%s>", parent->itemName.c_str(), parent->partName.c_str());
        // Members are listed in the order they are drawn after their parent.
        for (const ZOrderPart* member : members) {
            FloorLog("   -object: <%s:%s>", member->itemName.c_str(), member->partName.c_str());
        }
    }
}
