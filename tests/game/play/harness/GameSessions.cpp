#include "tests/game/play/harness/GameSessions.h"

#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/board/TutorialDirector.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/ui/KtButton.h"
#include "tests/game/play/harness/ChainTokens.h"
#include "tests/game/play/harness/DayOneTutorial.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/PlayerSteps.h"
#include "tests/game/play/harness/TutorialBot.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace PlayTest {

namespace {

using Mark = std::function<void(const std::string&)>;

// Trace lines holding the text.
int CountLines(PlayHarness& play, const std::string& text)
{
    const std::vector<std::string>& lines = play.Trace().Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// The first start, the career map, and day 1 started through its cutscene and briefing.
void StartDayOne(Player& player, const Mark& mark)
{
    ASSERT_NO_FATAL_FAILURE(FirstStartWithName(player, u"Zoe"));
    player.Press("main_menu", "career");
    mark("career_map");
    ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, 1));
    mark("day_started");
}

// The shop after a won day shows its offers, the first one selected.
void WaitForTheShop(Player& player)
{
    KtBoard_Upgrade* shop = player.play.Engine().GetUpgradeShop();
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(player.play.StepUntil([&] { return shop->mVisible; }, 3000));
    player.Settle();
    EXPECT_EQ(player.play.PendingAnswers(), 0u);
}

// The debriefing after the shop closed, with its medals awarded in turn.
void WaitForTheDebriefing(Player& player)
{
    KtBoard_Debriefing& debriefing = *player.play.Engine().GetDebriefing();
    ASSERT_TRUE(player.play.StepUntil([&] { return debriefing.mVisible; }, 1000));
    ASSERT_TRUE(player.play.Steps(600));
}

// The career's stored state: the newest day, day 1's best score and the upgrades bought.
std::string CareerOutcome(Player& player)
{
    KtBoard_Game3& board = player.Board();
    std::string line = "level " + std::to_string(board.GetLevel()) + ", money " +
                       std::to_string(board.GetMoney()) + ", debriefing " +
                       (board.GetDebriefing()->mVisible ? "shown" : "hidden");
    const std::vector<uint8_t> bytes = player.play.ReadPrefDat();
    if (bytes.empty())
        return line + ", pref.dat unwritten";
    const PlayerProfile stored = StoredPlayer(player.play);
    line += ", stored progress " + std::to_string(stored.progress) + ", best " +
            std::to_string(stored.bestScores[0]) + ", upgrades";
    // Appended piece by piece: GCC 12 warns of a false overlap (-Wrestrict) in " " + string.
    for (size_t i = 0; i < stored.upgrades.size(); ++i)
        if (stored.upgrades[i] != 0) {
            line += ' ';
            line += std::to_string(i);
        }
    return line;
}

// ---- level1_tutorial --------------------------------------------------------------------

void PlayDayOneWithItsTutorial(Player& player, const Mark& mark)
{
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(StartDayOne(player, mark));
    {
        TutorialBot tutor(play);
        ASSERT_NO_FATAL_FAILURE(PlayDayOneUpToTheRush(tutor));
        mark("rush");
        ASSERT_NO_FATAL_FAILURE(PlayDayOneRushToTheEnd(play, tutor));
        EXPECT_FALSE(tutor.Director().IsRunning());
    }
    mark("tutorial_over");
    int takings = 0;
    ASSERT_NO_FATAL_FAILURE(WinTheDayOnTheFloor(player, 1, takings));
    ASSERT_NO_FATAL_FAILURE(WaitForTheShop(player));
    mark("won_shop");
    player.Press("shop", "upgrade_dialog/upgrade");
    ASSERT_NO_FATAL_FAILURE(WaitForTheDebriefing(player));
    mark("debriefing");
    EXPECT_GE(player.Board().GetMoney(), player.Board().GetGoals().normalGoal);
}

// ---- walkout ----------------------------------------------------------------------------

