#pragma once

// The HUD's side of the tutorial: its hint dialogs, its tutorial panel and its curtain. The
// mini-game's, the rush counter's and the customers' parts keep their defaults (nothing) until
// their owners take them over.

#include "game/board/KBoard_Hud.h"
#include "game/board/TutorialTargets.h"

class HudTutorialTargets : public TutorialTargets
{
public:
    void SetHud(KBoard_Hud* hud) { mHud = hud; }

    void ShowHint(const std::string& name, bool on) override
    {
        if (mHud)
            mHud->ShowHint(name, on);
    }
    void HideAllHints() override
    {
        if (mHud)
            mHud->HideAllHints();
    }
    void ShowTutorialPanel(bool on) override
    {
        if (mHud)
            mHud->ShowTutorialPanel(on);
    }
    void SetCurtainVisible(bool on) override
    {
        if (KtCandyWidget* curtain = mHud ? mHud->GetTutorialCurtain() : nullptr)
            curtain->SetVisible(on);
    }
    void SetCurtainAlpha(float alpha) override
    {
        if (KtCandyWidget* curtain = mHud ? mHud->GetTutorialCurtain() : nullptr)
            curtain->SetAlpha(alpha);
    }

private:
    KBoard_Hud* mHud = nullptr;
};
