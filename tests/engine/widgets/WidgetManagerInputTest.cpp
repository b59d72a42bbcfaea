/*
 * Drives a WidgetManager with hand-made mouse, key, wheel, focus and modal-layer calls and
 * compares the exact order of the events its widgets receive. Widgets write a line of text per
 * event into a shared log, with pointer positions relative to their own top-left corner, so a
 * wrong receiver, order or offset shows up as a differing list. Many tests clear the log after
 * their set-up steps, so the expected list starts at the call under test. The manager does not own
 * the widgets here: they are fixture members or locals, and they are taken out of the tree before
 * they are destroyed.
 */
#include "tests/engine/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace Kesto {
namespace {

using namespace WidgetTesting;

// A at (10, 10) and B at (50, 10), both 20 by 20, on a 100 by 100 screen.
class ManagerInput : public testing::Test
{
protected:
    // With equal logical and window rectangles, screen and manager coordinates are the same, so
    // the numbers passed in can be compared directly with the widget positions.
    void SetUp() override
    {
        manager.SetScreenRects(IntRect(0, 0, 100, 100), IntRect(0, 0, 100, 100));
        manager.AddChild(&a);
        manager.AddChild(&b);
    }
    // Members are destroyed in reverse order, b and a before manager, so the widgets leave the
    // tree while both sides still exist.
    void TearDown() override { manager.RemoveAllChildren(); }