// One customer is served and pays; then nobody is, until a customer walks out and pays the
// penalty out of what the first one paid.
void LetACustomerWalkOut(Player& player, const Mark& mark)
{
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(StartDayOne(player, mark));
    KtBoard_Game3& board = player.Board();
    FloorBot bot(play);
    ASSERT_NE(bot.Boss(), nullptr);
    for (int i = 0; i < 3000 && board.GetMoney() == 0; ++i)
        ASSERT_TRUE(bot.ServeWaiting());
    const int paid = board.GetMoney();
    ASSERT_GT(paid, 0);
    ASSERT_EQ(CountLines(play, " penalty -"), 0);
    mark("paid");
    // Hands off the floor: her last queued walk ends, and the others wait on.
    ASSERT_TRUE(play.StepUntil([&] { return CountLines(play, " penalty -") > 0; }, 15000));
    ASSERT_TRUE(play.Steps(30));
    mark("walked_out");
    EXPECT_LT(board.GetMoney(), paid);
    EXPECT_TRUE(board.IsPlaying());
}

std::string WalkOutOutcome(Player& player)
{
    return "money " + std::to_string(player.Board().GetMoney()) + ", walk-outs " +
           std::to_string(CountLines(player.play, " penalty -"));
}

// ---- minigame ---------------------------------------------------------------------------

// The floor served while tokens come from her quick work; a token between two runs of a kind is
// clicked away, so they slide together into a chain and apply its bonus, until a coin chain has
// paid and counted down the day's coin task.
void PlayTheMiniGame(Player& player, const Mark& mark)
{
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(StartDayOne(player, mark));
    KtBoard_Game3& board = player.Board();
    KtMiniGame* miniGame = board.GetMiniGame();
    ASSERT_NE(miniGame, nullptr);
    FloorBot bot(play);
    ASSERT_NE(bot.Boss(), nullptr);
    bool shown = false;
    int wait = 0;
    for (int i = 0; i < 12000 && CountLines(play, "chain bonus 0 ") == 0; ++i) {
        if (!shown && miniGame->GetConveyor().size() >= 3) {
            mark("tokens");
            shown = true;
        }
        // A click away lets the tokens slide together before the next one.
        if (wait > 0) {
            --wait;
        } else if (const int token = TokenThatMakesAChain(*miniGame); token != 0) {
            ASSERT_TRUE(play.PressWidget("token " + std::to_string(token),
                                         miniGame->GetConveyor()[size_t(token - 1)].button));
            wait = 100;
        }
        ASSERT_TRUE(bot.ServeWaiting());
        ASSERT_TRUE(board.IsPlaying());
    }
    ASSERT_GT(CountLines(play, "chain bonus 0 "), 0);
    // The coin chain pays at once and flies to the day's coin task, which it completes on landing.
    ASSERT_TRUE(play.StepUntil([&] { return CountLines(play, "task complete") > 0; }, 500));
    EXPECT_EQ(board.GetTaskCounters().GetRemaining(kMiniGameCoin), 0);
    ASSERT_TRUE(play.Steps(50));
    mark("chain");
}

std::string MiniGameOutcome(Player& player)
{
    std::string line = "money " + std::to_string(player.Board().GetMoney()) + ", chains";
    for (const std::string& trace : player.play.Trace().Lines())
        if (const size_t at = trace.find("chain bonus "); at != std::string::npos)
            line += " [" + trace.substr(at + 12) + "]";
    return line + ", tasks complete " + std::to_string(CountLines(player.play, "task complete"));
}

// ---- survival_loss ----------------------------------------------------------------------

