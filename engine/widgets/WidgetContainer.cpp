#include "engine/widgets/WidgetContainer.h"

#include "engine/graphics/Graphics.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetManager.h"

#include <climits>

namespace Kesto {

namespace {

// Counts, while it lives, one more of something the manager keeps a count of; without a manager
// it counts nothing.
template <int WidgetManager::*Count>
class ManagerCount
{
public:
    explicit ManagerCount(WidgetManager* manager) : mManager(manager)
    {
        if (mManager != nullptr) {
            ++(mManager->*Count);
        }
    }
    ~ManagerCount()
    {
        if (mManager != nullptr) {
            --(mManager->*Count);
        }
    }
    ManagerCount(const ManagerCount&) = delete;
    ManagerCount& operator=(const ManagerCount&) = delete;

private:
    WidgetManager* mManager;
};

// Marks made while this lives only keep the tree's dirty flags: they say that a node must be
// drawn again because of another one, not that the node itself changed.
using BookkeepingMarks = ManagerCount<&WidgetManager::mBookkeepingMarks>;

// Counts the changed nodes the measuring walk is inside of.
using ChangedSubtree = ManagerCount<&WidgetManager::mChangedDepth>;

} // namespace

// ---- Queries -------------------------------------------------------------------------------

std::pmr::memory_resource* WidgetContainer::ChildLinkPool()
{
    // Screens are built on the loading thread too. Left alive at exit: widgets that outlive
    // the statics still give their links back.
    static auto* const pool = new std::pmr::synchronized_pool_resource();
    return pool;
}

IntRect WidgetContainer::GetRect() const
{
    return IntRect(mX, mY, mWidth, mHeight);
}

bool WidgetContainer::Intersects(const WidgetContainer* other) const
{
    // In 64 bits: a rectangle reaching to the end of the int range must not wrap.
    const IntRect a = GetRect();
    const IntRect b = other->GetRect();
    return int64_t(a.mX) < int64_t(b.mX) + b.mWidth && int64_t(b.mX) < int64_t(a.mX) + a.mWidth &&
           int64_t(a.mY) < int64_t(b.mY) + b.mHeight && int64_t(b.mY) < int64_t(a.mY) + a.mHeight;
}

WidgetPoint WidgetContainer::GetAbsolutePos() const
{
    if (mParent == nullptr) {
        return WidgetPoint{mX, mY};
    }
    const WidgetPoint parent = mParent->GetAbsolutePos();
    return WidgetPoint{mX + parent.mX, mY + parent.mY};
}

bool WidgetContainer::HasChild(const Widget* widget) const
{
    return Find(widget) != mChildren.end();
}

WidgetContainer::ChildList::iterator WidgetContainer::Find(const Widget* widget)
{
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (*it == widget) {
            return it;
        }
    }
    return mChildren.end();
}

WidgetContainer::ChildList::const_iterator WidgetContainer::Find(const Widget* widget) const
{
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        if (*it == widget) {
            return it;
        }
    }
    return mChildren.end();
}

bool WidgetContainer::IsBelow(const Widget* first, const Widget* second) const
{
    bool decided = false;
    return IsBelowWalk(first, second, &decided);
}

bool WidgetContainer::IsBelowWalk(const Widget* first, const Widget* second, bool* decided) const
{
    for (const Widget* child : mChildren) {
        // Checked first, so that no widget counts as below itself.
        if (child == second) {
            *decided = true;
            return false;
        }
        if (child == first) {
            *decided = true;
            return true;
        }
        const bool below = child->IsBelowWalk(first, second, decided);
        if (*decided) {
            return below;
        }
    }
    return false;
}

// ---- Tree changes ----------------------------------------------------------------------------

void WidgetContainer::InsertByZOrder(ChildList::iterator position, Widget* widget)
{
    auto p = position;
    while (p != mChildren.end() && (*p)->mZOrder < widget->mZOrder) {
        ++p;
    }
    if (p != mChildren.end() && (p == mChildren.begin() || (*p)->mZOrder == widget->mZOrder)) {
        mChildren.insert(p, widget);
        return;
    }
    while (p != mChildren.begin() && (*std::prev(p))->mZOrder > widget->mZOrder) {
        --p;
    }
    mChildren.insert(p, widget);
}

