// Reads the input as "cfg\ui.xml", with the player's input after the first form feed (0x0C),
// and builds one screen of the menu book or the level from it on the real application: the
// first dialog of the document that names one of the main menu (with its players list and name
// prompt), options, help, hi-scores, the pause menu, the survival chooser, the upgrade shop, the
// menu background, the load screen or the splash. A document of one screen is a few kilobytes
// where the whole ui.xml is 130, and an input plays at most 160 steps of the application. The
// application is the game's own, started once per process headless on SDL's dummy drivers with
// the built sample archives (the play harness: fake clock, profile file in memory, fixed 10 ms
// steps) and given a player, so no name prompt holds the screen's input: the fuzzed screen's
// buttons and keys reach the real handlers: profiles are created, chosen and deleted, the
// application's own options, help and hi-scores open, the quit question is asked.
// The screen is put under the application's widget manager, shown and stepped; then the input
// plays on it through the window procedure, three bytes an event: its kind, and two operands
// (x and y scaled to the screen for the pointer, a key or a character, a step count). Without
// input, a grid of clicks goes over the screen and a few keys are pressed. The screen is drawn
// once after the input, alone. Questions that open are answered yes or no in turn. The screen is
// hidden, stepped (a page turn of the book runs to its end), removed and deleted, and the
// application is put back in its menu with a bounded list of players. The application keeps
// what it caches between inputs, so run it with -detect_leaks=0: libFuzzer would otherwise run
// most inputs twice to look for leaks.
// A new player has nothing to buy, so a shop shows no offers. An input for the shop may carry a
// third part, after a second form feed: the player who shops. A profile is made from it through
// the application's profile store (the newest day reached, the upgrades already bought, the days
// before with their best takings), that day is started on the board with the day's takings so
// far, and the fuzzed shop opens over it with the offers the board makes: its offer buttons buy
// and un-buy them on the board, and its closing hands on to the day's result, as after a won day.
// The application then goes back to its menu as the result's menu button takes it, and the
// profile is deleted.
#include "engine/widgets/WidgetManager.h"
#include "fuzz/common/ScratchFolder.h"
#include "game/app/KtConfirmBoxes.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_LoadScreen.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/KtBoard_Splash.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/screens/ScreensHost.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/RecordingSoundLibrary.h"
#include "game/shell/XmlHelpers.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using PlayTest::PlayHarness;
using namespace Kesto::Platform;

// The keys a player can press on the screens: letters and digits for the name field, the
// editing and moving keys, Enter, Escape, Space and Tab.
const int kKeys[] = {'A', 'Z', '0', VK_BACK, VK_DELETE, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME,
                     VK_END, VK_RETURN, VK_ESCAPE, VK_SPACE, VK_TAB, VK_F1, VK_PRIOR, VK_NEXT};

// The application, started once: the splash skipped, the main menu showing (with no player yet
// it asks for a name).
PlayHarness& Application()
{
    static PlayHarness* harness = [] {
        // The harness works in a folder of its own; libFuzzer's relative paths keep their meaning.
        const std::filesystem::path previous = std::filesystem::current_path();
        PlayTest::PlayOptions options;
        options.traceScreens = false;
        // The main loop does not draw, so the steps of an input stay quick: the screen is drawn
        // whole once the input has played on each fuzzed screen.
        options.drawScreen = false;
        // Pictures are decoded once per process, also those a started day loads again.
        options.shareDecodedImages = true;
        // Never destroyed: the process ends with it.
        auto* made = new PlayHarness(options);
        made->Start();
        made->SkipSplash();
        // The quit question is answered no, so the application never ends under the fuzzer.
        made->Engine().useRealQuestion = false;
        // Other questions are answered in turn, yes and no.
        made->AddUpdateHook([made] {
            static int asked = 0;
            for (const Kesto::Widget* box : {static_cast<const Kesto::Widget*>(GetConfirmBox()),
                                             static_cast<const Kesto::Widget*>(GetMessageBox())})
                if (box && box->mVisible && made->PendingAnswers() == 0)
                    made->AnswerBoxes({++asked % 2});
        });
        made->Steps(20);
        // A player, so the first start's name prompt holds no screen's input.
        made->TypeText(u"Fuzz");
        made->PressKey(VK_RETURN);
        made->Steps(20);
        // A day a pause menu restarts loads at once, as the shopper's days do.
        made->Board()->SetSynchronousLoading(true);
        // Nothing reads the trace's sounds: the sound library's record is cleared with every
        // input instead of being copied whole for every trace line.
        made->Trace().WatchSounds(nullptr);
        std::filesystem::current_path(previous);
        return made;
    }();
    return *harness;
}

