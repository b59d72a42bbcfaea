// The game ended after a won newest career day, while the upgrade shop is open or on the
// "upgrade" notice before it: the offer the shop highlights is bought at once and the day is
// recorded when the shop is confirmed, so the profile file must not get one without the other.
// Whichever way the game ends (the quit box's yes after the window's close button, or the
// shutdown request that SIGTERM, SIGHUP and a lost X connection raise), pref.dat holds the day
// won with exactly one offer bought, as confirming would have left it: the one highlighted in
// the shop, or on the notice the one the shop highlights first; and a notice ended so opens no
// shop. Once only the upgrade was kept: the day, still the newest, offered another each time it
// was won again; and ended on the notice, the day was lost.
#include "game/app/KtConfirmBoxes.h"
#include "game/app/KtEngine3.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/UpgradeCatalogue.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/ui/KtButton.h"
#include "tests/game/play/PlayTestSupport.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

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

// The newest day on the career map started, its goal reached and the day finished; then either
// the game ended on the "upgrade" notice, or the notice was answered, the shop opened, the offer
// picked, and the game ended there.
void WinTheNewestDayAndEnd(Player& player, int day, const ShopExit& c, Bought& bought)
{
    PlayHarness& play = player.play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    player.Settle();
    player.Press("main_menu", "career");
    ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, day));
    KtBoard_Game3& board = player.Board();
    ASSERT_TRUE(play.Steps(100));
    board.AddMoney(board.GetGoals().normalGoal);
    bought.money = board.GetMoney();
    KtBoard_Upgrade& shop = *play.Engine().GetUpgradeShop();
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

    if (c.ending == Ending::QuitBox) {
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
    };
    for (const ShopExit& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file;
        Bought first;
        int newest = 0;
        {
            Player player{PlayOptions{}};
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
        Player again{PlayOptions{}};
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

} // namespace
