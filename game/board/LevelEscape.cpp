#include "game/board/LevelEscape.h"

#include "game/ui/KtCandyWidget.h"

namespace {

bool IsOpen(const KtCandyWidget* screen)
{
    return screen && screen->mVisible;
}

void Close(KtCandyWidget* screen)
{
    if (IsOpen(screen))
        screen->Hide();
}

} // namespace

void HandleLevelEscape(const LevelScreens& screens)
{
    const KtCandyWidget* all[] = {screens.upgradeShop, screens.cutscenePlayer, screens.escapeMenu,
                                  screens.briefing,    screens.debriefing,     screens.failureDebriefing};
    bool anyOpen = false;
    for (const KtCandyWidget* screen : all)
        anyOpen = anyOpen || IsOpen(screen);
    if (!anyOpen) {
        if (screens.escapeMenu)
            screens.escapeMenu->Show();
        return;
    }
    // An open debriefing stays: hiding it without its buttons would leave a finished level with
    // no way on but the escape menu.
    Close(screens.escapeMenu);
    Close(screens.briefing);
}
