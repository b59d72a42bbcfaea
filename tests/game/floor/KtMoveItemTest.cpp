// The walker: its queue of clicked targets, walking the route to the head, arrival and the
// two-phase interaction, refusals, and its speed.
#include "game/floor/KtMoveItem.h"

#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItemPart.h"
#include "tests/game/floor/LogCapture.h"
#include "tests/game/floor/WalkerTestSupport.h"

#include <gtest/gtest.h>

using namespace WalkerTest;

namespace {

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

} // namespace

TEST(KtMoveItem, StartsOnItsStartPointFacingDown)
{
    WalkerWorld w;
    KtBoss& boss = w.Boss();
    EXPECT_EQ(boss.GetCurrentPoint(), "start");
    EXPECT_EQ(boss.GetPosition(), (ItemPoint{100, 100}));
    EXPECT_EQ(boss.GetOrientation(), "b");
    EXPECT_EQ(boss.GetRouteMover(), &w.mover);
    const std::array<ItemPoint, 3> line = {ItemPoint{80, 100}, ItemPoint{100, 100}, ItemPoint{120, 100}};
    for (KtItemPart* part : boss.GetParts())
        EXPECT_EQ(part->GetZLine(), line) << part->GetName();
}

// The walk to the head: a route, the facing of each step, the position along it, arrival on
// the target's point, both tests then both actions, and the target leaves the queue.
TEST(KtMoveItem, WalksToTheHeadAndInteractsOnArrival)
{
    WalkerWorld w;
    TraceCapture trace;
    KtBoss& boss = w.Boss();
    Target& store = w.T("material01");
    store.IncClickCount();
    w.Click("material01");
    EXPECT_TRUE(store.IsCheckmarkShown(0));

    // 1000 px/s: 10 px per step; start -> hub -> material01 is 200 px. The route is found in
    // the first update, the first step taken in the next.
    UpdateAllItems();
    EXPECT_TRUE(boss.IsMoving());
    EXPECT_EQ(boss.GetCurrentPoint(), "material01");
    EXPECT_EQ(boss.GetPosition(), (ItemPoint{100, 100}));
    UpdateAllItems();
    EXPECT_EQ(boss.GetPosition(), (ItemPoint{110, 100}));
    EXPECT_EQ(boss.GetFacing(), "r");
    EXPECT_EQ(boss.GetOrientation(), "r");
    for (int i = 0; i < 5; ++i)
        UpdateAllItems();
    // The travelled time adds up in single precision; the position truncates.
    EXPECT_NEAR(boss.GetPosition().x, 160, 1);
    EXPECT_EQ(boss.GetPosition().y, 100);
    EXPECT_GT(w.world.board.dirtyMarks, 0);

    const int steps = w.RunUntilIdle();
    EXPECT_LT(steps, 40);
    EXPECT_FALSE(boss.IsMoving());
    EXPECT_EQ(boss.GetPosition(), (ItemPoint{300, 100}));
    EXPECT_TRUE(boss.GetQueue().empty());
    EXPECT_EQ(store.calls, (std::vector<std::string>{"test", "act"}));
    EXPECT_EQ(store.GetClickCount(), 0);
    EXPECT_FALSE(store.IsCheckmarkShown(0));
    EXPECT_EQ(boss.GetHand1(), "0500");
    // She stands facing down after arrival.
    EXPECT_EQ(boss.GetOrientation(), "b");
    EXPECT_EQ(Matching(trace.lines, "boss route"),
              (std::vector<std::string>{"boss route start -> material01 (2 steps)"}));
    EXPECT_EQ(Matching(trace.lines, "boss arrived"), (std::vector<std::string>{"boss arrived material01"}));
    EXPECT_EQ(Matching(trace.lines, "boss interacts"),
              (std::vector<std::string>{"boss interacts material01"}));
    // The z-line follows her.
    EXPECT_EQ(boss.GetParts()[0]->GetZLine()[1], (ItemPoint{300, 100}));
}

// The target acts before the walker: a target that changes her hands does so first.
TEST(KtMoveItem, TargetActsBeforeTheWalker)
{
    WalkerWorld w;
    std::vector<std::string> order;
    w.T("material01").onAct = [&](KtItem*) { order.push_back("target " + w.Boss().GetHand1()); };
    w.Click("material01");
    w.RunUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"target "}));
    EXPECT_EQ(w.Boss().GetHand1(), "0500");
}

