// The game ended after a won newest career day, while the upgrade shop is open, on the "upgrade"
// notice before it, or on the day's end splash before that: the offer the shop highlights is
// bought at once and the day is recorded when the shop is confirmed, so the profile file must not
// get one without the other.
// Whichever way the game ends (the quit box's yes after the window's close button, or the
// shutdown request that SIGTERM, SIGHUP and a lost X connection raise), pref.dat holds the day
// won with exactly one offer bought, as confirming would have left it: the one highlighted in
// the shop, or on the notice the one the shop highlights first; and a notice ended so opens no
// shop. Once only the upgrade was kept: the day, still the newest, offered another each time it
// was won again; and ended on the notice or the splash, the day was lost.
#include "game/app/KtConfirmBoxes.h"
#include "game/app/KtEngine3.h"
#include "game/board/CareerRecord.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/UpgradeCatalogue.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtComix.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/PlayTestSupport.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;
using Kesto::Platform::VK_ESCAPE;

enum class Ending
{
    // The window's close button, then yes in the quit box.
    QuitBox,
    // The request a signal or a lost X connection raises (no question).
    ShutdownRequest,
};

// Where the game is when it ends.
enum class EndsOn
{
    // The day's end splash, in the 2 s before the day finishes and the notice asks.
    Splash,
    // The "upgrade" notice, before the shop.
    Notice,
    Shop,
};

struct ShopExit
{
    const char* name;
    EndsOn at;
    Ending ending;
    // In the shop, the offer picked before the end; -1 keeps the one highlighted on opening.
    int pick;
};

// What the shop had bought when the game ended.
struct Bought
{
    int slot = -1;
    int money = 0;
};

// Ends the game as the case says once the notice waiting for its answer has appeared: the
// shutdown request, or the window's close button and yes in the quit box over the notice.
size_t EndOnTheNotice(PlayHarness& play, Ending ending)
{
    auto updates = std::make_shared<int>(0);
    auto closed = std::make_shared<bool>(false);
    return play.AddUpdateHook([&play, ending, updates, closed] {
        KtQuestionBox* notice = GetMessageBox();
        KtQuestionBox* quit = GetConfirmBox();
        if (!notice || !quit || !play.Engine().boxRunning || play.Engine().IsShutdownSet())
            return;
        // A box is answered once it has finished appearing, as a person reads it first.
        const bool quitAsks = *closed && quit->mVisible && quit->result == kNoAnswer;
        if (!quitAsks && !(notice->mVisible && notice->result == kNoAnswer))
            return;
        if (++*updates < 50)
            return;
        *updates = 0;
        if (ending == Ending::ShutdownRequest) {
            play.Engine().ShutdownRequestFlag().store(true);
        } else if (!*closed) {
            *closed = true;
            play.CloseWindow();
        } else if (quitAsks) {
            play.PressWidget("quit box yes", quit->yesButton);
        }
    });
}

// Ends the game as the case says: the window's close button and yes in the quit box, or the
// shutdown request; then steps until the program has shut down.
void EndTheGame(PlayHarness& play, Ending ending)
{
    if (ending == Ending::QuitBox) {
        play.AnswerBoxes({1});
        play.CloseWindow();
    } else {
        play.Engine().ShutdownRequestFlag().store(true);
    }
    for (int i = 0; i < 200 && play.Step(); ++i) {
    }
    ASSERT_TRUE(play.Engine().IsShutdownSet());
    EXPECT_EQ(play.PendingAnswers(), 0u);
}

