// The links between the screens around a day, the level and the application, held on the real
// application as the program builds it (the play harness): each case goes through the player's
// buttons to what the player sees at the end, so a link left out shows as a wrong screen, text
// or page. Started at the level that matters, with a prepared profile where a later day is needed.
#include "engine/widgets/WidgetManager.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtText.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/PlayerSteps.h"
#include "tests/game/play/PlayTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

// A session past the splash on the main menu, its current player prepared with the newest
// unlocked career level given.
void StartWithPlayerAt(Player& player, int progress)
{
    ProfileStore& profiles = player.play.Profiles();
    profiles.Load();
    profiles.CreateProfile(u"Ann", [progress](PlayerProfile& profile) { profile.progress = progress; });
    profiles.Save();
    player.play.Start();
    ASSERT_TRUE(player.play.SkipSplash());
    player.Settle();
    ASSERT_TRUE(player.Menu().mVisible);
}

// The career map's chosen day played from its play button and won with the day's goal; the
// newest day's upgrade notice and shop are taken as a player takes them. Steps until a
// debriefing shows.
void WinTheChosenDay(Player& player, int level)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, level));
    const int money = board.GetGoals().normalGoal;
    ASSERT_GT(money, 0);
    board.AddMoney(money);
    play.AnswerBoxes({1});
    board.FinishLevel();
    KtBoard_Upgrade& shop = *play.Engine().GetUpgradeShop();
    const auto debriefed = [&] {
        return board.GetDebriefing()->mVisible || board.GetFailureDebriefing()->mVisible;
    };
    ASSERT_TRUE(play.StepUntil([&] { return shop.mVisible || debriefed(); }, 3000));
    if (shop.mVisible) {
        player.Settle();
        player.Press("shop", "upgrade_dialog/upgrade");
    }
    ASSERT_TRUE(play.StepUntil(debriefed, 1000));
    player.Settle();
}

std::u16string TextOf(PlayHarness& play, const std::string& screen, const std::string& path)
{
    auto* text = dynamic_cast<KtText*>(play.FindPart(screen, path));
    return text ? text->GetSourceText() : u"(no " + std::u16string(path.begin(), path.end()) + u")";
}

} // namespace

// A day failed because a VIP walked out names that reason, not the missed goal, also when the
// money reached the goal.
TEST(LevelPanelFactory, TheFailureDebriefingNamesALostVip)
{
    struct Case
    {
        const char* name;
        bool vipLost;
        const char* reason;
    };
    const Case cases[] = {{"a VIP lost", true, "mn00_debrief_fail_vip"},
                          {"the goal missed", false, "mn00_debrief_fail_goal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player(PlayOptions{});
        ASSERT_NO_FATAL_FAILURE(StartWithPlayerAt(player, 1));
        player.Press("main_menu", "career");
        KtBoard_Game3& board = player.Board();
        ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, 1));
        // The VIP's walking out is the floor's doing; the day ends with the goal reached when a
        // VIP was lost, a dollar short otherwise.
        const int goal = board.GetGoals().normalGoal;
        if (c.vipLost)
            board.SetVipLost();
        board.AddMoney(c.vipLost ? goal : goal - 1);
        board.FinishLevel();
        ASSERT_TRUE(player.play.StepUntil([&] { return board.GetFailureDebriefing()->mVisible; }, 1000));
        player.Settle();
        EXPECT_FALSE(board.GetDebriefing()->mVisible);
        const LocTable& loc = *player.play.Engine().GetLoc();
        EXPECT_EQ(TextOf(player.play, "debriefing_fail", "level_outro_text"), loc.GetString(c.reason));
    }
}

// Escape over a finished day's result closes it without any of its buttons: the board stays on
// the finished day, paused by nothing and no longer playing, and the next Escape opens the pause
// menu, whose quit leads to the menus.
TEST(LevelPanelFactory, EscapeClosesTheResultAndThePauseMenuLeadsOn)
{
    for (const bool won : {true, false}) {
        SCOPED_TRACE(won ? "the success debriefing" : "the failure debriefing");
        Player player(PlayOptions{});
        ASSERT_NO_FATAL_FAILURE(StartWithPlayerAt(player, 1));
        player.Press("main_menu", "career");
        KtBoard_Game3& board = player.Board();
        if (won) {
            ASSERT_NO_FATAL_FAILURE(WinTheChosenDay(player, 1));
        } else {
            ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, 1));
            board.AddMoney(board.GetGoals().normalGoal - 1);
            board.FinishLevel();
            ASSERT_TRUE(player.play.StepUntil([&] { return board.GetFailureDebriefing()->mVisible; }, 1000));
            player.Settle();
        }
        KtCandyWidget* result = won ? static_cast<KtCandyWidget*>(board.GetDebriefing())
                                    : static_cast<KtCandyWidget*>(board.GetFailureDebriefing());
        ASSERT_TRUE(result->mVisible);
        KtCandyWidget& pause = *player.play.Engine().GetPauseMenu();
        player.Key(Kesto::Platform::VK_ESCAPE);
        EXPECT_FALSE(result->mVisible);
        EXPECT_FALSE(pause.mVisible);
        EXPECT_TRUE(board.mVisible);
        EXPECT_FALSE(board.IsPlaying());
        EXPECT_EQ(board.GetPauseCount(), 0);
        EXPECT_FALSE(player.Menu().mVisible);
        player.Key(Kesto::Platform::VK_ESCAPE);
        ASSERT_TRUE(pause.mVisible);
        player.play.AnswerBoxes({1});
        player.Press("pause_menu", "escape_dlg/right_page/quit");
        ASSERT_TRUE(player.play.StepUntil([&] { return player.Menu().mVisible; }, 600));
        player.Settle();
        EXPECT_FALSE(board.mVisible);
        EXPECT_FALSE(result->mVisible);
    }
}

