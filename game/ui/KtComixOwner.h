#pragma once

// What the cutscene player asks of the game board that owns it: a pause while it shows, the
// briefing after the level's start cutscene, the career going on after any other one, and
// whether a confirmation or message box is open (the cutscene clock stands still then). The
// board implements it; without an owner the player skips these calls.

#include <string>

class KtComixOwner
{
public:
    virtual ~KtComixOwner() = default;

    // An owner that leaves a method out takes no pause, has no briefing, no start cutscene and
    // no career to go on with, and never has a box open.

    // One pause count of the board, taken when the player shows.
    virtual void Pause() {}
    // That pause count returned, when the player hides.
    virtual void Resume() {}
    // After the level's start cutscene.
    virtual void ShowBriefing() {}
    // The name of the current level's start cutscene.
    virtual std::string GetStartComixName() const { return {}; }
    // After any other cutscene: the next level of the career (the debriefing's
    // PlayNextLevel(false)).
    virtual void ContinueCareer() {}
    // A confirmation or message box of the game is open.
    virtual bool IsBoxRunning() const { return false; }
};
