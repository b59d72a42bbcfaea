#pragma once

// The HUD's questions answered by the concrete board: its money, normal goal and stage progress,
// and the goal flag it clears. What other owners provide (the task counters, the pending upgrade
// offers, the escape menu, the upgrade shop, the tutorial's skip) is handed in here; until it is,
// the HUD sees no counters and no offer, and those buttons do nothing.

#include "game/board/HudBoardLink.h"

#include <functional>

class KtBoard_Game3;

class BoardHudLink : public HudBoardLink
{
public:
    explicit BoardHudLink(KtBoard_Game3& board) : mBoard(board) {}

    int GetMoney() const override;
    int GetNormalGoal() const override;
    float GetStageProgress() const override;
    bool IsUpgradeOfferPending() const override { return upgradeOfferPending && upgradeOfferPending(); }
    const TaskCounters* GetTaskCounters() const override { return taskCounters; }
    void ClearGoalReached() override;
    void ShowEscapeMenu() override
    {
        if (showEscapeMenu)
            showEscapeMenu();
    }
    void ShowUpgradeShop() override
    {
        if (showUpgradeShop)
            showUpgradeShop();
    }
    void SkipTutorial() override
    {
        if (skipTutorial)
            skipTutorial();
    }

    const TaskCounters* taskCounters = nullptr;
    std::function<bool()> upgradeOfferPending;
    std::function<void()> showEscapeMenu;
    std::function<void()> showUpgradeShop;
    std::function<void()> skipTutorial;

private:
    KtBoard_Game3& mBoard;
};
