#pragma once

// What the career and survival bookkeeping shows on screens owned by others: the HUD's upgrade
// button, lives and goal splash, the "upgrade" notice, the upgrade shop, the career map's record
// update, the debriefings (and their going on after the finishing cutscene) and the screens
// after a survival run. The board calls these; the defaults write what would be shown to the
// play trace ("career ..."), apply the career record without a screen, and open no shop, so a
// board without those screens keeps running.

#include "game/board/CareerRecord.h"

#include <string>

class ProfileStore;
class TextVarTable;

class CareerScreens
{
public:
    virtual ~CareerScreens() = default;

    // The HUD.
    virtual void ShowUpgradeButton(bool show);
    virtual void SetLives(int lives);
    virtual void ShowGoalSplash();

    // The one-button message box with this key; returns once it is answered.
    virtual void RunMessage(const char* key);
    // Shows the upgrade shop; false when there is none (the board then goes on to the result as
    // if the shop had closed).
    virtual bool ShowUpgradeShop();

    // The career map's record update of a finished career level. An override must apply
    // RecordCareerResult (store, result, textVars) exactly once; the default does only that.
    virtual void RecordLevelResult(ProfileStore& store, const CareerLevelResult& result,
                                   TextVarTable& textVars);
    // The debriefing after a career level: the success variant for codes 0 and 1, the failure
    // variant for 2 and 3.
    virtual void ShowDebriefing(int code);
    // The level's finishing cutscene, which the debriefing started, has ended: the debriefing
    // goes on to the next level. The default does nothing.
    virtual void FinishingCutsceneEnded() {}
    // After a survival run: the board hidden, the menu background shown, then the hi-scores
    // screen when the run took row 0..13, else the survival chooser.
    virtual void ShowSurvivalResult(int row);
    // A level chosen on the career map (or, with survival, on the survival chooser) could not be
    // loaded: the screen it was chosen on comes back and the player is told that the game's data
    // is damaged (error names the document).
    virtual void ShowLevelLoadFailure(bool survival, const std::string& error);
};
