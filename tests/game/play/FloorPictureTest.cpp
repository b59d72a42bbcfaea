// The first level's floor as the board draws it, written to the build tree for people to look
// at (tests/play/l001_floor.png).
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelFileWriters.h"
#include "game/board/KtBoard_Game3.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using namespace PlayTest;

TEST(FloorPicture, FirstLevelFloorIsDrawnAndWrittenForReview)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1));
    play.Steps(10);

    Kesto::MemoryImage image;
    image.Create(1024, 768);
    {
        Kesto::Graphics g(&image);
        g.SetColor(Kesto::ColorRgba(0, 0, 0, 255));
        g.FillRect(0, 0, 1024, 768);
        play.Board()->Draw(&g);
    }
    const uint32_t* pixels = image.GetPixels();
    const std::string path = ReviewPath("l001_floor.png");
    ASSERT_TRUE(ImageLib::WritePngPixels(path, 1024, 768, pixels));
    std::printf("The first level's floor: %s\n", path.c_str());

    // The floor covers the whole screen (no black left in the corners or the middle), and the
    // furniture on it makes a picture of many colours.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{1021, 2}, std::pair{2, 765}, std::pair{1021, 765},
                        std::pair{512, 700}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_NE(pixels[y * 1024 + x] & 0xFFFFFF, 0u);
    }
    std::set<uint32_t> colours(pixels, pixels + 1024 * 768);
    EXPECT_GT(colours.size(), 100u);
}

} // namespace
