#include "tests/game/play/harness/PlayerSteps.h"

#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtComix.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/FloorBot.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace PlayTest {

using Kesto::Platform::VK_ESCAPE;
using Kesto::Platform::VK_RETURN;

namespace {

constexpr const char* kPausePage = "escape_dlg/right_page/";

} // namespace

// ---- Player -----------------------------------------------------------------------------

Player::Player(PlayOptions options) : play(std::move(options))
{
    KtEngine3* engine = &play.Engine();
    play.WatchScreen("hud", [engine]() -> const Kesto::Widget* {
        return engine->GetBoard() ? engine->GetBoard()->GetHudDialog() : nullptr;
    });
}

KtBoard_MainMenu& Player::Menu()
{
    return *play.Engine().GetMainMenu();
}

KtBoard_Game3& Player::Board()
{
    return *play.Board();
}

void Player::Settle()
{
    EXPECT_TRUE(play.Step());
    EXPECT_TRUE(play.StepUntil([&] { return !Menu().IsTurning(); }, 300));
    EXPECT_TRUE(play.Steps(40));
}

void Player::Press(const std::string& screen, const std::string& path)
{
    ASSERT_TRUE(play.PressButton(screen, path)) << screen << "/" << path;
    Settle();
}

void Player::Key(int key)
{
    play.PressKey(key);
    Settle();
}

void Player::Note(const std::string& what)
{
    play.Trace().Add("test", what);
}

PlayOptions WithTutorial()
{
    PlayOptions options;
    options.tutorial = true;
    return options;
}

// ---- Steps ------------------------------------------------------------------------------

void FirstStartWithName(Player& player, const std::u16string& name)
{
    PlayHarness& play = player.play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    player.Settle();
    ASSERT_TRUE(player.Menu().GetNamePanel()->mVisible);
    EXPECT_TRUE(player.Menu().GetCancel()->mDisabled);
    play.TypeText(name);
    player.Key(VK_RETURN);
    ASSERT_FALSE(player.Menu().GetNamePanel()->mVisible);
}

void EnterTheLevel(Player& player)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    if (!player.inputOnly) {
        ASSERT_TRUE(play.EnterLevel());
        return;
    }
    if (board.IsComixShown()) {
        // The cutscene player's button closes it and hands on to the briefing.
        KtComix* comix = board.GetCutscenePlayer();
        ASSERT_TRUE(play.StepUntil([&] { return comix->GetChild("btn_continue")->IsVisibleInTree(); }, 300));
        ASSERT_TRUE(play.PressWidget("comix/btn_continue", comix->GetChild("btn_continue")));
        ASSERT_TRUE(play.StepUntil([&] { return !board.IsComixShown(); }, 1000));
    }
    ASSERT_TRUE(play.StepUntil([&] { return board.GetBriefing()->mVisible; }, 300));
    player.Settle();
    EXPECT_FALSE(board.CanPlay());
    player.Press("briefing", "start");
    ASSERT_TRUE(play.StepUntil([&] { return board.CanPlay(); }, 300));
}

void PlayChosenDay(Player& player, int level)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    if (!player.inputOnly)
        board.SetSynchronousLoading(true);
    ASSERT_TRUE(play.PressButton("career_map", "play_button"));
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
    ASSERT_EQ(board.GetLevel(), level);
    if (player.inputOnly) {
        ASSERT_NO_FATAL_FAILURE(EnterTheLevel(player));
        return;
    }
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

void WinTheDayOnTheFloor(Player& player, int day, int& takings)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    FloorBot bot(play);
    ASSERT_NE(bot.Boss(), nullptr);
    play.AnswerBoxes({1});
    ASSERT_TRUE(bot.PlayFor(60000));
    player.Note("day " + std::to_string(day) + " over: served " + std::to_string(bot.Served()) + ", money " +
                std::to_string(board.GetMoney()) + " of " + std::to_string(board.GetGoals().normalGoal));
    ASSERT_GE(board.GetMoney(), board.GetGoals().normalGoal);
    takings = board.GetMoney();
}

