/*
 * Reads money, normal goal and stage progress from the board at each call, and lowers its
 * goal-reached flag.
 */
#include "game/board/BoardHudLink.h"

#include "game/board/KtBoard_Game3.h"

int BoardHudLink::GetMoney() const
{
    return mBoard.GetMoney();
}

int BoardHudLink::GetNormalGoal() const
{
    return mBoard.GetGoals().normalGoal;
}

float BoardHudLink::GetStageProgress() const
{
    return mBoard.GetStageProgress();
}

void BoardHudLink::ClearGoalReached()
{
    mBoard.SetGoalReached(false);
}
