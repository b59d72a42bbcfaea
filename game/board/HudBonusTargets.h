#pragma once

// The HUD's side of the chain bonuses: the happy bonus's ghosts and smiles, the cleaning display
// and the freeze display. The rest of the targets keep their defaults (nothing).

#include "game/board/BonusTargets.h"
#include "game/board/KBoard_Hud.h"

class HudBonusTargets : public BonusTargets
{
public:
    void SetHud(KBoard_Hud* hud) { mHud = hud; }

    void ShowHappyBonus() override
    {
        if (mHud)
            mHud->ShowHappyBonus();
    }
    void ShowCleaningBonus() override
    {
        if (mHud)
            mHud->ShowCleaningBonus();
    }
    void ShowFreeze(float seconds) override
    {
        if (mHud)
            mHud->ShowFreeze(seconds);
    }

private:
    KBoard_Hud* mHud = nullptr;
};