// The newest day on the career map started, its goal reached and the day finished; then either
// the game ended on the "upgrade" notice, or the notice was answered, the shop opened, the offer
// picked, and the game ended there. Ending on the end splash, the day has no guests and is over,
// won, once it plays: the game ends while its splash shows.
void WinTheNewestDayAndEnd(Player& player, int day, const ShopExit& c, Bought& bought)
{
    PlayHarness& play = player.play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    player.Settle();
    player.Press("main_menu", "career");
    KtBoard_Game3& board = player.Board();
    KtBoard_Upgrade& shop = *play.Engine().GetUpgradeShop();
    if (c.at == EndsOn::Splash) {
        board.SetSynchronousLoading(true);
        ASSERT_TRUE(play.PressButton("career_map", "play_button"));
        ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
        ASSERT_EQ(board.GetLevel(), day);
        std::vector<UpgradeInfo*> offers;
        ASSERT_GE(board.GetUpgradeOffers(offers), 1);
        bought.slot = offers.front()->slot;
        ASSERT_NO_FATAL_FAILURE(
            PlayTheGuestlessLevelToItsSplash(play, board.GetGoals().normalGoal, "success_splash"));
        bought.money = board.GetMoney();
        ASSERT_NO_FATAL_FAILURE(EndTheGame(play, c.ending));
        EXPECT_TRUE(board.IsPlaying()) << "the day finished before the game's end";
        EXPECT_FALSE(shop.mVisible) << "the shop opened after the game's end";
        return;
    }
    ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, day));
    ASSERT_TRUE(play.Steps(100));
    board.AddMoney(board.GetGoals().normalGoal);
    bought.money = board.GetMoney();
    if (c.at == EndsOn::Notice) {
        // What the shop would offer first once the notice is answered.
        std::vector<UpgradeInfo*> offers;
        ASSERT_GE(board.GetUpgradeOffers(offers), 1);
        bought.slot = offers.front()->slot;
        const size_t hook = EndOnTheNotice(play, c.ending);
        board.FinishLevel();
        play.RemoveUpdateHook(hook);
        ASSERT_TRUE(play.Engine().IsShutdownSet());
        EXPECT_FALSE(shop.mVisible) << "the shop opened after the game's end";
        return;
    }
    play.AnswerBoxes({1});
    board.FinishLevel();
    ASSERT_TRUE(play.StepUntil([&] { return shop.mVisible; }, 3000));
    player.Settle();
    ASSERT_GE(shop.GetOfferCount(), 2);
    if (c.pick >= 0)
        player.Press("shop", ShopTrayButton(c.pick));
    ASSERT_EQ(shop.GetSelectedIndex(), std::max(c.pick, 0));
    const ShopOffer& offer = shop.GetOffers()[size_t(shop.GetSelectedIndex())];
    const UpgradeInfo* entry = board.GetUpgradeCatalogue().Find(offer.object, offer.name);
    ASSERT_NE(entry, nullptr);
    bought.slot = entry->slot;

    ASSERT_NO_FATAL_FAILURE(EndTheGame(play, c.ending));
}

std::vector<int> BoughtSlots(const PlayerProfile& player)
{
    std::vector<int> slots;
    for (size_t slot = 0; slot < player.upgrades.size(); ++slot)
        if (player.upgrades[slot])
            slots.push_back(int(slot));
    return slots;
}

