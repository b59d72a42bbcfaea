#pragma once

// The heroine's parameters: how long cleaning a broken worker keeps her busy, what the speed
// upgrade and the speed bonus add to her walking speed, the speed bonus durations and the
// random pause before an idle clip restarts. Read from the same "perses/pers" elements of the
// configuration as the character definitions, kept by name for the configuration's life.

#include "game/shell/XmlHelpers.h"

#include <string>

struct BossParams
{
    std::string name;
    // Seconds she stays busy after cleaning a broken worker.
    float washTime = 1.0f;
    // Added to move_speed while the speed upgrade is bought / the speed bonus runs.
    float speedAddUpgrade = 0.0f;
    float speedAddBonus = 0.0f;
    // Speed bonus durations in seconds by bonus strength.
    float bonusSpeedTime3 = 0.0f;
    float bonusSpeedTime4 = 0.0f;
    // Random pause (seconds) before an idle clip restarts, and the frame it waits at.
    float idleRestartMin = 0.0f;
    float idleRestartMax = 0.0f;
    int idleStopFrame = 0;
    // The level overrides' record of the speed they replaced.
    bool overridden = false;
    float savedMoveSpeed = 0.0f;
};

// Empties the table, then reads every "perses/pers" element with a "name" (a repeated name keeps
// the first element). A missing number keeps the default above with one "WARNING: " line.
void LoadBossParams(XmlNode configRoot);
void UnloadBossParams();
// The record of that name, or null.
BossParams* FindBossParams(const std::string& name);
