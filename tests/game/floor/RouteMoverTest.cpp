/*
 * Checks how a mover merges its graphs and walks along them. Scene graph, access points and level
 * graph feed one working graph; a route then runs from the current point to a named target, and
 * advancing by time yields position and facing. A current point has to be set before a route can
 * be found, and clearing any of the three sources drops both the working graph and that point.
 */
#include "game/floor/RouteMover.h"

#include "tests/game/floor/LogCapture.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kRouteScene = R"(
<scene>
  <graphs>
    <graph name='boss'>
      <points><point name='early' x='1' y='1'/></points>
    </graph>
    <graph name='boss'>
      <points>
        <point name='door' x='0' y='0' direction='b'/>
        <point name='bar' x='100' y='0' direction='t'/>
      </points>
      <edges><edge p1='door' p2='bar'/></edges>
    </graph>
    <graph name='cat'>
      <points><point name='basket' x='9' y='9'/></points>
    </graph>
  </graphs>
</scene>)";

// Built to clash with the scene: 'bar' has other coordinates, the edge from 'bar' to 'door'
// repeats a scene edge backwards, and 'stove' is defined only by the access points.
constexpr const char* kRouteLevel = R"(
<level>
  <graphs>
    <graph name='boss'>
      <points>
        <point name='bar' x='555' y='555' direction='l'/>
        <point name='kitchen' x='100' y='100' direction='r'/>
      </points>
      <edges><edge p1='bar' p2='door'/><edge p1='bar' p2='kitchen'/><edge p1='kitchen' p2='stove'/></edges>
    </graph>
  </graphs>
</level>)";

struct Documents
{
    pugi::xml_document scene;
    pugi::xml_document level;
    Documents()
    {
        // EXPECT is used because the ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(scene.load_string(kRouteScene));
        EXPECT_TRUE(level.load_string(kRouteLevel));
    }
};

// A mover loaded the way the board's level load does it: scene, access points, level.
void LoadMover(RouteMover& mover, const Documents& documents)
{
    mover.LoadSceneGraph(documents.scene.document_element());
    // Supplies 'stove', without which the level's last edge would name an undefined point and
    // spoil every search. 'door' clashes with the scene's on purpose, at y 1 instead of 0.
    mover.AddAccessPoints({{100, 150, "stove", "br"}, {0, 1, "door", "tl"}});
    mover.LoadLevelGraph(documents.level.document_element());
}

} // namespace

TEST(RouteMover, WorkingGraphMergesSceneLevelAndAccessPoints)
{
    Documents documents;
    RouteMover mover("boss");
    LoadMover(mover, documents);

    // The last graph of the mover's name is the scene graph; other walkers' graphs are ignored.
    EXPECT_FALSE(mover.SceneGraph().HasPoint("early"));
    EXPECT_FALSE(mover.WorkingGraph().HasPoint("basket"));

    const auto& points = mover.WorkingGraph().Points();
    ASSERT_EQ(points.size(), 4u);
    // Scene beats level beats access points.
    EXPECT_EQ(points.at("bar").x, 100);
    EXPECT_EQ(points.at("bar").direction, "t");
    EXPECT_EQ(points.at("door").y, 0);
    EXPECT_EQ(points.at("door").direction, "b");
    EXPECT_EQ(points.at("kitchen").direction, "r");
    EXPECT_EQ(points.at("stove").direction, "br");
    // (door, bar) and the level's (bar, door) are one edge.
    ASSERT_EQ(mover.WorkingGraph().Edges().size(), 3u);

    ASSERT_TRUE(mover.SetCurrentPoint("door"));
    LogCapture log;
    ASSERT_TRUE(mover.FindRouteTo("stove", 50.0f));
    // Three segments: door to bar, bar to kitchen, kitchen to stove.
    EXPECT_EQ(mover.WorkingGraph().Route().size(), 3u);
    EXPECT_EQ(mover.CurrentPoint(), "door"); // the walker moves it
    EXPECT_TRUE(log.Lines().empty());

    WalkPosition position;
    EXPECT_TRUE(mover.JumpTo("kitchen", position));
    EXPECT_EQ(position, (WalkPosition{100, 100}));
    // An unknown point leaves the caller's position as the last jump set it.
    EXPECT_FALSE(mover.JumpTo("attic", position));
    EXPECT_EQ(position, (WalkPosition{100, 100}));
}

