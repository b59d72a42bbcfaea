// The splash's fade sequence and the load screen's choice of picture.
#include "game/screens/SplashTimeline.h"

#include "game/screens/LoadScreenPictures.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Updates until the sequence ends; the alpha after each update.
std::vector<float> RunToEnd(SplashTimeline& timeline, int limit = 100000)
{
    std::vector<float> alphas;
    while (static_cast<int>(alphas.size()) < limit && timeline.Update())
        alphas.push_back(timeline.GetAlpha());
    return alphas;
}

TEST(SplashTimeline, EachPictureFadesInHoldsAndFadesOut)
{
    SplashTimeline timeline(2);
    std::vector<float> alphas = RunToEnd(timeline);
    EXPECT_TRUE(timeline.IsOver());
    EXPECT_EQ(timeline.GetIndex(), 2);
    // Two pictures of about 4 s at 10 ms an update.
    ASSERT_GT(alphas.size(), 790u);
    ASSERT_LT(alphas.size(), 810u);
    const size_t perPicture = (alphas.size() + 1) / 2;

    // Fade in: rising by 0.01 to full; hold at full; fade out back to 0.
    EXPECT_FLOAT_EQ(alphas[0], 0.01f);
    EXPECT_NEAR(alphas[49], 0.5f, 1e-5f);
    size_t firstFull = 0;
    // The float sum of a hundred 0.01 steps stays just below 1.
    while (alphas[firstFull] < 0.9999f)
        ++firstFull;
    EXPECT_NEAR(static_cast<double>(firstFull), 99, 1);
    for (size_t i = firstFull; i < firstFull + 195; ++i)
        ASSERT_FLOAT_EQ(alphas[i], alphas[firstFull]) << i;
    EXPECT_LT(alphas[perPicture - 2], 0.05f);
    for (size_t i = 1; i < firstFull; ++i)
        ASSERT_GT(alphas[i], alphas[i - 1]) << i;
    for (size_t i = firstFull + 195; i + 2 < perPicture; ++i)
        ASSERT_LE(alphas[i + 1], alphas[i]) << i;
    // The second picture starts from black.
    EXPECT_LE(alphas[perPicture], 0.02f);
}

TEST(SplashTimeline, PhasesAdvanceInSinglePrecision)
{
    SplashTimeline timeline(1);
    int updates = 0;
    float sum = 0;
    int expected = 0;
    while (sum < 1.0f) {
        sum += SplashTimeline::kStep;
        ++expected;
    }
    while (timeline.GetPhase() == 0 && timeline.Update())
        ++updates;
    // The update that reaches 1.0 starts the hold.
    EXPECT_EQ(updates, expected);
    EXPECT_EQ(timeline.GetPhase(), 1);
    EXPECT_FLOAT_EQ(timeline.GetPhaseTime(), 0.0f);
}

TEST(SplashTimeline, NextCutsThePictureShortAndEndsAfterTheLast)
{
    SplashTimeline timeline(2);
    for (int i = 0; i < 30; ++i)
        timeline.Update();
    EXPECT_TRUE(timeline.Next());
    EXPECT_EQ(timeline.GetIndex(), 1);
    EXPECT_EQ(timeline.GetPhase(), 0);
    EXPECT_FLOAT_EQ(timeline.GetAlpha(), 0.0f);
    EXPECT_TRUE(timeline.Update());
    EXPECT_FLOAT_EQ(timeline.GetAlpha(), 0.01f);
    EXPECT_FALSE(timeline.Next());
    EXPECT_TRUE(timeline.IsOver());
    EXPECT_FALSE(timeline.Update());
}

TEST(SplashTimeline, WithoutPicturesItIsOverAtOnce)
{
    SplashTimeline timeline(0);
    EXPECT_TRUE(timeline.IsOver());
    EXPECT_FALSE(timeline.Update());
}

TEST(LoadScreenPictures, CafePictureByLevel)
{
    struct Case
    {
        int picture;
        int level;
        std::array<bool, 3> shown;
    };
    const Case cases[] = {
        {1, 1, {true, false, false}},  {1, 15, {true, false, false}}, {2, 16, {true, false, false}},
        {2, 17, {false, true, false}}, {2, 35, {false, true, false}}, {3, 36, {false, true, false}},
        {3, 37, {false, false, true}}, {3, 59, {false, false, true}}, {0, 5, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.picture) + "/" + std::to_string(c.level));
        EXPECT_EQ(LoadScreenPictures(c.picture, c.level), c.shown);
    }
}

} // namespace
