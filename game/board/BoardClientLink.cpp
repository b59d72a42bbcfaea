/*
 * Hands payments, lost survival lives and the lost VIP mark straight to the board.
 */
#include "game/board/BoardClientLink.h"

#include "game/board/KtBoard_Game3.h"

void BoardClientLink::AddMoney(int amount)
{
    mBoard.AddMoney(amount);
}

void BoardClientLink::ApplySurvivalLifeLoss()
{
    mBoard.ApplySurvivalLifeLoss();
}

void BoardClientLink::SetVipLost()
{
    mBoard.SetVipLost();
}
