#pragma once

// The panels around a level that live on the board as its children: the upgrade shop, the
// briefing before the level and the two debriefings after it. The board does not build them
// itself: whoever owns the screens around a level does, through a maker the board calls while it
// is being constructed, so the panels come into being, and join the board, in a fixed place
// among the board's own widgets (the shop after the HUD, the others after the mini-game; all of
// them are added before the cutscene player).

#include "game/shell/XmlHelpers.h"

class KtBoard_Game3;
class KtCandyWidget;
struct KtUiServices;

struct LevelPanels
{
    KtCandyWidget* shop = nullptr;              // the board's child "upgrade"
    KtCandyWidget* briefing = nullptr;          // "briefingdlg"
    KtCandyWidget* debriefing = nullptr;        // "debriefing_dialog"
    KtCandyWidget* failureDebriefing = nullptr; // "debriefing_dialog_fail"
};

class LevelPanelMaker
{
public:
    virtual ~LevelPanelMaker() = default;

    // Called once from the board's constructor, after its HUD and before its mini-game: builds
    // the menus of a level from the root of "cfg\ui.xml", the pause menu (which the maker keeps;
    // it does not lie on the board) and then the upgrade shop, which it returns with the board as
    // its parent (null: none). The default builds neither.
    virtual KtCandyWidget* MakeMenus(KtBoard_Game3& board, const KtUiServices* services, XmlNode uiRoot)
    {
        return nullptr;
    }

    // Called once from the board's constructor, after its mini-game: builds the briefing and the
    // two debriefings, in this order, with the board as their parent. The board adds the ones
    // that are not null and deletes them with itself. The default builds none: the board then
    // plays without them.
    virtual LevelPanels MakeDialogs(KtBoard_Game3& board, const KtUiServices* services, XmlNode uiRoot)
    {
        return {};
    }
};