void WidgetContainer::UnlinkChild(ChildList::iterator position)
{
    if (mUpdateIterator == position) {
        ++mUpdateIterator;
        mUpdateIteratorMoved = true;
    }
    mChildren.erase(position);
}

void WidgetContainer::AddChild(Widget* widget)
{
    if (HasChild(widget)) {
        return;
    }
    InsertByZOrder(mChildren.end(), widget);
    widget->mManager = mManager;
    widget->mParent = this;
    if (mManager != nullptr) {
        widget->AddedToManager(mManager);
        widget->MarkDirtyFull();
        mManager->RecheckMouse();
    }
    // The new child repaints itself; this node's own drawing did not change.
    BookkeepingMarks bookkeeping(mManager);
    MarkDirty();
}

void WidgetContainer::RemoveChild(Widget* widget)
{
    const auto it = Find(widget);
    if (it == mChildren.end()) {
        return;
    }
    DetachFromManager(widget);
    widget->mParent = nullptr;
    UnlinkChild(it);
}

void WidgetContainer::RemoveAllChildren(bool destroy, bool recursive)
{
    while (!mChildren.empty()) {
        Widget* child = mChildren.front();
        RemoveChild(child);
        if (recursive) {
            child->RemoveAllChildren(destroy, recursive);
        }
        if (destroy) {
            delete child;
        }
    }
}

void WidgetContainer::DetachFromManager(Widget* widget)
{
    WidgetManager* manager = widget->mManager;
    if (manager == nullptr) {
        return;
    }
    for (Widget* child : widget->mChildren) {
        DetachFromManager(child);
    }
    manager->ForgetWidget(widget);
    manager->ForgetInModalLayers(widget);
    // What it drew is repainted without it.
    manager->AddRepaintArea(widget->mDrawnArea);
    widget->RemovedFromManager(manager);
    // Still linked to its parent: everything it covered, below and above, is repainted.
    widget->MarkChildDirtyFull(widget);
    widget->mManager = nullptr;
}

void WidgetContainer::MoveChild(Widget* child, Placement placement, Widget* reference)
{
    const auto it = Find(child);
    if (it == mChildren.end()) {
        return;
    }
    UnlinkChild(it);
    ChildList::iterator start = mChildren.end();
    switch (placement) {
    case Placement::Top:
        break;
    case Placement::Bottom:
        start = mChildren.begin();
        break;
    case Placement::Behind:
        start = Find(reference);
        break;
    case Placement::InFront:
        start = Find(reference);
        if (start != mChildren.end()) {
            ++start;
        }
        break;
    }
    InsertByZOrder(start, child);
    // Its place among the overlapping siblings changed.
    if (mManager != nullptr) {
        mManager->AddRepaintArea(child->mDrawnArea);
    }
    child->OrderChanged();
}

void WidgetContainer::RaiseToTop(Widget* child)
{
    MoveChild(child, Placement::Top, nullptr);
}

void WidgetContainer::LowerToBottom(Widget* child)
{
    MoveChild(child, Placement::Bottom, nullptr);
}

void WidgetContainer::PlaceBehind(Widget* child, Widget* reference)
{
    MoveChild(child, Placement::Behind, reference);
}

void WidgetContainer::PlaceInFront(Widget* child, Widget* reference)
{
    MoveChild(child, Placement::InFront, reference);
}

// ---- Manager links -------------------------------------------------------------------------

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    for (Widget* child : mChildren) {
        child->mManager = manager;
        child->AddedToManager(manager);
        BookkeepingMarks bookkeeping(mManager);
        MarkDirty();
    }
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    for (Widget* child : mChildren) {
        manager->ForgetWidget(child);
        child->RemovedFromManager(manager);
        child->mManager = nullptr;
    }
    if (manager->mPopupWidget == this) {
        manager->mPopupWidget = nullptr;
    }
}

// ---- Dirty marking -------------------------------------------------------------------------


