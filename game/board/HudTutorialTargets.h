#pragma once

// The HUD's side of the tutorial: its hint dialogs, its tutorial panel and its curtain; the
// mini-game's and the rush counter's parts stay the board's.

#include "game/board/KBoard_Hud.h"
#include "game/board/BoardTutorialTargets.h"

class HudTutorialTargets : public BoardTutorialTargets
{
public:
    explicit HudTutorialTargets(KtBoard_Game3& board) : BoardTutorialTargets(board) {}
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
