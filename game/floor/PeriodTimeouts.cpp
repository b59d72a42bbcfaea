/*
 * Reads the pause bounds of period items from the configuration into one map and answers lookups
 * from it. Each load starts from an empty table, so records of an earlier configuration do not
 * linger.
 */
#include "game/floor/PeriodTimeouts.h"

#include "game/floor/FloorLog.h"

#include <map>

namespace {

std::map<std::string, PeriodTimeouts>& Records()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static std::map<std::string, PeriodTimeouts> records;
    return records;
}

void ReadBound(XmlNode node, const std::string& name, const char* attribute, float& value, float fallback)
{
    if (XmlGetAttrFloat(node, attribute, value))
        return;
    value = fallback;
    FloorLog("WARNING: Period item '%s' has no %s; using %g", name.c_str(), attribute, double(fallback));
}

} // namespace

void LoadPeriodItems(XmlNode configRoot)
{
    UnloadPeriodItemTable();
    XmlForEachNode(configRoot, "period_items/period_item", [](XmlNode node) {
        char buffer[128] = {};
        XmlGetAttr(node, "name", buffer, sizeof buffer);
        const std::string name = buffer;
        if (name.empty()) {
            FloorLog("WARNING: Period item without name skipped");
            return true;
        }
        // Checked before the bounds are read, so a repeated element gives one warning and none
        // about its missing numbers.
        if (Records().count(name) != 0) {
            FloorLog("WARNING: Period item '%s' repeated; the first one stays", name.c_str());
            return true;
        }
        PeriodTimeouts record;
        ReadBound(node, name, "timeout_min", record.timeoutMin, kDefaultPeriodTimeoutMin);
        ReadBound(node, name, "timeout_max", record.timeoutMax, kDefaultPeriodTimeoutMax);
        Records().emplace(name, record);
        return true;
    });
}

void UnloadPeriodItemTable()
{
    // This ends every pointer FindPeriodTimeouts has given out, so callers must not keep one
    // across a reload.
    Records().clear();
}

const PeriodTimeouts* FindPeriodTimeouts(const std::string& name)
{
    const auto found = Records().find(name);
    return found == Records().end() ? nullptr : &found->second;
}
