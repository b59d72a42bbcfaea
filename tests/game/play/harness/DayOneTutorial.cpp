#include "tests/game/play/harness/DayOneTutorial.h"

#include "game/board/TutorialDirector.h"

#include <gtest/gtest.h>

namespace PlayTest {

// The first level's script up to the rush, played from the customers' and cooks' own events:
// the first customer ordered, cooked for and served, the wash stand and the cook cleaned, the
// second customer's two dishes brought, then five customers let in one at a time.
void PlayDayOneUpToTheRush(TutorialBot& bot)
{
    ASSERT_NO_FATAL_FAILURE(PlayDayOneFirstCustomer(bot));
    // She fetches the brush and cleans the first cook (13, 14 on reaching each).
    ASSERT_TRUE(bot.ClickQueued("wash_stand"));
    ASSERT_TRUE(bot.WaitRule(14));
    ASSERT_TRUE(bot.ClickQueued("table01"));
    ASSERT_TRUE(bot.WaitRule(15));
    ASSERT_NO_FATAL_FAILURE(PlayDayOneSecondCustomer(bot));
    // Five customers come one at a time (23-31); then the rush is explained (32, 33).
    ASSERT_TRUE(bot.WaitRule(33, 6000));
    ASSERT_TRUE(bot.PressHint("tutorial20"));
    ASSERT_EQ(bot.Rule(), 34);
}

void PlayDayOneFirstCustomer(TutorialBot& bot)
{
    // The first customer arrives at her time on the schedule (1), and her place is released;
    // she asks for the order.
    ASSERT_GE(bot.Rule(), 1);
    ASSERT_TRUE(bot.WaitRule(2));
    ASSERT_TRUE(bot.ClickReleased("client_place01", 3));
    // The order is ready (3); half a second later the first cook's table is released (4).
    ASSERT_TRUE(bot.WaitRule(5));
    ASSERT_TRUE(bot.ClickReleased("table01", 6));
    ASSERT_TRUE(bot.ClickReleased("table02", 7));
    ASSERT_TRUE(bot.ClickReleased("table03", 8));
    // The first finished product (8) releases the first table again: she takes the sandwich and
    // serves it; the customer pays (11).
    ASSERT_TRUE(bot.WaitRule(9));
    ASSERT_TRUE(bot.ClickReleased("table01", 10));
    ASSERT_TRUE(bot.ClickReleased("client_place01", 11));
    ASSERT_TRUE(bot.WaitRule(12));
    ASSERT_TRUE(bot.PressHint("tutorial9"));
    ASSERT_EQ(bot.Rule(), 13);
}

void PlayDayOneSecondCustomer(TutorialBot& bot)
{
    // The second customer (15) orders (16); she fetches the salad and the soup (18, 19) and
    // brings them (20).
    ASSERT_TRUE(bot.WaitRule(16));
    ASSERT_TRUE(bot.ClickQueued("client_place02"));
    ASSERT_TRUE(bot.WaitRule(18));
    ASSERT_TRUE(bot.ClickQueued("table02"));
    ASSERT_TRUE(bot.WaitRule(19));
    ASSERT_TRUE(bot.ClickQueued("table03"));
    ASSERT_TRUE(bot.WaitRule(20));
    ASSERT_TRUE(bot.ClickReleased("client_place02", 21));
    ASSERT_TRUE(bot.PressHint("tutorial17"));
    ASSERT_EQ(bot.Rule(), 22);
    // The button releases the arrivals; the third customer may come in the same update.
    ASSERT_TRUE(bot.PressHint("tutorial18"));
    ASSERT_GE(bot.Rule(), 23);
}

// The rush from rule 34: eight clicks in a row, as fast as the hints come, whatever her work has
// put on the conveyor by then; four seconds after the last one the forced tokens still due join
// the conveyor and the fourth token (the happy one) is released, and clicking it away joins
// three clean tokens into a chain; two hint buttons end the script. The count of the rush carries
// over from her work just before it (the rule clears only its timer), but while the lesson runs
// her work after the six forced tokens adds none: the belt holds the lesson's six alone.
void PlayDayOneRushToTheEnd(PlayHarness& play, TutorialBot& bot)
{
    ASSERT_EQ(bot.Rule(), 34);
    const char* const rush[] = {"table01",        "table02",        "table03",           "client_place01",
                                "client_place02", "client_place03", "client_sit_place02"};
    int rule = 34;
    for (const char* item : rush) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(bot.ClickReleased(item, ++rule));
    }
    ASSERT_EQ(bot.Rule(), 41);
    ASSERT_TRUE(bot.ClickReleased("client_sit_place01", 46));
    // Forced tokens enter disabled; rule 46 puts those still due on the conveyor and releases
    // the fourth.
    ASSERT_TRUE(bot.WaitRule(47, 600));
    ASSERT_EQ(bot.ConveyorKinds(), "022120");
    EXPECT_EQ(bot.EnabledTokens(), "000100");
    ASSERT_TRUE(bot.ClickToken(4));
    EXPECT_EQ(bot.ConveyorKinds(), "02220");
    // The clean chain's bonus (6) applies rule 47 once the tokens have settled.
    ASSERT_TRUE(bot.WaitRule(48, 1500));
    EXPECT_EQ(bot.ConveyorKinds(), "00");
    ASSERT_TRUE(bot.PressHint("tutorial23"));
    ASSERT_EQ(bot.Rule(), 49);
    ASSERT_TRUE(bot.PressHint("tutorial24"));
    EXPECT_FALSE(bot.Director().IsRunning());
    EXPECT_EQ(bot.EnabledTokens().find('0'), std::string::npos) << bot.EnabledTokens();
}

} // namespace PlayTest
