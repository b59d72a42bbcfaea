#pragma once

// What the HUD asks of the board around it: the money and the normal goal for the goal display,
// the stage progress for the clocks, whether a survival upgrade offer waits, the task counters
// for the task panel, and where its buttons lead (the escape menu, the upgrade shop, skipping the
// tutorial). The defaults answer as a board without a level would and do nothing, so a HUD
// without a board (tools, tests) keeps working.

class TaskCounters;

class HudBoardLink
{
public:
    virtual ~HudBoardLink() = default;

    virtual int GetMoney() const { return 0; }
    virtual int GetNormalGoal() const { return 0; }
    // 0..1: how far the day (career) or the stage (survival) has gone.
    virtual float GetStageProgress() const { return 0.0f; }
    // A survival upgrade offer waits to be taken to the shop.
    virtual bool IsUpgradeOfferPending() const { return false; }
    // Null: every counter reads 0.
    virtual const TaskCounters* GetTaskCounters() const { return nullptr; }

    // The money fell back under the normal goal: the goal may be announced again.
    virtual void ClearGoalReached() {}
    virtual void ShowEscapeMenu() {}
    virtual void ShowUpgradeShop() {}
    virtual void SkipTutorial() {}
};