// A won day opens the next one on the career map the player comes back to: the map follows the
// result, not the page it showed when the day was chosen.
TEST(GameScreensLink, TheCareerMapShowsTheNextDayOpenAfterAWin)
{
    Player player(PlayOptions{});
    ASSERT_NO_FATAL_FAILURE(StartWithPlayerAt(player, 1));
    player.Press("main_menu", "career");
    KtBoard_Career& map = *player.play.Engine().GetCareerMap();
    ASSERT_TRUE(map.GetDayButton(2)->mDisabled);
    ASSERT_NO_FATAL_FAILURE(WinTheChosenDay(player, 1));
    ASSERT_TRUE(player.Board().GetDebriefing()->mVisible);
    ASSERT_TRUE(player.play.Steps(600));
    player.Press("debriefing", "menu");
    ASSERT_TRUE(player.Menu().mVisible);
    player.Press("main_menu", "career");
    ASSERT_TRUE(map.mVisible);
    EXPECT_FALSE(map.GetDayButton(2)->mDisabled);
    EXPECT_EQ(map.GetDay(), 1);
}

// The last day's ending cutscene, closed with its button, leads to the menus: the career is over
// and the finished day's board is gone.
TEST(GameScreensLink, TheLastDaysEndingCutsceneLeadsToTheMenus)
{
    Player player(PlayOptions{});
    ASSERT_NO_FATAL_FAILURE(StartWithPlayerAt(player, KtBoard_Career::kLastLevel));
    player.Press("main_menu", "career");
    KtBoard_Game3& board = player.Board();
    ASSERT_NO_FATAL_FAILURE(WinTheChosenDay(player, KtBoard_Career::kLastLevel));
    ASSERT_TRUE(board.GetDebriefing()->mVisible);
    ASSERT_FALSE(board.GetOnFinishComix().empty()) << "the last day has an ending cutscene";
    ASSERT_TRUE(player.play.Steps(600));
    player.Press("debriefing", "start");
    KtComix* comix = board.GetCutscenePlayer();
    ASSERT_TRUE(player.play.StepUntil([&] { return board.IsComixShown(); }, 300));
    KtCandyWidget* close = comix->GetChild("btn_continue");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(player.play.StepUntil([&] { return close->IsVisibleInTree(); }, 3000));
    ASSERT_TRUE(player.play.PressWidget("comix/btn_continue", close));
    ASSERT_TRUE(player.play.StepUntil([&] { return player.Menu().mVisible; }, 600));
    player.Settle();
    EXPECT_FALSE(board.mVisible);
    EXPECT_FALSE(board.IsPlaying());
    EXPECT_TRUE(player.play.Engine().GetMainMenu()->mVisible);
}

// The main menu's web link (shown beside its pictures) opens the page website.url beside the
// program names, and quitting from the title spread opens the one of play.url; both through the
// application's URL opener.
TEST(KtBoard_MainMenu, TheWebLinkAndTheQuitOpenThePagesBesideTheProgram)
{
    Player player(PlayOptions{});
    player.play.Folder().Write("website.url", "[InternetShortcut]\r\nURL=https://example.org/cafe\r\n");
    player.play.Folder().Write("play.url", "[InternetShortcut]\r\nURL=http://example.org/more-games\r\n");
    // The link shows beside its two pictures.
    player.play.Folder().Write("fsdata/logo_a.png", "picture");
    player.play.Folder().Write("fsdata/logo_na.png", "picture");
    ASSERT_NO_FATAL_FAILURE(StartWithPlayerAt(player, 1));
    auto& opened = player.play.Fakes().urls.opened;
    player.Press("main_menu", "url_btn");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/cafe"}));
    ASSERT_NO_FATAL_FAILURE(QuitOnTheTitleSpread(player));
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.org/cafe", "http://example.org/more-games"}));
}