TEST(ShopExit, TheFileHoldsTheWonDayWithOneOfferHoweverTheGameEnds)
{
    const ShopExit cases[] = {
        {"shop, quit box, the offer highlighted on opening", EndsOn::Shop, Ending::QuitBox, -1},
        {"shop, quit box, the second offer picked", EndsOn::Shop, Ending::QuitBox, 1},
        {"shop, signal or lost X connection, the second offer picked", EndsOn::Shop,
         Ending::ShutdownRequest, 1},
        {"shop, signal or lost X connection, the first offer picked again", EndsOn::Shop,
         Ending::ShutdownRequest, 0},
        {"notice, quit box", EndsOn::Notice, Ending::QuitBox, -1},
        {"notice, signal or lost X connection", EndsOn::Notice, Ending::ShutdownRequest, -1},
        {"end splash, quit box", EndsOn::Splash, Ending::QuitBox, -1},
        {"end splash, signal or lost X connection", EndsOn::Splash, Ending::ShutdownRequest, -1},
    };
    for (const ShopExit& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayOptions options = c.at == EndsOn::Splash ? GuestlessDays() : PlayOptions{};
        std::vector<uint8_t> file;
        Bought first;
        int newest = 0;
        {
            Player player{options};
            ProfileStore& profiles = player.play.Profiles();
            profiles.Load();
            profiles.CreateProfile(u"Zoe", nullptr);
            ASSERT_NO_FATAL_FAILURE(WinTheNewestDayAndEnd(player, 1, c, first));
            file = player.play.ReadPrefDat();
            const PlayerProfile stored = StoredPlayer(player.play);
            EXPECT_EQ(stored.progress, 2) << "the won day is not recorded";
            EXPECT_EQ(stored.bestScores[0], first.money);
            EXPECT_EQ(BoughtSlots(stored), std::vector<int>{first.slot});
            newest = stored.progress;
        }
        // Started again, the newest day won and the game ended the same way again: each day won
        // keeps its one offer, and no day buys a second one.
        Player again{options};
        static_cast<MemoryProfileStorage&>(again.play.Profiles().GetStorage()).mBytes = file;
        Bought second;
        ASSERT_NO_FATAL_FAILURE(WinTheNewestDayAndEnd(again, newest, c, second));
        const PlayerProfile stored = StoredPlayer(again.play);
        EXPECT_EQ(stored.progress, 3);
        EXPECT_EQ(BoughtSlots(stored).size(), size_t(stored.progress - 1)) << "one upgrade per day won";
        std::vector<int> slots = {first.slot, second.slot};
        std::sort(slots.begin(), slots.end());
        EXPECT_EQ(BoughtSlots(stored), slots);
    }
}

// The rows of the hi-score table (survival or career) that hold the player's name.
std::vector<int> ScoresOf(PlayHarness& play, bool survival, const PlayerProfile& player)
{
    ProfileStore reread(std::make_unique<MemoryProfileStorage>());
    static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = play.ReadPrefDat();
    reread.Load();
    std::vector<int> scores;
    for (const HiScoreRow& row : reread.GetHiScoreTable(survival))
        if (row.name == player.name)
            scores.push_back(row.score);
    return scores;
}

