#pragma once

// The concrete board's side of what the customers change: payments and penalties go through the
// board's money, an unhappy customer costs a survival life, an unhappy VIP marks the level. The
// board installs it while it exists.

#include "game/floor/ClientBoard.h"

class KtBoard_Game3;

class BoardClientLink : public ClientBoard
{
public:
    explicit BoardClientLink(KtBoard_Game3& board) : mBoard(board) {}

    void AddMoney(int amount) override;
    void ApplySurvivalLifeLoss() override;
    void SetVipLost() override;

private:
    KtBoard_Game3& mBoard;
};
