#include "game/board/BoardLevelRules.h"

#include "game/board/KtBoard_Game3.h"
#include "game/shell/PlayTrace.h"

#include <string>

void BoardLevelRules::FireTutorialEvent(int key)
{
    if (PlayTraceOn())
        PlayTrace("rules", "tutorial event " + std::to_string(key));
}

void BoardLevelRules::ResetRush()
{
    if (PlayTraceOn())
        PlayTrace("rules", "rush reset");
}

void BoardLevelRules::OnMaterialTaken()
{
    if (PlayTraceOn())
        PlayTrace("rules", "rush count");
}

bool BoardLevelRules::IsFreezeRunning()
{
    return mBoard.IsFreezeRunning();
}

bool BoardLevelRules::HasUpgrade(std::string_view object, std::string_view name)
{
    return mBoard.HasUpgrade(object, name);
}