// A survival run of cafe 1: a few customers served, then nobody, until the last life is lost;
// the end splash, the run's money in the survival hi-scores.
void LoseASurvivalRunAfterAFewServed(Player& player, const Mark& mark)
{
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(FirstStartWithName(player, u"Zoe"));
    KtBoard_Game3& board = player.Board();
    player.Press("main_menu", "main_menu_dlg/right_page/survival");
    KtBoard_Survival& chooser = *play.Engine().GetSurvivalChooser();
    ASSERT_TRUE(chooser.mVisible);
    mark("chooser");
    player.Press("survival", "survival_dlg/right_page/play_button");
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
    ASSERT_TRUE(board.IsSurvival());
    ASSERT_NO_FATAL_FAILURE(EnterTheLevel(player));
    {
        FloorBot bot(play);
        ASSERT_NE(bot.Boss(), nullptr);
        // Until the first customer has paid.
        for (int i = 0; i < 6000 && board.GetMoney() == 0; ++i)
            ASSERT_TRUE(bot.ServeWaiting());
        EXPECT_GT(bot.Served(), 0);
    }
    ASSERT_GT(board.GetMoney(), 0);
    mark("served");
    ASSERT_TRUE(play.StepUntil([&] { return board.GetSurvivalLives() < 0; }, 12000));
    ASSERT_TRUE(play.Steps(60));
    mark("end_splash");
    ASSERT_TRUE(play.StepUntil([&] { return !board.IsPlaying(); }, 1000));
    KtBoard_HiScores& scores = *play.Engine().GetHiScores();
    ASSERT_TRUE(play.StepUntil([&] { return scores.mVisible || chooser.mVisible; }, 1000));
    player.Settle();
    // A short run makes no row of the default survival table, so the chooser comes back.
    EXPECT_FALSE(scores.mVisible);
    EXPECT_TRUE(chooser.mVisible);
    mark("run_over");
}

std::string SurvivalOutcome(Player& player)
{
    const HiScoreTable& table = player.play.Profiles().GetHiScoreTable(true);
    return "lives " + std::to_string(player.Board().GetSurvivalLives()) + ", money " +
           std::to_string(player.Board().GetMoney()) + ", hi-scores " +
           (player.play.Engine().GetHiScores()->mVisible ? "shown" : "hidden") + ", best survival " +
           std::to_string(table[0].score);
}

// ---- upgrade ----------------------------------------------------------------------------

// Day 1 won on the floor; in the shop the second offer is chosen instead of the first, which
// un-buys the first; the day's end keeps it in pref.dat.
void BuyAnUpgrade(Player& player, const Mark& mark)
{
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(StartDayOne(player, mark));
    KtBoard_Game3& board = player.Board();
    int takings = 0;
    ASSERT_NO_FATAL_FAILURE(WinTheDayOnTheFloor(player, 1, takings));
    ASSERT_NO_FATAL_FAILURE(WaitForTheShop(player));
    KtBoard_Upgrade& shop = *play.Engine().GetUpgradeShop();
    ASSERT_GE(shop.GetOfferCount(), 2);
    EXPECT_EQ(shop.GetSelectedIndex(), 0);
    mark("shop");
    ASSERT_TRUE(play.PressWidget("shop offer 2", shop.GetOfferButtons()[1]));
    player.Settle();
    ASSERT_EQ(shop.GetSelectedIndex(), 1);
    mark("chosen");
    player.Press("shop", "upgrade_dialog/upgrade");
    ASSERT_NO_FATAL_FAILURE(WaitForTheDebriefing(player));
    mark("debriefing");
    const std::vector<ShopOffer>& offers = shop.GetOffers();
    EXPECT_TRUE(board.HasUpgrade(offers[1].object, offers[1].name));
    EXPECT_FALSE(board.HasUpgrade(offers[0].object, offers[0].name));
    const PlayerProfile stored = StoredPlayer(play);
    EXPECT_EQ(std::count(stored.upgrades.begin(), stored.upgrades.end(), 1), 1);
}

} // namespace

const std::vector<GameSession>& GameSessions()
{
    static const std::vector<GameSession> sessions = [] {
        PlayOptions plain;
        std::vector<GameSession> list;
        list.push_back({"level1_tutorial", WithTutorial(), PlayDayOneWithItsTutorial, CareerOutcome});
        list.push_back({"walkout", plain, LetACustomerWalkOut, WalkOutOutcome});
        list.push_back({"minigame", plain, PlayTheMiniGame, MiniGameOutcome});
        list.push_back({"survival_loss", plain, LoseASurvivalRunAfterAFewServed, SurvivalOutcome});
        list.push_back({"upgrade", plain, BuyAnUpgrade, CareerOutcome});
        return list;
    }();
    return sessions;
}

} // namespace PlayTest
