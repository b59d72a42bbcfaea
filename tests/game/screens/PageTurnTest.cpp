// The page turn's clock and geometry: how long a turn lasts on the fixed update step, where the
// new page's halves and the sheet lie at a few moments, and what a turn leaves at its end.
#include "game/screens/PageTurn.h"

#include <gtest/gtest.h>

namespace {

constexpr float kStep = 0.01f;

PageTurn TurnAfter(bool backward, int updates)
{
    PageTurn turn;
    turn.Start(backward, 3);
    for (int i = 0; i < updates; ++i)
        turn.Advance(kStep);
    return turn;
}

TEST(PageTurn, EndsOnTheSeventyFirstUpdate)
{
    PageTurn turn;
    turn.Start(false, 5);
    int updates = 0;
    bool ended = false;
    while (!ended && updates < 200) {
        ended = turn.Advance(kStep);
        ++updates;
    }
    // Seventy steps of 0.01 in single precision stay just below 0.7.
    EXPECT_EQ(updates, 71);
    EXPECT_FALSE(turn.turning);
    EXPECT_EQ(turn.target, 5);
    EXPECT_FALSE(turn.Advance(kStep));
}

TEST(PageTurn, GeometryAtSomeMoments)
{
    struct Case
    {
        bool backward;
        int updates;
        Kesto::IntRect left;
        Kesto::IntRect right;
        int shift;
        int sheetX;
    };
    // Forward: w = trunc(950 - t * 950 / 0.7), h = (950 - w) / 2. Backward: w = trunc(t * 475 / 0.7).
    const Case cases[] = {
        {false, 0, {950, 0, 0, 727}, {950, 0, 0, 727}, 475 - 950, 950 - 73},
        {false, 10, {814, 0, 68, 727}, {882, 0, 68, 727}, 475 - 882, 882 - 73},
        {false, 30, {542, 0, 204, 727}, {746, 0, 204, 727}, 475 - 746, 746 - 73},
        {false, 70, {0, 0, 475, 727}, {475, 0, 475, 727}, 0, 475 - 73},
        {true, 0, {0, 0, 0, 727}, {0, 0, 0, 727}, -475, -73},
        {true, 10, {0, 0, 67, 727}, {67, 0, 67, 727}, 67 - 475, 67 - 73},
        {true, 30, {0, 0, 203, 727}, {203, 0, 203, 727}, 203 - 475, 203 - 73},
        {true, 70, {0, 0, 474, 727}, {474, 0, 474, 727}, 474 - 475, 474 - 73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.backward ? "backward " : "forward ") << c.updates);
        const PageTurnFrame frame = TurnAfter(c.backward, c.updates).Frame();
        EXPECT_EQ(frame.left, c.left);
        EXPECT_EQ(frame.right, c.right);
        EXPECT_EQ(frame.rightShiftX, c.shift);
        EXPECT_EQ(frame.sheetX, c.sheetX);
        EXPECT_EQ(frame.sheetY, 35);
    }
}

TEST(PageTurn, TheSheetFadesInAndOut)
{
    EXPECT_FLOAT_EQ(TurnAfter(false, 0).Frame().sheetAlpha, 0.0f);
    EXPECT_NEAR(TurnAfter(false, 35).Frame().sheetAlpha, 1.0f, 1e-4);
    EXPECT_NEAR(TurnAfter(true, 35).Frame().sheetAlpha, 1.0f, 1e-4);
    EXPECT_NEAR(TurnAfter(false, 14).Frame().sheetAlpha, 0.4f, 1e-4);
    EXPECT_NEAR(TurnAfter(false, 70).Frame().sheetAlpha, 0.0f, 1e-4);
}

TEST(PageTurn, ANewTurnStartsAgain)
{
    PageTurn turn = TurnAfter(false, 40);
    turn.Start(true, 1);
    EXPECT_TRUE(turn.turning);
    EXPECT_TRUE(turn.backward);
    EXPECT_EQ(turn.target, 1);
    EXPECT_EQ(turn.time, 0.0f);
    const PageTurnFrame end = PageTurn::EndFrame();
    EXPECT_EQ(end.left, Kesto::IntRect(0, 0, 475, 727));
    EXPECT_EQ(end.right, Kesto::IntRect(475, 0, 475, 727));
    EXPECT_EQ(end.rightShiftX, 0);
}

} // namespace
