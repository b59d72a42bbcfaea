/*
 * Holds one set of bonus values for the whole game, filled from the configuration's "level"
 * element and handed out as a read-only reference.
 */
#include "game/floor/LevelBonusValues.h"

namespace {

LevelBonusValues gValues;

} // namespace

void LoadLevelBonusValues(XmlNode cfgRoot)
{
    // Resetting first means that a missing element gives zeros and that a second load keeps
    // nothing from the previous one.
    gValues = LevelBonusValues();
    XmlNode level = cfgRoot ? cfgRoot.child("level") : XmlNode();
    if (!level)
        return;
    XmlGetAttrIntSigned(level, "valBonusCoin3", gValues.coin3);
    XmlGetAttrIntSigned(level, "valBonusCoin4", gValues.coin4);
    XmlGetAttrIntSigned(level, "valBonusCoin3Upgrade", gValues.coin3Upgrade);
    XmlGetAttrIntSigned(level, "valBonusCoin4Upgrade", gValues.coin4Upgrade);
    XmlGetAttrFloat(level, "bonus_wstamina", gValues.workerStamina);
    XmlGetAttrFloat(level, "bonus_cstamina", gValues.clientStamina);
    XmlGetAttrFloat(level, "bonus_iceagetimeout", gValues.freezeTimeout);
    XmlGetAttrFloat(level, "client_pause", gValues.clientPause);
}

const LevelBonusValues& GetLevelBonusValues()
{
    return gValues;
}
