/*
 * Checks the drawing order of floor parts with lines placed so that the right order can be worked
 * out by hand. Each test clears the shared solver, registers parts as fixed, movable or zover, and
 * in most cases solves and compares the names in a forced draw list with the expected ones. Where
 * messages matter, a LogCapture is made before Solve so that it catches them. One test reads the
 * grid cells directly, which explains the orders the others expect.
 */
#include "game/floor/ZOrderSolver.h"

#include "tests/game/floor/LogCapture.h"

#include <climits>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Parts with a stable address, named "item:part", and the solver under test.
class Scene
{
public:
    ZOrderPart* Part(const std::string& name, std::array<ZPoint, 3> line, const ZOrderPart* parent = nullptr)
    {
        // A deque keeps its elements in place as it grows, which the pointers held by the solver
        // and in zParent rely on. "table:cup" becomes item table, part cup; a name without a colon
        // gets the part "body".
        auto& part = mParts.emplace_back();
        const size_t colon = name.find(':');
        part.itemName = name.substr(0, colon);
        part.partName = colon == std::string::npos ? "body" : name.substr(colon + 1);
        part.zLine = line;
        part.zParent = parent;
        part.hasZParentPath = parent != nullptr;
        return &part;
    }
    // A horizontal line at y from x1 to x2.
    ZOrderPart* Flat(const std::string& name, int y, int x1, int x2, const ZOrderPart* parent = nullptr)
    {
        return Part(name, {{{x1, y}, {(x1 + x2) / 2, y}, {x2, y}}}, parent);
    }

    std::vector<std::string> Names(const std::vector<const ZOrderPart*>& list) const
    {
        std::vector<std::string> names;
        for (const ZOrderPart* part : list) {
            names.push_back(part->partName == "body" ? part->itemName
                                                     : part->itemName + ":" + part->partName);
        }
        return names;
    }

    // One solver serves every Scene and outlives them, so a test must call Clear before it adds
    // parts, or those of the previous test would still be registered.
    ZOrderSolver& Solver()
    {
        static ZOrderSolver solver; // the grid is allocated once, as the board does
        return solver;
    }

private:
    std::deque<ZOrderPart> mParts;
};

using Names = std::vector<std::string>;

} // namespace

