#pragma once

// A walk graph: named points joined by undirected edges, the shortest route between two points
// and the position along that route after a walked distance. Walkers never move freely; they
// follow routes found on their working graph (see RouteMover).

#include "engine/core/KestoVector2.h"
#include "game/shell/XmlHelpers.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct WalkPoint
{
    int32_t x = 0;
    int32_t y = 0;
    std::string name;
    // The facing a walker takes when it stops here ("t", "tr", "r", "br", "b", "bl", "l", "tl"),
    // or empty.
    std::string direction;
};

struct WalkEdge
{
    std::string p1;
    std::string p2;
};

// One step of a found route.
struct RouteSegment
{
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    float length = 0.0f;
    // The direction of the step's end point.
    std::string direction;
};

struct WalkPosition
{
    int32_t x = 0;
    int32_t y = 0;
    constexpr bool operator==(const WalkPosition&) const = default;
};

class WalkGraph
{
public:
    // Clear, then the graph element's "points/point" ("name", "x", "y", "direction"; a name
    // already present is ignored) and "edges/edge" ("p1", "p2", in document order).
    void Load(XmlNode graph);
    // Removes points, edges and route; merging is switched off.
    void Clear();
    // Clear, merging on, then a copy of the other graph's points and edges.
    void Assign(const WalkGraph& other);
    // Only while merging is on: adds the other graph's points whose names are new (a present
    // point keeps its position and direction), then its edges unless the same two end names are
    // already joined in either orientation.
    void Merge(const WalkGraph& other);
    // Adds the point, replacing one of the same name.
    void AddPoint(int32_t x, int32_t y, const std::string& name, const std::string& direction);
    void SetMergeable(bool on) { mMergeable = on; }

    bool HasPoint(const std::string& name) const;
    bool GetPointPosition(const std::string& name, int32_t& x, int32_t& y) const;

    // Searches the shortest route and stores it; true when a route was built. Among routes of
    // equal length the one relaxed last wins (points are relaxed in byte-wise name order, and an
    // equal distance relabels). An edge naming a missing point fails every search with its
    // "ERROR: " lines; a zero-length edge or cycle that would relabel forever ends the search
    // after as many passes as the graph has points, with no route and one "ERROR: " line.
    bool FindRoute(const std::string& from, const std::string& to);

    // The position along the stored route after time x speed pixels and the facing vector of
    // the segment it lies on; true while the route is not finished (also exactly at a segment's
    // end). Past the end: the last point, the facing vector of its direction (unchanged for no
    // direction), false.
    bool Advance(float time, float speed, WalkPosition& position, Kesto::KestoVector2& facing) const;

    const std::map<std::string, WalkPoint>& Points() const { return mPoints; }
    const std::vector<WalkEdge>& Edges() const { return mEdges; }
    const std::vector<RouteSegment>& Route() const { return mRoute; }
    bool IsMergeable() const { return mMergeable; }

private:
    // The graph in index form for the search: points in name order, each edge's end indexes and
    // length, and every point's incident edges in edge order. Rebuilt after a change.
    struct Neighbour
    {
        int32_t point;
        float length;
    };
    void Compile();
    int32_t IndexOf(const std::string& name) const;

    std::map<std::string, WalkPoint> mPoints;
    std::vector<WalkEdge> mEdges;
    std::vector<RouteSegment> mRoute;
    bool mMergeable = false;

    bool mCompiled = false;
    std::vector<const WalkPoint*> mOrder;
    std::vector<int32_t> mEdgeEnds; // two per edge, -1 for a missing point
    std::vector<std::vector<Neighbour>> mNeighbours;
    // Search scratch, kept to spare the allocations.
    std::vector<float> mDistance;
    std::vector<int32_t> mPrevious;
    std::vector<uint8_t> mQueued;
    std::vector<int32_t> mFrontier;
};

// The facing vector of a point direction, false for a text that is no direction.
bool DirectionVector(const std::string& direction, Kesto::KestoVector2& vector);
