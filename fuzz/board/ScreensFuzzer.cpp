// Reads the input as "cfg\ui.xml" and builds every screen of the menu book and the level from
// it, headless and without the application: the main menu, options, help, hi-scores, the pause
// menu, the survival chooser, the upgrade shop, the menu background, the load screen and the
// splash. Each one is shown and hidden once, then they are deleted.
#include "game/board/KtBoard_Help.h"
#include "game/board/KtBoard_HiScores.h"
#include "game/board/KtBoard_LoadScreen.h"
#include "game/board/KtBoard_MainMenu.h"
#include "game/board/KtBoard_Menu.h"
#include "game/board/KtBoard_Options.h"
#include "game/board/KtBoard_PauseMenu.h"
#include "game/board/KtBoard_Shop.h"
#include "game/board/KtBoard_Splash.h"
#include "game/board/KtBoard_SurvivalChooser.h"
#include "game/shell/XmlHelpers.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XmlDocument document;
    if (!document.load_buffer(data, size))
        return 0;
    const XmlNode root = document.child("root") ? document.child("root") : document.first_child();
    if (!root)
        return 0;
    std::vector<std::unique_ptr<KtDialog>> screens;
    screens.push_back(std::make_unique<KtBoard_MainMenu>(nullptr, nullptr, root));
    screens.push_back(std::make_unique<KtBoard_Options>(nullptr, nullptr, root));
    screens.push_back(std::make_unique<KtBoard_Help>(nullptr, nullptr, root));
    screens.push_back(std::make_unique<KtBoard_HiScores>(nullptr, nullptr, root));
    screens.push_back(std::make_unique<KtBoard_EscapeMenu>(nullptr, nullptr, root));
    screens.push_back(std::make_unique<KtBoard_Survival>(nullptr, nullptr, root));
    screens.push_back(std::make_unique<KtBoard_Upgrade>(nullptr, nullptr, root));
    screens.push_back(std::make_unique<KtBoard_Menu>(nullptr, nullptr, root));
    screens.push_back(std::make_unique<KtBoard_LoadScreen>(nullptr, root));
    screens.push_back(std::make_unique<KtBoard_Splash>(nullptr, nullptr, root));
    for (const std::unique_ptr<KtDialog>& screen : screens) {
        screen->Show();
        screen->Update();
        screen->Hide();
        screen->Update();
    }
    return 0;
}