void WidgetContainer::NoteChange()
{
    WidgetManager* manager = mManager;
    if (manager == nullptr || manager == this || manager->mBookkeepingMarks > 0) {
        return;
    }
    if (!mChanged) {
        mChanged = true;
        manager->AddRepaintArea(mDrawnArea);
    }
    for (WidgetContainer* node = mParent; node != nullptr && !node->mChangeBelow; node = node->mParent) {
        node->mChangeBelow = true;
    }
}

namespace {

// After a change a node noted: its top-level widget is dirty, even where a dirty flag left on a
// node between (a partial repaint does not visit every node) stopped the dirty marking on its
// way up.
void MarkTopLevelDirty(WidgetContainer* node)
{
    WidgetManager* manager = node->mManager;
    if (manager == nullptr || manager == node || manager->mBookkeepingMarks > 0) {
        return;
    }
    WidgetContainer* top = node;
    while (top->mParent != nullptr && top->mParent != manager) {
        top = top->mParent;
    }
    if (top->mParent == manager) {
        top->mDirty = true;
    }
}

} // namespace

void WidgetContainer::MarkDirty()
{
    NoteChange();
    if (mParent != nullptr) {
        mParent->MarkChildDirty(static_cast<Widget*>(this));
    } else {
        mDirty = true;
    }
    MarkTopLevelDirty(this);
}

void WidgetContainer::MarkDirtyFull()
{
    NoteChange();
    if (mParent != nullptr) {
        mParent->MarkChildDirtyFull(static_cast<Widget*>(this));
    } else {
        mDirty = true;
    }
    MarkTopLevelDirty(this);
}

void WidgetContainer::MarkChildDirty(Widget* child)
{
    if (child->mDirty) {
        return;
    }
    BookkeepingMarks bookkeeping(mManager);
    MarkDirty();
    child->mDirty = true;
    if (mParent != nullptr) {
        return;
    }
    // At the root: repaint what overlaps the child on screen.
    if (child->mHasAlpha) {
        MarkChildDirtyFull(child);
        return;
    }
    bool passed = false;
    for (auto it = mChildren.begin(); it != mChildren.end(); ++it) {
        Widget* sibling = *it;
        if (sibling == child) {
            passed = true;
        } else if (passed && sibling->mVisible && sibling->Intersects(child)) {
            MarkChildDirty(sibling);
        }
    }
}

void WidgetContainer::MarkChildDirtyFull(Widget* child)
{
    BookkeepingMarks bookkeeping(mManager);
    MarkDirtyFull();
    child->mDirty = true;
    if (mParent != nullptr) {
        return;
    }
    const auto at = Find(child);
    if (at == mChildren.end()) {
        return;
    }
    // Downwards, until an opaque sibling covers the whole on-screen part of the child.
    const IntRect area = child->GetRect().Intersection(IntRect(0, 0, mWidth, mHeight));
    for (auto it = at; it != mChildren.begin();) {
        --it;
        Widget* sibling = *it;
        if (!sibling->mVisible) {
            continue;
        }
        if (!sibling->mHasTransparencies && !sibling->mHasAlpha && sibling->ContainsPoint(area.mX, area.mY) &&
            sibling->ContainsPoint(area.mX + area.mWidth - 1, area.mY + area.mHeight - 1)) {
            sibling->MarkDirty();
            break;
        }
        if (sibling->Intersects(child)) {
            MarkChildDirty(sibling);
        }
    }
    MarkChildrenOverDirty(child);
}

void WidgetContainer::MarkChildrenOverDirty(Widget* child)
{
    if (mParent != nullptr) {
        return;
    }
    BookkeepingMarks bookkeeping(mManager);
    auto it = Find(child);
    for (; it != mChildren.end(); ++it) {
        Widget* sibling = *it;
        if (sibling->mVisible && sibling->Intersects(child)) {
            MarkChildDirty(sibling);
        }
    }
}

