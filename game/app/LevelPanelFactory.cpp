/*
 * Builds a level's panels in two steps while the board is being constructed, and records each one
 * in the application's screens. Both steps first bind the shared level to that board; the second
 * also gives the two debriefings one set of callbacks into the board, the career map and the
 * menus.
 */
#include "game/app/LevelPanelFactory.h"

#include "game/app/BoardLevel.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/GameScreens.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"

#include <string>
#include <utility>

LevelPanelFactory::LevelPanelFactory(GameScreens& screens, BoardLevel& level, ScreensHost* host,
                                     std::function<KtBoard_Career*()> careerMap, std::function<void()> showMenus)
    : mScreens(screens), mLevel(level), mHost(host), mCareerMap(std::move(careerMap)),
      mShowMenus(std::move(showMenus))
{
}

KtCandyWidget* LevelPanelFactory::MakeMenus(KtBoard_Game3& board, const KtUiServices* services, XmlNode uiRoot)
{
    // The panels take their parent from the level while they are built.
    mLevel.SetBoard(&board);
    mScreens.pauseMenu = new KtBoard_EscapeMenu(mHost, services, uiRoot);
    mScreens.shop = new KtBoard_Upgrade(&mLevel, services, uiRoot);
    return mScreens.shop;
}

LevelPanels LevelPanelFactory::MakeDialogs(KtBoard_Game3& board, const KtUiServices* services, XmlNode uiRoot)
{
    // Bound again here, so this step does not depend on MakeMenus having run first.
    mLevel.SetBoard(&board);
    // The board is still being constructed: the links only keep it, and ask it once it plays.
    KtDebriefingLinks links;
    // The lambdas hold the board by reference, so they must not be called once it is destroyed.
    links.finishCutscene = [&board] { return board.GetOnFinishComix(); };
    links.vipLost = [&board] { return board.IsVipLost(); };
    links.playCutscene = [&board](const std::string& name) { board.PlayBoardCutscene(name); };
    // Money and expert goal are read at the call, so the answer follows the board's current state,
    // not its values during construction.
    links.taskDone = [&board](int type) {
        return board.GetTaskCounters().IsTaskDone(type, board.GetMoney(), board.GetGoals().expertGoal);
    };
    links.careerMap = mCareerMap;
    links.showMenus = mShowMenus;
    mScreens.briefing = new KtBoard_Briefing(&mLevel, services, uiRoot);
    mScreens.debriefing = new KtBoard_Debriefing(&mLevel, services, uiRoot, false, links);
    mScreens.failureDebriefing = new KtBoard_Debriefing(&mLevel, services, uiRoot, true, links);
    return {nullptr, mScreens.briefing, mScreens.debriefing, mScreens.failureDebriefing};
}
