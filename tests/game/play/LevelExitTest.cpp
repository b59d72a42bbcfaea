// Every way out of a day to the title page, walked as a player walks it, leaves nothing of the day
// open: no pause menu, upgrade shop, briefing or result panel, and no pause count on the board.
// The next day, career or survival, then plays at once and its HUD's Menu opens the pause menu.
// Once the help, reached through the pause menu over a finished day and closed, turned to the
// title page with the pause menu still open behind the book, holding its pause: the next day stood
// still under it, its HUD's Menu opened nothing, and a survival run's briefing showed the old
// day's pause menu over it.
#include "game/app/KtEngine3.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/ui/KtComix.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/PlayTestSupport.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;
using Kesto::Platform::VK_ESCAPE;

constexpr const char* kPauseButtons = "escape_dlg/right_page/";

enum class Result
{
    Lost,
    Won,
};

enum class NextDay
{
    Career,
    Survival,
};

// The career's first day without guests, started from the title page and played to its end
// splash: lost with $0, or won with its goal.
void PlayDayOneToItsSplash(Player& player, Result result)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheTitlePage(player));
    ASSERT_NO_FATAL_FAILURE(StartDayOne(player));
    KtBoard_Game3& board = player.Board();
    const bool won = result == Result::Won;
    ASSERT_NO_FATAL_FAILURE(PlayTheGuestlessLevelToItsSplash(
        player.play, won ? board.GetGoals().normalGoal : 0, won ? "success_splash" : "fail_splash"));
}

// The day of PlayDayOneToItsSplash finished and its result shown: the failure panel, or after
// the "upgrade" notice and the upgrade shop (taken as it opened) the success panel. A person
// reads it for a second.
void PlayDayOneToItsResult(Player& player, Result result)
{
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(PlayDayOneToItsSplash(player, result));
    if (result == Result::Won) {
        play.AnswerBoxes({1});
        KtCandyWidget& shop = *player.Board().GetUpgradeShop();
        ASSERT_TRUE(play.StepUntil([&] { return shop.mVisible; }, 600)) << "no shop";
        player.Settle();
        player.Press("shop", "upgrade_dialog/upgrade");
    }
    KtCandyWidget& panel = *player.Board().GetDebriefing(result == Result::Lost);
    ASSERT_TRUE(play.StepUntil([&] { return panel.mVisible; }, 600)) << "no result";
    ASSERT_TRUE(play.Steps(100));
}

// On a finished day's result: Escape (the result goes, the finished floor stays), Escape again
// (the pause menu), its Help, and the help's Close, which leads to the title page.
void FromTheResultThroughTheHelp(Player& player)
{
    KtBoard_Game3& board = player.Board();
    KtBoard_EscapeMenu& pause = *player.play.Engine().GetPauseMenu();
    player.Key(VK_ESCAPE);
    ASSERT_FALSE(board.GetDebriefing(false)->mVisible || board.GetDebriefing(true)->mVisible);
    ASSERT_TRUE(board.mVisible) << "the finished floor went with the result";
    player.Key(VK_ESCAPE);
    ASSERT_TRUE(pause.mVisible) << "no pause menu over the finished floor";
    player.Press("pause_menu", std::string(kPauseButtons) + "help");
    ASSERT_TRUE(player.play.Engine().GetHelp()->mVisible);
    player.Press("help", "close");
}

// The pause menu opened with Escape and its Main menu answered yes.
void LeaveThroughThePauseMenu(Player& player)
{
    player.Key(VK_ESCAPE);
    ASSERT_TRUE(player.play.Engine().GetPauseMenu()->mVisible);
    player.play.AnswerBoxes({1});
    player.Press("pause_menu", std::string(kPauseButtons) + "quit");
    ASSERT_EQ(player.play.PendingAnswers(), 0u) << "no question";
}

