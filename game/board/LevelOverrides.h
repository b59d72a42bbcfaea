#pragma once

// A level's overrides of the worker, customer and heroine parameters, for the length of the
// level. A record saves the values it had when it is first marked in a level, so a record named
// twice goes back to its configured values. The start patience and start stamina a level sets
// are not put back.

#include "game/shell/XmlHelpers.h"

class BonusTargets;

// Applies "override_workers/worker", "override_clients/client" and "override_boss_speed" of the
// level element. An override without "name", or naming no record, is skipped with one
// "WARNING: " line.
void LoadLevelOverrides(XmlNode level, BonusTargets& targets);
// Puts the saved values back and clears the marks.
void RestoreLevelOverrides(BonusTargets& targets);
