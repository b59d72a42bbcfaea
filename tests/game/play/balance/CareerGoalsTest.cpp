// The goals of the sample data's career rise smoothly from day to day in each cafe.
#include "tests/game/play/harness/PlayHarness.h"

#include "game/board/KtBoard_Game3.h"
#include "game/shell/XmlHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace PlayTest;

constexpr int kLevels = 59;
// The first day of each cafe.
constexpr int kCafeStarts[] = {1, 16, 36};

// Each day's normal goal lies between the day before's and a third more; a new cafe may start
// lower than the last day of the one before.
TEST(CareerGoals, RiseSmoothlyInEachCafe)
{
    PlayOptions options;
    options.traceScreens = false;
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    int previous = 0;
    for (int level = 1; level <= kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::unique_ptr<XmlDocument> document = XmlOpen(LevelDocumentName(level, false));
        ASSERT_NE(document, nullptr);
        const int goal = document->child("level").child("params").attribute("normal").as_int();
        const bool cafeStart =
            std::find(std::begin(kCafeStarts), std::end(kCafeStarts), level) != std::end(kCafeStarts);
        if (!cafeStart) {
            EXPECT_GE(goal, previous);
            EXPECT_LE(goal * 3, previous * 4);
        }
        previous = goal;
    }
}

} // namespace
