#pragma once
// A node of the widget tree: an ordered list of child widgets (drawing order, first child at
// the bottom), links to the manager and the parent, a rectangle within the parent, a dirty
// flag and a flags modifier. It carries the recursive walks: update, fractional update,
// drawing, dirty marking, hit testing and draw-order queries. The list stays sorted by
// z-order while children are added, removed and moved, also during an update walk over it.
#include "engine/core/Rect.h"
#include "engine/widgets/WidgetFlags.h"

#include <cstdint>
#include <list>
#include <memory_resource>

namespace Kesto {

class Graphics;
class Widget;
class WidgetManager;

// A point in the coordinates of some widget's parent or of the screen.
struct WidgetPoint
{
    int mX = 0;
    int mY = 0;

    constexpr bool operator==(const WidgetPoint&) const = default;
};

// How a drawing walk goes through the tree: every node drawn (Full); the nodes whose drawing
// reaches the redraw limit painted (Paint), and in the first such walk also every changed node
// and what lies below it, to measure where they draw now (PaintMeasuring).
enum class RepaintWalk
{
    Full,
    PaintMeasuring,
    Paint
};

class WidgetContainer
{
public:
    // The links of every child list come from one pool: the update walks and hit tests go
    // through the lists of the whole tree at every step, and the links packed together stay in
    // the processor's caches where links spread among the widgets would not.
    using ChildList = std::pmr::list<Widget*>;

    WidgetContainer() = default;
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;
    // Frees the list only: children are never owned.
    virtual ~WidgetContainer() = default;

    // ---- Queries ---------------------------------------------------------------------------
    virtual IntRect GetRect() const;
    // Both rectangles overlap (in the common parent's coordinates); touching is not enough.
    virtual bool Intersects(const WidgetContainer* other) const;

    // ---- Tree changes ----------------------------------------------------------------------
    virtual void AddChild(Widget* widget);
    virtual void RemoveChild(Widget* widget);
    virtual bool HasChild(const Widget* widget) const;
    // A widget leaves the manager's tree or is disabled; only the manager acts on it.
    virtual void ForgetWidget(Widget* widget) {}
    // Removes every child; with recursive empties each child first, with destroy deletes it.
    virtual void RemoveAllChildren(bool destroy = false, bool recursive = false);
    virtual void SetFocus(Widget* widget) {}
    // first is met before second in a depth-first walk of this subtree in drawing order.
    virtual bool IsBelow(const Widget* first, const Widget* second) const;
    virtual void MarkAllDirty();
    virtual void RaiseToTop(Widget* child);
    virtual void LowerToBottom(Widget* child);
    virtual void PlaceBehind(Widget* child, Widget* reference);
    virtual void PlaceInFront(Widget* child, Widget* reference);
    virtual WidgetPoint GetAbsolutePos() const;

    // ---- Dirty marking ---------------------------------------------------------------------
    virtual void MarkChildDirty(Widget* child);
    virtual void MarkDirty();
    virtual void MarkChildDirtyFull(Widget* child);
    virtual void MarkDirtyFull();
    // At the root: every visible child from child up to the top that intersects child's
    // current rectangle is marked dirty (what now lies over a moved widget).
    void MarkChildrenOverDirty(Widget* child);
    // Before a repaint: a node that keeps a record of what it last drew compares it with what
    // it would draw now and marks itself dirty when they differ. The base keeps no record.
    virtual void CheckDrawChanges() {}
    // The same for this node and every visible node below it.
    void CheckDrawChangesAll();
    // A node that knows which parts of its drawing changed names the screen area (destination-
    // image coordinates) of one: it is painted again at the next repaint with everything that
    // lies in it, and the node is not measured again as a changed node would be.
    void NoteChangedArea(const IntRect& area);

    // ---- Manager links ---------------------------------------------------------------------
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);

    // ---- Walks -----------------------------------------------------------------------------
    // The base counts updates.
    virtual void Update() { ++mUpdateCount; }
    virtual void UpdateAll(WidgetFlagsRecord& record);
    virtual void UpdateFractional(float fraction) {}
    virtual void UpdateAllFractional(WidgetFlagsRecord& record, float fraction);
    virtual void Draw(Graphics* g) {}
    virtual void DrawAll(WidgetFlagsRecord& record, Graphics* g);
    virtual void SysColorChangedAll();
    virtual void SysColorChanged() {}

    // The widget under (x, y), given in this node's coordinates, among the children that the
    // flags let take part; the local coordinates of the hit go to localX and localY.
    Widget* HitTest(int x, int y, int32_t flags, bool* found, int* localX, int* localY);

    const ChildList& GetChildren() const { return mChildren; }
    WidgetManager* GetManager() const { return mManager; }
    WidgetContainer* GetParent() const { return mParent; }

    // ---- Fields ------------------------------------------------------------------------------
    WidgetManager* mManager = nullptr;
    WidgetContainer* mParent = nullptr;
    int32_t mLastUpdateStamp = 0;
    int32_t mUpdateCount = 0;
    bool mDirty = false;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // Not opaque: marking it dirty repaints what lies below it too.
    bool mHasAlpha = false;
    // Lets the clip flag narrow this node's drawing to its rectangle.
    bool mClip = true;
    // Where this node drew on the screen at its last repaint (destination-image coordinates):
    // its own Draw, and with its visible children.
    IntRect mDrawnOwnArea;
    IntRect mDrawnArea;
    // The node itself asked to be drawn again since its last repaint: the screen area it drew
    // is repainted and what it draws now is measured.
    bool mChanged = false;
    // A node below this one changed (the repaint walk finds it through these).
    bool mChangeBelow = false;
    FlagsModifier mFlagsModifier;
    // Deferred overlays of a lower priority are drawn before this node.
    int32_t mPriority = 0;
    int32_t mZOrder = 0;

protected:
    // The node asks for a repaint of what it drew (see mChanged). Nothing when the marking
    // comes from the tree's own bookkeeping (a neighbour, a parent of something that changed).
    void NoteChange();
    // Puts widget into the list, starting the search for its place at position.
    void InsertByZOrder(ChildList::iterator position, Widget* widget);
    // Unlinks a child, moving the update iterator off it first.
    void UnlinkChild(ChildList::iterator position);
    // Run on a widget leaving the tree: the manager forgets it and its subtree.
    static void DetachFromManager(Widget* widget);

    ChildList mChildren{ChildLinkPool()};
    bool mUpdateIteratorMoved = false;
    ChildList::iterator mUpdateIterator = mChildren.end();

private:
    // The pool the child lists' links are taken from (shared by all threads; never freed).
    static std::pmr::memory_resource* ChildLinkPool();

    enum class Placement
    {
        Top,
        Bottom,
        Behind,
        InFront
    };
    // Unlinks child and inserts it again from the start position the placement names.
    void MoveChild(Widget* child, Placement placement, Widget* reference);
    ChildList::iterator Find(const Widget* widget);
    ChildList::const_iterator Find(const Widget* widget) const;
    bool IsBelowWalk(const Widget* first, const Widget* second, bool* decided) const;
};

} // namespace Kesto
