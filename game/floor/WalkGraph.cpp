/*
 * Stores named points and two-way edges, finds routes between points and gives the position along
 * the found route. Loading and merging change only the point map and the edge list; FindRoute
 * compiles them into index arrays when they have changed, searches, and leaves the route as
 * segments for Advance. The compiled arrays hold pointers into the point map, so any change to
 * points or edges must reset mCompiled.
 */
#include "game/floor/WalkGraph.h"

#include "game/floor/FloorLog.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

// Both marks are negative so that they cannot be taken for a point index, and the walk back from
// the target stops on them.
constexpr int32_t kUnreached = -1;
constexpr int32_t kStart = -2;

// Euclidean length in single precision; the differences are taken in 64 bits so that points
// anywhere in the int range never overflow.
float GraphSegmentLength(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const float dx = float(int64_t(x2) - int64_t(x1));
    const float dy = float(int64_t(y2) - int64_t(y1));
    return std::sqrt(dx * dx + dy * dy);
}

// start + trunc(delta x f), kept between start and end: the product is a float, so for deltas
// beyond 2^24 it can round past the end point.
int32_t Interpolate(int32_t start, int32_t end, float f)
{
    const float step = float(int64_t(end) - int64_t(start)) * f;
    // Truncation rounds towards the start in both directions: from 10 to 0 at f = 0.25 the step is
    // -2.5, cut to -2, which gives 8.
    const int64_t value = int64_t(start) + int64_t(std::trunc(step));
    return int32_t(std::clamp<int64_t>(value, std::min(start, end), std::max(start, end)));
}

std::string ReadGraphText(XmlNode node, const char* name)
{
    char buffer[128] = {};
    XmlGetAttr(node, name, buffer, sizeof buffer);
    return buffer;
}

} // namespace

void WalkGraph::Load(XmlNode graph)
{
    Clear();
    XmlForEachNode(graph, "points/point", [this](XmlNode node) {
        WalkPoint point;
        point.name = ReadGraphText(node, "name");
        XmlGetAttrIntSigned(node, "x", point.x);
        XmlGetAttrIntSigned(node, "y", point.y);
        point.direction = ReadGraphText(node, "direction");
        // A separate copy, so that moving the point cannot empty its key.
        std::string key = point.name;
        mPoints.emplace(std::move(key), std::move(point)); // the first point of a name stays
        return true;
    });
    XmlForEachNode(graph, "edges/edge", [this](XmlNode node) {
        // Ends are kept as names and not checked here, because a later Merge may bring the missing
        // point.
        mEdges.push_back({ReadGraphText(node, "p1"), ReadGraphText(node, "p2")});
        return true;
    });
}

void WalkGraph::Clear()
{
    mPoints.clear();
    mEdges.clear();
    mRoute.clear();
    mMergeable = false;
    // mOrder still points at the erased points, so Compile must rebuild it before IndexOf is used
    // again.
    mCompiled = false;
}

void WalkGraph::Assign(const WalkGraph& other)
{
    // The other graph must not be this one, since its points would be gone before the copy.
    Clear();
    mMergeable = true;
    mPoints = other.mPoints;
    mEdges = other.mEdges;
}

void WalkGraph::Merge(const WalkGraph& other)
{
    // A graph that was not made mergeable stays as it is, without a message.
    if (!mMergeable) {
        return;
    }
    for (const auto& [name, point] : other.mPoints) {
        mPoints.emplace(name, point);
    }
    // An edge counts as present in either direction: with A-B here, B-A from the other graph is
    // dropped. Added edges join the set too, so repeats within the other graph are also dropped.
    std::set<std::pair<std::string, std::string>> joined;
    for (const WalkEdge& edge : mEdges) {
        joined.emplace(edge.p1, edge.p2);
    }
    for (const WalkEdge& edge : other.mEdges) {
        if (joined.count({edge.p1, edge.p2}) != 0 || joined.count({edge.p2, edge.p1}) != 0) {
            continue;
        }
        joined.emplace(edge.p1, edge.p2);
        mEdges.push_back(edge);
    }
    mCompiled = false;
}

void WalkGraph::AddPoint(int32_t x, int32_t y, const std::string& name, const std::string& direction)
{
    // Unlike Load and Merge, this replaces an earlier point of the same name.
    mPoints[name] = WalkPoint{x, y, name, direction};
    mCompiled = false;
}

