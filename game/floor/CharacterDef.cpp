/*
 * Builds the table of walkers from the configuration and looks them up by name. Each element is
 * checked and completed in a local definition, which enters the table only at the end, so a
 * skipped element leaves no trace there. Loading again drops the old records and with them the
 * pointers handed out earlier.
 */
#include "game/floor/CharacterDef.h"

#include "game/floor/FloorLog.h"

namespace {

std::map<std::string, CharacterDef>& Definitions()
{
    static std::map<std::string, CharacterDef> definitions;
    return definitions;
}

// The zeroed buffer gives an empty string when nothing is written to it, which the callers treat
// as a missing attribute.
std::string ReadText(XmlNode node, const char* name)
{
    char buffer[128] = {};
    XmlGetAttr(node, name, buffer, sizeof buffer);
    return buffer;
}

} // namespace

void LoadCharacterDefs(XmlNode configRoot)
{
    UnloadCharacterDefs();
    XmlForEachNode(configRoot, "perses/pers", [](XmlNode node) {
        CharacterDef definition;
        definition.name = ReadText(node, "name");
        if (definition.name.empty()) {
            FloorLog("WARNING: Character definition without name skipped");
            return true;
        }
        if (Definitions().count(definition.name) != 0) {
            FloorLog("WARNING: Character definition '%s' repeated; the first one stays",
                     definition.name.c_str());
            return true;
        }
        float speed = 0.0f;
        // Written as !(speed > 0) so that a NaN is refused along with zero and negative speeds.
        if (!XmlGetAttrFloat(node, "move_speed", speed) || !(speed > 0.0f)) {
            FloorLog("WARNING: Character definition '%s' has no positive move_speed; using %g",
                     definition.name.c_str(), double(kDefaultMoveSpeed));
            speed = kDefaultMoveSpeed;
        }
        definition.moveSpeed = speed;
        XmlForEachNode(node, "orientations/*", [&definition](XmlNode child) {
            CharacterOrientation entry;
            entry.orientation = ReadText(child, "orientation");
            if (entry.orientation.empty()) {
                return true;
            }
            entry.actualOrientation = ReadText(child, "actual_orientation");
            XmlGetAttrIntSigned(child, "ofs_x", entry.ofsX);
            XmlGetAttrIntSigned(child, "ofs_y", entry.ofsY);
            std::string key = entry.orientation;
            // emplace keeps the first entry when an orientation repeats, here without a warning.
            definition.orientations.emplace(std::move(key), std::move(entry));
            return true;
        });
        // The key is a separate copy because the definition, name included, is moved from in the
        // same call.
        std::string key = definition.name;
        Definitions().emplace(std::move(key), std::move(definition));
        return true;
    });
}

void UnloadCharacterDefs()
{
    Definitions().clear();
}

CharacterDef* FindCharacterDef(const std::string& name)
{
    const auto found = Definitions().find(name);
    return found == Definitions().end() ? nullptr : &found->second;
}
