#pragma once
// What the screens around a level ask of the level being played: the panels take the board as
// their parent and pause it while open, the book starts, restarts and leaves levels. Every method
// has a default (nothing happens, nothing is playing), so a screen whose owner has no level
// keeps working.
class KtCandyWidget;

class PlayedLevel
{
public:
    virtual ~PlayedLevel() = default;

    // The board's widget: the parent of the level's panels and where the focus goes back to.
    virtual KtCandyWidget* GetWidget() { return nullptr; }
    // The level number (a survival run's is its cafe) and whether it is a survival run.
    virtual int GetLevel() const { return 0; }
    virtual bool IsSurvival() const { return false; }
    // Whether a level is being played (paused or not).
    virtual bool IsPlaying() const { return false; }
    // One pause per call; the level runs again once every pause is resumed.
    virtual void Pause() {}
    virtual void Resume() {}
    // The board goes, with its hide effect.
    virtual void Hide() {}
    // Starts a career level or a survival run (its cafe as the level).
    virtual void Start(int /*level*/, bool /*survival*/) {}
    // Puts the board above every other screen (the career map does before a start).
    virtual void RaiseToTop() {}
    // Starts the current level again.
    virtual void Restart() {}
    // Ends the play of the current level.
    virtual void StopPlaying() {}
    // The level is over and its end splash shows, the finish not yet run: its result is kept
    // now, as the finish would keep it (the pause menu leaves such a level, and the finish
    // then never runs). Nothing at any other time.
    virtual void KeepEndedResult() {}
    // The player restarted or left the level from the pause menu.
    virtual void SetAbandoned(bool /*abandoned*/) {}
    virtual bool IsAbandoned() const { return false; }
};
