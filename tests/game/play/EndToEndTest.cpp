// The game from its first start to its end on the sample data, driven like a player drives it,
// as one golden trace: the splash, the first player's name, the career map, day 1 with its
// tutorial won on the floor, the "upgrade" notice and the shop, the debriefing, day 2's briefing,
// the pause menu with its options opened and cancelled, quitting the day, the survival chooser,
// a survival run to its end, the hi-scores, and quitting on the title spread. The trace holds the
// screens, the sounds, the results and, at its end, the bytes of the final pref.dat.
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Briefing.h"
#include "game/board/KtBoard_CareerMap.h"
#include "game/board/KtBoard_Debriefing.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtBoard_HiScores.h"
#include "game/board/KtBoard_MainMenu.h"
#include "game/board/KtBoard_PauseMenu.h"
#include "game/board/KtBoard_Shop.h"
#include "game/board/KtBoard_SurvivalChooser.h"
#include "game/board/TutorialDirector.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtComix.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/DayOneTutorial.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/TutorialBot.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace PlayTest;
using Kesto::Platform::VK_ESCAPE;
using Kesto::Platform::VK_RETURN;

constexpr const char* kPausePage = "escape_dlg/right_page/";

class Player
{
public:
    Player() : play(Options())
    {
        KtEngine3* engine = &play.Engine();
        play.WatchScreen("hud", [engine]() -> const Kesto::Widget* {
            return engine->GetBoard() ? engine->GetBoard()->GetHudDialog() : nullptr;
        });
    }
    static PlayOptions Options()
    {
        PlayOptions options;
        options.tutorial = true;
        return options;
    }

    KtBoard_MainMenu& Menu() { return *play.Engine().GetMainMenu(); }
    KtBoard_Game3& Board() { return *play.Board(); }
    // Dispatches the queued input, then steps until no page turns and nothing still appears.
    void Settle()
    {
        EXPECT_TRUE(play.Step());
        EXPECT_TRUE(play.StepUntil([&] { return !Menu().IsTurning(); }, 300));
        EXPECT_TRUE(play.Steps(40));
    }
    void Press(const std::string& screen, const std::string& path)
    {
        ASSERT_TRUE(play.PressButton(screen, path)) << screen << "/" << path;
        Settle();
    }
    void Key(int key)
    {
        play.PressKey(key);
        Settle();
    }
    void Note(const std::string& what) { play.Trace().Add("test", what); }

    PlayHarness play;
};

// The bytes of pref.dat as trace lines of 32 bytes each.
std::vector<std::string> HexLines(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < bytes.size(); at += 32) {
        std::string line = "pref.dat";
        for (size_t i = at; i < bytes.size() && i < at + 32; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
            line += hex;
        }
        lines.push_back(line);
    }
    return lines;
}

// Starts the career map's chosen day with its play button, closes a start cutscene, starts the
// briefing (which holds the board while open) and steps until the level plays.
void PlayChosenDay(Player& player, int level)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    board.SetSynchronousLoading(true);
    ASSERT_TRUE(play.PressButton("career_map", "play_button"));
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
    ASSERT_EQ(board.GetLevel(), level);
    if (board.IsComixShown()) {
        player.Note("close cutscene");
        board.GetCutscenePlayer()->Close();
    }
    ASSERT_TRUE(play.StepUntil([&] { return board.GetBriefing()->mVisible; }, 300));
    player.Settle();
    EXPECT_FALSE(board.CanPlay());
    player.Press("briefing", "start");
    ASSERT_TRUE(play.StepUntil([&] { return board.CanPlay(); }, 300));
}

// Quits on the title spread with a yes; the application shuts down.
void QuitOnTheTitleSpread(Player& player)
{
    PlayHarness& play = player.play;
    ASSERT_TRUE(player.Menu().mVisible);
    play.AnswerBoxes({1});
    ASSERT_TRUE(play.PressButton("main_menu", "quit"));
    for (int i = 0; i < 200 && play.Step(); ++i) {
    }
    EXPECT_TRUE(play.Engine().IsShutdownSet());
    EXPECT_EQ(play.PendingAnswers(), 0u);
}

