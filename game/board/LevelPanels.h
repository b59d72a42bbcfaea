#pragma once

// The panels around a level that live on the board as its children: the upgrade shop, the
// briefing before the level and the two debriefings after it. The board does not build them
// itself: whoever owns the screens around a level does, through a maker the board calls while it
// is being constructed, so the panels come into being, and join the board, in a fixed place
// among the board's own widgets (after the cutscene player is made, before it is added).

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

    // Called once from the board's constructor: builds the panels with the board as their
    // parent, in the order of LevelPanels, from the root of "cfg\ui.xml". The board adds the
    // ones that are not null and deletes them with itself. The default builds none: the board
    // then plays without its panels.
    virtual LevelPanels MakePanels(KtBoard_Game3& board, const KtUiServices* services, XmlNode uiRoot)
    {
        return {};
    }
};
