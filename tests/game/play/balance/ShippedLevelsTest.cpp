// Every shipped career day and survival cafe starts on the game's board: none is refused as
// damaged data (every number it gives is one of 32 bits, every override names a record, and what
// its documents must hold is there).
#include "game/board/KtBoard_Game3.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace PlayTest;

TEST(ShippedLevels, EveryCareerDayStarts)
{
    PlayOptions options;
    options.shareDecodedImages = true;
    options.traceScreens = false;
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    KtBoard_Game3& board = *play.Board();
    for (int day = 1; day <= 59; ++day) {
        SCOPED_TRACE(day);
        EXPECT_TRUE(play.StartLevel(day));
        EXPECT_TRUE(board.IsPlaying());
        EXPECT_EQ(board.GetLevel(), day);
    }
    EXPECT_TRUE(play.Fakes().boxes.shown.empty());
}

TEST(ShippedLevels, EverySurvivalCafeStartsWithItsStages)
{
    PlayOptions options;
    options.shareDecodedImages = true;
    options.traceScreens = false;
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    KtBoard_Game3& board = *play.Board();
    for (int cafe = 1; cafe <= 3; ++cafe) {
        SCOPED_TRACE(cafe);
        EXPECT_TRUE(play.StartLevel(cafe, true));
        EXPECT_TRUE(board.IsPlaying());
        EXPECT_EQ(board.GetLevel(), cafe);
        // Later stages bring more of the cafe onto the floor.
        const auto& stages = board.GetSurvivalStages();
        EXPECT_TRUE(std::any_of(stages.begin(), stages.end(),
                                [](const SurvivalStage& stage) { return !stage.items.empty(); }));
    }
    EXPECT_TRUE(play.Fakes().boxes.shown.empty());
}

} // namespace