Kesto::WidgetManager& Manager(PlayHarness& app)
{
    return *Kesto::WidgetManager::OfApp(&app.Engine());
}

// Plays the input bytes on the application: pointer moves, left and right clicks, wheel turns,
// keys, typed characters and steps.
// A step of the whole application costs about half a millisecond in the fuzz build: an input
// plays at most this many (1.6 s of game time, two page turns of the book), so an input stays
// within a few tens of milliseconds.
constexpr int kMaxInputSteps = 160;

void PlayInput(PlayHarness& app, const uint8_t* input, size_t size)
{
    int budget = kMaxInputSteps;
    const auto steps = [&app, &budget](int count) {
        count = std::min(count, budget);
        budget -= count;
        if (count > 0)
            app.Steps(count);
    };
    for (size_t i = 0; i + 2 < size && i < 3 * 48; i += 3) {
        const int x = input[i + 1] * 4;
        const int y = input[i + 2] * 3;
        switch (input[i] % 7) {
        case 0:
            app.MoveMouse(x, y);
            break;
        case 1:
        case 2:
            app.Click(x, y);
            break;
        case 3:
            app.RightClick(x, y);
            break;
        case 4:
            app.PressKey(kKeys[input[i + 1] % std::size(kKeys)]);
            break;
        case 5:
            app.TypeChar(char16_t(input[i + 1] | (input[i + 2] & 0x07) << 8));
            break;
        default:
            Manager(app).MouseWheel(int(input[i + 1]) - 128);
            steps(1 + input[i + 2] % 40);
            break;
        }
        // Three events a step: a step dispatches everything queued before it.
        if (i % 9 == 6)
            steps(1);
    }
    app.Step();
}

// Clicks a grid over the screen (a step a row), then presses a few keys.
void PlayGrid(PlayHarness& app)
{
    for (int y = 24; y < 768; y += 96) {
        for (int x = 32; x < 1024; x += 128)
            app.Click(x, y);
        app.Step();
    }
    for (const int key : {int('A'), int(VK_BACK), int(VK_RETURN), int(VK_ESCAPE)})
        app.PressKey(key);
    app.Steps(2);
}

// The application's book may be turning one of the fuzzed screen's pages (the hi-scores and
// options turn the book to themselves): the turn runs to its end before the screen is deleted,
// as in the game, where no screen goes away while the book turns.
void FinishPageTurn(PlayHarness& app)
{
    const KtBoard_MainMenu* menu = app.Engine().GetMainMenu();
    for (int step = 0; menu && menu->IsTurning() && step < 400; ++step)
        app.Step();
}

// Draws the fuzzed screen alone: the application's own screens are sample data, and drawing
// them whole with every input took half of the input's time.
void DrawScreenAlone(PlayHarness& app, const Kesto::Widget* screen)
{
    std::vector<Kesto::Widget*> hidden;
    for (Kesto::Widget* widget : Manager(app).GetChildren())
        if (widget != screen && widget->mVisible) {
            widget->mVisible = false;
            hidden.push_back(widget);
        }
    app.DrawFrame();
    for (Kesto::Widget* widget : hidden)
        widget->mVisible = true;
}

// The screens a document can hold, by the name of their dialog.
enum class Screen
{
    None,
    MainMenu,
    Options,
    Help,
    HiScores,
    Pause,
    Survival,
    Shop,
    Menu,
    LoadScreen,
    Splash
};

const std::pair<const char*, Screen> kScreenNames[] = {
    {"main_menu", Screen::MainMenu},     {"options", Screen::Options},
    {"help", Screen::Help},              {"hiscores", Screen::HiScores},
    {"escape_menu", Screen::Pause},      {"survival_menu", Screen::Survival},
    {"upgrade_menu", Screen::Shop},      {"global_bkg", Screen::Menu},
    {"menu_bg", Screen::Menu},           {"load_screen", Screen::LoadScreen},
    {"splash", Screen::Splash}};