TEST(KtMoveItem, OneRefusalEmptiesTheWholeQueue)
{
    struct Case
    {
        const char* name;
        bool targetAllows;
        const char* first;
    };
    // The target's own test refuses, or hers does (a tray-like item she has no rule for).
    const Case cases[] = {{"target refuses", false, "material01"}, {"she refuses", true, "refuser"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WalkerWorld w;
        TraceCapture trace;
        w.T(c.first).allows = c.targetAllows;
        for (const char* name : {c.first, "material02", "wash_stand"}) {
            w.T(name).IncClickCount();
            w.Click(name);
        }
        w.RunUntilIdle();
        EXPECT_TRUE(w.Boss().GetQueue().empty());
        EXPECT_EQ(w.Boss().GetCurrentPoint(), c.first);
        for (const char* name : {c.first, "material02", "wash_stand"}) {
            EXPECT_EQ(w.T(name).GetClickCount(), 0) << name;
            EXPECT_FALSE(w.T(name).IsCheckmarkShown(0)) << name;
        }
        EXPECT_TRUE(w.T("material02").calls.empty());
        EXPECT_EQ(w.Boss().GetHand1(), "");
        EXPECT_EQ(Matching(trace.lines, "boss refused"),
                  (std::vector<std::string>{std::string("boss refused ") + c.first}));
    }
}

// Clicking the point she stands on interacts at once, without a route.
TEST(KtMoveItem, TargetUnderHerInteractsWithoutWalking)
{
    WalkerWorld w;
    w.Click("material01");
    w.RunUntilIdle();
    TraceCapture trace;
    w.Click("material01");
    UpdateAllItems();
    EXPECT_TRUE(w.Boss().GetQueue().empty());
    EXPECT_EQ(w.Boss().GetHand2(), "0500");
    EXPECT_TRUE(Matching(trace.lines, "boss route").empty());
}

TEST(KtMoveItem, DropQueuedTargetsKeepsTheHead)
{
    WalkerWorld w;
    for (const char* name : {"material01", "material02", "wash_stand"}) {
        w.T(name).IncClickCount();
        w.Click(name);
    }
    UpdateAllItems();
    w.Boss().DropQueuedTargets();
    ASSERT_EQ(w.Boss().GetQueue().size(), 1u);
    EXPECT_EQ(w.Boss().GetQueue()[0]->GetName(), "material01");
    EXPECT_EQ(w.T("material01").GetClickCount(), 1);
    EXPECT_TRUE(w.T("material01").IsCheckmarkShown(0));
    for (const char* name : {"material02", "wash_stand"}) {
        EXPECT_EQ(w.T(name).GetClickCount(), 0) << name;
        EXPECT_FALSE(w.T(name).IsCheckmarkShown(0)) << name;
    }
    w.RunUntilIdle();
    EXPECT_EQ(w.Boss().GetHand1(), "0500");
    EXPECT_EQ(w.Boss().GetHand2(), "");
}

// A head without a route (a point no edge reaches) empties the queue; she stays.
TEST(KtMoveItem, UnreachableHeadEmptiesTheQueue)
{
    WalkerWorld w;
    TraceCapture trace;
    w.Click("island");
    w.Click("material01");
    UpdateAllItems();
    EXPECT_TRUE(w.Boss().GetQueue().empty());
    EXPECT_FALSE(w.Boss().IsMoving());
    EXPECT_EQ(w.Boss().GetCurrentPoint(), "start");
    EXPECT_EQ(w.Boss().GetPosition(), (ItemPoint{100, 100}));
    EXPECT_EQ(Matching(trace.lines, "boss no route"),
              (std::vector<std::string>{"boss no route start -> island"}));
}

// A running countdown keeps the queue waiting.
TEST(KtMoveItem, CountdownKeepsTheQueueWaiting)
{
    WalkerWorld w;
    w.Boss().StartTimer(0.045f, 99);
    w.Click("material01");
    for (int i = 0; i < 4; ++i)
        UpdateAllItems();
    EXPECT_FALSE(w.Boss().IsMoving());
    EXPECT_EQ(w.Boss().GetQueue().size(), 1u);
    // The countdown ends in this update, and the walk starts in the same one.
    UpdateAllItems();
    EXPECT_TRUE(w.Boss().IsMoving());
}

TEST(KtMoveItem, JumpToPointOnlyToKnownPoints)
{
    WalkerWorld w;
    w.Boss().JumpToPoint("nowhere");
    EXPECT_EQ(w.Boss().GetCurrentPoint(), "start");
    w.Boss().JumpToPoint("hub");
    EXPECT_EQ(w.Boss().GetCurrentPoint(), "hub");
    EXPECT_EQ(w.Boss().GetPosition(), (ItemPoint{200, 100}));
}

// Without a character definition (or with a speed that is not positive) she walks at the
// default speed, reported once.
TEST(KtMoveItem, DefaultSpeedWithoutCharacterDefinition)
{
    WalkerWorld w;
    LogCapture log;
    UnloadCharacterDefs();
    w.Boss().BindCharacter();
    w.Boss().BindCharacter();
    EXPECT_EQ(w.Boss().GetCharacterDef(), nullptr);
    EXPECT_EQ(w.Boss().GetSpeed(), kDefaultMoveSpeed);
    w.Click("material01");
    UpdateAllItems();
    EXPECT_EQ(w.mover.Speed(), kDefaultMoveSpeed);
    UpdateAllItems();
    EXPECT_EQ(w.Boss().GetPosition(), (ItemPoint{102, 100}));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("WARNING: ", 0), 0u) << log.Lines()[0];
}

// A speed change in the middle of a segment keeps her where she is.
TEST(KtMoveItem, SpeedChangeWhileWalkingKeepsThePosition)
{
    WalkerWorld w;
    w.Click("material01");
    for (int i = 0; i < 3; ++i)
        UpdateAllItems();
    EXPECT_EQ(w.Boss().GetPosition(), (ItemPoint{120, 100}));
    w.Boss().StartSpeedBonus(5.0f);
    frameTime = 0.0f;
    UpdateAllItems();
    EXPECT_EQ(w.Boss().GetPosition(), (ItemPoint{120, 100}));
    frameTime = 0.01f;
    UpdateAllItems();
    // Twice as fast now: 20 px per step.
    EXPECT_EQ(w.Boss().GetPosition(), (ItemPoint{140, 100}));
}

TEST(KtMoveItem, DeactivationForgetsQueueAndMover)
{
    WalkerWorld w;
    w.Click("material01");
    w.Click("wash_stand");
    UpdateAllItems();
    w.Boss().SetActive(false);
    EXPECT_TRUE(w.Boss().GetQueue().empty());
    EXPECT_FALSE(w.Boss().IsMoving());
    EXPECT_EQ(w.Boss().GetRouteMover(), nullptr);
    EXPECT_FALSE(w.T("material01").IsCheckmarkShown(0));
    // Updating without a mover does nothing harmful.
    w.Click("material01");
    UpdateAllItems();
    EXPECT_TRUE(w.Boss().GetQueue().empty());
}
