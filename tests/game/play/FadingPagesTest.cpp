// The pages of a level fade out for a moment after they close, while the board already runs
// again: a click on one of their buttons then, as a person makes it at the button's place, does
// not act. The pause menu closed with Escape or its Resume opens no options or help over the
// running day and asks no question; the failure panel's Main menu clicked as its replay fades
// leaves nothing.
#include "game/app/KtConfirmBoxes.h"
#include "game/app/KtEngine3.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/shell/ProfileStore.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/PlayTestSupport.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;
using Kesto::Platform::VK_ESCAPE;

constexpr const char* kFadingPausePage = "escape_dlg/right_page/";
constexpr const char* kClickSound = "sound play sounds\\click.wav";

// Lines of the trace from `first` on that contain `part`.
size_t LinesWith(PlayHarness& play, size_t first, const std::string& part)
{
    const std::vector<std::string> lines = play.Trace().LinesFrom(first);
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
}

// Day 1 without its guests, started from the title page and lost with $0: its failure splash
// shows, the day not yet finished.
void PlayDayOneToItsFailSplash(Player& player)
{
    ASSERT_NO_FATAL_FAILURE(StartOnTheTitlePage(player));
    ASSERT_NO_FATAL_FAILURE(StartDayOne(player));
    ASSERT_NO_FATAL_FAILURE(PlayTheGuestlessLevelToItsSplash(player.play, 0, "fail_splash"));
}

// The pause menu opened with Escape, then closed with Escape or its Resume; 0.05 s or 0.1 s into
// its fade (it lasts 0.15 s) the button is clicked at its place. Nothing of it acts: the menu
// goes, the day runs, no options, help or question over it, and the click is not even heard.
// The rows follow one another in one day, as a person's tries would: each leaves the day running.
TEST(KtBoard_EscapeMenu, ItsButtonsTakeNoClickWhileItFadesOut)
{
    Player player{PlayOptions{}};
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(StartOnTheTitlePage(player));
    player.Press("main_menu", "career");
    ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, 1));
    KtBoard_Game3& board = player.Board();
    KtBoard_EscapeMenu& pause = *play.Engine().GetPauseMenu();
    for (const bool byResume : {false, true}) {
        for (const char* button : {"restart", "resume", "settings", "help", "quit"}) {
            for (const int wait : {5, 10}) {
                SCOPED_TRACE(std::string(byResume ? "closed by Resume, " : "closed by Escape, ") + button +
                             ", " + std::to_string(wait * 10) + " ms into the fade");
                player.Key(VK_ESCAPE);
                ASSERT_TRUE(pause.mVisible && !pause.IsHideRunning());
                ASSERT_FALSE(board.CanPlay());

                if (byResume)
                    ASSERT_TRUE(play.PressButton("pause_menu", std::string(kFadingPausePage) + "resume"));
                else
                    play.PressKey(VK_ESCAPE);
                ASSERT_TRUE(play.Steps(1 + wait));
                ASSERT_TRUE(pause.mVisible && pause.IsHideRunning()) << "the menu no longer fades";
                ASSERT_TRUE(board.CanPlay()) << "the day does not run again under the fading menu";
                // A question, if one were asked, is answered no (the answer is left from the row
                // before when none was).
                if (play.PendingAnswers() == 0)
                    play.AnswerBoxes({0});
                const size_t before = play.Trace().Lines().size();
                ASSERT_TRUE(play.PressButton("pause_menu", std::string(kFadingPausePage) + button));
                ASSERT_TRUE(play.Steps(50));

                EXPECT_EQ(play.PendingAnswers(), 1u) << "a question was asked over the running day";
                EXPECT_FALSE(pause.mVisible);
                EXPECT_FALSE(play.Engine().GetOptions()->mVisible) << "the options over the running day";
                EXPECT_FALSE(play.Engine().GetHelp()->mVisible) << "the help over the running day";
                EXPECT_EQ(LinesWith(play, before, kClickSound), 0u) << "the click was heard";
                ASSERT_TRUE(board.IsPlaying() && board.CanPlay());
                EXPECT_EQ(board.GetPauseCount(), 0);
                EXPECT_EQ(board.GetLevel(), 1);
            }
        }
    }
}