bool WalkGraph::HasPoint(const std::string& name) const
{
    return mPoints.count(name) != 0;
}

bool WalkGraph::GetPointPosition(const std::string& name, int32_t& x, int32_t& y) const
{
    const auto found = mPoints.find(name);
    if (found == mPoints.end()) {
        return false;
    }
    x = found->second.x;
    y = found->second.y;
    return true;
}

int32_t WalkGraph::IndexOf(const std::string& name) const
{
    // Valid only after Compile. The binary search works because mOrder follows the map's key order
    // and each point is stored under its own name.
    const auto found =
        std::lower_bound(mOrder.begin(), mOrder.end(), name,
                         [](const WalkPoint* point, const std::string& key) { return point->name < key; });
    if (found == mOrder.end() || (*found)->name != name) {
        return -1;
    }
    return int32_t(found - mOrder.begin());
}

void WalkGraph::Compile()
{
    if (mCompiled) {
        return;
    }
    mOrder.clear();
    for (const auto& entry : mPoints) {
        mOrder.push_back(&entry.second);
    }
    const size_t count = mOrder.size();
    mNeighbours.assign(count, {});
    mEdgeEnds.clear();
    for (const WalkEdge& edge : mEdges) {
        const int32_t a = IndexOf(edge.p1);
        const int32_t b = IndexOf(edge.p2);
        // Stored even when -1, so edge e always has its ends at 2e and 2e + 1 and FindRoute can
        // name the broken one.
        mEdgeEnds.push_back(a);
        mEdgeEnds.push_back(b);
        if (a < 0 || b < 0) {
            continue;
        }
        const float length = GraphSegmentLength(mOrder[a]->x, mOrder[a]->y, mOrder[b]->x, mOrder[b]->y);
        mNeighbours[a].push_back({b, length});
        // An edge from a point to itself is entered once, not twice.
        if (b != a) {
            mNeighbours[b].push_back({a, length});
        }
    }
    mDistance.assign(count, 0.0f);
    mPrevious.assign(count, kUnreached);
    mQueued.assign(count, 0);
    mFrontier.reserve(count);
    mCompiled = true;
}

