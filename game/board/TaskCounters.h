#pragma once

// The level's tasks besides its money goals: no customer walks out (type 0), no worker breaks
// down (type 1), the expert goal (type 2), every mini-game chain counter collected (type 3), and
// all four together (type 4). The counters come from the level's "achparams", one per
// mini-game kind (coin, happy, clean, speed, ice); each collected chain of a kind counts its
// counter down to 0. They stay until the next career level loads them again, so a survival run
// keeps the last career level's counters.
//
// The sound of a finished counter and the HUD's task icons are the board's: it hands over the
// two calls.

#include "game/shell/XmlHelpers.h"

#include <array>
#include <functional>

class TaskCounters
{
public:
    static constexpr int kKindCount = 5;

    struct Hooks
    {
        std::function<void()> taskComplete; // a counter has just reached 0 ("task_complete")
        std::function<void()> iconsChanged; // the HUD redraws its task icons
    };

    TaskCounters() = default;
    explicit TaskCounters(Hooks hooks) : mHooks(std::move(hooks)) {}

    void SetHooks(Hooks hooks) { mHooks = std::move(hooks); }

    // Every counter 0, then the level element's "achparams" read into loaded and remaining. A
    // missing element or attribute logs one "WARNING: " line and leaves its counters 0; a negative
    // counter reads as 0 with one "WARNING: " line.
    void Load(XmlNode level);

    // Both flags true (at level start).
    void ResetFlags();
    void FailNoWalkouts() { mNoWalkout = false; }
    void FailNoBreakdowns() { mNoBreakdown = false; }

    // A collected chain of the kind: a counter above 0 goes down by 1 (taskComplete when it
    // reaches 0); the icons are redrawn in every case.
    void CountDown(int kind);
    // Remaining = loaded again; the icons are redrawn.
    void Restart();

    // Every remaining counter is 0 or less.
    bool AllCountersDone() const;
    // The task of the type; money and expertGoal are the board's values at the moment of asking.
    // An unknown type is not done.
    bool IsTaskDone(int type, int money, int expertGoal) const;

    bool NoWalkout() const { return mNoWalkout; }
    bool NoBreakdown() const { return mNoBreakdown; }
    // 0 for a kind outside 0..4.
    int GetLoaded(int kind) const;
    int GetRemaining(int kind) const;

private:
    Hooks mHooks;
    bool mNoWalkout = false;
    bool mNoBreakdown = false;
    std::array<int, kKindCount> mLoaded{};
    std::array<int, kKindCount> mRemaining{};
};
