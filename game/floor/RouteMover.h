#pragma once

// One walker's graphs and its progress along a route. The scene graph comes from the scene
// document, the level graph from the level file and the access-point graph from the clickable
// items (a point named after each item the walker can reach); the working graph merges the three
// (scene points first, then level, then access points) and is the only one routes are found on.
// The walker advances by travelled time x speed from the route's start.

#include "game/floor/WalkGraph.h"

#include <string>
#include <utility>
#include <vector>

class RouteMover
{
public:
    explicit RouteMover(std::string name) : mName(std::move(name)) {}

    // Every "graphs/graph" element below the root whose "name" is the mover's is loaded into the
    // scene graph (the last such element wins).
    void LoadSceneGraph(XmlNode sceneRoot);
    // The same for the level graph, then the working graph: scene, merged with level, merged
    // with access points.
    void LoadLevelGraph(XmlNode levelRoot);
    // Access points (already in item-name order) become the access-point graph's points.
    void AddAccessPoints(const std::vector<WalkPoint>& accessPoints);

    // Each clears the working graph, the named graph and the current point.
    void ClearSceneGraph();
    void ClearLevelGraph();
    void ClearAccessPoints();

    // Sets the current point when the working graph has it.
    bool SetCurrentPoint(const std::string& name);
    // A route from the current point to the target; on success the route starts over at the
    // given speed. The current point is the walker's to change.
    bool FindRouteTo(const std::string& target, float speed);
    // Travelled time += dt, then the position along the route.
    bool Advance(float dt, WalkPosition& position, Kesto::KestoVector2& facing);
    // A new speed rescales the travelled time so that the distance covered stays. Speeds that are
    // not positive are ignored: a walker always walks at a positive speed.
    void SetSpeed(float speed);
    bool JumpTo(const std::string& name, WalkPosition& position) const;

    const std::string& Name() const { return mName; }
    const std::string& CurrentPoint() const { return mCurrentPoint; }
    float Speed() const { return mSpeed; }
    float TravelledTime() const { return mTravelledTime; }
    const WalkGraph& SceneGraph() const { return mScene; }
    const WalkGraph& LevelGraph() const { return mLevel; }
    const WalkGraph& AccessGraph() const { return mAccess; }
    const WalkGraph& WorkingGraph() const { return mWorking; }

private:
    void LoadNamedGraph(XmlNode root, WalkGraph& graph);

    std::string mName;
    std::string mCurrentPoint;
    WalkGraph mScene;
    WalkGraph mLevel;
    WalkGraph mWorking;
    WalkGraph mAccess;
    float mSpeed = 0.0f;
    float mTravelledTime = 0.0f;
};