// The trace with the final pref.dat appended.
std::vector<std::string> TraceWithPrefDat(PlayHarness& play)
{
    std::vector<std::string> lines = play.Trace().Lines();
    for (const std::string& line : HexLines(play.ReadPrefDat()))
        lines.push_back(line);
    return lines;
}

// The rest of the day served on the floor to its end and won; the day's takings are kept.
void WinTheDayOnTheFloor(Player& player, int day, int& takings)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    FloorBot bot(play);
    ASSERT_NE(bot.Boss(), nullptr);
    play.AnswerBoxes({1});
    ASSERT_TRUE(bot.PlayFor(60000));
    player.Note("day " + std::to_string(day) + " over: served " + std::to_string(bot.Served()) +
                ", money " + std::to_string(board.GetMoney()) + " of " +
                std::to_string(board.GetGoals().normalGoal));
    ASSERT_GE(board.GetMoney(), board.GetGoals().normalGoal);
    takings = board.GetMoney();
}

// After a won newest day: the "upgrade" notice and the shop when the day names an upgrade (its
// first offer bought on opening), the success debriefing awarding its medals in turn, then the
// next day's briefing and the day started.
void FromTheWonDayToTheNextOne(Player& player, int day, int upgradeKind)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    if (upgradeKind != 0) {
        KtBoard_Upgrade* shop = board.GetUpgradeShop();
        ASSERT_NE(shop, nullptr);
        ASSERT_TRUE(play.StepUntil([&] { return shop->mVisible; }, 3000));
        player.Settle();
        EXPECT_EQ(play.PendingAnswers(), 0u);
        player.Press("shop", "upgrade_dialog/upgrade");
    } else {
        player.Note("day " + std::to_string(day) + " names no upgrade");
    }

    KtBoard_Debriefing& debriefing = *board.GetDebriefing();
    ASSERT_TRUE(play.StepUntil([&] { return debriefing.mVisible; }, 1000));
    ASSERT_TRUE(play.Steps(600));
    player.Press("debriefing", "start");
    ASSERT_TRUE(play.StepUntil(
        [&] { return !board.IsLoading() && board.IsPlaying() && board.GetLevel() == day + 1; }, 600));
    if (board.IsComixShown()) {
        player.Note("close cutscene");
        board.GetCutscenePlayer()->Close();
    }
    ASSERT_TRUE(play.StepUntil([&] { return board.GetBriefing()->mVisible; }, 300));
    player.Settle();
    player.Press("briefing", "start");
    ASSERT_TRUE(play.StepUntil([&] { return board.CanPlay(); }, 300));
    ASSERT_TRUE(play.Steps(100));
}

// The pause menu: options opened and cancelled leave pref.dat as it was; quit leaves the day
// for the main menu.
void CancelOptionsAndQuitTheDay(Player& player)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    player.Key(VK_ESCAPE);
    ASSERT_TRUE(play.Engine().GetPauseMenu()->mVisible);
    const std::vector<uint8_t> beforeOptions = play.ReadPrefDat();
    player.Press("pause_menu", std::string(kPausePage) + "settings");
    player.Press("options", "cancel");
    EXPECT_EQ(play.ReadPrefDat(), beforeOptions);
    play.AnswerBoxes({1});
    player.Press("pause_menu", std::string(kPausePage) + "quit");
    EXPECT_EQ(play.PendingAnswers(), 0u);
    EXPECT_FALSE(board.IsPlaying());
    EXPECT_TRUE(player.Menu().mVisible);
}