void FromTheWonDayToTheNextOne(Player& player, int day, int upgradeKind)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    if (upgradeKind != 0) {
        KtBoard_Upgrade* shop = play.Engine().GetUpgradeShop();
        ASSERT_NE(shop, nullptr);
        ASSERT_TRUE(play.StepUntil([&] { return shop->mVisible; }, 3000));
        player.Settle();
        EXPECT_EQ(play.PendingAnswers(), 0u);
        player.Press("shop", "upgrade_dialog/upgrade");
    } else {
        player.Note("day " + std::to_string(day) + " names no upgrade");
    }

    KtBoard_Debriefing& debriefing = *play.Engine().GetDebriefing();
    ASSERT_TRUE(play.StepUntil([&] { return debriefing.mVisible; }, 1000));
    ASSERT_TRUE(play.Steps(600));
    player.Press("debriefing", "start");
    ASSERT_TRUE(play.StepUntil(
        [&] { return !board.IsLoading() && board.IsPlaying() && board.GetLevel() == day + 1; }, 600));
    if (player.inputOnly) {
        ASSERT_NO_FATAL_FAILURE(EnterTheLevel(player));
    } else {
        if (board.IsComixShown()) {
            player.Note("close cutscene");
            board.GetCutscenePlayer()->Close();
        }
        ASSERT_TRUE(play.StepUntil([&] { return board.GetBriefing()->mVisible; }, 300));
        player.Settle();
        player.Press("briefing", "start");
        ASSERT_TRUE(play.StepUntil([&] { return board.CanPlay(); }, 300));
    }
    ASSERT_TRUE(play.Steps(100));
}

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

void LoseASurvivalRun(Player& player)
{
    PlayHarness& play = player.play;
    KtBoard_Game3& board = player.Board();
    player.Press("main_menu", "main_menu_dlg/right_page/survival");
    KtBoard_Survival& chooser = *play.Engine().GetSurvivalChooser();
    ASSERT_TRUE(chooser.mVisible);
    player.Press("survival", "survival_dlg/right_page/play_button");
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
    EXPECT_TRUE(board.IsSurvival());
    ASSERT_NO_FATAL_FAILURE(EnterTheLevel(player));
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsPlaying(); }, 12000));
    EXPECT_LT(board.GetSurvivalLives(), 0);
    KtBoard_HiScores& scores = *play.Engine().GetHiScores();
    ASSERT_TRUE(play.StepUntil([&] { return scores.mVisible || chooser.mVisible; }, 1000));
    player.Settle();
}

void LeaveTheLostRunAndQuit(Player& player)
{
    PlayHarness& play = player.play;
    KtBoard_HiScores& scores = *play.Engine().GetHiScores();
    if (scores.mVisible)
        player.Press("hiscores", "close");
    else
        player.Press("survival", "survival_dlg/right_page/cancel_button");

    player.Press("main_menu", "scores");
    EXPECT_TRUE(scores.mVisible);
    player.Press("hiscores", "close");
    QuitOnTheTitleSpread(player);
}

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

// ---- What a run leaves ------------------------------------------------------------------

PlayerProfile StoredPlayer(PlayHarness& play)
{
    ProfileStore reread(std::make_unique<MemoryProfileStorage>());
    static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = play.ReadPrefDat();
    reread.Load();
    EXPECT_TRUE(reread.HasProfile());
    return reread.HasProfile() ? reread.GetProfile() : PlayerProfile{};
}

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

std::vector<std::string> TraceWithPrefDat(PlayHarness& play)
{
    std::vector<std::string> lines = play.Trace().Lines();
    for (const std::string& line : HexLines(play.ReadPrefDat()))
        lines.push_back(line);
    return lines;
}

} // namespace PlayTest