void WidgetContainer::NoteChangedArea(const IntRect& area)
{
    WidgetManager* manager = mManager;
    if (manager == nullptr || manager == this || area.IsEmpty()) {
        return;
    }
    manager->AddRepaintArea(area);
    // The repaint walks visit the node wherever the area lies, also where it drew nothing
    // before.
    mDrawnOwnArea = mDrawnOwnArea.Union(area);
    for (WidgetContainer* node = this; node != nullptr && node != manager; node = node->mParent) {
        node->mDrawnArea = node->mDrawnArea.Union(area);
    }
    // Dirty, so that the repaint draws, but not changed as a whole.
    BookkeepingMarks bookkeeping(manager);
    if (!mDirty) {
        MarkDirty();
    }
    WidgetContainer* top = this;
    while (top->mParent != nullptr && top->mParent != manager) {
        top = top->mParent;
    }
    top->mDirty = true;
}

void WidgetContainer::CheckDrawChangesAll()
{
    CheckDrawChanges();
    for (Widget* child : mChildren) {
        if (child->mVisible) {
            child->CheckDrawChangesAll();
        }
    }
}

void WidgetContainer::MarkAllDirty()
{
    MarkDirty();
    for (Widget* child : mChildren) {
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

// ---- Walks ---------------------------------------------------------------------------------

namespace {

// Puts the record's two flag sets back when a walk leaves a node, on every way out.
class FlagsRestorer
{
public:
    explicit FlagsRestorer(WidgetFlagsRecord& record)
        : mRecord(record), mFlags(record.mFlags), mBelowModalFlags(record.mBelowModalFlags)
    {}
    ~FlagsRestorer()
    {
        mRecord.mFlags = mFlags;
        mRecord.mBelowModalFlags = mBelowModalFlags;
    }
    FlagsRestorer(const FlagsRestorer&) = delete;
    FlagsRestorer& operator=(const FlagsRestorer&) = delete;

private:
    WidgetFlagsRecord& mRecord;
    int32_t mFlags;
    int32_t mBelowModalFlags;
};

void ApplyModifier(WidgetFlagsRecord& record, const FlagsModifier& modifier)
{
    record.mFlags = modifier.Apply(record.mFlags);
    record.mBelowModalFlags = modifier.Apply(record.mBelowModalFlags);
}

} // namespace

void WidgetContainer::UpdateAll(WidgetFlagsRecord& record)
{
    FlagsRestorer restore(record);
    ApplyModifier(record, mFlagsModifier);
    const int32_t current = record.Current();
    if (current & WidgetFlags::kMarkDirty) {
        MarkDirty();
    }
    if (mManager == nullptr) {
        return;
    }
    // A node moved within the tree during the walk may be reached twice: update it once.
    if ((current & WidgetFlags::kUpdate) && mManager->mUpdateCount != mLastUpdateStamp) {
        mLastUpdateStamp = mManager->mUpdateCount;
        Update();
    }
    mUpdateIterator = mChildren.begin();
    while (mUpdateIterator != mChildren.end()) {
        mUpdateIteratorMoved = false;
        Widget* child = *mUpdateIterator;
        if (mManager != nullptr && child == mManager->mModalBaseWidget) {
            record.mModalReached = true;
        }
        child->UpdateAll(record);
        // A list change under the iterator already moved it to the next child.
        if (!mUpdateIteratorMoved) {
            ++mUpdateIterator;
        }
    }
}

void WidgetContainer::UpdateAllFractional(WidgetFlagsRecord& record, float fraction)
{
    FlagsRestorer restore(record);
    ApplyModifier(record, mFlagsModifier);
    if (record.Current() & WidgetFlags::kUpdate) {
        UpdateFractional(fraction);
    }
    mUpdateIterator = mChildren.begin();
    while (mUpdateIterator != mChildren.end()) {
        mUpdateIteratorMoved = false;
        Widget* child = *mUpdateIterator;
        if (mManager != nullptr && child == mManager->mModalBaseWidget) {
            record.mModalReached = true;
        }
        child->UpdateAllFractional(record, fraction);
        if (!mUpdateIteratorMoved) {
            ++mUpdateIterator;
        }
    }
}

void WidgetContainer::DrawAll(WidgetFlagsRecord& record, Graphics* g)
{
    if (mManager != nullptr && mPriority > mManager->mPendingOverlayPriority) {
        mManager->FlushDeferredOverlays(mPriority);
    }
    FlagsRestorer restore(record);
    ApplyModifier(record, mFlagsModifier);
    const int32_t current = record.Current();
    if (mClip && (current & WidgetFlags::kClip)) {
        g->IntersectClip(0, 0, mWidth, mHeight);
    }

    // A partial repaint paints areas of the screen; its first walk also measures where the
    // changed nodes draw now, wherever that is.
    WidgetManager* manager = mManager != this ? mManager : nullptr;
    const RepaintWalk walk = manager != nullptr ? manager->mRepaintWalk : RepaintWalk::Full;
    const bool measuring = walk == RepaintWalk::PaintMeasuring;
    // Inside a changed node every node is measured again (it may have moved them all).
    ChangedSubtree changedScope(measuring && mChanged ? manager : nullptr);
    const bool remeasure = measuring && manager->mChangedDepth > 0;
    const bool changed = mChanged;
    mChanged = false;
    mChangeBelow = false;

    // Where the node's own drawing does not reach the area, Draw would paint nothing.
    const bool draws = walk == RepaintWalk::Full || remeasure ||
                       !mDrawnOwnArea.Intersection(g->mRedrawLimit).IsEmpty();
    IntRect own = draws ? IntRect() : mDrawnOwnArea;
    if (draws && (current & WidgetFlags::kDraw)) {
        IntRect* outer = g->mReach;
        g->mReach = &own;
        if (mChildren.empty()) {
            Draw(g);
        } else {
            // What Draw changes in the context must not reach the children.
            g->PushState();
            Draw(g);
            g->PopState();
        }
        g->mReach = outer;
    }
    mDrawnOwnArea = own;
    IntRect area = own;
    for (Widget* child : mChildren) {
        if (!child->mVisible) {
            continue;
        }
        if (mManager != nullptr && child == mManager->mModalBaseWidget) {
            record.mModalReached = true;
        }
        bool visit = true;
        if (walk != RepaintWalk::Full) {
            visit = !child->mDrawnArea.Intersection(g->mRedrawLimit).IsEmpty() ||
                    (measuring && (remeasure || child->mChanged || child->mChangeBelow));
        }
        if (visit) {
            Graphics copy(*g);
            copy.Translate(child->mX, child->mY);
            child->DrawAll(record, &copy);
            child->mDirty = false;
        }
        area = area.Union(child->mDrawnArea);
    }
    mDrawnArea = area;
    // What a changed node draws now is painted too, wherever it went.
    if (measuring && changed) {
        manager->AddRepaintArea(area);
    }
}

void WidgetContainer::SysColorChangedAll()
{
    SysColorChanged();
    for (Widget* child : mChildren) {
        child->SysColorChangedAll();
    }
}

// ---- Hit testing ---------------------------------------------------------------------------

Widget* WidgetContainer::HitTest(int x, int y, int32_t flags, bool* found, int* localX, int* localY)
{
    const int32_t current = mFlagsModifier.Apply(flags);
    bool below = false;
    for (auto it = mChildren.rbegin(); it != mChildren.rend(); ++it) {
        Widget* child = *it;
        int32_t childFlags = child->mFlagsModifier.Apply(current);
        if (below && mManager != nullptr) {
            childFlags = mManager->mBelowModalModifier.Apply(childFlags);
        }
        if ((childFlags & WidgetFlags::kAllowMouse) && child->mVisible) {
            bool childFound = false;
            Widget* hit =
                child->HitTest(x - child->mX, y - child->mY, childFlags, &childFound, localX, localY);
            if (hit != nullptr || childFound) {
                if (found != nullptr) {
                    *found = true;
                }
                return hit;
            }
            if (child->mMouseVisible && child->GetInsetRect().Contains(x, y) &&
                child->IsPointVisible(x - child->mX, y - child->mY)) {
                if (localX != nullptr) {
                    *localX = x - child->mX;
                }
                if (localY != nullptr) {
                    *localY = y - child->mY;
                }
                if (found != nullptr) {
                    *found = true;
                }
                return child;
            }
        }
        if (mManager != nullptr && child == mManager->mModalBaseWidget) {
            below = true;
        }
    }
    if (found != nullptr) {
        *found = false;
    }
    return nullptr;
}

} // namespace Kesto