// The survival chooser starts a run of cafe 1; nobody is served, so it ends below 0 lives, on
// the hi-scores or the chooser. Then the hi-scores from the title spread, and quit.
void LoseASurvivalRunAndQuit(Player& player)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    player.Press("main_menu", "main_menu_dlg/right_page/survival");
    KtBoard_Survival& chooser = *play.Engine().GetSurvivalChooser();
    ASSERT_TRUE(chooser.mVisible);
    player.Press("survival", "survival_dlg/right_page/play_button");
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
    EXPECT_TRUE(board.IsSurvival());
    ASSERT_TRUE(play.EnterLevel());
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsPlaying(); }, 12000));
    EXPECT_LT(board.GetSurvivalLives(), 0);
    KtBoard_HiScores& scores = *play.Engine().GetHiScores();
    ASSERT_TRUE(play.StepUntil([&] { return scores.mVisible || chooser.mVisible; }, 1000));
    player.Settle();
    if (scores.mVisible)
        player.Press("hiscores", "close");
    else
        player.Press("survival", "survival_dlg/right_page/cancel_button");

    player.Press("main_menu", "scores");
    EXPECT_TRUE(scores.mVisible);
    player.Press("hiscores", "close");
    QuitOnTheTitleSpread(player);
}

// The player stored in the final pref.dat.
PlayerProfile StoredPlayer(PlayHarness& play)
{
    ProfileStore reread(std::make_unique<MemoryProfileStorage>());
    static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = play.ReadPrefDat();
    reread.Load();
    EXPECT_TRUE(reread.HasProfile());
    return reread.HasProfile() ? reread.GetProfile() : PlayerProfile{};
}

// The whole game from a first start: the splash, the first player's name, the career map, day 1
// with its whole tutorial, then served on the floor to its end and won, the "upgrade" notice and
// the shop when the day names an upgrade, the success debriefing with its medals, day 2's
// briefing, the pause menu with the options opened and cancelled (pref.dat unchanged) and quit,
// the survival chooser, a survival run of cafe 1 with nobody served to its end, the hi-scores,
// and quit on the title spread.
TEST(KtEngine3, AFirstStartPlaysTheGameToItsEnd)
{
    Player player;
    PlayHarness& play = player.play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    player.Settle();

    // The first start asks for a name.
    ASSERT_TRUE(player.Menu().GetNamePanel()->mVisible);
    EXPECT_TRUE(player.Menu().GetCancel()->mDisabled);
    play.TypeText(u"Zoe");
    player.Key(VK_RETURN);
    ASSERT_FALSE(player.Menu().GetNamePanel()->mVisible);

    player.Press("main_menu", "career");
    EXPECT_EQ(play.Engine().GetCareerMap()->GetDay(), 1);
    PlayChosenDay(player, 1);
    KtBoard_Game3& board = player.Board();
    KtDialog* briefing = board.GetBriefing();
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
    ASSERT_NO_FATAL_FAILURE(LoseASurvivalRunAndQuit(player));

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
    Player player;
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
    PlayChosenDay(player, 2);
    const int upgradeKind = player.Board().GetShopUpgradeKind();
    EXPECT_NE(upgradeKind, 0);
    int dayTwoTakings = 0;
    ASSERT_NO_FATAL_FAILURE(WinTheDayOnTheFloor(player, 2, dayTwoTakings));
    ASSERT_NO_FATAL_FAILURE(FromTheWonDayToTheNextOne(player, 2, upgradeKind));
    ASSERT_NO_FATAL_FAILURE(CancelOptionsAndQuitTheDay(player));
    ASSERT_NO_FATAL_FAILURE(LoseASurvivalRunAndQuit(player));

    // The career after the day: day 3 open, day 2's takings its best score.
    const PlayerProfile stored = StoredPlayer(play);
    EXPECT_EQ(stored.progress, 3);
    EXPECT_EQ(stored.bestScores[1], dayTwoTakings);
    EXPECT_TRUE(MatchesGolden(TraceWithPrefDat(play), "career_and_survival.trace"));
}

} // namespace
