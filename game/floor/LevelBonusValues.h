#pragma once

// The chain-bonus values of "cfg\cfg.xml" (element "level" under the root; every attribute
// optional, default 0), read once at start-up and kept for the run. The customers read the
// reuse pause of their places from here too.

#include "game/shell/XmlHelpers.h"

struct LevelBonusValues
{
    // Money of a coin chain of strength 1 and of 2 or more, without and with the money upgrade.
    int coin3 = 0;
    int coin4 = 0;
    int coin3Upgrade = 0;
    int coin4Upgrade = 0;
    // Worker tidiness per unit of strength of a clean chain.
    float workerStamina = 0.0f;
    // Customer patience per unit of strength of a happy chain.
    float clientStamina = 0.0f;
    // Freeze seconds per unit of strength of an ice chain.
    float freezeTimeout = 0.0f;
    // Seconds before a customer's place is used again.
    float clientPause = 0.0f;
};

// Reads the values (all 0 when the element is missing).
void LoadLevelBonusValues(XmlNode cfgRoot);
const LevelBonusValues& GetLevelBonusValues();
