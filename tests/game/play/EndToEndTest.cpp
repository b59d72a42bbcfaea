// The game from its first start to its end on the sample data, driven like a player drives it,
// as one golden trace: the splash, the first player's name, the career map, day 1 with its
// tutorial won on the floor, the "upgrade" notice and the shop, the debriefing, day 2's briefing,
// the pause menu with its options opened and cancelled, quitting the day, the survival chooser,
// a survival run to its end, the hi-scores, and quitting on the title spread. The trace holds the
// screens, the sounds, the results and, at its end, the bytes of the final pref.dat.
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "tests/game/play/harness/DayOneTutorial.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayerSteps.h"
#include "tests/game/play/harness/TutorialBot.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

// The whole game from a first start: the splash, the first player's name, the career map, day 1
// with its whole tutorial, then served on the floor to its end and won, the "upgrade" notice and
// the shop when the day names an upgrade, the success debriefing with its medals, day 2's
// briefing, the pause menu with the options opened and cancelled (pref.dat unchanged) and quit,
// the survival chooser, a survival run of cafe 1 with nobody served to its end, the hi-scores,
// and quit on the title spread.
TEST(KtEngine3, AFirstStartPlaysTheGameToItsEnd)
{
    Player player(WithTutorial());
    PlayHarness& play = player.play;
    // The first start asks for a name.
    ASSERT_NO_FATAL_FAILURE(FirstStartWithName(player, u"Zoe"));

    player.Press("main_menu", "career");
    EXPECT_EQ(play.Engine().GetCareerMap()->GetDay(), 1);
    ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, 1));
    KtBoard_Game3& board = player.Board();
    KtDialog* briefing = play.Engine().GetBriefing();
    ASSERT_TRUE(play.StepUntil([&] { return !briefing->mVisible; }, 1000));

    // The tutorial's script played to its end, then the rest of the day served on the floor.
    {
        TutorialBot tutor(play);
        ASSERT_NO_FATAL_FAILURE(PlayDayOneUpToTheRush(tutor));
        ASSERT_NO_FATAL_FAILURE(PlayDayOneRushToTheEnd(play, tutor));
    }
    player.Note("tutorial over");
    const int upgradeKind = board.GetShopUpgradeKind();
    int dayOneTakings = 0;
    ASSERT_NO_FATAL_FAILURE(WinTheDayOnTheFloor(player, 1, dayOneTakings));
    ASSERT_NO_FATAL_FAILURE(FromTheWonDayToTheNextOne(player, 1, upgradeKind));
    ASSERT_NO_FATAL_FAILURE(CancelOptionsAndQuitTheDay(player));
    ASSERT_NO_FATAL_FAILURE(LoseASurvivalRun(player));
    ASSERT_NO_FATAL_FAILURE(LeaveTheLostRunAndQuit(player));

    // The career after the day: day 2 open, day 1's takings its best score.
    const PlayerProfile stored = StoredPlayer(play);
    EXPECT_EQ(stored.GetName(), u"Zoe");
    EXPECT_EQ(stored.progress, 2);
    EXPECT_EQ(stored.bestScores[0], dayOneTakings);
    EXPECT_TRUE(MatchesGolden(TraceWithPrefDat(play), "first_start_to_the_end.trace"));
}

// A player who has won day 1: the career map, day 2 played on the floor and won, the "upgrade"
// notice and the shop (its first offer bought on opening), the success debriefing with its
// medals, day 3's briefing, the pause menu with the options opened and cancelled (pref.dat
// unchanged) and quit, the survival chooser, a survival run of cafe 1 with nobody served to its
// end, the hi-scores, and quit on the title spread.
TEST(KtEngine3, ACareerDayASurvivalRunAndTheHiScores)
{
    Player player(WithTutorial());
    PlayHarness& play = player.play;
    ProfileStore& profiles = play.Profiles();
    profiles.Load();
    profiles.CreateProfile(u"Zoe", [](PlayerProfile& profile) {
        profile.progress = 2;
        profile.bestScores[0] = 95;
    });
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    player.Settle();

    player.Press("main_menu", "career");
    EXPECT_EQ(play.Engine().GetCareerMap()->GetDay(), 2);
    ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, 2));
    const int upgradeKind = player.Board().GetShopUpgradeKind();
    EXPECT_NE(upgradeKind, 0);
    int dayTwoTakings = 0;
    ASSERT_NO_FATAL_FAILURE(WinTheDayOnTheFloor(player, 2, dayTwoTakings));
    ASSERT_NO_FATAL_FAILURE(FromTheWonDayToTheNextOne(player, 2, upgradeKind));
    ASSERT_NO_FATAL_FAILURE(CancelOptionsAndQuitTheDay(player));
    ASSERT_NO_FATAL_FAILURE(LoseASurvivalRun(player));
    ASSERT_NO_FATAL_FAILURE(LeaveTheLostRunAndQuit(player));

    // The career after the day: day 3 open, day 2's takings its best score.
    const PlayerProfile stored = StoredPlayer(play);
    EXPECT_EQ(stored.progress, 3);
    EXPECT_EQ(stored.bestScores[1], dayTwoTakings);
    EXPECT_TRUE(MatchesGolden(TraceWithPrefDat(play), "career_and_survival.trace"));
}

} // namespace