    // Declared first and so destroyed last, because a and b keep its address.
    EventLog log;
    WidgetManager manager{nullptr};
    LoggingWidget a{"A", &log, {10, 10, 20, 20}};
    LoggingWidget b{"B", &log, {50, 10, 20, 20}};
};

// While a button is held, the moves go to the holder as drags, even outside its rectangle: x 55
// less A's left edge 10 gives "Drag 45,5". B hears nothing. Leave comes once, after the first drag
// outside, and Enter comes again after the drag that returns.
TEST_F(ManagerInput, PressLeaveReenterRelease)
{
    manager.MouseMove(15, 15);
    manager.MouseDown(15, 15, 1);
    manager.MouseMove(55, 15); // held: a drag onto B
    manager.MouseMove(60, 15);
    manager.MouseMove(20, 20); // back over A
    manager.MouseUp(20, 20, 1);
    // The third mouse argument codes button and click count together: 1 is logged as "b0 c1" here,
    // and elsewhere 2 gives "b0 c2", -1 gives "b1 c1" and 3 gives "b2 c1".
    EXPECT_EQ(log, (EventLog{"A Enter", "A Move 5,5", "A Down 5,5 b0 c1", "A Drag 45,5", "A Leave",
                             "A Drag 50,5", "A Drag 10,10", "A Enter", "A Up 10,10 b0 c1"}));
    EXPECT_EQ(manager.mHolder, nullptr);
    EXPECT_EQ(manager.mHeldButtons, 0);
    // A was entered again during the drag, so the release adds no second Enter.
    EXPECT_EQ(manager.mOverWidget, &a);
    EXPECT_FALSE(a.mIsDown);
}

// The release still goes to A, in A's coordinates. Once nothing is held, the pointer is looked up
// again, and B gets the Enter and Move that were kept from it during the drag.
TEST_F(ManagerInput, ReleaseAwayFromTheHolderThenTheWidgetBelowIsEntered)
{
    manager.MouseMove(15, 15);
    manager.MouseDown(15, 15, 1);
    manager.MouseMove(55, 15);
    log.clear();
    manager.MouseUp(55, 15, 1);
    EXPECT_EQ(log, (EventLog{"A Up 45,5 b0 c1", "B Enter", "B Move 5,5"}));
}

// A release whose widget runs input of its own before it returns, as a question asked on a
// click runs the main loop until it is answered: afterwards the pointer is where that input left
// it, and the released widget is not entered again at the place of its own release.
TEST(WidgetManager, AReleaseThatRanInputLeavesThePointerWhereThatInputLeftIt)
{
    // The base call logs the release first, then the callback sends new input while the outer
    // manager.MouseUp is still running. That input must not meet a leftover hold, or the move to
    // 55 would arrive as a drag on A instead of leaving it.
    struct AskingWidget : LoggingWidget
    {
        using LoggingWidget::LoggingWidget;
        void MouseUp(int x, int y, int button, int count) override
        {
            LoggingWidget::MouseUp(x, y, button, count);
            // Calling an empty std::function throws, so a widget without a callback skips this.
            if (mWhileAsking)
                mWhileAsking();
        }
        std::function<void()> mWhileAsking;
    };
    struct Case
    {
        const char* name;
        std::function<void(WidgetManager&)> input;
        bool overB; // else over nothing
        // Either 15, the place of the outer release, or 55, where the nested input went. Finding
        // 15 would mean the outer call wrote its own position back.
        int lastX;
        EventLog afterwards;
    };
    const Case cases[] = {
        {"a click on B",
         [](WidgetManager& m) {
             m.MouseMove(55, 15);
             m.MouseDown(55, 15, 1);
             m.MouseUp(55, 15, 1);
         },
         true,
         55,
         {"A Leave", "B Enter", "B Move 5,5", "B Down 5,5 b0 c1", "B Up 5,5 b0 c1"}},
        {"the pointer left the window",
         [](WidgetManager& m) {
             m.MouseMove(55, 15);
             // The exit position 200 is not remembered as the last mouse position: lastX stays 55
             // from the move before it.
             m.MouseExit(200, 200);
         },
         false,
         55,
         {"A Leave", "B Enter", "B Move 5,5", "B Leave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        WidgetManager manager(nullptr);
        manager.SetScreenRects(IntRect(0, 0, 100, 100), IntRect(0, 0, 100, 100));
        AskingWidget a("A", &log, {10, 10, 20, 20});
        LoggingWidget b("B", &log, {50, 10, 20, 20});
        manager.AddChild(&a);
        manager.AddChild(&b);
        // Lets the nested input run once, so that a release reaching A from inside it could not
        // start it again.
        bool asked = false;
        a.mWhileAsking = [&] {
            if (asked)
                return;
            asked = true;
            // Drops the Enter, Move, Down and Up of the outer click, so the list holds what
            // happens from the nested input on, including anything the outer MouseUp adds after
            // it.
            log.clear();
            c.input(manager);
        };
        manager.MouseMove(15, 15);
        manager.MouseDown(15, 15, 1);
        manager.MouseUp(15, 15, 1);
        EXPECT_EQ(log, c.afterwards);
        EXPECT_EQ(manager.mLastMouseX, c.lastX);
        EXPECT_EQ(manager.mOverWidget, c.overB ? static_cast<Widget*>(&b) : nullptr);
        EXPECT_FALSE(a.mIsOver);
        // a and b were declared after manager and die before it at the end of each pass, so they
        // are detached first.
        manager.RemoveAllChildren();
    }
}

// A second press looks up the widget under the pointer before it is delivered, so B is entered
// here although plain moves during the hold did not enter it. The press itself still goes to A, at
// 55 - 10 = 45. The last release then adds no Enter, because B is already the over widget.
TEST_F(ManagerInput, RightPressWhileLeftIsHeldGoesToTheHolder)
{
    manager.MouseMove(15, 15);
    manager.MouseDown(15, 15, 1);
    manager.MouseMove(55, 15);
    log.clear();
    manager.MouseDown(55, 15, -1);
    EXPECT_EQ(manager.mHolder, &a);
    // One bit for each button: 1 for left plus 2 for right.
    EXPECT_EQ(manager.mHeldButtons, 3);
    manager.MouseUp(55, 15, -1);
    EXPECT_EQ(manager.mHolder, &a); // the left button still holds
    manager.MouseUp(55, 15, 1);
    EXPECT_EQ(manager.mHolder, nullptr);
    EXPECT_EQ(log,
              (EventLog{"B Enter", "B Move 5,5", "A Down 45,5 b1 c1", "A Up 45,5 b1 c1", "A Up 45,5 b0 c1"}));
}

// A press of a button the manager still counts as held: its release never came (the window it
// was pressed on was made anew). The press goes to the widget it is made on, not to the one that
// took the button before, and that one gets the lost release first.
TEST_F(ManagerInput, APressOfAButtonCountedAsHeldStartsAfresh)
{
    struct Case
    {
        const char* name;
        int coded;
        const char* button;
    };
    // The coded argument of each button beside the name the log gives it.
    const Case cases[] = {{"left", 1, "b0"}, {"right", -1, "b1"}, {"middle", 3, "b2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.MouseMove(15, 15);
        manager.MouseDown(15, 15, c.coded); // its release is lost
        manager.MouseMove(55, 15);
        // The move to 55 was still a drag on A, since the manager counts the button as held.
        // Clearing the log leaves just what the second press causes.
        log.clear();
        manager.MouseDown(55, 15, c.coded);
        const std::string button = c.button;
        // The lost release reaches A before B's Down, so A is no longer down when B becomes the
        // holder.
        EXPECT_EQ(log, (EventLog{"B Enter", "B Move 5,5", "A Up 45,5 " + button + " c1",
                                 "B Down 5,5 " + button + " c1"}));
        EXPECT_EQ(manager.mHolder, &b);
        EXPECT_FALSE(a.mIsDown);
        // The cases share one manager, so this release has to empty the held state before the next
        // button is tried.
        manager.MouseUp(55, 15, c.coded);
        EXPECT_EQ(manager.mHolder, nullptr);
        EXPECT_EQ(manager.mHeldButtons, 0);
    }
}

// Disabling a held widget ends the hold at once. Leave comes first, then one Up for each held
// button in button order, b0 before b2, at the last known pointer position, 15 - 10 = 5.
TEST_F(ManagerInput, DisablingTheHolderSendsLeaveAndEveryRelease)
{
    manager.MouseMove(15, 15);
    manager.MouseDown(15, 15, 1);
    manager.MouseDown(15, 15, 3);
    log.clear();
    a.SetDisabled(true);
    EXPECT_EQ(log, (EventLog{"A Leave", "A Up 5,5 b0 c1", "A Up 5,5 b2 c1"}));
    EXPECT_EQ(manager.mHolder, nullptr);
    EXPECT_EQ(manager.mOverWidget, nullptr);
    EXPECT_EQ(manager.mHeldButtons, 0);
    EXPECT_FALSE(a.mIsDown);
    // The later releases find no holder; a disabled widget is not hit.
    log.clear();
    manager.MouseUp(15, 15, 1);
    // No widget hears this move, but its position is remembered: the Enter after enabling is
    // followed by "Move 6,6", not 5,5.
    manager.MouseMove(16, 16);
    EXPECT_TRUE(log.empty());
    // Enabled under the pointer, it becomes the over widget at once.
    a.SetDisabled(false);
    EXPECT_EQ(log, (EventLog{"A Enter", "A Move 6,6"}));
}

// No move comes before this press, so the press itself has to produce Enter and Move. Focus
// changes before Down, so the widget already has it when its press handler runs.
TEST_F(ManagerInput, AWidgetThatWantsFocusGetsItBeforeThePress)
{
    a.mWantsFocus = true;
    manager.MouseDown(15, 15, 2);
    EXPECT_EQ(log, (EventLog{"A Enter", "A Move 5,5", "A GotFocus", "A Down 5,5 b0 c2"}));
    EXPECT_TRUE(a.mIsDown);
    EXPECT_TRUE(a.mHasFocus);
    // B does not want it: the focus stays.
    manager.MouseUp(15, 15, 2);
    manager.MouseDown(55, 15, 1);
    EXPECT_EQ(manager.mFocusWidget, &a);
}

TEST_F(ManagerInput, MouseExitLeavesAndTheTreeChangeRechecks)
{
    manager.MouseMove(15, 15);
    // A local dies before TearDown runs, so the test has to take it out of the manager itself, as
    // it does in its last step.
    LoggingWidget cover("C", &log, {0, 0, 40, 40});
    log.clear();
    manager.AddChild(&cover); // lands over the pointer
    // Adding, hiding or showing a widget repeats the lookup at the last mouse position without any
    // mouse call. C starts at (0, 0), so the pointer is at 15,15 in it.
    EXPECT_EQ(log, (EventLog{"A Leave", "C Enter", "C Move 15,15"}));
    log.clear();
    cover.SetVisible(false);
    EXPECT_EQ(log, (EventLog{"C Leave", "A Enter", "A Move 5,5"}));
    log.clear();
    manager.MouseExit(200, 200);
    EXPECT_EQ(log, (EventLog{"A Leave"}));
    EXPECT_FALSE(manager.mMouseInWindow);
    // Out of the window, tree changes do not look for a widget under the old position.
    log.clear();
    cover.SetVisible(true);
    EXPECT_TRUE(log.empty());
    manager.RemoveChild(&cover);
}

// The child sits at (12, 12) on screen, so the pointer at 15,15 is 3,3 in it. Removing its parent
// must clear the over widget, the holder and the focus, although the widget they name is a
// descendant and not the one passed to RemoveChild.
TEST_F(ManagerInput, RemovingAWidgetForgetsItAndItsChildren)
{
    LoggingWidget child("child", &log, {2, 2, 10, 10});
    a.AddChild(&child);
    manager.MouseMove(15, 15);
    manager.MouseDown(15, 15, 1);
    manager.SetFocus(&child);
    log.clear();
    manager.RemoveChild(&a);
    EXPECT_EQ(log, (EventLog{"child Leave", "child Up 3,3 b0 c1", "child LostFocus"}));
    EXPECT_EQ(manager.mOverWidget, nullptr);
    EXPECT_EQ(manager.mHolder, nullptr);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(child.GetManager(), nullptr);
    EXPECT_EQ(a.GetManager(), nullptr);
    EXPECT_EQ(child.GetParent(), &a); // the subtree stays together
    // The child is a local, so it leaves A before it is destroyed. A then goes back to the manager
    // as SetUp had it.
    a.RemoveChild(&child);
    manager.AddChild(&a);
}

// Passing a widget from outside the tree is not ignored: it takes the focus away from A and gives
// it to nobody. Clearing a focus that is already empty sends no second LostFocus.
TEST_F(ManagerInput, FocusOnlyForWidgetsOfThisManager)
{
    LoggingWidget loose("loose", &log);
    manager.SetFocus(&a);
    manager.SetFocus(&loose);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    EXPECT_EQ(log, (EventLog{"A GotFocus", "A LostFocus"}));
    log.clear();
    manager.SetFocus(nullptr);
    EXPECT_TRUE(log.empty());
}

// ---- Release coordinates of nested holders --------------------------------------------------

TEST(WidgetManager, NestedHolderGetsItsOwnCoordinatesOnRelease)
{
    // The child lies at (10, 20) in a panel at (100, 100): its top-left is (110, 120) on screen.
    enum class Release
    {
        Up,
        UpAfterDrag,
        ReleaseMouse,
        Disable
    };
    struct Case
    {
        Release how;
        EventLog expected;
    };
    // Positions less the child's corner (110, 120): the press at 115,125 is 5,5, the release at
    // 120,130 is 10,10, and the drag to 140,110 is 30,-10, which is not clamped. ReleaseMouse and
    // disabling pass no position, so the last one is used, 5,5 again.
    const Case cases[] = {
        {Release::Up, {"child Down 5,5 b0 c1", "child Up 10,10 b0 c1"}},
        {Release::UpAfterDrag, {"child Down 5,5 b0 c1", "child Drag 30,-10", "child Up 30,-10 b0 c1"}},
        {Release::ReleaseMouse, {"child Down 5,5 b0 c1", "child Up 5,5 b0 c1"}},
        {Release::Disable, {"child Down 5,5 b0 c1", "child Up 5,5 b0 c1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.how));
        EventLog log;
        WidgetManager manager(nullptr);
        manager.SetScreenRects(IntRect(0, 0, 400, 400), IntRect(0, 0, 400, 400));
        LoggingWidget panel("panel", nullptr, {100, 100, 200, 200});
        LoggingWidget child("child", nullptr, {10, 20, 50, 50});
        manager.AddChild(&panel);
        panel.AddChild(&child);
        // Set after the tree is built, so nothing logged while adding gets in. The panel has no
        // log, so the entries come from the child.
        child.mLog = &log;
        manager.MouseDown(115, 125, 1);
        switch (c.how) {
        case Release::Up:
            manager.MouseUp(120, 130, 1);
            break;
        case Release::UpAfterDrag:
            manager.MouseMove(140, 110);
            manager.MouseUp(140, 110, 1);
            break;
        case Release::ReleaseMouse:
            manager.ReleaseMouse();
            break;
        case Release::Disable:
            child.SetDisabled(true);
            break;
        }
        // Enter, leave and move are not what this checks.
        EventLog presses;
        // The spaces around each word make it match the event name between the widget name and the
        // coordinates.
        for (const std::string& entry : log) {
            if (entry.find(" Down ") != std::string::npos || entry.find(" Up ") != std::string::npos ||
                entry.find(" Drag ") != std::string::npos) {
                presses.push_back(entry);
            }
        }
        EXPECT_EQ(presses, c.expected);
        EXPECT_EQ(manager.mHeldButtons, 0);
        manager.RemoveAllChildren();
        // Taking the panel from the manager leaves the child inside it, so the panel has to let go
        // of the child too before the child is destroyed.
        panel.RemoveAllChildren();
    }
}

// ---- Keys ------------------------------------------------------------------------------------

TEST_F(ManagerInput, ControlTabReachesKeyDownOnly)
{
    manager.SetFocus(&a);
    log.clear();
    manager.KeyDown(0x11);
    manager.KeyDown(9);
    manager.KeyChar(9);
    manager.KeyUp(9);
    manager.KeyChar(u'x');
    manager.KeyUp(0x11);
    EXPECT_EQ(log, (EventLog{"A KeyDown 17", "A KeyDown 9", "A KeyChar 120", "A KeyUp 17"}));
    // With a default-tab widget, it gets the Tab character.
    log.clear();
    // The rerouting hangs on 17 being held: the first character 9 goes to B although A has the
    // focus, and after the key is up the next one goes to A.
    manager.mDefaultTabWidget = &b;
    manager.KeyDown(0x11);
    manager.KeyChar(9);
    manager.KeyUp(0x11);
    manager.KeyChar(9);
    EXPECT_EQ(log, (EventLog{"A KeyDown 17", "B KeyChar 9", "A KeyUp 17", "A KeyChar 9"}));
}

TEST_F(ManagerInput, KeyCodesOutsideTheTableAreStillPassedOn)
{
    manager.SetFocus(&a);
    log.clear();
    // A code such as -1 cannot index an array, so it must be forwarded without touching mKeyDown.
    // 254 is both forwarded and recorded.
    for (int key : {254, 255, 4096, -1}) {
        manager.KeyDown(key);
        manager.KeyUp(key);
    }
    EXPECT_EQ(log, (EventLog{"A KeyDown 254", "A KeyUp 254", "A KeyDown 255", "A KeyUp 255", "A KeyDown 4096",
                             "A KeyUp 4096", "A KeyDown -1", "A KeyUp -1"}));
    manager.KeyDown(254);
    EXPECT_TRUE(manager.mKeyDown[254]);
}

TEST_F(ManagerInput, LosingTheApplicationFocusReleasesHeldKeys)
{
    manager.SetFocus(&a);
    manager.MouseDown(15, 15, 1);
    manager.KeyDown(0x41);
    manager.KeyDown(0x25);
    log.clear();
    manager.LostAppFocus();
    // The releases follow ascending key codes, not the order of pressing: 0x25 (37) before 0x41
    // (65), although 0x41 went down first. They precede LostFocus, so A still has the focus when
    // it gets them.
    EXPECT_EQ(log, (EventLog{"A KeyUp 37", "A KeyUp 65", "A LostFocus"}));
    EXPECT_FALSE(manager.mKeyDown[0x41]);
    EXPECT_FALSE(manager.mKeyDown[0x25]);
    EXPECT_EQ(manager.mHeldButtons, 1); // mouse buttons are not released here
    log.clear();
    manager.LostAppFocus();
    EXPECT_TRUE(log.empty());
    // Focus given meanwhile waits for the application focus.
    manager.SetFocus(&b);
    // A hears LostFocus again although it heard it when the application lost focus, so widgets
    // cannot count on the two focus events coming in pairs. B hears nothing until GotAppFocus.
    EXPECT_EQ(log, (EventLog{"A LostFocus"}));
    log.clear();
    manager.GotAppFocus();
    manager.GotAppFocus();
    EXPECT_EQ(log, (EventLog{"B GotFocus"}));
    // Ends the hold of the left button that has lasted since the start of the test.
    manager.ReleaseMouse();
}

TEST_F(ManagerInput, LostFocusModifierChangesTheFlags)
{
    // The second value names the flags to take away. The modifier counts just between LostAppFocus
    // and GotAppFocus, so the frame in between does not update A and the next one does.
    manager.mLostFocusModifier = FlagsModifier{0, WidgetFlags::kUpdate};
    EXPECT_EQ(manager.GetWidgetFlags(), WidgetFlags::kDefault);
    manager.LostAppFocus();
    EXPECT_EQ(manager.GetWidgetFlags(), WidgetFlags::kDefault & ~WidgetFlags::kUpdate);
    manager.UpdateFrame();
    EXPECT_EQ(a.mUpdateCount, 0);
    manager.GotAppFocus();
    manager.UpdateFrame();
    EXPECT_EQ(a.mUpdateCount, 1);
}

// The first turn finds no focus widget and is dropped, so the log starts with B's focus.
TEST_F(ManagerInput, WheelGoesToTheFocus)
{
    manager.MouseWheel(1);
    manager.SetFocus(&b);
    manager.MouseWheel(-2);
    EXPECT_EQ(log, (EventLog{"B GotFocus", "B Wheel -2"}));
}

// ---- Modal layers ----------------------------------------------------------------------------

TEST_F(ManagerInput, ModalLayerTakesTheFocusAndGivesItBack)
{
    LoggingWidget dialog("D", &log, {0, 0, 100, 100});
    manager.AddChild(&dialog);
    manager.SetFocus(&a);
    manager.MouseMove(15, 15); // over D, which covers A
    log.clear();
    manager.PushModalLayer(&dialog);
    EXPECT_EQ(log, (EventLog{"A LostFocus"}));
    EXPECT_EQ(manager.mModalBaseWidget, &dialog);
    EXPECT_TRUE(manager.HasModalLayers());
    // Popping another widget's layer does nothing.
    manager.PopModalLayer(&a);
    EXPECT_EQ(manager.mModalBaseWidget, &dialog);
    log.clear();
    manager.PopModalLayer(&dialog);
    EXPECT_EQ(log, (EventLog{"A GotFocus"}));
    EXPECT_EQ(manager.mModalBaseWidget, nullptr);
    EXPECT_EQ(manager.mBelowModalModifier, FlagsModifier{});
    EXPECT_FALSE(manager.HasModalLayers());
    manager.RemoveChild(&dialog);
}

// The dialog is not under the pointer, yet pushing it ends A's hover and hold at once, with Leave
// before Up as when a holder is disabled.
TEST_F(ManagerInput, ModalLayerTakesTheMouseFromWidgetsBelow)
{
    LoggingWidget dialog("D", &log, {60, 60, 30, 30});
    manager.AddChild(&dialog);
    manager.MouseMove(15, 15);
    manager.MouseDown(15, 15, 1);
    log.clear();
    manager.PushModalLayer(&dialog);
    EXPECT_EQ(log, (EventLog{"A Leave", "A Up 5,5 b0 c1"}));
    EXPECT_EQ(manager.mHolder, nullptr);
    log.clear();
    manager.MouseMove(16, 16);
    manager.MouseDown(16, 16, 1); // nothing below the dialog takes the mouse
    EXPECT_TRUE(log.empty());
    manager.MouseUp(16, 16, 1);
    manager.PopModalLayer(&dialog);
    manager.RemoveChild(&dialog);
}

// Each push remembers the focus of its moment: A for the first layer, D1 for the second. Popping
// the second would make D1 modal again, but it has left the manager, so popping carries on down to
// the state before the first push.
TEST_F(ManagerInput, PoppingSkipsALayerWhoseModalWidgetVanished)
{
    LoggingWidget first("D1", &log, {0, 0, 50, 50});
    LoggingWidget second("D2", &log, {50, 50, 50, 50});
    manager.AddChild(&first);
    manager.AddChild(&second);
    manager.SetFocus(&a);
    manager.PushModalLayer(&first);
    manager.SetFocus(&first);
    manager.PushModalLayer(&second);
    EXPECT_EQ(manager.mFocusWidget, nullptr);
    // The first dialog goes away while the second is up.
    manager.RemoveChild(&first);
    log.clear();
    manager.PopModalLayer(&second);
    // Both layers are popped: the focus goes back to what had it before the first dialog.
    EXPECT_FALSE(manager.HasModalLayers());
    EXPECT_EQ(manager.mModalBaseWidget, nullptr);
    EXPECT_EQ(manager.mFocusWidget, &a);
    EXPECT_EQ(log, (EventLog{"A GotFocus"}));
    manager.RemoveChild(&second);
}

TEST_F(ManagerInput, PoppingStopsAtALayerThatRestoresAModalWidget)
{
    LoggingWidget first("D1", &log, {0, 0, 50, 50});
    LoggingWidget second("D2", &log, {50, 50, 50, 50});
    manager.AddChild(&first);
    manager.AddChild(&second);
    manager.PushModalLayer(&first);
    manager.PushModalLayer(&second);
    manager.PopModalLayer(&second);
    EXPECT_EQ(manager.mModalBaseWidget, &first);
    // PushModalLayer uses the manager's default modifier, and it must apply again for the layer
    // that is now on top.
    EXPECT_EQ(manager.mBelowModalModifier, manager.mDefaultBelowModalModifier);
    EXPECT_EQ(manager.mModalLayers.size(), 1u);
    manager.PopModalLayer(&first);
    EXPECT_FALSE(manager.HasModalLayers());
    manager.RemoveChild(&first);
    manager.RemoveChild(&second);
}

// A modal widget that goes while a later one is up takes its layer with it: once the later one
// is popped, nothing is modal and the focus goes back to what had it before the first.
TEST_F(ManagerInput, ALayerWithdrawnBelowAnotherLeavesNothingBehind)
{
    LoggingWidget first("D1", &log, {0, 0, 50, 50});
    LoggingWidget second("D2", &log, {50, 50, 50, 50});
    manager.AddChild(&first);
    manager.AddChild(&second);
    manager.SetFocus(&a);
    manager.PushModalLayer(&first);
    manager.SetFocus(&first);
    manager.PushModalLayer(&second);

    // Not a layer of its own: nothing.
    manager.WithdrawModalLayer(&b);
    EXPECT_EQ(manager.mModalLayers.size(), 2u);
    // Withdrawn from below, so the stack shrinks from 2 to 1 while D2 stays modal.
    manager.WithdrawModalLayer(&first);
    EXPECT_EQ(manager.mModalLayers.size(), 1u);
    EXPECT_EQ(manager.mModalBaseWidget, &second);
    log.clear();
    // On top, it is popped as PopModalLayer pops it.
    manager.WithdrawModalLayer(&second);
    EXPECT_FALSE(manager.HasModalLayers());
    EXPECT_EQ(manager.mModalBaseWidget, nullptr);
    EXPECT_EQ(manager.mBelowModalModifier, FlagsModifier{});
    // D1 is still a child of the manager and had the focus when D2 was pushed. Getting A back
    // shows that the focus saved by the withdrawn layer is the one restored.
    EXPECT_EQ(manager.mFocusWidget, &a);
    EXPECT_EQ(log, (EventLog{"A GotFocus"}));
    manager.RemoveChild(&first);
    manager.RemoveChild(&second);
}

TEST_F(ManagerInput, AModifierThatKeepsMouseAndFocusTakesNothing)
{
    LoggingWidget dialog("D", &log, {60, 60, 30, 30});
    manager.AddChild(&dialog);
    manager.SetFocus(&a);
    manager.MouseMove(15, 15);
    log.clear();
    // This modifier takes away just updating, so A keeps both focus and hover, unlike with the
    // default modifier.
    manager.PushModalLayerWithFlags(&dialog, FlagsModifier{0, WidgetFlags::kUpdate});
    EXPECT_TRUE(log.empty());
    // Widgets below the dialog stop updating; the dialog and what lies above it go on.
    manager.UpdateFrame();
    EXPECT_EQ(a.mUpdateCount, 0);
    EXPECT_EQ(dialog.mUpdateCount, 1);
    manager.PopModalLayer(&dialog);
    manager.RemoveChild(&dialog);
}

TEST_F(ManagerInput, PopupClosesOnAPressOutsideIt)
{
    LoggingWidget popup("P", &log, {60, 60, 30, 30});
    manager.AddChild(&popup);
    manager.mPopupWidget = &popup;
    manager.MouseDown(70, 70, 1);
    manager.MouseUp(70, 70, 1);
    EXPECT_TRUE(manager.HasChild(&popup));
    // The press outside closes the popup and is not used up by that: the same press goes on to A,
    // which becomes the holder. The popup is then out of the tree, so this local needs no
    // RemoveChild.
    manager.MouseDown(15, 15, 1);
    EXPECT_FALSE(manager.HasChild(&popup));
    EXPECT_EQ(manager.mPopupWidget, nullptr);
    EXPECT_EQ(manager.mHolder, &a);
    manager.MouseUp(15, 15, 1);
}

// ---- Coordinates -------------------------------------------------------------------------------

TEST(WidgetManager, RemapMouseTable)
{
    struct Case
    {
        const char* name;
        IntRect logical;
        IntRect window;
        int x, y;
        int expectedX, expectedY;
    };
    const Case cases[] = {
        {"same size", {0, 0, 1024, 768}, {0, 0, 1024, 768}, 100, 200, 100, 200},
        {"twice the size halves", {0, 0, 1024, 768}, {0, 0, 2048, 1536}, 101, 201, 50, 100},
        {"offset logical corner", {16, 12, 1024, 768}, {0, 0, 2048, 1536}, 0, 0, 16, 12},
        {"window offset", {0, 0, 1024, 768}, {100, 50, 1024, 768}, 100, 50, 0, 0},
        {"truncates toward zero", {0, 0, 1024, 768}, {0, 0, 2048, 1536}, -3, -3, -1, -1},
        {"zero-sized window", {0, 0, 1024, 768}, {0, 0, 0, 0}, 40, 30, 40, 30},
        {"zero-width window", {0, 0, 1024, 768}, {0, 0, 0, 1536}, 40, 30, 40, 15},
        {"no overflow", {0, 0, 1 << 20, 1 << 20}, {0, 0, 1, 1}, INT_MAX, 2, INT_MAX, 1 << 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetManager manager(nullptr);
        manager.SetScreenRects(c.logical, c.window);
        int x = c.x;
        int y = c.y;
        manager.RemapMouse(x, y);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }
}

// The logical corner counts as a margin on both sides: 1024 + 2 * 16 = 1056 and 768 + 2 * 12 =
// 792.
TEST(WidgetManager, ScreenRectsSizeTheManager)
{
    WidgetManager manager(nullptr);
    manager.SetScreenRects(IntRect(16, 12, 1024, 768), IntRect(0, 0, 2048, 1536));
    EXPECT_EQ(manager.GetRect(), IntRect(0, 0, 1056, 792));
}

} // namespace
} // namespace Kesto