// Nothing of the day is left: the book shows (its title page or the career map), no page of the
// level and no help stands open, the board holds no pause and the pause menu none.
void ExpectNothingOfTheDayLeft(Player& player)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    EXPECT_TRUE(player.Menu().GetBook()->IsVisibleInTree() || play.Engine().GetCareerMap()->mVisible)
        << "no book";
    std::vector<std::string> open;
    for (const std::string& screen : play.VisibleScreens())
        for (const char* page :
             {"board", "pause_menu", "shop", "briefing", "debriefing", "debriefing_fail", "help"})
            if (screen == page)
                open.push_back(screen);
    EXPECT_EQ(open, std::vector<std::string>{}) << "pages of the day left open";
    EXPECT_EQ(board.GetPauseCount(), 0);
    EXPECT_FALSE(play.Engine().GetPauseMenu()->HoldsPause());
    EXPECT_FALSE(board.IsPlaying());
}

// From the book, the next day as a person starts it, with its guests: the career map's day, or a
// survival run of the chooser's cafe; a start cutscene is closed with its button, and its
// briefing, with no pause menu over it, started. Within a second the day plays and its clock
// runs, with no pause count and no pause menu; the HUD's Menu then opens the pause menu.
void ExpectTheNextDayPlays(Player& player, NextDay next)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    KtBoard_EscapeMenu& pause = *play.Engine().GetPauseMenu();
    play.MountDocuments({{"cfg\\l001.xml", BuiltDocument("cfg\\l001.xml")},
                         {"cfg\\l002.xml", BuiltDocument("cfg\\l002.xml")}});
    board.SetSynchronousLoading(true);
    if (next == NextDay::Career) {
        if (!play.Engine().GetCareerMap()->mVisible)
            player.Press("main_menu", "career");
        ASSERT_TRUE(play.PressButton("career_map", "play_button"));
    } else {
        if (play.Engine().GetCareerMap()->mVisible)
            player.Press("career_map", "back_button");
        player.Press("main_menu", "main_menu_dlg/right_page/survival");
        ASSERT_TRUE(play.Engine().GetSurvivalChooser()->mVisible);
        ASSERT_TRUE(play.PressButton("survival", "survival_dlg/right_page/play_button"));
    }
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
    ASSERT_EQ(board.IsSurvival(), next == NextDay::Survival);
    if (board.IsComixShown()) {
        KtCandyWidget* button = board.GetCutscenePlayer()->GetChild("btn_continue");
        ASSERT_TRUE(play.StepUntil([&] { return button->IsVisibleInTree(); }, 300));
        ASSERT_TRUE(play.PressWidget("comix/btn_continue", button));
        ASSERT_TRUE(play.StepUntil([&] { return !board.IsComixShown(); }, 1000));
    }
    ASSERT_TRUE(play.StepUntil([&] { return board.GetBriefing()->mVisible; }, 300));
    player.Settle();
    EXPECT_FALSE(pause.mVisible) << "a pause menu over the briefing";
    ASSERT_TRUE(play.PressButton("briefing", "start"));
    const float started = board.GetElapsedTime();
    ASSERT_TRUE(play.Steps(100));
    EXPECT_TRUE(board.CanPlay()) << "the day does not play 1 s after its Start";
    EXPECT_GT(board.GetElapsedTime() - started, 0.5f) << "the day's clock stands still";
    EXPECT_EQ(board.GetPauseCount(), 0);
    EXPECT_FALSE(pause.mVisible) << "a pause menu over the day";

    ASSERT_TRUE(play.PressWidget("hud/menu_btn", board.GetHudDialog()->GetChild("menu_btn")));
    player.Settle();
    EXPECT_TRUE(pause.mVisible && pause.HoldsPause()) << "the HUD's Menu opened no pause menu";
    EXPECT_EQ(board.GetPauseCount(), 1);
}

// A finished day, lost or won, left through its result's Escape, Escape again, the pause menu's
// Help and the help's Close: the title page, with nothing of the day left behind, and the next
// day, career or survival, plays.
TEST(KtBoard_Help, ClosedOverAFinishedDayTheNextDayPlays)
{
    const struct
    {
        const char* name;
        Result result;
        NextDay next;
    } cases[] = {
        {"a lost day, then a career day", Result::Lost, NextDay::Career},
        {"a lost day, then a survival run", Result::Lost, NextDay::Survival},
        {"a won day, then a career day", Result::Won, NextDay::Career},
        {"a won day, then a survival run", Result::Won, NextDay::Survival},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player player{GuestlessDays()};
        ASSERT_NO_FATAL_FAILURE(PlayDayOneToItsResult(player, c.result));
        ASSERT_NO_FATAL_FAILURE(FromTheResultThroughTheHelp(player));
        EXPECT_TRUE(player.Menu().GetBook()->IsVisibleInTree()) << "no title page";
        ASSERT_NO_FATAL_FAILURE(ExpectNothingOfTheDayLeft(player));
        ASSERT_NO_FATAL_FAILURE(ExpectTheNextDayPlays(player, c.next));
    }
}

