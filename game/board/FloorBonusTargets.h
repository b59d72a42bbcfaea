#pragma once

// The board's own bonus targets: the HUD's displays (HudBonusTargets) and the cafe floor itself.
// Chain bonuses reach the present customers' patience, the workers' tidiness and the heroine's
// speed bonus; level overrides change the worker records and the heroine's move speed for one
// level and put them back afterwards. A record overridden twice in one level keeps the values
// saved the first time, so the restore brings back the configured ones.

#include "game/board/HudBonusTargets.h"

#include <string>
#include <vector>

class FloorBonusTargets : public HudBonusTargets
{
public:
    // Mode 1 of the customers' spread: every present customer with a status gains the amount.
    void SpreadPatience(float amount) override;
    void CleanAllWorkers(int mode, float amount) override;
    // The heroine's bonus of "bonus_speed_time3" seconds for strength 1, else "bonus_speed_time4".
    void StartSpeedBonus(int strength) override;

    // Saves "work_time", "tidiness_up" and "tidiness_down" (first override of the level only),
    // replaces those present, and sets the start tidiness ("worker_start_stamina", else 100).
    bool OverrideWorker(const std::string& name, XmlNode element) override;
    void RestoreWorkers() override;
    // The character definition "boss" takes the speed; its own is kept in her record "boss".
    bool OverrideBossSpeed(float speed) override;
    void RestoreBossSpeed() override;

private:
    // The worker records marked in this level, by name.
    std::vector<std::string> mOverriddenWorkers;
};
