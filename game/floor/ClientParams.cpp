/*
 * Holds the customers' settings in two globals: a map of records by skin and one set of shared
 * patience levels. Loading refills both, while unloading empties only the map. Lookups return
 * pointers into the map, so they hold until the next load or unload.
 */
#include "game/floor/ClientParams.h"

#include "game/floor/FloorLog.h"

#include <climits>

namespace {

std::map<std::string, ClientParams> gClients;
ClientPatienceLevels gLevels;

// Attributes are read over the struct's defaults, and a missing one is not reported.
ClientParams ReadRecord(XmlNode client)
{
    ClientParams params;
    XmlGetAttrIntSigned(client, "idle_stop_frame", params.idleStopFrame);
    XmlGetAttrFloat(client, "idle_restart_time_min", params.idleRestartMin);
    XmlGetAttrFloat(client, "idle_restart_time_max", params.idleRestartMax);
    XmlGetAttrFloat(client, "client_patience_speed", params.patienceSpeed);
    XmlGetAttrFloat(client, "client_decision_timeout", params.decisionTime);
    XmlGetAttrFloat(client, "client_eating_time", params.eatingTime);
    XmlGetAttrIntSigned(client, "client_money01_g", params.greenPrice);
    XmlGetAttrIntSigned(client, "client_money01_y", params.yellowPrice);
    XmlGetAttrIntSigned(client, "client_money01_r", params.redPrice);
    XmlGetAttrIntSigned(client, "client_losses_money", params.loss);
    XmlGetAttrFloat(client, "client_scandal_level", params.scandalLevel);
    XmlGetAttrFloat(client, "client_scandal_timeout", params.scandalInterval);
    XmlGetAttrFloat(client, "client_bonus_timeout", params.bonusTimeout);
    XmlGetAttrFloat(client, "client_bonus_time_effect", params.bonusPatience);
    return params;
}

} // namespace

void LoadClientsConfig(XmlNode cfgRoot)
{
    gClients.clear();
    // A null root is treated like a missing "clients" element: the table stays empty and the
    // levels keep their values.
    XmlNode clients = cfgRoot ? cfgRoot.child("clients") : XmlNode();
    if (!clients)
        return;
    XmlGetAttrFloat(clients, "patience_g_level", gLevels.green);
    XmlGetAttrFloat(clients, "patience_y_level", gLevels.yellow);
    XmlGetAttrFloat(clients, "patience_r_level", gLevels.red);
    XmlGetAttrFloat(clients, "scandal_effect", gLevels.scandalEffect);
    XmlGetAttrFloat(clients, "client_scandal_bubble_present", gLevels.scandalBubbleTime);
    XmlGetAttrFloat(clients, "patience_critical", gLevels.critical);
    XmlGetAttrFloat(clients, "client_reminder_timeout", gLevels.reminderTimeout);
    XmlGetAttrFloat(clients, "client_alpha_blend_time", gLevels.alphaBlendTime);
    for (XmlNode client : clients.children("client")) {
        std::string name;
        if (!XmlGetAttrStringA(client, "name", name))
            continue;
        // A repeated name is still read in full, but emplace then drops the new record.
        gClients.emplace(name, ReadRecord(client));
    }
}

void UnloadClientTable()
{
    gClients.clear();
}

ClientParams* PeekClientParams(const std::string& skin)
{
    const auto found = gClients.find(skin);
    return found == gClients.end() ? nullptr : &found->second;
}

ClientParams* FindClientParams(const std::string& skin)
{
    // Shares the silent lookup and adds only the log line, so callers that expect unknown skins
    // can use PeekClientParams.
    ClientParams* params = PeekClientParams(skin);
    if (!params)
        FloorLog("ERROR: Undefined client skin name: '%s'", skin.c_str());
    return params;
}

const std::map<std::string, ClientParams>& GetClientTable()
{
    return gClients;
}

int WalkOutPenalty(int loss)
{
    // Negating INT_MIN would overflow, which is undefined for int, so it is caught first; a loss
    // of 50 gives -50.
    return loss == INT_MIN ? INT_MAX : -loss;
}

const ClientPatienceLevels& GetClientPatienceLevels()
{
    return gLevels;
}
