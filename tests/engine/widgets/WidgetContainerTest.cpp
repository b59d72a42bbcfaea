/*
 * Exercises WidgetContainer and WidgetManager on small trees of LoggingWidget objects: stacking
 * order, changes to the child list in mid-update, dirty marking and mouse hits. The larger groups
 * of cases sit in tables, where each row sets up its state, runs one action or query and compares
 * widget names. Child lists run from bottom to top, the order of drawing and updating, while hit
 * tests prefer the topmost widget. Adding a child leaves dirty flags behind, so tests of marking
 * call ClearDirty between setup and action.
 */
#include "tests/engine/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

namespace Kesto {
namespace {

using namespace WidgetTesting;

// Joins the child names from bottom to top, such as "a b c", so that one string comparison checks
// both membership and order. The cast is unchecked: each child of the container must be a
// LoggingWidget.
std::string Order(const WidgetContainer& container)
{
    std::string names;
    for (Widget* child : container.GetChildren()) {
        names += (names.empty() ? "" : " ") + static_cast<LoggingWidget*>(child)->mName;
    }
    return names;
}

// ---- Z-order ---------------------------------------------------------------------------------

enum class Op
{
    Add,
    RaiseToTop,
    LowerToBottom,
    PlaceBehindA,
    PlaceBehindB,
    PlaceBehindC,
    PlaceInFrontA,
    PlaceInFrontC,
    PlaceBehindStranger
};

// Z-order outranks any request for a place: a move puts n as near to the wanted spot as the sort
// by z allows. Among equals, a new or raised widget goes on top and a lowered one to the bottom of
// its group. With n at z 1, LowerToBottom gives "a n b c", since a at z 0 has to stay lower; with
// n at z 2 it changes nothing.
TEST(WidgetContainer, InsertByZOrderTable)
{
    // Children a (z 0), b (z 1), c (z 1); a new child n is added, then moved.
    struct Case
    {
        int z;
        Op op;
        const char* expected;
    };
    const Case cases[] = {
        {1, Op::Add, "a b c n"},
        {1, Op::RaiseToTop, "a b c n"},
        {1, Op::LowerToBottom, "a n b c"},
        {2, Op::Add, "a b c n"},
        {2, Op::LowerToBottom, "a b c n"},
        {-1, Op::Add, "n a b c"},
        {-1, Op::RaiseToTop, "n a b c"},
        {0, Op::Add, "a n b c"},
        {0, Op::LowerToBottom, "n a b c"},
        {1, Op::PlaceBehindC, "a b n c"},
        {1, Op::PlaceBehindB, "a n b c"},
        {1, Op::PlaceBehindA, "a n b c"}, // cannot go before a lower z-order
        {1, Op::PlaceInFrontA, "a n b c"},
        {1, Op::PlaceInFrontC, "a b c n"},
        {0, Op::PlaceBehindB, "a n b c"},
        {0, Op::PlaceInFrontC, "a n b c"}, // nearest place that keeps the order
        {2, Op::PlaceBehindA, "a b c n"},
        {1, Op::PlaceBehindStranger, "a b c n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " op " << int(c.op));
        WidgetContainer root;
        LoggingWidget a("a", nullptr), b("b", nullptr), cc("c", nullptr), n("n", nullptr),
            stranger("s", nullptr);
        a.mZOrder = 0;
        b.mZOrder = 1;
        cc.mZOrder = 1;
        // The z-orders are set before the widgets are added, because AddChild sorts by them: n
        // with z -1 lands first, as "n a b c", without any move.
        n.mZOrder = c.z;
        root.AddChild(&a);
        root.AddChild(&b);
        root.AddChild(&cc);
        root.AddChild(&n);
        switch (c.op) {
        case Op::Add:
            break;
        case Op::RaiseToTop:
            root.RaiseToTop(&n);
            break;
        case Op::LowerToBottom:
            root.LowerToBottom(&n);
            break;
        case Op::PlaceBehindA:
            root.PlaceBehind(&n, &a);
            break;
        case Op::PlaceBehindB:
            root.PlaceBehind(&n, &b);
            break;
        case Op::PlaceBehindC:
            root.PlaceBehind(&n, &cc);
            break;
        case Op::PlaceInFrontA:
            root.PlaceInFront(&n, &a);
            break;
        case Op::PlaceInFrontC:
            root.PlaceInFront(&n, &cc);
            break;
        case Op::PlaceBehindStranger:
            root.PlaceBehind(&n, &stranger);
            break;
        }
        EXPECT_EQ(Order(root), c.expected);
    }
}

TEST(WidgetContainer, MovingAWidgetThatIsNoChildDoesNothing)
{
    WidgetContainer root;
    LoggingWidget a("a", nullptr), b("b", nullptr), stranger("s", nullptr);
    root.AddChild(&a);
    root.AddChild(&b);
    root.RaiseToTop(&stranger);
    root.LowerToBottom(&stranger);
    root.PlaceBehind(&stranger, &a);
    root.RemoveChild(&stranger);
    EXPECT_EQ(Order(root), "a b");
    EXPECT_EQ(stranger.GetParent(), nullptr);
}

TEST(WidgetContainer, AddingAChildTwiceChangesNothing)
{
    WidgetManager manager(nullptr);
    manager.SetScreenRects(IntRect(0, 0, 100, 100), IntRect(0, 0, 100, 100));
    LoggingWidget a("a", nullptr, {0, 0, 50, 50}), b("b", nullptr, {10, 10, 50, 50});
    manager.AddChild(&a);
    manager.AddChild(&b);
    ClearDirty(manager);
    manager.AddChild(&a);
    // Taking a out and inserting it again would have put it above its equal b and given "b a".
    EXPECT_EQ(Order(manager), "a b");
    EXPECT_FALSE(a.mDirty);
    EXPECT_FALSE(b.mDirty);
    EXPECT_FALSE(manager.mDirty);
}

// The walk visits a parent, then its children, then the next sibling, here a, a1, b, b1. The
// answer is true when the first argument is met before the second, so depth does not matter and a
// parent lies below its own child.
TEST(WidgetContainer, IsBelowFollowsDrawingOrderDepthFirst)
{
    WidgetContainer root;
    LoggingWidget a("a", nullptr), a1("a1", nullptr), b("b", nullptr), b1("b1", nullptr),
        stranger("s", nullptr);
    root.AddChild(&a);
    a.AddChild(&a1);
    root.AddChild(&b);
    b.AddChild(&b1);
    EXPECT_TRUE(root.IsBelow(&a1, &b));
    EXPECT_TRUE(root.IsBelow(&a, &a1));
    EXPECT_FALSE(root.IsBelow(&b1, &a1));
    EXPECT_TRUE(root.IsBelow(&a1, &stranger)); // the first is met, the second never
    // A first argument that the walk does not meet gives false, even when both arguments are the
    // same widget.
    EXPECT_FALSE(root.IsBelow(&stranger, &a1));
    EXPECT_FALSE(root.IsBelow(&stranger, &stranger));
}

// ---- Update walk ---------------------------------------------------------------------------

TEST(WidgetContainer, UpdateWalkSurvivesChangesToTheList)
{
    // Top-level widgets a b c d e; one of them changes the list in its Update. The log shows
    // the updates in the order they ran.
    struct Case
    {
        const char* name;
        const char* actor;
        std::function<void(WidgetManager&, std::map<std::string, LoggingWidget*>&)> action;
        const char* expected;
    };
    // The walk follows the live list. When b raises c, the order becomes a b d e c and c runs
    // last; when b lowers c, c ends up behind the walk and misses this frame, as "a b d e". A
    // widget that has run is not run again, even if it is moved ahead: after d raises a, the walk
    // meets a once more behind e and skips it.
    const Case cases[] = {
        {"removes itself", "b", [](auto& m, auto& w) { m.RemoveChild(w["b"]); }, "a b c d e"},
        {"removes the next", "b", [](auto& m, auto& w) { m.RemoveChild(w["c"]); }, "a b d e"},
        {"removes the previous", "b", [](auto& m, auto& w) { m.RemoveChild(w["a"]); }, "a b c d e"},
        {"removes the last", "b", [](auto& m, auto& w) { m.RemoveChild(w["e"]); }, "a b c d"},
        {"raises itself", "b", [](auto& m, auto& w) { m.RaiseToTop(w["b"]); }, "a b c d e"},
        {"lowers itself", "b", [](auto& m, auto& w) { m.LowerToBottom(w["b"]); }, "a b c d e"},
        {"raises the next", "b", [](auto& m, auto& w) { m.RaiseToTop(w["c"]); }, "a b d e c"},
        {"lowers the next", "b", [](auto& m, auto& w) { m.LowerToBottom(w["c"]); }, "a b d e"},
        {"raises an updated one", "d", [](auto& m, auto& w) { m.RaiseToTop(w["a"]); }, "a b c d e"},
        {"adds behind the walk", "b", [](auto& m, auto& w) { m.AddChild(w["n"]); }, "a b c d e n"},
        {"adds before the walk", "b",
         [](auto& m, auto& w) {
             m.AddChild(w["n"]);
             m.LowerToBottom(w["n"]);
         },
         "a b c d e"},
        {"removes itself and the next", "b",
         [](auto& m, auto& w) {
             // Both the current entry and its successor vanish, so the walk can rely on neither of
             // them to find d.
             m.RemoveChild(w["b"]);
             m.RemoveChild(w["c"]);
         },
         "a b d e"},
        {"hides the next", "b", [](auto&, auto& w) { w["c"]->SetVisible(false); }, "a b c d e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        WidgetManager manager(nullptr);
        // Keeps the widgets alive for the whole case, so an action that removes one from the tree
        // does not destroy it and the pointers in widgets stay valid.
        std::map<std::string, std::unique_ptr<LoggingWidget>> owned;
        std::map<std::string, LoggingWidget*> widgets;
        for (const char* name : {"a", "b", "c", "d", "e", "n"}) {
            owned[name] = std::make_unique<LoggingWidget>(name, &log);
            widgets[name] = owned[name].get();
            widgets[name]->mOnUpdate = [&log](LoggingWidget* w) { log.push_back(w->mName); };
            if (std::string(name) != "n") {
                manager.AddChild(widgets[name]);
            }
        }
        // Limits the action to the first frame, so the second frame below runs over a list that no
        // longer changes.
        bool done = false;
        // Replaces the plain logger of the acting widget. The name is logged before the action, so
        // the actor appears at its own place even when it removes itself.
        widgets[c.actor]->mOnUpdate = [&](LoggingWidget* w) {
            log.push_back(w->mName);
            if (!done) {
                done = true;
                c.action(manager, widgets);
            }
        };
        manager.UpdateFrame();
        std::string joined;
        for (const std::string& entry : log) {
            joined += (joined.empty() ? "" : " ") + entry;
        }
        EXPECT_EQ(joined, c.expected);
        for (auto& [name, widget] : widgets) {
            EXPECT_LE(widget->mUpdateCount, 1) << name;
        }
        // Next frame: everything still in the tree is updated once more, in list order.
        log.clear();
        manager.UpdateFrame();
        joined.clear();
        for (const std::string& entry : log) {
            joined += (joined.empty() ? "" : " ") + entry;
        }
        EXPECT_EQ(joined, Order(manager));
        // manager is declared before owned and so outlives the widgets; it must let go of them
        // before they are destroyed.
        manager.RemoveAllChildren();
    }
}

TEST(WidgetContainer, NestedChildRemovingItselfLetsItsSiblingUpdate)
{
    EventLog log;
    WidgetManager manager(nullptr);
    LoggingWidget a("a", &log), x("x", &log), y("y", &log), b("b", &log);
    for (LoggingWidget* w : {&a, &x, &y, &b}) {
        w->mOnUpdate = [&log](LoggingWidget* self) { log.push_back(self->mName); };
    }
    // x unhooks itself while a's child list is being walked. y has to follow all the same, and the
    // outer walk has to go on to b.
    x.mOnUpdate = [&](LoggingWidget* self) {
        log.push_back(self->mName);
        a.RemoveChild(&x);
    };
    manager.AddChild(&a);
    a.AddChild(&x);
    a.AddChild(&y);
    manager.AddChild(&b);
    manager.UpdateFrame();
    EXPECT_EQ(log, (EventLog{"a", "x", "y", "b"}));
    EXPECT_EQ(x.GetManager(), nullptr);
}

TEST(WidgetContainer, UpdateFlagsAndMarkDirtyFlag)
{
    WidgetManager manager(nullptr);
    LoggingWidget a("a", nullptr), b("b", nullptr), child("child", nullptr);
    manager.AddChild(&a);
    manager.AddChild(&b);
    a.AddChild(&child);
    // a's modifier takes the update flag away from a and, on the way down, from its child.
    a.mFlagsModifier = FlagsModifier{0, WidgetFlags::kUpdate};
    // The first value of a FlagsModifier adds flags and the second removes them. b gains the flag
    // that makes an update mark its widget dirty; its sibling a does not, and stays clean.
    b.mFlagsModifier = FlagsModifier{WidgetFlags::kMarkDirty, 0};
    ClearDirty(manager);
    manager.UpdateFrame();
    EXPECT_EQ(a.mUpdateCount, 0);
    EXPECT_EQ(child.mUpdateCount, 0);
    EXPECT_EQ(b.mUpdateCount, 1);
    EXPECT_TRUE(b.mDirty);
    EXPECT_FALSE(a.mDirty);
    // A widget outside any manager is not updated at all.
    LoggingWidget loose("loose", nullptr);
    WidgetFlagsRecord record;
    loose.UpdateAll(record);
    EXPECT_EQ(loose.mUpdateCount, 0);
}

TEST(WidgetContainer, UpdateFrameReportsTheManagersDirtyFlag)
{
    WidgetManager manager(nullptr);
    // An empty manager has nothing to draw and reports false, yet the frame counts: both calls
    // raise the update count and the stamp, which end at 2.
    EXPECT_FALSE(manager.UpdateFrame());
    LoggingWidget a("a", nullptr, {0, 0, 10, 10});
    manager.AddChild(&a);
    EXPECT_TRUE(manager.UpdateFrame());
    EXPECT_EQ(manager.mUpdateCount, 2);
    EXPECT_EQ(manager.mLastUpdateStamp, 2);
}

// ---- Dirty marking -------------------------------------------------------------------------

// From the bottom: back covers the screen, cover lies exactly under glass (which has alpha),
// over overlaps glass from above, touch only touches glass's right edge, far is apart.
class DirtyMarking : public testing::Test
{
protected:
    // Adds the widgets from bottom to top and then clears the flags that adding them set, so each
    // test starts from a clean tree.
    void SetUp() override
    {
        manager.SetScreenRects(IntRect(0, 0, 100, 100), IntRect(0, 0, 100, 100));
        glass.mHasAlpha = true;
        for (LoggingWidget* w : All()) {
            manager.AddChild(w);
        }
        ClearDirty(manager);
    }

    std::vector<LoggingWidget*> All() { return {&back, &cover, &glass, &over, &touch, &far}; }

    // Returns a set, so tests compare which widgets are dirty and not their order. Nested widgets
    // and the manager are not included and need checks of their own.
    std::set<std::string> DirtyNames()
    {
        std::set<std::string> names;
        for (LoggingWidget* w : All()) {
            if (w->mDirty) {
                names.insert(w->mName);
            }
        }
        return names;
    }

    WidgetManager manager{nullptr};
    LoggingWidget back{"back", nullptr, {0, 0, 100, 100}};
    LoggingWidget cover{"cover", nullptr, {20, 20, 20, 20}};
    LoggingWidget glass{"glass", nullptr, {20, 20, 20, 20}};
    LoggingWidget over{"over", nullptr, {30, 30, 20, 20}};
    // Starts at x 40, where glass (20 plus 20 wide) ends, and ends at y 30, where over starts.
    // Right and bottom edges are excluded, so touch overlaps only back.
    LoggingWidget touch{"touch", nullptr, {40, 20, 10, 10}};
    LoggingWidget far{"far", nullptr, {80, 80, 10, 10}};
};

// Marking spreads two ways. Upward, widgets that overlap a dirty one are marked, as its repaint
// would cover them. Downward, it goes on from a see-through widget or on a full marking, until an
// opaque widget that covers the area is reached. Marking cover shows the upward part: glass lies
// on it and over shares the square from 30 to 40, while touch stays clean.
TEST_F(DirtyMarking, MarkingTable)
{
    struct Case
    {
        const char* marked;
        bool full;
        bool coverHidden;
        bool coverTransparent;
        std::set<std::string> expected;
    };
    // In the full row for over, glass is see-through and cover spans only 20 to 40, too little for
    // over's 30 to 50, so the search ends at back; back's repaint then reaches touch and far.
    const Case cases[] = {
        // The alpha widget repaints down to the opaque widget that covers it, and what is above.
        {"glass", false, false, false, {"glass", "cover", "over"}},
        // Without that cover the whole screen below it is repainted, and with it everything on it.
        {"glass", false, true, false, {"glass", "back", "over", "touch", "far"}},
        {"glass", false, false, true, {"glass", "cover", "back", "over", "touch", "far"}},
        {"touch", false, false, false, {"touch"}},
        {"over", false, false, false, {"over"}},
        {"over", true, false, false, {"over", "glass", "cover", "back", "touch", "far"}},
        {"cover", false, false, false, {"cover", "glass", "over"}},
        {"back", false, false, false, {"back", "cover", "glass", "over", "touch", "far"}},
        // far's full marking stops at back, which covers it; back's repaint brings everything on it.
        {"far", true, false, false, {"far", "back", "cover", "glass", "over", "touch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.marked << (c.full ? " full" : "") << (c.coverHidden ? " hidden" : "")
                     << (c.coverTransparent ? " transparent" : ""));
        cover.mVisible = !c.coverHidden;
        cover.mHasTransparencies = c.coverTransparent;
        // Needed between rows: MarkDirty returns at once on a widget that is already dirty, and
        // old flags would mix with the new ones.
        ClearDirty(manager);
        LoggingWidget* target = nullptr;
        for (LoggingWidget* w : All()) {
            if (w->mName == c.marked) {
                target = w;
            }
        }
        if (c.full) {
            target->MarkDirtyFull();
        } else {
            target->MarkDirty();
        }
        EXPECT_EQ(DirtyNames(), c.expected);
        EXPECT_TRUE(manager.mDirty);
    }
}

TEST_F(DirtyMarking, MarkingADirtyWidgetStopsAtOnce)
{
    // The flag is set by hand, without the spreading that MarkDirty does. MarkDirty takes a set
    // flag to mean that this work is done, so cover, over and the manager stay clean.
    glass.mDirty = true;
    glass.MarkDirty();
    EXPECT_EQ(DirtyNames(), (std::set<std::string>{"glass"}));
    EXPECT_FALSE(manager.mDirty);
}

TEST_F(DirtyMarking, ANestedWidgetMarksItsTopLevelWidget)
{
    LoggingWidget inner("inner", nullptr, {1, 1, 5, 5});
    far.AddChild(&inner);
    ClearDirty(manager);
    // The mark climbs from inner to far, its top-level widget. far is opaque and nothing above
    // overlaps it, so no other widget joins it.
    inner.MarkDirty();
    EXPECT_TRUE(inner.mDirty);
    EXPECT_EQ(DirtyNames(), (std::set<std::string>{"far"}));
    // inner is a local and is destroyed before the fixture's far, which must not keep a pointer to
    // it.
    far.RemoveChild(&inner);
}

TEST_F(DirtyMarking, RemovingAWidgetRepaintsWhatItCovered)
{
    manager.RemoveChild(&over);
    EXPECT_TRUE(back.mDirty);
    EXPECT_TRUE(glass.mDirty);
    EXPECT_EQ(over.GetManager(), nullptr);
}

TEST_F(DirtyMarking, MarkAllDirtyReachesEveryNode)
{
    LoggingWidget inner("inner", nullptr, {1, 1, 5, 5});
    far.AddChild(&inner);
    ClearDirty(manager);
    manager.MarkAllDirty();
    EXPECT_EQ(DirtyNames().size(), All().size());
    EXPECT_TRUE(inner.mDirty);
    far.RemoveChild(&inner);
}

// ---- Hit testing ---------------------------------------------------------------------------

TEST(WidgetContainer, HitTestTable)
{
    // bottom covers the screen; mid is the modal base and holds inner; top lies above mid.
    WidgetManager manager(nullptr);
    manager.SetScreenRects(IntRect(0, 0, 100, 100), IntRect(0, 0, 100, 100));
    LoggingWidget bottom("bottom", nullptr, {0, 0, 100, 100});
    LoggingWidget mid("mid", nullptr, {10, 10, 50, 50});
    // Covers 15 to 25 on the screen, as its position counts from mid's corner at 10.
    LoggingWidget inner("inner", nullptr, {5, 5, 10, 10});
    LoggingWidget top("top", nullptr, {0, 0, 20, 20});
    manager.AddChild(&bottom);
    manager.AddChild(&mid);
    mid.AddChild(&inner);
    manager.AddChild(&top);
    // top lets its left half through.
    top.mRefuses = [](int x, int) { return x < 10; };

    struct Case
    {
        const char* name;
        bool modal;
        int x, y;
        const char* expected;
        // Expected position inside the widget that was hit: for 22,22 on inner it is 22 - 10 - 5 =
        // 7. Not compared when expected is null.
        int localX, localY;
    };
    const Case cases[] = {
        {"top's own part", false, 15, 5, "top", 15, 5},
        {"through top's refused part", false, 5, 5, "bottom", 5, 5},
        {"through top's refused part onto mid", false, 5, 15, "bottom", 5, 15},
        {"inner before mid", false, 22, 22, "inner", 7, 7},
        {"mid's own area", false, 40, 40, "mid", 30, 30},
        {"right edge excluded", false, 60, 40, "bottom", 60, 40},
        {"outside everything", false, 100, 100, nullptr, 0, 0},
        {"modal: mid reachable", true, 40, 40, "mid", 30, 30},
        {"modal: inner reachable", true, 22, 22, "inner", 7, 7},
        {"modal: top reachable", true, 15, 5, "top", 15, 5},
        {"modal: bottom unreachable", true, 80, 80, nullptr, 0, 0},
        {"modal: refused part does not reach bottom", true, 5, 5, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base and its modifier are set together in each row. Widgets below the base get the
        // modifier, so bottom is lost to the mouse while mid, its child inner and top stay
        // reachable.
        manager.mModalBaseWidget = c.modal ? &mid : nullptr;
        manager.mBelowModalModifier = c.modal ? manager.mDefaultBelowModalModifier : FlagsModifier{};
        int localX = 0;
        int localY = 0;
        Widget* hit = manager.FindWidgetAt(c.x, c.y, &localX, &localY);
        if (c.expected == nullptr) {
            EXPECT_EQ(hit, nullptr);
            continue;
        }
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(static_cast<LoggingWidget*>(hit)->mName, c.expected);
        EXPECT_EQ(localX, c.localX);
        EXPECT_EQ(localY, c.localY);
    }
    // mid is destroyed before manager, so the pointer to it is dropped first.
    manager.mModalBaseWidget = nullptr;
}

TEST(WidgetContainer, HitTestSkipsHiddenMouseInvisibleAndInsets)
{
    WidgetManager manager(nullptr);
    LoggingWidget bottom("bottom", nullptr, {0, 0, 100, 100});
    LoggingWidget panel("panel", nullptr, {10, 10, 50, 50});
    LoggingWidget button("button", nullptr, {0, 0, 10, 10});
    manager.AddChild(&bottom);
    manager.AddChild(&panel);
    panel.AddChild(&button);
    // The inset cuts 20 off the left of panel's own mouse area, which then starts at x 30.
    // Children are not cut: button, at 10 to 20, still answers.
    panel.mInsetLeft = 20;

    auto nameAt = [&](int x, int y) {
        Widget* hit = manager.FindWidgetAt(x, y, nullptr, nullptr);
        return hit == nullptr ? std::string("none") : static_cast<LoggingWidget*>(hit)->mName;
    };
    EXPECT_EQ(nameAt(15, 15), "button");
    EXPECT_EQ(nameAt(25, 15), "bottom"); // inside panel's inset
    EXPECT_EQ(nameAt(35, 15), "panel");
    panel.mMouseVisible = false; // its children still take the mouse
    EXPECT_EQ(nameAt(15, 15), "button");
    EXPECT_EQ(nameAt(35, 15), "bottom");
    panel.mVisible = false; // hidden: neither it nor its children
    EXPECT_EQ(nameAt(15, 15), "bottom");
    panel.mVisible = true;
    // Taking the flag from panel also takes it from its children, unlike mMouseVisible, which is
    // still false here and left button reachable above.
    panel.mFlagsModifier = FlagsModifier{0, WidgetFlags::kAllowMouse};
    EXPECT_EQ(nameAt(15, 15), "bottom");
}

} // namespace
} // namespace Kesto