// Every other way out of a day to the book: the pause menu's Main menu over a running day, over
// the end splash and over a finished day's floor; the failure panel's and the success panel's
// Main menu (the success panel comes after the upgrade shop, the only way on from the shop); and
// the help's Close over a finished day. Each leaves nothing of the day open and no pause behind,
// and the next day plays.
TEST(KtBoard_EscapeMenu, EveryWayToTheBookLeavesNothingOfTheDayOpen)
{
    enum class Way
    {
        PauseMenuOnTheRunningDay,
        PauseMenuOnTheEndSplash,
        PauseMenuOnTheFinishedFloor,
        ResultsMainMenu,
        HelpOnTheFinishedFloor,
    };
    const struct
    {
        const char* name;
        Way way;
        Result result;
    } cases[] = {
        {"the pause menu's Main menu over a running day", Way::PauseMenuOnTheRunningDay, Result::Lost},
        {"the pause menu's Main menu over a won day's end splash", Way::PauseMenuOnTheEndSplash, Result::Won},
        {"the pause menu's Main menu over a won day's floor, its result gone",
         Way::PauseMenuOnTheFinishedFloor, Result::Won},
        {"the failure panel's Main menu", Way::ResultsMainMenu, Result::Lost},
        {"the success panel's Main menu, after the shop", Way::ResultsMainMenu, Result::Won},
        {"the help's Close over a lost day's floor, its result gone", Way::HelpOnTheFinishedFloor,
         Result::Lost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool running = c.way == Way::PauseMenuOnTheRunningDay;
        Player player{running ? PlayOptions{} : GuestlessDays()};
        PlayHarness& play = player.play;
        switch (c.way) {
        case Way::PauseMenuOnTheRunningDay:
            ASSERT_NO_FATAL_FAILURE(StartOnTheTitlePage(player));
            player.Press("main_menu", "career");
            player.inputOnly = true;
            ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, 1));
            ASSERT_TRUE(play.Steps(100));
            ASSERT_NO_FATAL_FAILURE(LeaveThroughThePauseMenu(player));
            break;
        case Way::PauseMenuOnTheEndSplash:
            ASSERT_NO_FATAL_FAILURE(PlayDayOneToItsSplash(player, c.result));
            ASSERT_NO_FATAL_FAILURE(LeaveThroughThePauseMenu(player));
            break;
        case Way::PauseMenuOnTheFinishedFloor:
            ASSERT_NO_FATAL_FAILURE(PlayDayOneToItsResult(player, c.result));
            player.Key(VK_ESCAPE);
            ASSERT_NO_FATAL_FAILURE(LeaveThroughThePauseMenu(player));
            break;
        case Way::ResultsMainMenu:
            ASSERT_NO_FATAL_FAILURE(PlayDayOneToItsResult(player, c.result));
            player.Press(c.result == Result::Lost ? "debriefing_fail" : "debriefing", "menu");
            break;
        case Way::HelpOnTheFinishedFloor:
            ASSERT_NO_FATAL_FAILURE(PlayDayOneToItsResult(player, c.result));
            ASSERT_NO_FATAL_FAILURE(FromTheResultThroughTheHelp(player));
            break;
        }
        // Past the 2 s a finish would wait: nothing of the day comes back.
        ASSERT_TRUE(play.Steps(300));
        ASSERT_NO_FATAL_FAILURE(ExpectNothingOfTheDayLeft(player));
        ASSERT_NO_FATAL_FAILURE(ExpectTheNextDayPlays(player, NextDay::Career));
    }
}

} // namespace