// A level that is not the newest career day, ended while its end splash shows, before it
// finishes: the file holds what its finish would have recorded, once. An older day won keeps its
// new best score and puts the career total into the career table, and buys nothing; a failed day
// records nothing; a survival run puts its money into the survival table. Once the game's end in
// those 2 s lost the result.
TEST(ShopExit, EndedOnTheEndSplashTheFileHoldsWhatTheFinishRecords)
{
    const struct
    {
        const char* name;
        int level;
        bool survival;
        // The player's newest day when the level starts.
        int progress;
        bool won;
        Ending ending;
    } cases[] = {
        {"an older day won, quit box", 1, false, 2, true, Ending::QuitBox},
        {"the newest day failed, signal or lost X connection", 1, false, 1, false, Ending::ShutdownRequest},
        {"a survival run, quit box", 1, true, 1, true, Ending::QuitBox},
        {"a survival run, signal or lost X connection", 1, true, 1, true, Ending::ShutdownRequest},
    };
    constexpr int kOldBest = 1;
    constexpr int kRunMoney = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayHarness play(GuestlessDays());
        ProfileStore& profiles = play.Profiles();
        profiles.Load();
        profiles.CreateProfile(u"Zoe", nullptr);
        profiles.GetProfile().progress = c.progress;
        profiles.GetProfile().bestScores[0] = c.progress > 1 ? kOldBest : 0;
        profiles.Save();
        play.Start();
        ASSERT_TRUE(play.SkipSplash());
        ASSERT_TRUE(play.StartLevel(c.level, c.survival, 10, false));
        KtBoard_Game3& board = *play.Board();
        if (c.survival) {
            // The run's money taken, then the fourth guest walks out unhappy.
            ASSERT_TRUE(play.EnterLevel());
            board.AddMoney(kRunMoney);
            for (int life = 0; life < 4; ++life)
                board.ApplySurvivalLifeLoss();
            KtCandyWidget* splash = board.GetHudDialog()->GetChild("surv_end_splash");
            ASSERT_NE(splash, nullptr);
            ASSERT_TRUE(play.StepUntil([&] { return splash->IsVisibleInTree(); }, 300));
            ASSERT_TRUE(play.Steps(50));
            ASSERT_TRUE(board.IsFinishPending() && board.IsPlaying()) << "the run finished under its splash";
        } else {
            ASSERT_NO_FATAL_FAILURE(PlayTheGuestlessLevelToItsSplash(
                play, c.won ? board.GetGoals().normalGoal : 0, c.won ? "success_splash" : "fail_splash"));
        }
        const int money = board.GetMoney();
        ASSERT_NO_FATAL_FAILURE(EndTheGame(play, c.ending));
        EXPECT_TRUE(board.IsPlaying()) << "the level finished before the game's end";

        const PlayerProfile stored = StoredPlayer(play);
        EXPECT_EQ(stored.progress, c.progress);
        EXPECT_EQ(BoughtSlots(stored), std::vector<int>{});
        if (c.survival) {
            EXPECT_EQ(stored.bestScores[0], 0);
            EXPECT_EQ(ScoresOf(play, true, stored), std::vector<int>{money}) << "the run's hi-score, once";
        } else if (c.won) {
            EXPECT_EQ(stored.bestScores[0], money) << "the day's best score";
            EXPECT_EQ(ScoresOf(play, false, stored), std::vector<int>{CareerTotal(stored)})
                << "the career total, once";
        } else {
            EXPECT_EQ(stored.bestScores[0], 0);
            EXPECT_EQ(ScoresOf(play, false, stored), std::vector<int>{});
        }
        EXPECT_EQ(ScoresOf(play, !c.survival, stored), std::vector<int>{});
    }
}

