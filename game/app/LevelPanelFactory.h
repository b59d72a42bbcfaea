#pragma once

// The application's maker of the panels around a level: the pause menu and the upgrade shop after
// the board's HUD, the briefing and the two debriefings after its mini-game, each group in this
// order while the board is constructed (the pause menu lies outside the board; the application
// adds it above the board). It writes their typed pointers
// into the application's screens and links the debriefings to the board, to the career map and
// to the menus.

#include "game/board/LevelPanels.h"

#include <functional>

class BoardLevel;
class KtBoard_Career;
class ScreensHost;
struct GameScreens;

class LevelPanelFactory final : public LevelPanelMaker
{
public:
    // screens: where the typed panels are written (they stay there until the board goes).
    // level: what the panels see of the board; it is bound to the board being built.
    // host: what the pause menu reaches of the application.
    // careerMap and showMenus: what the debriefings lead on to.
    LevelPanelFactory(GameScreens& screens, BoardLevel& level, ScreensHost* host,
                      std::function<KtBoard_Career*()> careerMap, std::function<void()> showMenus);

    KtCandyWidget* MakeMenus(KtBoard_Game3& board, const KtUiServices* services, XmlNode uiRoot) override;
    LevelPanels MakeDialogs(KtBoard_Game3& board, const KtUiServices* services, XmlNode uiRoot) override;

private:
    GameScreens& mScreens;
    BoardLevel& mLevel;
    ScreensHost* mHost;
    std::function<KtBoard_Career*()> mCareerMap;
    std::function<void()> mShowMenus;
};
