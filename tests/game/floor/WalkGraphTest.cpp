/*
 * Checks the walking graph from loading to movement along a route. Small helpers write a graph as
 * XML text, which is parsed and loaded; a search then stores its route in the graph, and advancing
 * turns time and speed into a position and a facing on that route. Because the route is kept in
 * the graph, a new search replaces it and a failed one leaves it empty. Log lines are captured
 * around the searches, since a broken graph is told from a merely unreachable target by its error
 * line.
 */
#include "game/floor/WalkGraph.h"

#include "tests/game/floor/LogCapture.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

// A graph loaded from the text of one "graph" element.
WalkGraph LoadGraph(const std::string& xml)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml.c_str()));
    WalkGraph graph;
    // The document dies when this function returns, so the tests rely on the graph keeping nothing
    // that points into it. The text has to begin with the graph element, as the first child is
    // taken.
    graph.Load(document.first_child());
    return graph;
}

// Names go into the XML unescaped, so they must be free of quotes, '<' and '&'. Leaving out the
// direction writes an empty attribute, not a missing one.
std::string Point(const std::string& name, int x, int y, const std::string& direction = "")
{
    return "<point name='" + name + "' x='" + std::to_string(x) + "' y='" + std::to_string(y) +
           "' direction='" + direction + "'/>";
}

std::string Edge(const std::string& p1, const std::string& p2)
{
    return "<edge p1='" + p1 + "' p2='" + p2 + "'/>";
}

std::string Graph(const std::vector<std::string>& points, const std::vector<std::string>& edges)
{
    std::string xml = "<graph name='boss'><points>";
    for (const std::string& p : points) {
        xml += p;
    }
    xml += "</points><edges>";
    for (const std::string& e : edges) {
        xml += e;
    }
    return xml + "</edges></graph>";
}

// The names of a route's points from start to target, read back through the coordinates.
std::vector<std::string> RouteNames(const WalkGraph& graph)
{
    std::vector<std::string> names;
    // Gives the first point found at the coordinates, so it identifies a point only if no other
    // shares its place. Both returns must have the type std::string for the lambda's return type
    // to be deduced.
    auto nameAt = [&](int32_t x, int32_t y) {
        for (const auto& [name, point] : graph.Points()) {
            if (point.x == x && point.y == y) {
                return name;
            }
        }
        return std::string("?");
    };
    for (const RouteSegment& segment : graph.Route()) {
        // Segments share their inner points, so the start is added once and after that only the
        // ends: two segments give three names, and an empty route gives none.
        if (names.empty()) {
            names.push_back(nameAt(segment.x1, segment.y1));
        }
        names.push_back(nameAt(segment.x2, segment.y2));
    }
    return names;
}

} // namespace

TEST(WalkGraph, LoadsPointsAndEdgesFirstNameWins)
{
    const WalkGraph graph = LoadGraph("<graph name='boss'><points>"
                                      "<point name='door' x='10' y='-20' direction='tl'/>"
                                      "<point name='door' x='99' y='99' direction='b'/>"
                                      "<point x='5'/>"
                                      "<point name='bar'/>"
                                      "</points><edges><edge p1='door' p2='bar'/><edge p2='door'/><edge "
                                      "p1='door' p2='bar'/></edges></graph>");
    // Four point elements leave three points: the second 'door' is dropped, and the one without a
    // name is kept under "".
    ASSERT_EQ(graph.Points().size(), 3u);
    const WalkPoint& door = graph.Points().at("door");
    EXPECT_EQ(door.x, 10);
    EXPECT_EQ(door.y, -20);
    EXPECT_EQ(door.direction, "tl");
    // Missing attributes: empty name, coordinates 0, no direction.
    EXPECT_EQ(graph.Points().at("").x, 5);
    EXPECT_EQ(graph.Points().at("bar").x, 0);
    EXPECT_EQ(graph.Points().at("bar").direction, "");
    // Edges in document order, duplicates included.
    ASSERT_EQ(graph.Edges().size(), 3u);
    EXPECT_EQ(graph.Edges()[1].p1, "");
    EXPECT_EQ(graph.Edges()[1].p2, "door");

    const WalkGraph empty = LoadGraph("<graph name='boss'/>");
    EXPECT_TRUE(empty.Points().empty());
    EXPECT_TRUE(empty.Edges().empty());
}

