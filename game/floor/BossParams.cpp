/*
 * Fills a name-keyed table from the configuration and hands out pointers to its records. Loading
 * clears the table, then builds each record from its defaults, overwrites what the element
 * supplies and stores it. All access goes through Table(), which creates the map on first use.
 */
#include "game/floor/BossParams.h"

#include "game/floor/FloorLog.h"

#include <map>

namespace {

std::map<std::string, BossParams>& Table()
{
    static std::map<std::string, BossParams> table;
    return table;
}

// value comes in holding the default, which is the number the warning prints.
void ReadFloat(XmlNode node, const std::string& name, const char* attribute, float& value)
{
    if (!XmlGetAttrFloat(node, attribute, value))
        FloorLog("WARNING: Character '%s' has no %s; using %g", name.c_str(), attribute, double(value));
}

} // namespace

void LoadBossParams(XmlNode configRoot)
{
    UnloadBossParams();
    XmlForEachNode(configRoot, "perses/pers", [](XmlNode node) {
        char name[128] = {};
        XmlGetAttr(node, "name", name, sizeof name);
        // The character definitions report nameless and repeated elements.
        if (name[0] == '\0' || Table().count(name) != 0)
            return true;
        BossParams params;
        params.name = name;
        ReadFloat(node, params.name, "wash_time", params.washTime);
        ReadFloat(node, params.name, "speed_add_upgrade", params.speedAddUpgrade);
        ReadFloat(node, params.name, "speed_add_bonus", params.speedAddBonus);
        ReadFloat(node, params.name, "bonus_speed_time3", params.bonusSpeedTime3);
        ReadFloat(node, params.name, "bonus_speed_time4", params.bonusSpeedTime4);
        ReadFloat(node, params.name, "idle_rastart_time_min", params.idleRestartMin);
        ReadFloat(node, params.name, "idle_rastart_time_max", params.idleRestartMax);
        if (!XmlGetAttrIntSigned(node, "idle_stop_frame", params.idleStopFrame))
            FloorLog("WARNING: Character '%s' has no idle_stop_frame; using %d", params.name.c_str(),
                     params.idleStopFrame);
        // The pair builds its key before its value, so the name is copied before params is moved
        // from.
        Table().emplace(params.name, std::move(params));
        return true;
    });
}

void UnloadBossParams()
{
    Table().clear();
}

BossParams* FindBossParams(const std::string& name)
{
    const auto found = Table().find(name);
    // A map keeps its records in place, so the pointer holds until the next load or unload clears
    // the table.
    return found == Table().end() ? nullptr : &found->second;
}
