#pragma once

// The concrete board's answers to what the floor's items ask of the level's rules. The board
// installs it while it exists. The freeze bonus and the upgrades bought are the board's; until
// the tutorial director and the bonus rush counter exist, every tutorial event and item is
// allowed, and every call that reports something is written to the play trace ("rules tutorial event N",
// "rules rush reset", "rules rush count").

#include "game/floor/LevelRules.h"

class KtBoard_Game3;

class BoardLevelRules : public LevelRules
{
public:
    explicit BoardLevelRules(const KtBoard_Game3& board) : mBoard(board) {}

    void FireTutorialEvent(int key) override;
    void ResetRush() override;
    void OnMaterialTaken() override;
    bool IsFreezeRunning() override;
    // The board's upgrade catalogue, in the flags of the loaded level's mode.
    bool HasUpgrade(std::string_view object, std::string_view name) override;

private:
    const KtBoard_Game3& mBoard;
};
