#pragma once

// The board's answers to the floor's questions about the level's rules until the tutorial
// director and the bonus rush counter exist: every tutorial event and item is allowed, nothing
// is bought or frozen, and every call that reports something is written to the play trace
// ("rules tutorial event N", "rules rush reset", "rules rush count").

#include "game/floor/LevelRules.h"

class BoardLevelRules : public LevelRules
{
public:
    void FireTutorialEvent(int key) override;
    void ResetRush() override;
    void OnMaterialTaken() override;
};