// The screen of the document's first dialog that names one.
Screen FirstScreen(const XmlNode root)
{
    for (const XmlNode element : root.children("element")) {
        if (std::strcmp(element.attribute("type").value(), "ktdialog") != 0)
            continue;
        for (const auto& [name, screen] : kScreenNames)
            if (std::strcmp(element.attribute("name").value(), name) == 0)
                return screen;
    }
    return Screen::None;
}

std::unique_ptr<KtDialog> MakeScreen(Screen screen, KtEngine3& engine, const XmlNode root)
{
    ScreensHost* host = &engine.GetScreensHost();
    const KtUiServices* services = engine.GetUiServices();
    switch (screen) {
    case Screen::MainMenu:
        return std::make_unique<KtBoard_MainMenu>(host, services, root);
    case Screen::Options:
        return std::make_unique<KtBoard_Options>(host, services, root);
    case Screen::Help:
        return std::make_unique<KtBoard_Help>(host, services, root);
    case Screen::HiScores:
        return std::make_unique<KtBoard_HiScores>(host, services, root);
    case Screen::Pause:
        return std::make_unique<KtBoard_EscapeMenu>(host, services, root);
    case Screen::Survival:
        return std::make_unique<KtBoard_Survival>(host, services, root);
    case Screen::Shop: {
        auto shop = std::make_unique<KtBoard_Upgrade>(host->Level(), services, root);
        if (KtBoard_Upgrade* own = engine.GetUpgradeShop())
            shop->SetSource(&own->GetSource());
        return shop;
    }
    case Screen::Menu:
        return std::make_unique<KtBoard_Menu>(services, root);
    case Screen::LoadScreen:
        return std::make_unique<KtBoard_LoadScreen>(services, root);
    case Screen::Splash:
        return std::make_unique<KtBoard_Splash>(host, services, root);
    case Screen::None:
        break;
    }
    return nullptr;
}

// The player a shop input brings (its third part): the first byte picks the newest day reached
// (each of the career's days grants upgrades when won: odd days the cooks' and the heroine's,
// even days the cafe's look), the second is the day's takings so far (the goals lie between 68
// and 230), and the bits of the bytes after them mark the upgrades already bought, in the
// catalogue's order.
struct Shopper
{
    int day = 1;
    int takings = 0;
    std::array<uint8_t, kUpgradeFlagCount> bought{};
};

const char16_t kShopperName[] = u"Shopper";

Shopper ReadShopper(const uint8_t* part, size_t size)
{
    Shopper shopper;
    if (size > 0)
        shopper.day = 1 + part[0] % kCareerLevels;
    if (size > 1)
        shopper.takings = part[1];
    for (size_t flag = 0; flag < shopper.bought.size() && 2 + flag / 8 < size; ++flag)
        shopper.bought[flag] = (part[2 + flag / 8] >> (flag % 8)) & 1;
    return shopper;
}

// Makes the shopper's profile in the application's store, closes the book as the career map does
// and starts the shopper's newest day on the board; the day has the shopper's takings. False when
// the day does not come to play.
bool StartShopperDay(PlayHarness& app, const Shopper& shopper)
{
    KtEngine3& engine = app.Engine();
    engine.GetProfiles().CreateProfile(kShopperName, [&shopper](PlayerProfile& profile) {
        profile.progress = shopper.day;
        profile.upgrades = shopper.bought;
        // The days before were won with their goal's takings and a little more.
        for (int day = 1; day < shopper.day; ++day)
            profile.bestScores[size_t(day - 1)] = 200 + day;
    });
    if (KtBoard_MainMenu* book = engine.GetMainMenu())
        book->SetVisible(false);
    if (!app.StartLevel(shopper.day, false, 40))
        return false;
    app.Board()->AddMoney(shopper.takings);
    return true;
}