// In a window, the game stands still while the desktop's screen saver is about to start (no
// input for its time less two seconds). (Waking at the next input counts the time from the
// window's timer, which the headless harness has not: the engine's own tests hold it.)
TEST(KestoAppBase, TheGameStandsStillBeforeTheScreenSaver)
{
    PlayOptions options;
    options.drawScreen = true;
    Player player(options);
    ASSERT_NO_FATAL_FAILURE(StartWithPlayerAt(player, 1));
    PlayEngine& engine = player.play.Engine();
    ASSERT_TRUE(engine.mPhysicallyWindowed);
    // The desktop's saver starts after three seconds without input; the game reads that within
    // ten seconds.
    Kesto::Platform::FakeVideoSystem& video = player.play.Fakes().video;
    video.screenSaverReadable = true;
    video.screenSaverActive = true;
    video.screenSaverTimeout = 3;
    // Sixteen seconds of main-loop steps without input: the updates stop and stay stopped.
    const uint32_t start = engine.GetClock().NowMs();
    int lastUpdates = player.play.Updates();
    uint32_t stillSince = 0;
    // A game standing still does not sleep on the fake clock: the time it stands goes by
    // outside, 10 ms a step.
    Kesto::Platform::ManualClock& clock = player.play.Fakes().clock;
    const auto step = [&] {
        const uint32_t before = clock.NowMs();
        engine.ProcessStep(nullptr);
        if (clock.NowMs() == before)
            clock.Advance(10);
    };
    while (engine.GetClock().NowMs() - start < 16000) {
        step();
        const int updates = player.play.Updates();
        if (updates != lastUpdates) {
            lastUpdates = updates;
            stillSince = 0;
        } else if (stillSince == 0) {
            stillSince = engine.GetClock().NowMs();
        }
    }
    ASSERT_NE(stillSince, 0u) << "the game kept running";
    EXPECT_GE(engine.GetClock().NowMs() - stillSince, 3000u) << "the game did not stand still";
}

// A day started from the career map has its board stacked over the map's screen, so that
// whatever of the map still shows while the day runs lies behind the day, not in front of it.
// (The map has finished hiding by the time the board shows; the order is what is checked.)
TEST(BoardLevel, ACareerDayStartsOverTheCareerMap)
{
    Player player(PlayOptions{});
    ASSERT_NO_FATAL_FAILURE(StartWithPlayerAt(player, 1));
    player.Press("main_menu", "career");
    KtBoard_Game3& board = player.Board();
    board.SetSynchronousLoading(true);
    KtBoard_Career& map = *player.play.Engine().GetCareerMap();
    ASSERT_TRUE(player.play.PressButton("career_map", "play_button"));
    ASSERT_TRUE(player.play.StepUntil([&] { return board.mVisible; }, 300));
    auto* manager = Kesto::WidgetManager::OfApp(&player.play.Engine());
    ASSERT_NE(manager, nullptr);
    const auto& screens = manager->GetChildren();
    const auto boardAt = std::find(screens.begin(), screens.end(), &board);
    const auto mapAt = std::find(screens.begin(), screens.end(), &map);
    ASSERT_NE(boardAt, screens.end());
    ASSERT_NE(mapAt, screens.end());
    EXPECT_GT(std::distance(screens.begin(), boardAt), std::distance(screens.begin(), mapAt))
        << "the career map lies over the day's board";
}

// The board builds its widgets in a fixed order, each from its dialog of "cfg\ui.xml": the
// cutscene player, the HUD, the pause menu, the upgrade shop, the mini-game, the briefing and
// the two debriefings. A ui.xml whose dialogs each hold a child without a type says so once per
// dialog, in that order, and the game still starts.
TEST(KtBoard_Game3, ADamagedUiDocumentIsReportedInTheOrderTheBoardBuildsItsDialogs)
{
    const char* const built[] = {"comix_ui",      "hud",           "escape_menu",       "upgrade_menu",
                                 "minigame",      "briefing_dialog", "debriefing_dialog", "debriefing_dialog_fail"};
    std::string ui = BuiltDocument("cfg\\ui.xml");
    for (const char* name : built) {
        const size_t at = ui.find(std::string("type=\"ktdialog\" name=\"") + name + "\"");
        ASSERT_NE(at, std::string::npos) << name;
        const size_t open = ui.find('>', at);
        ASSERT_NE(open, std::string::npos) << name;
        ui.insert(open + 1, "<element name=\"stray\"/>");
    }
    PlayOptions options;
    options.modDocuments = {{"cfg\\ui.xml", ui}};
    Player player(options);
    player.play.Start();
    ASSERT_TRUE(player.play.SkipSplash());
    ASSERT_NE(player.play.Board(), nullptr);
    const std::vector<std::string> lines = player.play.Trace().Lines();
    std::vector<size_t> at;
    for (const char* name : built) {
        const std::string warning =
            std::string("WARNING: dialog \"") + name + "\": a child element without \"type\" is skipped";
        const auto says = [&](const std::string& line) { return line.find(warning) != std::string::npos; };
        const auto found = std::find_if(lines.begin(), lines.end(), says);
        ASSERT_NE(found, lines.end()) << warning;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), says), 1) << warning;
        at.push_back(size_t(found - lines.begin()));
    }
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_LT(at[i - 1], at[i]) << built[i - 1] << " is reported after " << built[i];
}
