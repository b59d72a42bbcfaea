#pragma once

// The Escape key during a level: it opens the escape menu when no screen of the level is open,
// and otherwise closes the escape menu and the briefing (the upgrade shop, the cutscene player
// and the debriefings stay: they close by their own buttons).

class KtCandyWidget;

struct LevelScreens
{
    KtCandyWidget* upgradeShop = nullptr;
    KtCandyWidget* cutscenePlayer = nullptr;
    KtCandyWidget* escapeMenu = nullptr;
    KtCandyWidget* briefing = nullptr;
    KtCandyWidget* debriefing = nullptr;
    KtCandyWidget* failureDebriefing = nullptr;
};

// Missing screens count as closed. Only open screens are hidden, so a screen that gives back a
// pause count when it hides never gives one it did not take.
void HandleLevelEscape(const LevelScreens& screens);