TEST(WalkGraph, NamelessPointRoutesLikeAnyOther)
{
    // A point without name is the point named "": edges without "p1" or "p2" reach it, and a
    // route through it is whole.
    WalkGraph graph = LoadGraph(Graph({Point("a", 0, 0), "<point x='100' y='0'/>", Point("b", 200, 0)},
                                      {"<edge p1='a'/>", "<edge p2='b'/>"}));
    LogCapture log;
    ASSERT_TRUE(graph.FindRoute("a", "b"));
    EXPECT_EQ(RouteNames(graph), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(WalkGraph, RouteTable)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> points;
        std::vector<std::string> edges;
        const char* from;
        const char* to;
        std::vector<std::string> route; // empty: no route
    };
    // In the diamonds both ways are 2 * 141.42 = 282.84 long, so only the order in which points
    // are handled decides. That order is by name, and the later point wins the tie: "south" after
    // "north", "zed" after "alpha", and "a" after "B" because 'B' is 66 and 'a' is 97 in ASCII.
    // Renaming a point can therefore change a route.
    const Case cases[] = {
        {"diamond tie: the point relaxed last (south) wins",
         {Point("start", 0, 0), Point("north", 100, -100), Point("south", 100, 100), Point("goal", 200, 0)},
         {Edge("start", "north"), Edge("north", "goal"), Edge("start", "south"), Edge("south", "goal")},
         "start",
         "goal",
         {"start", "south", "goal"}},
        {"diamond tie decided by name, not by place",
         {Point("start", 0, 0), Point("zed", 100, -100), Point("alpha", 100, 100), Point("goal", 200, 0)},
         {Edge("start", "alpha"), Edge("alpha", "goal"), Edge("start", "zed"), Edge("zed", "goal")},
         "start",
         "goal",
         {"start", "zed", "goal"}},
        {"byte-wise order: upper case before lower case",
         {Point("s", 0, 0), Point("a", 100, -100), Point("B", 100, 100), Point("t", 200, 0)},
         {Edge("s", "a"), Edge("a", "t"), Edge("s", "B"), Edge("B", "t")},
         "s",
         "t",
         {"s", "a", "t"}},
        {"shorter detour beats fewer edges",
         {Point("s", 0, 0), Point("t", 300, 0), Point("m1", 100, 1), Point("m2", 200, 1),
          Point("far", 150, 400)},
         {Edge("s", "far"), Edge("far", "t"), Edge("s", "m1"), Edge("m1", "m2"), Edge("m2", "t")},
         "s",
         "t",
         {"s", "m1", "m2", "t"}},
        {"a later pass improves an earlier label",
         {Point("s", 0, 0), Point("t", 100, 0), Point("a", 50, 5), Point("b", 0, 500)},
         {Edge("s", "b"), Edge("b", "t"), Edge("s", "a"), Edge("a", "t")},
         "s",
         "t",
         {"s", "a", "t"}},
        {"walking an edge against its listed direction",
         {Point("s", 0, 0), Point("t", 10, 0)},
         {Edge("t", "s")},
         "s",
         "t",
         {"s", "t"}},
        {"unreachable target",
         {Point("s", 0, 0), Point("t", 10, 0), Point("u", 20, 0)},
         {Edge("s", "t")},
         "s",
         "u",
         {}},
        {"missing target", {Point("s", 0, 0), Point("t", 10, 0)}, {Edge("s", "t")}, "s", "nowhere", {}},
        {"missing start", {Point("s", 0, 0), Point("t", 10, 0)}, {Edge("s", "t")}, "nowhere", "t", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkGraph graph = LoadGraph(Graph(c.points, c.edges));
        // Starts after loading, so only lines written by the search are counted.
        LogCapture log;
        // The expected route doubles as the expected result: an empty one means the search must
        // return false.
        EXPECT_EQ(graph.FindRoute(c.from, c.to), !c.route.empty());
        EXPECT_EQ(RouteNames(graph), c.route);
        // An unknown start or target is an ordinary failure and logs nothing, unlike an edge that
        // names an undefined point.
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(WalkGraph, SegmentsCarryLengthAndEndDirection)
{
    WalkGraph graph = LoadGraph(Graph({Point("s", 0, 0, "l"), Point("m", 3, 4, "tr"), Point("t", 3, 10)},
                                      {Edge("s", "m"), Edge("m", "t")}));
    ASSERT_TRUE(graph.FindRoute("s", "t"));
    ASSERT_EQ(graph.Route().size(), 2u);
    // From (0, 0) to (3, 4) is 5, and from (3, 4) to (3, 10) is 6.
    EXPECT_EQ(graph.Route()[0].length, 5.0f);
    // A segment carries the direction of the point it ends at, so the start's "l" appears nowhere
    // in the route.
    EXPECT_EQ(graph.Route()[0].direction, "tr");
    EXPECT_EQ(graph.Route()[1].length, 6.0f);
    EXPECT_EQ(graph.Route()[1].direction, "");
    // A failed search forgets the old route.
    EXPECT_FALSE(graph.FindRoute("s", "nowhere"));
    EXPECT_TRUE(graph.Route().empty());
}

TEST(WalkGraph, EdgeToMissingPointFailsEverySearch)
{
    struct Case
    {
        const char* p1;
        const char* p2;
        std::vector<std::string> lines;
    };
    // Each missing end of the edge gets its own line, the first end before the second.
    const Case cases[] = {
        {"ghost", "t", {"ERROR: Edge refer to undefined point. FromPointStr='ghost'"}},
        {"s", "ghost", {"ERROR: Edge refer to undefined point. ToPointStr='ghost'"}},
        {"ghost",
         "spook",
         {"ERROR: Edge refer to undefined point. FromPointStr='ghost'",
          "ERROR: Edge refer to undefined point. ToPointStr='spook'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.p1) + "-" + c.p2);
        // The broken edge comes after a good one and before a second broken one: only the first
        // broken edge is reported, and the good route is not found either.
        WalkGraph graph = LoadGraph(Graph({Point("s", 0, 0), Point("t", 10, 0)},
                                          {Edge("s", "t"), Edge(c.p1, c.p2), Edge("s", "other")}));
        LogCapture log;
        EXPECT_FALSE(graph.FindRoute("s", "t"));
        EXPECT_TRUE(graph.Route().empty());
        // Compares the whole list, so text, order and number of the lines all matter.
        EXPECT_EQ(log.Lines(), c.lines);
    }
}

TEST(WalkGraph, ZeroLengthLoopsEndWithoutRoute)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> points;
        std::vector<std::string> edges;
    };
    // A later label wins at equal length, so points joined by edges of length 0 can keep
    // relabelling each other: m1 is reached at 10, m2 at 10 + 0, and m1 again from m2 at 10. The
    // labels never settle, and the search must end with an error instead of hanging.
    const Case cases[] = {
        {"edge from a point to itself",
         {Point("s", 0, 0), Point("m", 10, 0), Point("t", 20, 0)},
         {Edge("s", "m"), Edge("m", "m"), Edge("m", "t")}},
        {"two points at one place",
         {Point("s", 0, 0), Point("m1", 10, 0), Point("m2", 10, 0), Point("t", 20, 0)},
         {Edge("s", "m1"), Edge("m1", "m2"), Edge("m2", "t")}},
        {"a triangle of length zero",
         {Point("s", 0, 0), Point("a", 10, 0), Point("b", 10, 0), Point("c", 10, 0), Point("t", 20, 0)},
         {Edge("s", "a"), Edge("a", "b"), Edge("b", "c"), Edge("c", "a"), Edge("c", "t")}},
        {"the target itself on a loop",
         {Point("s", 0, 0), Point("t", 20, 0)},
         {Edge("s", "t"), Edge("t", "t")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WalkGraph graph = LoadGraph(Graph(c.points, c.edges));
        LogCapture log;
        EXPECT_FALSE(graph.FindRoute("s", "t"));
        EXPECT_TRUE(graph.Route().empty());
        // An ASSERT, because the next line reads the first element.
        ASSERT_EQ(log.Lines().size(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; the rest of the message is left open.
        EXPECT_EQ(log.Lines()[0].rfind("ERROR: ", 0), 0u);
    }
}

TEST(WalkGraph, ZeroLengthEdgeAtStartIsHarmless)
{
    // The start is never relabelled, so a twin point at the start's place settles at once.
    WalkGraph graph = LoadGraph(Graph({Point("s", 0, 0), Point("twin", 0, 0, "l"), Point("t", 10, 0)},
                                      {Edge("s", "twin"), Edge("twin", "t")}));
    LogCapture log;
    ASSERT_TRUE(graph.FindRoute("s", "t"));
    ASSERT_EQ(graph.Route().size(), 2u);
    EXPECT_EQ(graph.Route()[0].length, 0.0f);
    EXPECT_EQ(graph.Route()[0].direction, "l");
    EXPECT_TRUE(log.Lines().empty());
    WalkPosition position;
    Kesto::KestoVector2 facing;
    // The first segment has no length, so the share walked along it would be 0 / 0; the position
    // must still be the point itself.
    EXPECT_TRUE(graph.Advance(0.0f, 10.0f, position, facing));
    EXPECT_EQ(position, (WalkPosition{0, 0}));
    // 0.5 * 10 = 5 units, all of them on the second segment.
    EXPECT_TRUE(graph.Advance(0.5f, 10.0f, position, facing));
    EXPECT_EQ(position, (WalkPosition{5, 0}));
}

TEST(WalkGraph, PositiveGraphsMatchShortestDistances)
{
    // Random cafe-sized graphs with many ties (points on a coarse grid): every search settles
    // within the pass limit and finds a route of the shortest length.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        // Between 2 and 31 points on a grid of 6 * 6 = 36 places, so a free place is always left
        // and the loop below can end.
        const int count = 2 + int(random() % 30);
        std::vector<std::pair<int, int>> places;
        for (int i = 0; i < count; ++i) {
            int x;
            int y;
            bool taken;
            do {
                x = int(random() % 6) * 50;
                y = int(random() % 6) * 50;
                taken = false;
                for (const auto& [px, py] : places) {
                    // Places must differ, because two joined points at one place would form a loop
                    // of length zero, which ends a search with an error.
                    taken = taken || (px == x && py == y);
                }
            } while (taken);
            places.emplace_back(x, y);
        }
        std::string xml = "<graph><points>";
        for (int i = 0; i < count; ++i) {
            xml += Point(std::string("p").append(std::to_string(i)), places[i].first, places[i].second);
        }
        xml += "</points><edges>";
        std::vector<std::vector<std::pair<int, double>>> adjacent(count);
        // From count to 3 * count - 1 edges. The same pair may come up twice, and some points may
        // stay unconnected.
        const int edgeCount = count + int(random() % (2 * count));
        for (int e = 0; e < edgeCount; ++e) {
            const int a = int(random() % count);
            int b = int(random() % count);
            // Replaces an edge from a point to itself by one to the next point, wrapping at the
            // end; with at least 2 points the two ends then differ.
            if (a == b) {
                b = (b + 1) % count;
            }
            xml +=
                Edge(std::string("p").append(std::to_string(a)), std::string("p").append(std::to_string(b)));
            const double length =
                std::hypot(places[a].first - places[b].first, places[a].second - places[b].second);
            // Entered both ways, since the graph lets an edge be walked in either direction.
            adjacent[a].emplace_back(b, length);
            adjacent[b].emplace_back(a, length);
        }
        WalkGraph loaded = LoadGraph(xml + "</edges></graph>");

        // Reference answer by Dijkstra's algorithm from point 0; a distance that stays infinite
        // marks a point that cannot be reached.
        std::vector<double> best(count, INFINITY);
        best[0] = 0;
        // std::greater turns the queue into one that yields the smallest distance first; the
        // default would yield the largest.
        std::priority_queue<std::pair<double, int>, std::vector<std::pair<double, int>>, std::greater<>> open;
        open.emplace(0.0, 0);
        while (!open.empty()) {
            const auto [d, p] = open.top();
            open.pop();
            // A point is queued again whenever its distance improves, so an older, longer entry
            // may still turn up and is skipped.
            if (d > best[p]) {
                continue;
            }
            for (const auto& [q, length] : adjacent[p]) {
                if (d + length < best[q]) {
                    best[q] = d + length;
                    open.emplace(best[q], q);
                }
            }
        }
        LogCapture log;
        // Starts at 1 because p0 is the start. The same graph serves all targets, so a search that
        // left something behind for the next would show up here.
        for (int target = 1; target < count; ++target) {
            SCOPED_TRACE("round " + std::to_string(round) + " target " + std::to_string(target));
            const bool found = loaded.FindRoute("p0", std::string("p").append(std::to_string(target)));
            ASSERT_EQ(found, std::isfinite(best[target]));
            double total = 0;
            for (const RouteSegment& segment : loaded.Route()) {
                total += segment.length;
            }
            if (found) {
                // Compares lengths and not the points passed, as ties on the grid allow several
                // shortest routes. The tolerance covers rounding in the summed lengths.
                EXPECT_NEAR(total, best[target], 1e-2);
            }
        }
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(WalkGraph, ExtremeCoordinatesNeverOverflow)
{
    // The difference INT_MAX - INT_MIN is 4294967295, too large for a 32-bit int, so lengths and
    // steps must be computed in a wider type.
    WalkGraph graph = LoadGraph(
        Graph({Point("s", INT_MIN, INT_MIN), Point("m", INT_MAX, INT_MIN), Point("t", INT_MAX, INT_MAX)},
              {Edge("s", "m"), Edge("m", "t")}));
    ASSERT_TRUE(graph.FindRoute("s", "t"));
    ASSERT_EQ(graph.Route().size(), 2u);
    EXPECT_FLOAT_EQ(graph.Route()[0].length, 4294967295.0f);
    for (const float time : {0.0f, 0.25f, 0.5f, 0.999f, 1.0f, 1.5f, 2.0f, 3.0f}) {
        WalkPosition position;
        Kesto::KestoVector2 facing;
        // The speed equals the length of a segment, so the time counts segments: 0.5 is halfway
        // along the first and 1.5 halfway along the second. The result is not checked here.
        graph.Advance(time, 4294967295.0f, position, facing);
        // Time 1.0 still belongs to the first segment, which runs along x only: y stays at the
        // minimum and the facing has no y part.
        if (time <= 1.0f) {
            EXPECT_EQ(position.y, INT_MIN);
            EXPECT_FLOAT_EQ(facing.x, 4294967295.0f);
            EXPECT_EQ(facing.y, 0.0f);
        } else {
            EXPECT_EQ(position.x, INT_MAX);
        }
    }
    WalkPosition end;
    Kesto::KestoVector2 facing;
    // Far past the end, the position is held at the target and the walk is reported as over.
    EXPECT_FALSE(graph.Advance(5.0f, 4294967295.0f, end, facing));
    EXPECT_EQ(end, (WalkPosition{INT_MAX, INT_MAX}));
}

TEST(WalkGraph, AdvanceAlongRoute)
{
    WalkGraph graph = LoadGraph(
        Graph({Point("a", 0, 0), Point("b", 100, 0, "tr"), Point("c", 100, 50, "bl"), Point("d", 100, 80)},
              {Edge("a", "b"), Edge("b", "c"), Edge("c", "d")}));
    ASSERT_TRUE(graph.FindRoute("a", "c"));
    struct Case
    {
        float time;
        bool walking;
        WalkPosition position;
        Kesto::KestoVector2 facing;
    };
    // At speed 100 the segments of 100 and 50 take 1.5 in total. Time 1.25 is 125 units, so 25
    // into the second segment. While walking, the facing is the segment's whole vector, not scaled
    // to length 1.
    const Case cases[] = {
        {0.0f, true, {0, 0}, {100, 0}},     {0.333f, true, {33, 0}, {100, 0}}, // truncated, not rounded
        {1.0f, true, {100, 0}, {100, 0}}, // exactly the first segment's end: still walking
        {1.01f, true, {100, 1}, {0, 50}}, // the next segment
        {1.25f, true, {100, 25}, {0, 50}},  {1.5f, true, {100, 50}, {0, 50}}, // the last segment's end
        {1.51f, false, {100, 50}, {-1, 1}}, // past the end: the end point's direction
        {50.0f, false, {100, 50}, {-1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Start values that no case expects, so an output left unwritten fails the comparison.
        WalkPosition position{-7, -7};
        Kesto::KestoVector2 facing{9, 9};
        EXPECT_EQ(graph.Advance(c.time, 100.0f, position, facing), c.walking);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(facing, c.facing);
    }

    // An end point without direction leaves the caller's facing as it was.
    ASSERT_TRUE(graph.FindRoute("c", "d"));
    WalkPosition position;
    // The same vector as the segment from c to d, (0, 80 - 50), so a walker arriving there keeps
    // facing the way it walked.
    Kesto::KestoVector2 facing{0, 30};
    // 100 units on a segment of 30 is past the end.
    EXPECT_FALSE(graph.Advance(1.0f, 100.0f, position, facing));
    EXPECT_EQ(position, (WalkPosition{100, 80}));
    EXPECT_EQ(facing, (Kesto::KestoVector2{0, 30}));
}

TEST(WalkGraph, DirectionVectors)
{
    // Y grows downwards, so "t" is -1. Diagonals stay (1, 1) and are not shortened to length 1.
    const std::pair<const char*, Kesto::KestoVector2> cases[] = {
        {"t", {0, -1}}, {"tr", {1, -1}}, {"r", {1, 0}},  {"br", {1, 1}},
        {"b", {0, 1}},  {"bl", {-1, 1}}, {"l", {-1, 0}}, {"tl", {-1, -1}},
    };
    for (const auto& [name, expected] : cases) {
        Kesto::KestoVector2 vector{5, 5};
        EXPECT_TRUE(DirectionVector(name, vector));
        EXPECT_EQ(vector, expected) << name;
    }
    // Names must match in full and in lower case; otherwise the caller's vector stays untouched.
    for (const char* other : {"", "T", "top", "bt"}) {
        Kesto::KestoVector2 vector{5, 5};
        EXPECT_FALSE(DirectionVector(other, vector));
        EXPECT_EQ(vector, (Kesto::KestoVector2{5, 5}));
    }
}

TEST(WalkGraph, MergeKeepsOwnPointsAndJoinsEachPairOnce)
{
    WalkGraph scene = LoadGraph(Graph({Point("door", 1, 2, "t"), Point("bar", 5, 5)}, {Edge("door", "bar")}));
    WalkGraph level = LoadGraph(Graph({Point("door", 90, 90, "b"), Point("kitchen", 50, 0)},
                                      {Edge("bar", "door"), Edge("bar", "kitchen"), Edge("kitchen", "bar")}));
    WalkGraph working;
    working.Merge(scene); // merging is off until Assign
    EXPECT_TRUE(working.Points().empty());

    working.Assign(scene);
    working.Merge(level);
    ASSERT_EQ(working.Points().size(), 3u);
    EXPECT_EQ(working.Points().at("door").x, 1);
    EXPECT_EQ(working.Points().at("door").direction, "t");
    // Of four edges two remain: the level's bar to door is the scene's edge reversed, and kitchen
    // to bar repeats bar to kitchen.
    ASSERT_EQ(working.Edges().size(), 2u);
    EXPECT_EQ(working.Edges()[1].p1, "bar");
    EXPECT_EQ(working.Edges()[1].p2, "kitchen");

    working.Clear();
    // Clearing switches merging off again, so another Assign is needed before the next Merge has
    // an effect.
    EXPECT_FALSE(working.IsMergeable());
    working.Merge(level);
    EXPECT_TRUE(working.Points().empty());

    // AddPoint replaces a point of the same name.
    working.AddPoint(3, 4, "bar", "l");
    // Here the last one wins, whereas loading and merging keep the first. Adding also works while
    // merging is off.
    working.AddPoint(7, 8, "bar", "r");
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_TRUE(working.GetPointPosition("bar", x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // Only the added point exists now; 'door' went with the clear.
    EXPECT_FALSE(working.GetPointPosition("door", x, y));
}
