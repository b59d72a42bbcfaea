#pragma once

// The application's maker of the panels around a level: the upgrade shop, the briefing and the
// two debriefings, built as children of the board while the board is constructed. It writes
// their typed pointers into the application's screens and links the debriefings to the board,
// to the career map and to the menus.

#include "game/board/LevelPanels.h"

#include <functional>

class BoardLevel;
class KtBoard_Career;
struct GameScreens;

class LevelPanelFactory final : public LevelPanelMaker
{
public:
    // screens: where the typed panels are written (they stay there until the board goes).
    // level: what the panels see of the board; it is bound to the board being built.
    // careerMap and showMenus: what the debriefings lead on to.
    LevelPanelFactory(GameScreens& screens, BoardLevel& level, std::function<KtBoard_Career*()> careerMap,
                      std::function<void()> showMenus);

    LevelPanels MakePanels(KtBoard_Game3& board, const KtUiServices* services, XmlNode uiRoot) override;

private:
    GameScreens& mScreens;
    BoardLevel& mLevel;
    std::function<KtBoard_Career*()> mCareerMap;
    std::function<void()> mShowMenus;
};
