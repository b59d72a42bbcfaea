#pragma once

// What the chain bonuses and the level overrides reach that other owners provide: the customers'
// patience, the workers' tidiness and parameter records, the heroine's speed bonus and move
// speed, the HUD's bonus displays and the tutorial's bonus lessons. The board calls these; the
// defaults do nothing, answer that no worker record exists and that the heroine has no speed to
// override, so a board without those owners keeps running.

#include "game/shell/XmlHelpers.h"

#include <string>

class BonusTargets
{
public:
    virtual ~BonusTargets() = default;

    // Happy chain: patience added to every present customer with a status; the HUD's ghosts and
    // smile timer.
    virtual void SpreadPatience(float amount) {}
    virtual void ShowHappyBonus() {}
    // Clean chain: tidiness given to every worker (mode 1); the HUD's cleaning display.
    virtual void CleanAllWorkers(int mode, float amount) {}
    virtual void ShowCleaningBonus() {}
    // Speed chain: the heroine's speed bonus for a chain of this strength.
    virtual void StartSpeedBonus(int strength) {}
    // Ice chain: the HUD shows the freeze for so many seconds.
    virtual void ShowFreeze(float seconds) {}
    // The first chain of a kind in the run, in a career level, after the board's tutorial has
    // started that kind's bonus lesson.
    virtual void StartBonusTutorial(int kind) {}

    // A level's "override_workers/worker" element for the worker record of that name: marks
    // the record, saves and replaces its values. False when no record has the name.
    virtual bool OverrideWorker(const std::string& name, XmlNode element) { return false; }
    // Puts back every marked worker record's values and clears the marks.
    virtual void RestoreWorkers() {}
    // The level's "override_boss_speed": the heroine's move speed for this level. False when
    // she has no parameter record.
    virtual bool OverrideBossSpeed(float speed) { return false; }
    virtual void RestoreBossSpeed() {}
};