bool WalkGraph::FindRoute(const std::string& from, const std::string& to)
{
    Compile();
    // Dropped before any check, so after a failed search Advance has nothing to follow.
    mRoute.clear();

    // One edge with an unknown end makes every search fail, even for routes that would not use it.
    // Both ends of that edge are logged before the return.
    for (size_t e = 0; e < mEdges.size(); ++e) {
        const bool missing1 = mEdgeEnds[2 * e] < 0;
        const bool missing2 = mEdgeEnds[2 * e + 1] < 0;
        if (missing1) {
            FloorLog("ERROR: Edge refer to undefined point. FromPointStr='%s'", mEdges[e].p1.c_str());
        }
        if (missing2) {
            FloorLog("ERROR: Edge refer to undefined point. ToPointStr='%s'", mEdges[e].p2.c_str());
        }
        if (missing1 || missing2) {
            return false;
        }
    }

    const int32_t count = int32_t(mOrder.size());
    const int32_t start = IndexOf(from);
    const int32_t target = IndexOf(to);
    if (start < 0 || target < 0) {
        return false;
    }
    std::fill(mDistance.begin(), mDistance.end(), 0.0f);
    std::fill(mPrevious.begin(), mPrevious.end(), kUnreached);
    mPrevious[start] = kStart;

    // Passes over a frontier in name order. With positive edge lengths every pass extends a
    // chain of relabels through distinct points, so the frontier is empty after count - 1
    // passes; a frontier left after count passes can only come from a zero-length edge or cycle
    // relabelling its points over and over.
    mFrontier.assign(1, start);
    int32_t passes = 0;
    while (!mFrontier.empty()) {
        if (passes == count) {
            FloorLog("ERROR: Walk graph route from '%s' to '%s' does not settle (zero-length edge or "
                     "cycle); no route",
                     from.c_str(), to.c_str());
            return false;
        }
        ++passes;
        for (const int32_t point : mFrontier) {
            for (const Neighbour& next : mNeighbours[point]) {
                const float distance = next.length + mDistance[point];
                // A reached point is relabelled when the new way is not longer. If A-B-D costs 50
                // + 50, D first gets 100; one pass later A-C-E-D offers 10 + 10 + 20 = 40, and D's
                // previous point becomes E.
                if (mDistance[next.point] < distance && mPrevious[next.point] != kUnreached) {
                    continue;
                }
                // The start has distance 0, so only a zero-length edge gets this far. Without this
                // test the start would gain a previous point and the walk back would not end
                // there.
                if (mPrevious[next.point] == kStart) {
                    continue;
                }
                mPrevious[next.point] = point;
                mDistance[next.point] = distance;
                mQueued[next.point] = 1;
            }
        }
        mFrontier.clear();
        // The flags enter a point once however many neighbours relabelled it, and scanning by
        // index restores name order. They are all zero again after each pass, so the next search
        // need not reset them.
        for (int32_t i = 0; i < count; ++i) {
            if (mQueued[i] != 0) {
                mQueued[i] = 0;
                mFrontier.push_back(i);
            }
        }
    }

    if (mPrevious[target] == kUnreached) {
        return false;
    }
    // Back from the target; a chain longer than the graph would be a loop of previous points.
    std::vector<int32_t> chain;
    for (int32_t point = target; point >= 0; point = mPrevious[point]) {
        if (int32_t(chain.size()) == count) {
            FloorLog("ERROR: Walk graph route from '%s' to '%s' does not settle (zero-length edge or "
                     "cycle); no route",
                     from.c_str(), to.c_str());
            return false;
        }
        chain.push_back(point);
    }
    // A chain of one point means start and target are the same; with no segment to walk, that
    // counts as no route.
    if (chain.size() < 2) {
        return false;
    }
    // The chain runs from target to start, so it is read from its end: D, E, C, A becomes A-C,
    // C-E, E-D. Segments copy the coordinates and so do not depend on the points afterwards.
    for (size_t i = chain.size() - 1; i > 0; --i) {
        const WalkPoint& a = *mOrder[chain[i]];
        const WalkPoint& b = *mOrder[chain[i - 1]];
        mRoute.push_back({a.x, a.y, b.x, b.y, GraphSegmentLength(a.x, a.y, b.x, b.y), b.direction});
    }
    return true;
}

bool WalkGraph::Advance(float time, float speed, WalkPosition& position, Kesto::KestoVector2& facing) const
{
    // The distance still to cover. With 60 to go and segments of 40 and 50, the first leaves 20,
    // which is 0.4 of the second.
    float d = time * speed;
    for (const RouteSegment& segment : mRoute) {
        if (d <= segment.length) {
            // Avoids dividing by a zero length; the clamp also holds a negative distance at the
            // segment's start.
            const float f = segment.length > 0.0f ? std::clamp(d / segment.length, 0.0f, 1.0f) : 0.0f;
            position.x = Interpolate(segment.x1, segment.x2, f);
            position.y = Interpolate(segment.y1, segment.y2, f);
            facing = {float(int64_t(segment.x2) - int64_t(segment.x1)),
                      float(int64_t(segment.y2) - int64_t(segment.y1))};
            return true;
        }
        d -= segment.length;
    }
    // Past the end the position rests on the last point, and facing changes only if that point
    // names a known direction. Without a route both outputs keep their values.
    if (!mRoute.empty()) {
        const RouteSegment& last = mRoute.back();
        position = {last.x2, last.y2};
        DirectionVector(last.direction, facing);
    }
    return false;
}

bool DirectionVector(const std::string& direction, Kesto::KestoVector2& vector)
{
    // Y grows downwards, so "t" is negative. Diagonals are longer than 1, so callers get a
    // direction and not a unit vector.
    static const std::pair<const char*, Kesto::KestoVector2> kDirections[] = {
        {"t", {0, -1}}, {"tr", {1, -1}}, {"r", {1, 0}},  {"br", {1, 1}},
        {"b", {0, 1}},  {"bl", {-1, 1}}, {"l", {-1, 0}}, {"tl", {-1, -1}},
    };
    for (const auto& [name, value] : kDirections) {
        if (direction == name) {
            vector = value;
            return true;
        }
    }
    return false;
}
