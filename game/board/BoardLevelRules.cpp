/*
 * Forwards the floor items' questions and reports to the board's tutorial, rush counter, task
 * counters and freeze check, holding no level state itself.
 */
#include "game/board/BoardLevelRules.h"

#include "game/board/KtBoard_Game3.h"
#include "game/shell/PlayTrace.h"

#include <string>

bool BoardLevelRules::IsTutorialEventAllowed(int key)
{
    return mBoard.GetTutorial().IsEventAllowed(key);
}

void BoardLevelRules::FireTutorialEvent(int key)
{
    // Traced before the event fires, so trace lines that the event itself causes come after this
    // one. The check first spares building the text while the trace is off.
    if (PlayTraceOn())
        PlayTrace("rules", "tutorial event " + std::to_string(key));
    mBoard.GetTutorial().FireEvent(key);
}

bool BoardLevelRules::IsTutorialItemAllowed(std::string_view name)
{
    return mBoard.GetTutorial().IsItemAllowed(name);
}

void BoardLevelRules::ResetRush()
{
    if (PlayTraceOn())
        PlayTrace("rules", "rush reset");
    mBoard.GetRushCounter().Reset();
}

void BoardLevelRules::OnMaterialTaken()
{
    if (PlayTraceOn())
        PlayTrace("rules", "rush count");
    mBoard.GetRushCounter().OnMaterialTaken();
}

void BoardLevelRules::FailNoBreakdowns()
{
    mBoard.GetTaskCounters().FailNoBreakdowns();
}

void BoardLevelRules::FailNoWalkouts()
{
    mBoard.GetTaskCounters().FailNoWalkouts();
}

bool BoardLevelRules::IsFreezeRunning()
{
    return mBoard.IsFreezeRunning();
}