// Puts the application back in its menu. A day a shopper played (or a pause menu restarted)
// is left from its result as the result's menu button does, else as the pause menu's quit does;
// the result a shop hands on to also in the menu (no day played) is closed. The screens a press
// opened are closed, the shopper's profile is deleted and at most a few players stay.
void Restore(PlayHarness& app)
{
    KtEngine3& engine = app.Engine();
    KtBoard_Game3* board = app.Board();
    bool left = false;
    for (const bool failure : {false, true}) {
        KtBoard_Debriefing* result = engine.GetDebriefing(failure);
        if (result && result->mVisible && !left && board && board->mVisible) {
            result->ReturnToMenu();
            left = true;
        }
    }
    if (!left && board && (board->mVisible || board->IsPlaying() || board->IsLoading())) {
        // A restart's load (synchronous in the harness) has ended; the day it started is left.
        board->SetLevelAbandoned(true);
        board->Hide();
        if (KtBoard_Menu* menu = engine.GetMenu())
            menu->Show();
        if (KtBoard_MainMenu* book = engine.GetMainMenu())
            book->Show();
        board->StopPlaying();
        left = true;
    }
    for (KtCandyWidget* panel :
         std::initializer_list<KtCandyWidget*>{engine.GetDebriefing(false), engine.GetDebriefing(true),
                                               engine.GetBriefing(), engine.GetUpgradeShop()})
        if (panel && panel->mVisible) {
            panel->Hide();
            left = true;
        }
    if (left) {
        app.Steps(4);
        FinishPageTurn(app);
    }
    for (Kesto::Widget* screen :
         std::initializer_list<Kesto::Widget*>{engine.GetOptions(), engine.GetHelp(), engine.GetHiScores(),
                                               engine.GetCareerMap(), engine.GetSurvivalChooser(),
                                               engine.GetPauseMenu()})
        if (screen && screen->mVisible)
            screen->SetVisible(false);
    ProfileStore& profiles = engine.GetProfiles();
    std::vector<PlayerProfile> players;
    profiles.ListProfiles(players);
    for (size_t index = players.size(); index-- > 0;)
        if (players[index].GetName() == kShopperName)
            profiles.DeleteProfile(int(index));
    players.clear();
    profiles.ListProfiles(players);
    for (size_t count = players.size(); count > 4 && profiles.DeleteProfile(int(count) - 1); --count) {
    }
    app.Trace().Clear();
    app.Sound().ClearCalls();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayHarness& app = Application();
    const FuzzScratch::InFolder inPlayFolder(app.Folder().Path());
    const void* cut = std::memchr(data, '\f', size);
    const size_t documentSize = cut ? size_t(static_cast<const uint8_t*>(cut) - data) : size;
    const uint8_t* input = cut ? data + documentSize + 1 : nullptr;
    size_t inputSize = cut ? size - documentSize - 1 : 0;
    // The shopper's part, after a second form feed.
    const void* secondCut = input ? std::memchr(input, '\f', inputSize) : nullptr;
    const uint8_t* shopperPart = secondCut ? static_cast<const uint8_t*>(secondCut) + 1 : nullptr;
    const size_t shopperSize = secondCut ? size_t(input + inputSize - shopperPart) : 0;
    if (secondCut)
        inputSize = size_t(static_cast<const uint8_t*>(secondCut) - input);

    XmlDocument document;
    if (!document.load_buffer(data, documentSize))
        return 0;
    const XmlNode root = document.child("root") ? document.child("root") : document.first_child();
    if (!root)
        return 0;
    KtEngine3* engine = &app.Engine();
    const Screen kind = FirstScreen(root);
    const bool shopping = kind == Screen::Shop && shopperPart;
    if (shopping && !StartShopperDay(app, ReadShopper(shopperPart, shopperSize))) {
        Restore(app);
        return 0;
    }
    const std::unique_ptr<KtDialog> screen = MakeScreen(kind, *engine, root);
    if (!screen) {
        if (shopping)
            Restore(app);
        return 0;
    }
    Kesto::WidgetManager& manager = Manager(app);
    manager.AddChild(screen.get());
    screen->Show();
    app.Steps(4);
    if (input)
        PlayInput(app, input, inputSize);
    else
        PlayGrid(app);
    app.Steps(2);
    DrawScreenAlone(app, screen.get());
    screen->Hide();
    app.Steps(4);
    FinishPageTurn(app);
    manager.MouseExit(0, 0);
    manager.RemoveChild(screen.get());
    Restore(app);
    return 0;
}
