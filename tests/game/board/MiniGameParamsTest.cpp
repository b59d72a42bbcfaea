// The level's mini-game settings ("partparams") and the choice of a random token's kind.
#include "game/board/MiniGameParams.h"

#include "game/shell/GameLog.h"
#include "tests/game/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Weights = std::array<float, kMiniGameKindCount>;

TEST(MiniGameParams, WeightsAreNormalisedAndBadValuesReadAsZero)
{
    struct Case
    {
        const char* level;
        Weights weights;
        float speed;
        int warnings;
    };
    const Case cases[] = {
        {"<level/>", {}, 0.0f, 1},
        {"<level><partparams/></level>", {}, 0.0f, 0},
        {R"(<level><partparams bonus_coin="1" bonus_happy="1" bonus_clean="2" speed="150"/></level>)",
         {0.25f, 0.25f, 0.5f, 0, 0},
         150.0f,
         0},
        {R"(<level><partparams bonus_speed="0.5" bonus_ice="0.5"/></level>)", {0, 0, 0, 0.5f, 0.5f}, 0.0f, 0},
        // A sum of at most 0.01 means no random tokens.
        {R"(<level><partparams bonus_coin="0.005" bonus_ice="0.005" speed="20"/></level>)", {}, 20.0f, 0},
        {R"(<level><partparams bonus_coin="-3" bonus_happy="1" speed="-5"/></level>)",
         {0, 1, 0, 0, 0},
         0.0f,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        UiTest::LogLines log;
        XmlDocument document = UiTest::Parse(c.level);
        const MiniGameParams params = ReadMiniGameParams(document.child("level"));
        for (int kind = 0; kind < kMiniGameKindCount; ++kind)
            EXPECT_FLOAT_EQ(params.weights[size_t(kind)], c.weights[size_t(kind)]) << kind;
        EXPECT_EQ(params.speed, c.speed);
        EXPECT_EQ(log.Count("WARNING: "), c.warnings);
        EXPECT_EQ(int(log.lines.size()), c.warnings);
    }
}

TEST(MiniGameParams, TheExcludedKindComesFromTheBackOfTheConveyor)
{
    struct Case
    {
        int count;
        int last;
        int previous;
        int excluded;
    };
    const Case cases[] = {
        {0, -1, -1, -1}, {1, 3, -1, 3}, {2, 1, 1, 1}, {2, 1, 2, -1}, {7, 4, 4, 4}, {7, 0, 4, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExcludedTokenKind(c.count, c.last, c.previous), c.excluded)
            << c.count << " " << c.last << " " << c.previous;
}

TEST(MiniGameParams, KindsAreVisitedInTurnSkippingTheExcludedOne)
{
    struct Case
    {
        Weights weights;
        int excluded;
        float r;
        int kind;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0, 0, 0}, -1, 0.3f, 0},
        {{0.5f, 0.5f, 0, 0, 0}, -1, 0.7f, 1},
        {{0.5f, 0.5f, 0, 0, 0}, -1, 1.0f, 1},
        {{0.5f, 0.5f, 0, 0, 0}, 0, 0.3f, 1},
        // Without the excluded kind the visits go round again: 0.9 - 0.5 (1) ... - 0.5 (1).
        {{0.5f, 0.5f, 0, 0, 0}, 0, 0.9f, 1},
        {{0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 2, 0.5f, 3},
        {{0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 2, 0.95f, 0},
        // An r of 0 is used up by the first kind visited, weight or none; later a kind without
        // weight is passed by.
        {{0, 0.5f, 0.5f, 0, 0}, -1, 0.0f, 0},
        {{0, 0.5f, 0.5f, 0, 0}, 0, 0.0f, 1},
        {{0.5f, 0, 0.5f, 0, 0}, -1, 0.7f, 2},
        // A kind that holds nearly every weight is excluded: the other two take turns for as many
        // rounds as r lasts (0.5 is 256 visits of 1/512, 255/512 one visit fewer).
        {{0.75f, 1.0f / 512, 1.0f / 512, 0, 0}, 0, 0.5f, 2},
        {{0.75f, 1.0f / 512, 1.0f / 512, 0, 0}, 0, 255.0f / 512, 1},
        // Weights that cannot lower r any more, or none at all, end the visits.
        {{1, 1e-30f, 0, 0, 0}, 0, 0.5f, 1},
        {{0, 0, 1, 0, 0}, 2, 0.5f, -1},
        {{0, 0, 0, 0, 0}, -1, 0.5f, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickTokenKind(c.weights, c.excluded, c.r), c.kind)
            << "excluded " << c.excluded << " r " << c.r;
}

} // namespace
