/*
 * Keeps one replaceable pointer to the level's rules and answers through a plain base-class object
 * while that pointer is null.
 */
#include "game/floor/LevelRules.h"

#include <utility>

namespace {

LevelRules* gRules = nullptr;

} // namespace

bool LevelRules::IsTutorialEventAllowed(int)
{
    return true;
}

void LevelRules::FireTutorialEvent(int)
{}

bool LevelRules::IsTutorialItemAllowed(std::string_view)
{
    return true;
}

void LevelRules::ResetRush()
{}

void LevelRules::OnMaterialTaken()
{}

void LevelRules::FailNoBreakdowns()
{}

void LevelRules::FailNoWalkouts()
{}

bool LevelRules::HasUpgrade(std::string_view, std::string_view)
{
    return false;
}

bool LevelRules::IsFreezeRunning()
{
    return false;
}

LevelRules* SetLevelRules(LevelRules* rules)
{
    // Nothing here owns or deletes rules, so whoever installs an object must replace it before
    // destroying it.
    return std::exchange(gRules, rules);
}

LevelRules& GetLevelRules()
{
    static LevelRules defaults;
    return gRules ? *gRules : defaults;
}
