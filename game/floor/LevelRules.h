#pragma once

// What the floor's items ask of the level's rules. The rules (the tutorial director, the bonus
// rush counter, the level tasks, the upgrades bought, the freeze bonus) belong to the concrete
// game board, which lies above the items; the board installs its implementation with
// SetLevelRules while it exists. Without one, the default answers as a level without rules
// does: every tutorial event is allowed, nothing is bought, nothing is frozen, and the calls
// that report something do nothing.

#include <string_view>

class LevelRules
{
public:
    virtual ~LevelRules() = default;

    // The tutorial director: may the event with this key happen now; an event has happened.
    virtual bool IsTutorialEventAllowed(int key);
    virtual void FireTutorialEvent(int key);
    // The tutorial director: may the player use the item of this name now.
    virtual bool IsTutorialItemAllowed(std::string_view name);

    // The bonus rush counter: a wasted action resets it, a useful one counts.
    virtual void ResetRush();
    virtual void OnMaterialTaken();

    // The level tasks that a breakdown or a customer walking out fails.
    virtual void FailNoBreakdowns();
    virtual void FailNoWalkouts();

    // An upgrade of the object (a worker's skin, "boss", ...) with this name is bought.
    virtual bool HasUpgrade(std::string_view object, std::string_view name);

    // The freeze bonus is running: customers' patience and workers' tidiness stand still.
    virtual bool IsFreezeRunning();
};

// Installs the rules (null restores the default); returns the previous ones (null for the
// default).
LevelRules* SetLevelRules(LevelRules* rules);
// The installed rules, else the default.
LevelRules& GetLevelRules();
