/*
 * Loads a walker's graphs, joins them and follows a route by accumulated time. The scene graph and
 * the access points must be in place before LoadLevelGraph, which alone builds the working graph.
 * Clearing one of the sources empties the working graph until LoadLevelGraph runs again.
 */
#include "game/floor/RouteMover.h"

void RouteMover::LoadNamedGraph(XmlNode root, WalkGraph& graph)
{
    XmlForEachNode(root, "graphs/graph", [&](XmlNode node) {
        char name[128] = {};
        XmlGetAttr(node, "name", name, sizeof name);
        if (mName == name) {
            graph.Load(node);
        }
        return true;
    });
}

void RouteMover::LoadSceneGraph(XmlNode sceneRoot)
{
    LoadNamedGraph(sceneRoot, mScene);
}

void RouteMover::LoadLevelGraph(XmlNode levelRoot)
{
    LoadNamedGraph(levelRoot, mLevel);
    mWorking.Assign(mScene);
    // Merge keeps points that are already there, so for a shared name the scene's point wins over
    // the level's, and the level's over the access point.
    mWorking.Merge(mLevel);
    mWorking.Merge(mAccess);
}

void RouteMover::AddAccessPoints(const std::vector<WalkPoint>& accessPoints)
{
    mAccess.SetMergeable(true);
    for (const WalkPoint& point : accessPoints) {
        mAccess.AddPoint(point.x, point.y, point.name, point.direction);
    }
}

void RouteMover::ClearSceneGraph()
{
    mWorking.Clear();
    mScene.Clear();
    mCurrentPoint.clear();
}

void RouteMover::ClearLevelGraph()
{
    mWorking.Clear();
    mLevel.Clear();
    mCurrentPoint.clear();
}

void RouteMover::ClearAccessPoints()
{
    mWorking.Clear();
    mAccess.Clear();
    mCurrentPoint.clear();
}

bool RouteMover::SetCurrentPoint(const std::string& name)
{
    if (!mWorking.HasPoint(name)) {
        return false;
    }
    mCurrentPoint = name;
    return true;
}

bool RouteMover::FindRouteTo(const std::string& target, float speed)
{
    if (!mWorking.HasPoint(target)) {
        return false;
    }
    // A failed search has already emptied the old route, while an unknown target returned above
    // leaves it in place.
    if (!mWorking.FindRoute(mCurrentPoint, target)) {
        return false;
    }
    mSpeed = speed;
    mTravelledTime = 0.0f;
    return true;
}

bool RouteMover::Advance(float dt, WalkPosition& position, Kesto::KestoVector2& facing)
{
    mTravelledTime += dt;
    return mWorking.Advance(mTravelledTime, mSpeed, position, facing);
}

void RouteMover::SetSpeed(float speed)
{
    if (!(speed > 0.0f) || speed == mSpeed) {
        return;
    }
    // Must run before mSpeed is overwritten. After 3 seconds at 100, a change to 150 makes the
    // time 2 seconds, and the distance stays 300.
    mTravelledTime = mSpeed / speed * mTravelledTime;
    mSpeed = speed;
}

bool RouteMover::JumpTo(const std::string& name, WalkPosition& position) const
{
    // Only reads the position; the current point and the route do not change.
    return mWorking.GetPointPosition(name, position.x, position.y);
}