// The pause menu opened over the won newest day's end splash, in the 2 s before the day
// finishes. Left for the main menu, whose question says a finished day is already saved, the day
// that splash announced is kept at once, once, with the offer the shop would highlight first, as
// the game's end there keeps it; no notice, shop or result follows. Restarted, whose question
// says the day's money is lost and the day begins afresh, the attempt is discarded: nothing of it
// is kept, and the day, still the newest, won again brings its notice and its shop. Once the main
// menu lost the day, and later a restart kept it and played it again as an older day.
TEST(ShopExit, FromThePauseMenuOnTheEndSplashTheWonDayIsKeptOnceLeftAndDiscardedRestarted)
{
    enum class OpenedBy
    {
        Escape,
        HudMenuButton,
    };
    const struct
    {
        const char* name;
        // The pause menu's button answered yes: "quit" (Main menu) or "restart" (Restart day).
        const char* button;
        OpenedBy openedBy;
    } cases[] = {
        {"Main menu, the pause menu opened with Escape", "quit", OpenedBy::Escape},
        {"Main menu, the pause menu opened with the HUD's Menu", "quit", OpenedBy::HudMenuButton},
        {"Restart day, the pause menu opened with Escape", "restart", OpenedBy::Escape},
        {"Restart day, the pause menu opened with the HUD's Menu", "restart", OpenedBy::HudMenuButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool restart = std::string(c.button) == "restart";
        Player player{GuestlessDays()};
        PlayHarness& play = player.play;
        ASSERT_NO_FATAL_FAILURE(StartOnTheTitlePage(player));
        player.Press("main_menu", "career");
        KtBoard_Game3& board = player.Board();
        board.SetSynchronousLoading(true);
        ASSERT_TRUE(play.PressButton("career_map", "play_button"));
        ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
        ASSERT_EQ(board.GetLevel(), 1);
        std::vector<UpgradeInfo*> offers;
        ASSERT_GE(board.GetUpgradeOffers(offers), 1);
        const int slot = offers.front()->slot;
        ASSERT_NO_FATAL_FAILURE(
            PlayTheGuestlessLevelToItsSplash(play, board.GetGoals().normalGoal, "success_splash"));
        const int money = board.GetMoney();

        KtBoard_EscapeMenu& pause = *play.Engine().GetPauseMenu();
        if (c.openedBy == OpenedBy::Escape)
            play.PressKey(VK_ESCAPE);
        else
            ASSERT_TRUE(play.PressWidget("hud/menu_btn", board.GetHudDialog()->GetChild("menu_btn")));
        ASSERT_TRUE(play.StepUntil([&] { return pause.mVisible; }, 100));
        ASSERT_TRUE(play.Steps(40));
        ASSERT_TRUE(board.IsFinishPending() && board.IsPlaying()) << "the day finished under the pause menu";
        play.AnswerBoxes({1});
        ASSERT_TRUE(play.PressButton("pause_menu", std::string("escape_dlg/right_page/") + c.button));
        ASSERT_TRUE(play.StepUntil([&] { return !pause.mVisible && play.PendingAnswers() == 0; }, 300));
        if (restart) {
            ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
            EXPECT_FALSE(board.IsFinishPending()) << "the day did not start again";
        } else {
            player.Settle();
            EXPECT_TRUE(player.Menu().GetBook()->IsVisibleInTree()) << "no title page";
            EXPECT_FALSE(board.IsPlaying());
        }
        // Past the 2 s the day's finish would have waited: nothing of that day's result comes.
        ASSERT_TRUE(play.Steps(300));
        EXPECT_FALSE(play.Engine().GetUpgradeShop()->mVisible);
        EXPECT_FALSE(board.GetDebriefing()->mVisible);
        if (restart) {
            // Nothing of the attempt is kept.
            const PlayerProfile& live = play.Profiles().GetProfile();
            EXPECT_EQ(live.progress, 1) << "the restarted day was kept";
            EXPECT_EQ(live.bestScores[0], 0);
            EXPECT_EQ(BoughtSlots(live), std::vector<int>{}) << "an upgrade for the discarded day";
            // The day again, won and finished: still the newest, its notice and its shop come.
            ASSERT_NO_FATAL_FAILURE(
                PlayTheGuestlessLevelToItsSplash(play, board.GetGoals().normalGoal, "success_splash"));
            play.AnswerBoxes({1});
            ASSERT_TRUE(play.StepUntil([&] { return play.Engine().GetUpgradeShop()->mVisible; }, 600))
                << "no shop for the newest day won";
            EXPECT_EQ(play.PendingAnswers(), 0u) << "no notice for the newest day won";
            EXPECT_FALSE(board.GetDebriefing()->mVisible);
        } else {
            const PlayerProfile stored = StoredPlayer(play);
            EXPECT_EQ(stored.progress, 2) << "the won day is not in the file";
            EXPECT_EQ(stored.bestScores[0], money);
            EXPECT_EQ(BoughtSlots(stored), std::vector<int>{slot});
        }
        // Ended, with the shop open after the restarted day: its offer is bought with the day.
        ASSERT_NO_FATAL_FAILURE(EndTheGame(play, Ending::QuitBox));
        const PlayerProfile stored = StoredPlayer(play);
        EXPECT_EQ(stored.progress, 2);
        EXPECT_EQ(stored.bestScores[0], money);
        EXPECT_EQ(BoughtSlots(stored), std::vector<int>{slot}) << "one upgrade for the one day won";
        EXPECT_EQ(ScoresOf(play, false, stored), std::vector<int>{CareerTotal(stored)})
            << "the career total, once";
    }
}

} // namespace