// The won newest day's "Day complete!": the pause menu opened over it and closed with Escape;
// Settings clicked as it fades opens no options, and the day's notice and shop then come alone.
// Once the options stood over the running day, the notice stacked over them and they covered
// the shop.
TEST(KtBoard_EscapeMenu, OnTheEndSplashItsFadingSettingsOpensNothing)
{
    Player player{GuestlessDays()};
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(StartOnTheTitlePage(player));
    ASSERT_NO_FATAL_FAILURE(StartDayOne(player));
    KtBoard_Game3& board = player.Board();
    ASSERT_NO_FATAL_FAILURE(
        PlayTheGuestlessLevelToItsSplash(play, board.GetGoals().normalGoal, "success_splash"));
    KtBoard_EscapeMenu& pause = *play.Engine().GetPauseMenu();
    KtBoard_Options& options = *play.Engine().GetOptions();
    play.PressKey(VK_ESCAPE);
    ASSERT_TRUE(play.StepUntil([&] { return pause.mVisible; }, 100));
    ASSERT_TRUE(play.Steps(40));
    play.PressKey(VK_ESCAPE);
    ASSERT_TRUE(play.Steps(1 + 5));
    ASSERT_TRUE(pause.mVisible && pause.IsHideRunning());
    ASSERT_TRUE(board.IsFinishPending() && board.IsPlaying()) << "the day finished under the pause menu";
    const size_t before = play.Trace().Lines().size();
    ASSERT_TRUE(play.PressButton("pause_menu", std::string(kFadingPausePage) + "settings"));
    ASSERT_TRUE(play.Steps(10));
    EXPECT_FALSE(options.mVisible) << "the options over the running day";
    EXPECT_EQ(LinesWith(play, before, kClickSound), 0u) << "the click was heard";

    // The notice, answered, leads to the shop; the options never show.
    bool optionsShown = false;
    play.AddUpdateHook([&] { optionsShown = optionsShown || options.mVisible; });
    play.AnswerBoxes({1});
    KtBoard_Upgrade& shop = *play.Engine().GetUpgradeShop();
    ASSERT_TRUE(play.StepUntil([&] { return shop.mVisible; }, 600));
    EXPECT_EQ(play.PendingAnswers(), 0u) << "no notice";
    EXPECT_FALSE(optionsShown) << "the options showed with the day's notice or shop";
}

// A lost day's failure panel: its Replay clicked, then, as the panel fades while the day loads
// again, its Main menu. The click does not act: the day plays again, with no title page over it.
// Once it left the day loading under the title page.
TEST(KtBoard_Debriefing, ItsMenuTakesNoClickWhileItFadesOut)
{
    Player player{GuestlessDays()};
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(PlayDayOneToItsFailSplash(player));
    KtBoard_Game3& board = player.Board();
    KtCandyWidget& panel = *board.GetFailureDebriefing();
    ASSERT_TRUE(play.StepUntil([&] { return panel.mVisible; }, 500));
    ASSERT_TRUE(play.Steps(40));
    ASSERT_TRUE(play.PressButton("debriefing_fail", "replay"));
    ASSERT_TRUE(play.Step());
    ASSERT_TRUE(play.StepUntil([&] { return panel.IsHideRunning(); }, 5));
    ASSERT_TRUE(panel.mVisible);
    ASSERT_TRUE(play.PressButton("debriefing_fail", "menu"));
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
    ASSERT_TRUE(play.Steps(50));
    EXPECT_FALSE(panel.mVisible);
    EXPECT_TRUE(board.IsVisibleInTree()) << "the day played again is not shown";
    EXPECT_TRUE(board.IsPlaying());
    EXPECT_EQ(board.GetLevel(), 1);
    EXPECT_FALSE(player.Menu().mVisible) << "the title page over the day played again";
}

} // namespace
