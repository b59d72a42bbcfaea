// Reads the input as "cfg\ui.xml", with pointer input after the first form feed (0x0C), and
// builds every screen of the menu book and the level from it, headless and without the
// application: the main menu, options, help, hi-scores, the pause menu, the survival chooser,
// the upgrade shop, the menu background, the load screen and the splash. Each one is put under
// a widget manager, shown, stepped and drawn; then the pointer moves over it (three bytes an
// event: its kind, and x and y scaled to the screen; without input, a grid over the screen),
// with wheel turns and steps between, and it is hidden, stepped again and deleted. Presses of
// buttons and keys act on the application, which this target does not have.
#include "fuzz/common/UiFuzzWorld.h"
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
#include <cstring>
#include <memory>
#include <vector>

namespace {

using FuzzUi::World;

// Plays the input bytes as pointer moves, wheel turns and steps on the widget manager.
void PlayInput(World& world, const uint8_t* input, size_t size)
{
    for (size_t i = 0; i + 2 < size && i < 3 * 96; i += 3) {
        const int x = input[i + 1] * 4;
        const int y = input[i + 2] * 3;
        switch (input[i] % 3) {
        case 0:
            world.manager.MouseMove(x, y);
            break;
        case 1:
            world.manager.MouseWheel(int(input[i + 1]) - 128);
            break;
        default:
            FuzzUi::Step(world, 1 + input[i + 1] % 40);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World world;
    const void* cut = std::memchr(data, '\f', size);
    const size_t documentSize = cut ? size_t(static_cast<const uint8_t*>(cut) - data) : size;
    const uint8_t* input = cut ? data + documentSize + 1 : nullptr;
    const size_t inputSize = cut ? size - documentSize - 1 : 0;

    XmlDocument document;
    if (!document.load_buffer(data, documentSize))
        return 0;
    const XmlNode root = document.child("root") ? document.child("root") : document.first_child();
    if (!root)
        return 0;
    const KtUiServices* services = &world.services;
    std::vector<std::unique_ptr<KtDialog>> screens;
    screens.push_back(std::make_unique<KtBoard_MainMenu>(nullptr, services, root));
    screens.push_back(std::make_unique<KtBoard_Options>(nullptr, services, root));
    screens.push_back(std::make_unique<KtBoard_Help>(nullptr, services, root));
    screens.push_back(std::make_unique<KtBoard_HiScores>(nullptr, services, root));
    screens.push_back(std::make_unique<KtBoard_EscapeMenu>(nullptr, services, root));
    screens.push_back(std::make_unique<KtBoard_Survival>(nullptr, services, root));
    screens.push_back(std::make_unique<KtBoard_Upgrade>(nullptr, services, root));
    screens.push_back(std::make_unique<KtBoard_Menu>(nullptr, services, root));
    screens.push_back(std::make_unique<KtBoard_LoadScreen>(services, root));
    screens.push_back(std::make_unique<KtBoard_Splash>(nullptr, services, root));
    for (const std::unique_ptr<KtDialog>& screen : screens) {
        world.manager.AddChild(screen.get());
        screen->Show();
        FuzzUi::Step(world, 8);
        if (input) {
            PlayInput(world, input, inputSize);
        } else {
            for (int y = 4; y < 768; y += 48)
                for (int x = 4; x < 1024; x += 64)
                    world.manager.MouseMove(x, y);
        }
        FuzzUi::Step(world, 2);
        screen->Hide();
        FuzzUi::Step(world, 8);
        world.manager.MouseExit(0, 0);
        world.manager.RemoveChild(screen.get());
    }
    return 0;
}