TEST(RouteMover, CurrentPointAndTargetMustExist)
{
    Documents documents;
    RouteMover mover("boss");
    LoadMover(mover, documents);
    ASSERT_TRUE(mover.SetCurrentPoint("bar"));
    EXPECT_FALSE(mover.SetCurrentPoint("attic"));
    EXPECT_EQ(mover.CurrentPoint(), "bar");
    EXPECT_FALSE(mover.FindRouteTo("attic", 50.0f));
    // The failed search must not take over the 50 it was given.
    EXPECT_EQ(mover.Speed(), 0.0f);

    // Each clear forgets the working graph and the current point.
    for (void (RouteMover::*clear)() :
         {&RouteMover::ClearSceneGraph, &RouteMover::ClearLevelGraph, &RouteMover::ClearAccessPoints}) {
        RouteMover other("boss");
        LoadMover(other, documents);
        // Set first, so that the empty name expected after the clear shows a real reset.
        ASSERT_TRUE(other.SetCurrentPoint("bar"));
        (other.*clear)();
        EXPECT_EQ(other.CurrentPoint(), "");
        EXPECT_TRUE(other.WorkingGraph().Points().empty());
        EXPECT_FALSE(other.FindRouteTo("door", 50.0f));
    }
}

TEST(RouteMover, WalkerWithoutGraphHasOnlyAccessPoints)
{
    Documents documents;
    // Neither document has a graph of this name, which leaves the two access points with no edge
    // between them and so no route.
    RouteMover mover("nobody");
    LoadMover(mover, documents);
    EXPECT_EQ(mover.WorkingGraph().Points().size(), 2u);
    EXPECT_TRUE(mover.WorkingGraph().Edges().empty());
    ASSERT_TRUE(mover.SetCurrentPoint("door"));
    EXPECT_FALSE(mover.FindRouteTo("stove", 50.0f));
}

TEST(RouteMover, AdvanceAndSpeedChangeKeepPosition)
{
    Documents documents;
    RouteMover mover("boss");
    LoadMover(mover, documents);
    ASSERT_TRUE(mover.SetCurrentPoint("door"));
    ASSERT_TRUE(mover.FindRouteTo("bar", 100.0f));

    WalkPosition position;
    Kesto::KestoVector2 facing;
    EXPECT_TRUE(mover.Advance(0.5f, position, facing));
    EXPECT_EQ(position, (WalkPosition{50, 0}));

    mover.SetSpeed(200.0f);
    // The time is rescaled so that the distance stays: 0.5 at speed 100 is 50, which is 0.25 at
    // speed 200.
    EXPECT_EQ(mover.TravelledTime(), 0.25f);
    EXPECT_TRUE(mover.Advance(0.0f, position, facing));
    EXPECT_EQ(position, (WalkPosition{50, 0}));
    EXPECT_TRUE(mover.Advance(0.125f, position, facing));
    EXPECT_EQ(position, (WalkPosition{75, 0}));

    // Non-positive speeds are ignored; the walk goes on at the last speed.
    mover.SetSpeed(0.0f);
    mover.SetSpeed(-5.0f);
    EXPECT_EQ(mover.Speed(), 200.0f);
    EXPECT_TRUE(mover.Advance(0.0f, position, facing));
    EXPECT_EQ(position, (WalkPosition{75, 0}));

    // The time is now 0.25 + 0.125 + 0.125 = 0.5, and 0.5 * 200 is the full 100. These are exact
    // binary fractions, so landing on the end does not depend on rounding.
    EXPECT_TRUE(mover.Advance(0.125f, position, facing)); // exactly at the end
    EXPECT_EQ(position, (WalkPosition{100, 0}));
    EXPECT_FALSE(mover.Advance(0.01f, position, facing));
    EXPECT_EQ(facing, (Kesto::KestoVector2{0, -1})); // the end point's "t"

    // A new route starts over at its own speed.
    ASSERT_TRUE(mover.SetCurrentPoint("bar"));
    // The route starts at the current point, which the walk did not change; hence the call before
    // this one.
    ASSERT_TRUE(mover.FindRouteTo("door", 10.0f));
    EXPECT_EQ(mover.TravelledTime(), 0.0f);
    // One second at speed 10 leads from x 100 back to 90.
    EXPECT_TRUE(mover.Advance(1.0f, position, facing));
    EXPECT_EQ(position, (WalkPosition{90, 0}));
}
