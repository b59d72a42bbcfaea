#pragma once

// The generated levels and their scenes, read as the game reads them: the level document, the
// scene document its "doc" names, and what the level makes of the scene's objects.

#include "tests/data/DataDocuments.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace DataTest {

struct LevelFile
{
    std::string name; // "cfg\l001.xml"
    int number = 0;
    bool survival = false;
    int cafe = 0;
    pugi::xml_document level;
    std::shared_ptr<pugi::xml_document> scene;

    pugi::xml_node Level() const { return level.child("level"); }
    pugi::xml_node Root() const { return scene->child("root"); }

    // Objects the level names (at any depth below "objects"), with their settings.
    std::map<std::string, pugi::xml_node> Named() const
    {
        std::map<std::string, pugi::xml_node> named;
        for (pugi::xpath_node found : Level().select_nodes("objects//object"))
            named.emplace(found.node().attribute("name").value(), found.node());
        return named;
    }
    // Objects that take part in the level now or from a survival stage on.
    std::set<std::string> Used() const
    {
        std::set<std::string> used;
        for (const auto& [name, node] : Named())
            used.insert(name);
        return used;
    }
    pugi::xml_node SceneObject(const std::string& name) const
    {
        for (pugi::xml_node object : Root().child("objects").children("object"))
            if (name == object.attribute("name").value())
                return object;
        return {};
    }
};

inline bool IsPickClass(const std::string& cls)
{
    return cls == "pickable" || cls == "tray" || cls == "trash_bin" || cls == "period_item";
}

// Every career and survival level, each with its scene (scenes loaded once).
inline const std::vector<std::unique_ptr<LevelFile>>& AllLevels()
{
    static std::vector<std::unique_ptr<LevelFile>> levels = [] {
        std::vector<std::unique_ptr<LevelFile>> made;
        std::map<std::string, std::shared_ptr<pugi::xml_document>> scenes;
        auto load = [&](bool survival, int number) {
            auto file = std::make_unique<LevelFile>();
            char name[32];
            std::snprintf(name, sizeof name, "cfg\\%c%03d.xml", survival ? 'e' : 'l', number);
            file->name = name;
            file->number = number;
            file->survival = survival;
            file->cafe = survival ? number : (number <= 15 ? 1 : number <= 35 ? 2 : 3);
            if (!file->level.load_file(GeneratedFile(name).c_str()))
                throw std::runtime_error(std::string("cannot read ") + name);
            const std::string doc = file->Level().attribute("doc").value();
            auto& scene = scenes[doc];
            if (!scene) {
                scene = std::make_shared<pugi::xml_document>();
                if (!scene->load_file(GeneratedFile(doc).c_str()))
                    throw std::runtime_error("cannot read the scene " + doc);
            }
            file->scene = scene;
            made.push_back(std::move(file));
        };
        for (int n = 1; n <= 59; ++n)
            load(false, n);
        for (int n = 1; n <= 3; ++n)
            load(true, n);
        return made;
    }();
    return levels;
}

// Point-in-polygon with the non-zero winding rule, as the clickable items test their region.
inline bool PolygonContains(const std::vector<std::pair<int, int>>& polygon, double x, double y)
{
    int winding = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto [x1, y1] = polygon[i];
        const auto [x2, y2] = polygon[(i + 1) % polygon.size()];
        const double cross = (x2 - x1) * (y - y1) - (x - x1) * (y2 - y1);
        if (y1 <= y) {
            if (y2 > y && cross > 0)
                ++winding;
        } else if (y2 <= y && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

inline std::vector<std::pair<int, int>> Region(pugi::xml_node object)
{
    std::vector<std::pair<int, int>> points;
    std::vector<int> values;
    std::string text = object.attribute("rgn").value();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t used = 0;
        try {
            values.push_back(std::stoi(text.substr(pos), &used));
        } catch (const std::exception&) {
            break;
        }
        pos += used;
    }
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        points.emplace_back(values[i], values[i + 1]);
    return points;
}

} // namespace DataTest
