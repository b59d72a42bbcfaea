/*
 * Passes the tutorial's token and rush orders on to the board. The mini-game is looked up at each
 * call, and the orders meant for it do nothing while the board has none.
 */
#include "game/board/BoardTutorialTargets.h"

#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"

void BoardTutorialTargets::TriggerToken(int position)
{
    if (KtMiniGame* miniGame = mBoard.GetMiniGame())
        miniGame->TriggerToken(position);
}

void BoardTutorialTargets::AddForcedTokens()
{
    mBoard.AddForcedTokens();
}

void BoardTutorialTargets::ReleaseTokens()
{
    if (KtMiniGame* miniGame = mBoard.GetMiniGame())
        miniGame->ReleaseTokens();
}

void BoardTutorialTargets::ClearMiniGame()
{
    if (KtMiniGame* miniGame = mBoard.GetMiniGame())
        miniGame->Clear();
}

void BoardTutorialTargets::ClearRushTimer()
{
    mBoard.GetRushCounter().ClearTimer();
}
