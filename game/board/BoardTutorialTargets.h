#pragma once

// The tutorial's targets that the concrete board owns: the mini-game's conveyor and the bonus
// rush counter. The HUD's hints, panel and curtain keep the defaults (nothing) until a HUD
// overrides them in a subclass.

#include "game/board/TutorialTargets.h"

class KtBoard_Game3;

class BoardTutorialTargets : public TutorialTargets
{
public:
    explicit BoardTutorialTargets(KtBoard_Game3& board) : mBoard(board) {}

    void TriggerToken(int position) override;
    void AddForcedTokens() override;
    void ReleaseTokens() override;
    void ClearMiniGame() override;
    void ClearRushTimer() override;

private:
    KtBoard_Game3& mBoard;
};
