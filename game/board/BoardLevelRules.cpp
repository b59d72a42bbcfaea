#include "game/board/BoardLevelRules.h"

#include "game/board/KtBoard_Game3.h"

bool BoardLevelRules::IsFreezeRunning()
{
    return mBoard.IsFreezeRunning();
}
