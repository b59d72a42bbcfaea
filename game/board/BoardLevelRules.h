#pragma once

// The concrete board's answers to what the floor's items ask of the level's rules. The board
// installs it while it exists. The freeze bonus is the board's; the tutorial director, the rush
// counter, the task counters and the upgrade catalogue answer as LevelRules' defaults until
// they exist.

#include "game/floor/LevelRules.h"

class KtBoard_Game3;

class BoardLevelRules : public LevelRules
{
public:
    explicit BoardLevelRules(const KtBoard_Game3& board) : mBoard(board) {}

    bool IsFreezeRunning() override;

private:
    const KtBoard_Game3& mBoard;
};
