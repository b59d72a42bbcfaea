#pragma once

// The generated documents, read with pugixml as the tool's own model of the data: the names
// each document defines and the names it refers to.

#include "tests/data/DataTestSupport.h"

#include <algorithm>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>

namespace DataTest {

// A path as the game writes it ("fonts\body.txt") to the generated file below the archive
// folders, loc/ winning over data/ as the archives do.
inline fs::path GeneratedFile(const std::string& gamePath)
{
    std::string path = gamePath;
    std::replace(path.begin(), path.end(), '\\', '/');
    for (const char* archive : {"mod", "loc", "data"})
        if (fs::exists(Out() / archive / path))
            return Out() / archive / path;
    return Out() / "data" / path;
}

inline bool GeneratedFileExists(const std::string& gamePath)
{
    return fs::is_regular_file(GeneratedFile(gamePath));
}

struct Documents
{
    pugi::xml_document ui, cfg, loc, effect, comix;
    std::map<std::string, std::string> texts; // loc id -> text
    std::set<std::string> textures, fonts, sounds, streams, effects, cursorModes;

    Documents()
    {
        Load(ui, "cfg\\ui.xml");
        Load(cfg, "cfg\\cfg.xml");
        Load(loc, "cfg\\loc.xml");
        Load(effect, "cfg\\effect.xml");
        Load(comix, "cfg\\comix.xml");
        for (pugi::xml_node entry : loc.child("root").children("loc"))
            texts.emplace(entry.attribute("id").value(), entry.attribute("text").value());
        for (pugi::xml_node entry : ui.child("root").children("texture"))
            if (GeneratedFileExists(entry.attribute("file").value()))
                textures.insert(entry.attribute("id").value());
        for (pugi::xml_node entry : ui.child("root").children("font"))
            fonts.insert(entry.attribute("name").value());
        for (pugi::xml_node entry : ui.child("root").children("cursors"))
            cursorModes.insert(entry.attribute("mode").value());
        for (pugi::xml_node entry : cfg.child("root").child("sounds").children("sound"))
            sounds.insert(entry.attribute("name").value());
        for (pugi::xml_node entry : cfg.child("root").child("music").children("stream"))
            streams.insert(entry.attribute("name").value());
        for (pugi::xml_node entry : effect.child("effects").children("effect"))
            effects.insert(entry.attribute("name").value());
    }

    // The "ktdialog" element of that name directly below the root.
    pugi::xml_node Dialog(const std::string& name) const
    {
        return ui.child("root").find_child([&](pugi::xml_node node) {
            return std::string(node.name()) == "element" && name == node.attribute("name").value() &&
                   std::string(node.attribute("type").value()) == "ktdialog";
        });
    }

private:
    static void Load(pugi::xml_document& document, const std::string& gamePath)
    {
        const pugi::xml_parse_result result = document.load_file(GeneratedFile(gamePath).c_str());
        if (!result)
            throw std::runtime_error(gamePath + ": " + result.description());
    }
};

// The element named name anywhere below node (children bind wherever they lie).
inline pugi::xml_node FindNamed(pugi::xml_node node, const std::string& name)
{
    for (pugi::xml_node element : node.children("element")) {
        if (name == element.attribute("name").value())
            return element;
        if (pugi::xml_node found = FindNamed(element, name))
            return found;
    }
    return {};
}

} // namespace DataTest
