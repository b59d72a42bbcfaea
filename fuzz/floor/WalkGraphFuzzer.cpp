// Reads the input as one XML document holding both the scene's and the level's "graphs/graph"
// elements (a root with a "scene" and a "level" child, or graphs straight under the root for
// both), loads and merges a walker's graphs with two access points, searches a route between
// every pair of points (the first 48) and walks each route to its end.
#include "game/floor/RouteMover.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlDocument document;
    if (!XmlLoadBuffer(data, size, document)) {
        return 0;
    }
    const XmlNode root = document.document_element();
    XmlNode scene = root.child("scene");
    XmlNode level = root.child("level");
    if (!scene) {
        scene = root;
    }
    if (!level) {
        level = root;
    }

    RouteMover mover("boss");
    mover.LoadSceneGraph(scene);
    mover.AddAccessPoints({{-5, 7, "access_a", "tl"}, {2147483647, -2147483647 - 1, "access_b", ""}});
    mover.LoadLevelGraph(level);

    std::vector<std::string> names;
    for (const auto& entry : mover.WorkingGraph().Points()) {
        if (names.size() == 48) {
            break;
        }
        names.push_back(entry.first);
    }
    for (const std::string& from : names) {
        for (const std::string& to : names) {
            if (from == to || !mover.SetCurrentPoint(from) || !mover.FindRouteTo(to, 123.5f)) {
                continue;
            }
            WalkPosition position;
            Kesto::KestoVector2 facing;
            int steps = 0;
            while (mover.Advance(0.37f, position, facing) && ++steps < 64) {
                mover.SetSpeed(steps % 2 == 0 ? 1e9f : 40.0f);
            }
            mover.JumpTo(to, position);
        }
    }
    mover.ClearAccessPoints();
    mover.ClearLevelGraph();
    mover.ClearSceneGraph();
    return 0;
}
