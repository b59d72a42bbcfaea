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
#include "game/shell/ProfileStore.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtComix.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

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

// A first start: the splash, the first player's name, the career map, day 1 with its tutorial
// skipped by its own button and played on the floor to its end (the floor player does not follow
// the lessons yet: without them the day's seven first guests come within six seconds, and it
// earns 77 of the 90 the day asks), the failure debriefing back to the book, and quit.
TEST(KtEngine3, AFirstStartPlaysDayOneAndQuitsOnTheTitleSpread)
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
    ASSERT_TRUE(play.StepUntil(
        [&] {
            KtCandyWidget* skip = play.FindPart("hud", "skip_tutorial_dlg/skip");
            return skip && skip->IsVisibleInTree();
        },
        1000));
    player.Press("hud", "skip_tutorial_dlg/skip");
    FloorBot bot(play);
    ASSERT_NE(bot.Boss(), nullptr);
    ASSERT_TRUE(bot.PlayFor(60000));
    EXPECT_FALSE(board.IsPlaying());
    player.Note("day 1 over: served " + std::to_string(bot.Served()) + ", money " +
                std::to_string(board.GetMoney()) + " of " + std::to_string(board.GetGoals().normalGoal));

    KtBoard_Debriefing& failure = *board.GetFailureDebriefing();
    ASSERT_TRUE(play.StepUntil([&] { return failure.mVisible; }, 1000));
    player.Settle();
    player.Press("debriefing_fail", "menu");
    EXPECT_FALSE(failure.mVisible);
    QuitOnTheTitleSpread(player);

    // The player stays on day 1.
    ProfileStore reread(std::make_unique<MemoryProfileStorage>());
    static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = play.ReadPrefDat();
    reread.Load();
    ASSERT_TRUE(reread.HasProfile());
    EXPECT_EQ(reread.GetProfile().GetName(), u"Zoe");
    EXPECT_EQ(reread.GetProfile().progress, 1);
    EXPECT_TRUE(MatchesGolden(TraceWithPrefDat(play), "first_start_day_one.trace"));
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
    KtBoard_Game3& board = player.Board();
    FloorBot bot(play);
    ASSERT_NE(bot.Boss(), nullptr);
    play.AnswerBoxes({1});
    ASSERT_TRUE(bot.PlayFor(60000));
    player.Note("day 2 over: served " + std::to_string(bot.Served()) + ", money " +
                std::to_string(board.GetMoney()) + " of " + std::to_string(board.GetGoals().normalGoal));
    ASSERT_GE(board.GetMoney(), board.GetGoals().normalGoal);

    // A won newest day that names an upgrade: the "upgrade" notice, then the shop.
    KtBoard_Upgrade* shop = board.GetUpgradeShop();
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(play.StepUntil([&] { return shop->mVisible; }, 3000));
    player.Settle();
    EXPECT_EQ(play.PendingAnswers(), 0u);
    player.Press("shop", "upgrade_dialog/upgrade");

    // The success debriefing awards its medals in turn, then the next day.
    KtBoard_Debriefing& debriefing = *board.GetDebriefing();
    ASSERT_TRUE(play.StepUntil([&] { return debriefing.mVisible; }, 1000));
    ASSERT_TRUE(play.Steps(600));
    player.Press("debriefing", "start");
    ASSERT_TRUE(play.StepUntil(
        [&] { return !board.IsLoading() && board.IsPlaying() && board.GetLevel() == 3; }, 600));
    if (board.IsComixShown()) {
        player.Note("close cutscene");
        board.GetCutscenePlayer()->Close();
    }
    ASSERT_TRUE(play.StepUntil([&] { return board.GetBriefing()->mVisible; }, 300));
    player.Settle();
    player.Press("briefing", "start");
    ASSERT_TRUE(play.StepUntil([&] { return board.CanPlay(); }, 300));
    ASSERT_TRUE(play.Steps(100));

    // The pause menu: options opened and cancelled leave pref.dat as it was; quit leaves the day.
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

    // The survival chooser starts a run of cafe 1; nobody is served, so it ends below 0 lives,
    // on the hi-scores or the chooser.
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

    // The hi-scores from the title spread, then quit.
    player.Press("main_menu", "scores");
    EXPECT_TRUE(scores.mVisible);
    player.Press("hiscores", "close");
    QuitOnTheTitleSpread(player);

    // The career after the day: day 3 open, day 2's takings its best score.
    ProfileStore reread(std::make_unique<MemoryProfileStorage>());
    static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = play.ReadPrefDat();
    reread.Load();
    ASSERT_TRUE(reread.HasProfile());
    EXPECT_EQ(reread.GetProfile().progress, 3);
    EXPECT_EQ(reread.GetProfile().bestScores[1], 95);
    EXPECT_TRUE(MatchesGolden(TraceWithPrefDat(play), "career_and_survival.trace"));
}

} // namespace
