#pragma once

// What the tutorial director reaches that other owners provide: the HUD's hint dialogs, its
// tutorial panel and its curtain ("tutor_reset_widget"), the mini-game's conveyor and the board's
// rush counter. The defaults do nothing, so a board without those owners still runs its scripts
// (a hint or token the data lacks does nothing either).

#include <string>

class TutorialTargets
{
public:
    virtual ~TutorialTargets() = default;

    // The HUD's hint dialog of that name is shown (on) or hidden; an unknown name does nothing.
    virtual void ShowHint(const std::string& /*name*/, bool /*on*/) {}
    // Every hint dialog of the HUD is hidden.
    virtual void HideAllHints() {}
    // The HUD's tutorial panel ("skip_tutorial_dlg", with the skip button).
    virtual void ShowTutorialPanel(bool /*on*/) {}
    // The curtain's visible flag, set directly (no show or hide effect), and its alpha 0..1.
    virtual void SetCurtainVisible(bool /*on*/) {}
    virtual void SetCurtainAlpha(float /*alpha*/) {}

    // The mini-game: the button of the conveyor's n-th token (1 at the front) is enabled;
    // every token's button is enabled; every token is removed at once and nothing is pending.
    virtual void TriggerToken(int /*position*/) {}
    // The running script's forced tokens not yet handed out go on the conveyor at once,
    // disabled, at the back.
    virtual void AddForcedTokens() {}
    virtual void ReleaseTokens() {}
    virtual void ClearMiniGame() {}

    // The rush counter's timer becomes 0 (the count stays).
    virtual void ClearRushTimer() {}
};
