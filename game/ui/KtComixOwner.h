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

    // One pause count of the board, taken when the player shows.
    virtual void Pause() = 0;
    // That pause count returned, when the player hides.
    virtual void Resume() = 0;
    // After the level's start cutscene.
    virtual void ShowBriefing() = 0;
    // The name of the current level's start cutscene.
    virtual std::string GetStartComixName() const = 0;
    // After any other cutscene: the next level of the career (the debriefing's
    // PlayNextLevel(false)).
    virtual void ContinueCareer() = 0;
    // A confirmation or message box of the game is open.
    virtual bool IsBoxRunning() const = 0;
};
