#pragma once

// What the concrete board asks of the head-up display during a level: showing and hiding it, its
// reset at level start, the survival lives, the tutorial panel, the goal and expert splashes and
// the splashes that end a level. The HUD dialog implements it; without one the board uses this
// default, which shows nothing and writes each call to the play trace ("hud <call>").

#include <string>

class KtCandyWidget;

class LevelHud
{
public:
    virtual ~LevelHud() = default;

    virtual void Show();
    virtual void Hide();
    // Level start: the HUD's parts as a new level of the mode needs them.
    virtual void Reset(bool survival);
    virtual void SetLives(int lives);
    virtual void HideTutorialPanel();
    // The splashes, bonus overlays and hints that only last a while go.
    virtual void HideTransientParts();
    virtual void ShowGoalSplash();
    virtual void ShowExpertSplash();
    // The splash of that name ("success_splash", "fail_splash", "surv_end_splash"), or null.
    virtual KtCandyWidget* FindSplash(const std::string& name);
};
