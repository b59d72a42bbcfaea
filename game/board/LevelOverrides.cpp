/*
 * Writes a level's values straight into the shared client records and hands worker and heroine
 * overrides to BonusTargets, then undoes both when the level is over. For clients the overridden
 * flag joins the two halves: loading sets it together with the saved copy, restoring acts on
 * flagged records and clears it. Restore before loading the next level, or attributes that level
 * leaves out keep the previous level's values.
 */
#include "game/board/LevelOverrides.h"

#include "game/board/BonusTargets.h"
#include "game/floor/ClientParams.h"
#include "game/shell/GameLog.h"
#include "game/shell/XmlStrictNumbers.h"

#include <map>
#include <string>

namespace {

void OverrideClient(XmlNode element)
{
    std::string name;
    if (!XmlGetAttrStringA(element, "name", name)) {
        Log("WARNING: Client override without \"name\" skipped");
        return;
    }
    ClientParams* params = PeekClientParams(name);
    if (!params) {
        Log("WARNING: Client override '%s' names no client record; skipped", name.c_str());
        XmlStrictNumbers::Report(element, XmlDescribeAttribute(element, "name") + " names no customer");
        return;
    }
    // Only the first element for a client saves. With a green price of 10 overridden to 15 and
    // then to 20, the saved price stays 10; saving again would make 15 the price restored.
    if (!params->overridden) {
        params->overridden = true;
        params->savedPatienceSpeed = params->patienceSpeed;
        params->savedGreenPrice = params->greenPrice;
        params->savedYellowPrice = params->yellowPrice;
        params->savedRedPrice = params->redPrice;
        params->savedLoss = params->loss;
    }
    // An absent attribute leaves its field alone, so an element may override just one price.
    XmlGetAttrFloat(element, "client_patience_speed", params->patienceSpeed);
    XmlGetAttrIntSigned(element, "client_money01_g", params->greenPrice);
    XmlGetAttrIntSigned(element, "client_money01_y", params->yellowPrice);
    XmlGetAttrIntSigned(element, "client_money01_r", params->redPrice);
    XmlGetAttrIntSigned(element, "client_losses_money", params->loss);
    // Set before the read, so an element without "client_start_stamina" gives 100 and not what an
    // earlier level left here.
    params->startPatience = 100.0f;
    XmlGetAttrFloat(element, "client_start_stamina", params->startPatience);
}

} // namespace

void LoadLevelOverrides(XmlNode level, BonusTargets& targets)
{
    if (!level)
        return;
    for (XmlNode worker : level.child("override_workers").children("worker")) {
        std::string name;
        if (!XmlGetAttrStringA(worker, "name", name))
            Log("WARNING: Worker override without \"name\" skipped");
        else if (!targets.OverrideWorker(name, worker)) {
            Log("WARNING: Worker override '%s' names no worker record; skipped", name.c_str());
            XmlStrictNumbers::Report(worker, XmlDescribeAttribute(worker, "name") + " names no worker");
        }
    }
    for (XmlNode client : level.child("override_clients").children("client"))
        OverrideClient(client);
    float speed = 0.0f;
    if (XmlGetAttrFloat(level, "override_boss_speed", speed) && !targets.OverrideBossSpeed(speed))
        Log("WARNING: Heroine speed override skipped: no heroine record");
}

void RestoreLevelOverrides(BonusTargets& targets)
{
    for (const auto& [name, record] : GetClientTable()) {
        ClientParams* params = PeekClientParams(name);
        if (!params->overridden)
            continue;
        params->patienceSpeed = params->savedPatienceSpeed;
        params->greenPrice = params->savedGreenPrice;
        params->yellowPrice = params->savedYellowPrice;
        params->redPrice = params->savedRedPrice;
        params->loss = params->savedLoss;
        // With the flag cleared, the next override saves afresh and a repeated restore skips this
        // record.
        params->overridden = false;
    }
    targets.RestoreWorkers();
    targets.RestoreBossSpeed();
}
