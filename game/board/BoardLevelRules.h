#pragma once

// The concrete board's answers to what the floor's items ask of the level's rules. The board
// installs it while it exists. The tutorial's questions and events go to the board's tutorial
// director; the freeze bonus, the bonus rush counter and the level tasks are the board's; nothing
// is bought yet. Every call that reports something is also written to the play trace ("rules
// tutorial event N", "rules rush reset", "rules rush count").

#include "game/floor/LevelRules.h"

class KtBoard_Game3;

class BoardLevelRules : public LevelRules
{
public:
    explicit BoardLevelRules(KtBoard_Game3& board) : mBoard(board) {}

    bool IsTutorialEventAllowed(int key) override;
    void FireTutorialEvent(int key) override;
    bool IsTutorialItemAllowed(std::string_view name) override;
    void ResetRush() override;
    void OnMaterialTaken() override;
    void FailNoBreakdowns() override;
    void FailNoWalkouts() override;
    bool IsFreezeRunning() override;

private:
    KtBoard_Game3& mBoard;
};
