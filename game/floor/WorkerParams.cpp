/*
 * Fills a table of worker records, keyed by name, and three shared tidiness levels from the
 * configuration, then hands out pointers into that table. LoadWorkersConfig empties the table and
 * resets the levels first, so a reload never mixes with older values. FindWorkerParams returns the
 * record in place: the pointer stays good while records are added, but ends with the next load or
 * unload.
 */
#include "game/floor/WorkerParams.h"

#include "game/floor/FloorLog.h"

#include <map>

float gTidinessGreenLevel = kDefaultTidinessGreenLevel;
float gTidinessYellowLevel = kDefaultTidinessYellowLevel;
float gTidinessRedLevel = kDefaultTidinessRedLevel;

namespace {

std::map<std::string, WorkerParams>& WorkerRecords()
{
    // Built at the first call, so a caller running during static initialisation still gets a
    // constructed map.
    static std::map<std::string, WorkerParams> records;
    return records;
}

// Serial numbers keep counting over reloads of the configuration.
int32_t gNextSerial = 1;

std::string ReadWorkerText(XmlNode node, const char* name)
{
    // Zeroed first, so the result is an empty text if the call writes nothing.
    char buffer[128] = {};
    XmlGetAttr(node, name, buffer, sizeof buffer);
    return buffer;
}

// The type of the field passed as value picks between this overload and the int32_t one, so a new
// field needs no other choice at the call.
void ReadNumber(XmlNode node, const char* what, const char* name, float& value, float fallback)
{
    if (XmlGetAttrFloat(node, name, value))
        return;
    value = fallback;
    FloorLog("WARNING: %s has no %s; using %g", what, name, double(fallback));
}

void ReadNumber(XmlNode node, const char* what, const char* name, int32_t& value, int32_t fallback)
{
    if (XmlGetAttrIntSigned(node, name, value))
        return;
    value = fallback;
    FloorLog("WARNING: %s has no %s; using %d", what, name, fallback);
}

} // namespace

void LoadWorkersConfig(XmlNode configRoot)
{
    UnloadWorkerTable();
    // Reset here because the early return below leaves without reading them.
    gTidinessGreenLevel = kDefaultTidinessGreenLevel;
    gTidinessYellowLevel = kDefaultTidinessYellowLevel;
    gTidinessRedLevel = kDefaultTidinessRedLevel;
    XmlNode workers = XmlSelectNode(configRoot, "workers");
    // Without the element there is no worker record: each worker reports itself at level load.
    if (!workers)
        return;
    ReadNumber(workers, "Workers element", "tidiness_g_level", gTidinessGreenLevel,
               kDefaultTidinessGreenLevel);
    ReadNumber(workers, "Workers element", "tidiness_y_level", gTidinessYellowLevel,
               kDefaultTidinessYellowLevel);
    ReadNumber(workers, "Workers element", "tidiness_r_level", gTidinessRedLevel, kDefaultTidinessRedLevel);
    // "cleanser_effect", "brush_effect" and "worker_alpha_blend_time" are left alone: nothing
    // uses them.

    XmlForEachNode(workers, "worker", [](XmlNode node) {
        WorkerParams record;
        record.name = ReadWorkerText(node, "name");
        if (record.name.empty()) {
            FloorLog("WARNING: Worker parameters without name skipped");
            return true;
        }
        // Tested before the numbers are read, so a repeated element gives one warning and uses up
        // no serial.
        if (WorkerRecords().count(record.name) != 0) {
            FloorLog("WARNING: Worker parameters '%s' repeated; the first ones stay", record.name.c_str());
            return true;
        }
        const std::string what = "Worker parameters '" + record.name + "'";
        // Points into the text above, which has to live until the last ReadNumber call.
        const char* w = what.c_str();
        ReadNumber(node, w, "work_time", record.workTime, kDefaultWorkTime);
        ReadNumber(node, w, "tidiness_up", record.tidinessUp, kDefaultTidinessUp);
        ReadNumber(node, w, "tidiness_down", record.tidinessDown, kDefaultTidinessDown);
        ReadNumber(node, w, "direct_character_break_frame", record.directCharacterBreakFrame, 0);
        ReadNumber(node, w, "direct_character_break_time", record.directCharacterBreakTime, 0.0f);
        ReadNumber(node, w, "upgrade_tidiness_down", record.upgradeTidinessDown, 1.0f);
        ReadNumber(node, w, "upgrade_work_speed", record.upgradeWorkSpeed, 1.0f);
        ReadNumber(node, w, "idle_rastart_time_min", record.idleRestartMin, 0.0f);
        ReadNumber(node, w, "idle_rastart_time_max", record.idleRestartMax, 0.0f);
        ReadNumber(node, w, "idle_stop_frame", record.idleStopFrame, 0);
        record.workSound = ReadWorkerText(node, "snd_worker_begin");
        record.product = ReadWorkerText(node, "product");
        record.productType = ReadWorkerText(node, "product_type");
        // Three stored workers get 1, 2 and 3; loading them again gives 4, 5 and 6.
        record.serial = gNextSerial++;
        // A separate copy, because the record is moved, its name included, in the same call.
        std::string key = record.name;
        WorkerRecords().emplace(std::move(key), std::move(record));
        return true;
    });
}

void UnloadWorkerTable()
{
    WorkerRecords().clear();
}

WorkerParams* FindWorkerParams(const std::string& name, KtItem* owner)
{
    const auto found = WorkerRecords().find(name);
    if (found == WorkerRecords().end())
        return nullptr;
    // A null owner makes this a plain lookup that leaves the present owner in place.
    if (owner)
        found->second.owner = owner;
    return &found->second;
}

void DetachWorkerParams()
{
    // The records themselves stay, so pointers to them remain good and a later lookup can set a
    // new owner.
    for (auto& [name, record] : WorkerRecords())
        record.owner = nullptr;
}
