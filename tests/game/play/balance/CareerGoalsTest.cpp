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
constexpr int kTutorialDay = 1;

// Each day's normal and expert goals lie between the day before's and a third more, and no goal
// stays the same for more than two days running; a new cafe may start lower than the last day of
// the one before, and the day after the short tutorial day may rise by more. The expert goal is
// always the higher one.
TEST(CareerGoals, RiseSmoothlyInEachCafe)
{
    PlayOptions options;
    options.traceScreens = false;
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    const char* const kinds[] = {"normal", "expert"};
    int previous[2] = {0, 0};
    int daysHeld[2] = {0, 0};
    for (int level = 1; level <= kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::unique_ptr<XmlDocument> document = XmlOpen(LevelDocumentName(level, false));
        ASSERT_NE(document, nullptr);
        const auto params = document->child("level").child("params");
        const int goals[2] = {params.attribute("normal").as_int(), params.attribute("expert").as_int()};
        EXPECT_LT(goals[0], goals[1]);
        const bool cafeStart =
            std::find(std::begin(kCafeStarts), std::end(kCafeStarts), level) != std::end(kCafeStarts);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(kinds[k]);
            if (!cafeStart) {
                EXPECT_GE(goals[k], previous[k]);
                if (level != kTutorialDay + 1) {
                    EXPECT_LE(goals[k] * 3, previous[k] * 4);
                }
                daysHeld[k] = goals[k] == previous[k] ? daysHeld[k] + 1 : 1;
                EXPECT_LE(daysHeld[k], 2) << "$" << goals[k] << " for " << daysHeld[k] << " days";
            } else {
                daysHeld[k] = 1;
            }
            previous[k] = goals[k];
        }
    }
}

} // namespace