TEST(ZOrderSolver, StaticOrderTable)
{
    struct Case
    {
        const char* what;
        // Registration order of flat lines: name, y, x1, x2.
        struct Line
        {
            const char* name;
            int y;
            int x1;
            int x2;
        };
        std::vector<Line> lines;
        Names order;
    };
    // In the third case front lies under back in columns 0 to 299 and under middle in 300 to 349,
    // while middle lies under back from 300 to 399, which leaves one possible order. In the fourth
    // no column is shared, so y plays no part.
    const Case cases[] = {
        {"the lower line is drawn after the upper one",
         {{"a", 300, 100, 300}, {"b", 400, 200, 400}},
         {"a", "b"}},
        {"registration order does not matter", {{"b", 400, 200, 400}, {"a", 300, 100, 300}}, {"a", "b"}},
        {"back, middle, front: front waits for both",
         {{"front", 300, 0, 350}, {"middle", 200, 300, 600}, {"back", 100, 0, 400}},
         {"back", "middle", "front"}},
        {"lines in separate columns are roots in registration order",
         {{"right", 100, 600, 700}, {"left", 500, 0, 100}},
         {"right", "left"}},
        {"one line shared by a contested cell: the first registered keeps it",
         {{"first", 300, 100, 200}, {"second", 300, 150, 250}},
         {"first", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        ZOrderSolver& solver = scene.Solver();
        solver.Clear();
        for (const auto& line : c.lines) {
            solver.AddPart(scene.Flat(line.name, line.y, line.x1, line.x2), false);
        }
        LogCapture log;
        solver.Solve();
        EXPECT_EQ(scene.Names(solver.GetDrawList(true)), c.order);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(ZOrderSolver, GridCellsBelongToNearestLineAbove)
{
    // Solve is not called here: AddPart alone fills the cells.
    Scene scene;
    ZOrderSolver& solver = scene.Solver();
    solver.Clear();
    solver.AddPart(scene.Flat("first", 300, 100, 200), false);
    solver.AddPart(scene.Flat("second", 300, 150, 250), false);
    solver.AddPart(scene.Flat("lower", 350, 100, 250), false);
    // The second half of this line has no width, so just columns 600 to 602 are covered.
    solver.AddPart(scene.Part("slope", {{{600, 10}, {603, 12}, {603, 12}}}), false);
    struct Case
    {
        int x;
        int y;
        int depth;
        int owner;
    };
    // Depth counts rows from the owning line, starting at 1, and owner is the registration index.
    // At 160,349 the line at 300 gives 349 - 300 + 1 = 50; one row lower the line at 350 takes
    // over with depth 1. A line's right end is excluded, so column 250 has no owner.
    const Case cases[] = {
        {100, 299, 0, -1},
        {100, 300, 1, 0},
        {160, 300, 1, 0},
        {160, 349, 50, 0},
        {160, 350, 1, 2},
        {220, 300, 1, 1},
        {249, 767, 418, 2},
        {250, 300, 0, -1},
        // Slope 2/3 truncated: rows 10, 10, 11 in columns 600..602.
        {601, 10, 1, 3},
        {602, 10, 0, -1},
        {602, 11, 1, 3},
        {603, 12, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(solver.Cell(c.x, c.y).depth, c.depth) << c.x << "," << c.y;
        EXPECT_EQ(solver.Cell(c.x, c.y).owner, c.owner) << c.x << "," << c.y;
    }
}

TEST(ZOrderSolver, PartWithoutLineIsRootWithWarning)
{
    Scene scene;
    ZOrderSolver& solver = scene.Solver();
    solver.Clear();
    solver.AddPart(scene.Flat("back", 100, 0, 400), false);
    // All three points are 0,0 and there is no parent, so nothing places this part. It is drawn as
    // a root in its turn, ahead of front, which has to wait for back.
    solver.AddPart(scene.Part("sign", {}), false);
    solver.AddPart(scene.Flat("front", 300, 0, 400), false);
    solver.AddPart(scene.Flat("offscreen", 300, 900, 1100), false); // never drawn
    LogCapture log;
    solver.Solve();
    EXPECT_EQ(scene.Names(solver.GetDrawList(true)), (Names{"back", "sign", "front"}));
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"WARNING: Invalid part (no zorder, no zparent): <sign:body>"}));
}

TEST(ZOrderSolver, ZChildrenFollowTheirTopLevelParent)
{
    Scene scene;
    ZOrderSolver& solver = scene.Solver();
    solver.Clear();
    ZOrderPart* table = scene.Flat("table", 300, 100, 300);
    ZOrderPart* child = scene.Flat("table:cup", 300, 100, 300, table);
    ZOrderPart* grandchild = scene.Flat("table:steam", 0, 0, 10, child);
    ZOrderPart* second = scene.Flat("table:plate", 300, 100, 300, table);
    // The parents of this part are not added to the solver, so its chain reaches no registered
    // part and it is reported as isolated.
    ZOrderPart* stray = scene.Flat("ghost:arm", 300, 100, 300,
                                   scene.Flat("ghost:body", 0, 0, 10, scene.Flat("ghost:root", 0, 0, 1)));
    ZOrderPart* walker = scene.Flat("cat", 500, 0, 20);
    ZOrderPart* riding = scene.Flat("cat:hat", 500, 0, 20, walker);
    // Children are added before the table to show that they still follow it. The line of steam at
    // y 0 lies above the table's, yet steam is drawn later: for a child the parent decides. It
    // also comes after plate, as the table's direct children precede its grandchild.
    solver.AddPart(grandchild, false);
    solver.AddPart(child, false);
    solver.AddPart(stray, false);
    solver.AddPart(table, false);
    solver.AddPart(second, false);
    solver.AddPart(scene.Flat("front", 500, 100, 300), false);
    solver.AddPart(walker, true);
    solver.AddPart(riding, false); // a child of a movable part is never drawn
    LogCapture log;
    solver.Solve();
    EXPECT_EQ(scene.Names(solver.GetDrawList(true)),
              (Names{"table", "table:cup", "table:plate", "table:steam", "front", "cat"}));
    // Of the table's two children, cup was added first and counts as primary; plate is warned
    // about but still drawn.
    const std::vector<std::string> expected = {
        "WARNING: Crossparent part: part: <table:plate>, parent: <table:body>",
        "         primary part: <table:cup>\n",
        "Error! Isolated parts (no zorder, no zparent):",
        std::string(44, '-'),
        "   --- part: <ghost:arm>",
        "-end" + std::string(40, '-'),
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST(ZOrderSolver, WalkersGoAfterTheOwnerOfTheNearestLineAbove)
{
    Scene scene;
    ZOrderSolver& solver = scene.Solver();
    solver.Clear();
    ZOrderPart* table = scene.Flat("table", 300, 200, 400);
    solver.AddPart(table, false);
    solver.AddPart(scene.Flat("table:cup", 300, 200, 400, table), false);
    solver.AddPart(scene.Flat("counter", 600, 0, 1000), false);
    // For both boss and cat the nearest line above is the table's at 300, so they go between its
    // cup and the counter at 600, boss first because 400 is further back than 450.
    ZOrderPart* boss = scene.Flat("boss", 400, 280, 320);
    ZOrderPart* hands = scene.Flat("boss:held", 400, 280, 320);
    ZOrderPart* cat = scene.Flat("cat", 450, 290, 330);
    ZOrderPart* bird = scene.Flat("bird", 50, 500, 540);
    solver.AddPart(boss, true);
    solver.AddPart(bird, true);
    solver.AddPart(cat, true);
    solver.AddZOverPart(scene.Flat("cursor", 0, 0, 0));
    solver.AddZOverPart(scene.Flat("popup", 0, 0, 0));
    solver.Solve();

    // The frontmost walker is placed first, so the one further back ends up before it; a
    // walker without a line above is drawn after every ordered part; zover parts come last.
    solver.AttachAfter(boss, hands);
    // Attaching the same part twice still draws it once.
    solver.AttachAfter(boss, hands);
    EXPECT_EQ(scene.Names(solver.GetDrawList(true)), (Names{"table", "table:cup", "boss", "boss:held", "cat",
                                                            "counter", "bird", "cursor", "popup"}));
    // The boss at row 400 under the line at 300 gives 400 - 300 + 1 = 101, counted like the depth
    // of a grid cell.
    EXPECT_EQ(solver.HeroineReferenceLine().y1 - solver.HeroineReferenceLine().y2, 101);
    // Unchanged without force; the attached parts are used up by a rebuild.
    EXPECT_EQ(solver.GetDrawList(false).size(), 9u);
    EXPECT_EQ(scene.Names(solver.GetDrawList(true)),
              (Names{"table", "table:cup", "boss", "cat", "counter", "bird", "cursor", "popup"}));

    // Walking below the counter, and partly or wholly off the screen.
    boss->zLine = {{{-20, 700}, {0, 700}, {20, 700}}};
    // A forced rebuild reads the walkers' lines anew, so they can be changed in place without
    // another Solve. A plain difference of these extremes would overflow int; the cat must still
    // stay in the list.
    cat->zLine = {{{INT_MIN, INT_MAX}, {INT_MIN + 5, INT_MAX}, {INT_MAX, INT_MAX}}};
    EXPECT_EQ(scene.Names(solver.GetDrawList(true)),
              (Names{"table", "table:cup", "counter", "boss", "cat", "bird", "cursor", "popup"}));
}

TEST(ZOrderSolver, CycleOfRelationsStillDrawsEveryPart)
{
    struct Case
    {
        const char* what;
        bool withRoot;
        Names order;
    };
    const Case cases[] = {
        {"no root at all", false, {"down", "up", "boss"}},
        {"a cycle below a root", true, {"roof", "down", "up", "boss"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        ZOrderSolver& solver = scene.Solver();
        solver.Clear();
        if (c.withRoot) {
            solver.AddPart(scene.Flat("roof", 50, 0, 600), false);
        }
        // Two lines crossing like an X: each is above the other in half of the columns.
        solver.AddPart(scene.Part("up", {{{100, 400}, {200, 300}, {300, 200}}}), false);
        // The lines cross at 200,300. Left of that down is the upper one, right of it up is, so
        // each would have to wait for the other. At column 150 the boss has up at row 350, nearer
        // than down at 250, and so follows up.
        solver.AddPart(scene.Part("down", {{{100, 200}, {200, 300}, {300, 400}}}), false);
        solver.AddPart(scene.Flat("boss", 500, 140, 160), true);
        LogCapture log;
        solver.Solve();
        EXPECT_EQ(scene.Names(solver.GetDrawList(true)), c.order);
        EXPECT_EQ(log.Lines(),
                  (std::vector<std::string>{"!!!Critical Error: Can't find root object, remake z-order"}));
    }
}

TEST(ZOrderSolver, ClearEmptiesEverything)
{
    Scene scene;
    ZOrderSolver& solver = scene.Solver();
    solver.Clear();
    solver.AddPart(scene.Flat("a", 300, 100, 300), false);
    solver.AddPart(scene.Flat("w", 400, 100, 120), true);
    solver.AddZOverPart(scene.Flat("z", 0, 0, 0));
    solver.Solve();
    EXPECT_EQ(solver.GetDrawList(true).size(), 3u);
    solver.Clear();
    // This cell lies on the line of "a", which gave it depth 1 before Clear. Solving with no parts
    // at all is valid too and leaves an empty list.
    EXPECT_EQ(solver.Cell(150, 300).depth, 0);
    solver.Solve();
    EXPECT_TRUE(solver.GetDrawList(true).empty());
}
