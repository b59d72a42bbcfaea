// A frame of each cafe as the running game draws it at 1024x768: the cafe's first day a few
// seconds in, the floor with the HUD on top, written to the build tree for people to look at
// (tests/play/preview_cafe1.png and so on).
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelFileWriters.h"
#include "game/board/KtBoard_Game3.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

TEST(CafePreview, EachCafeIsDrawnByTheGameWithTheHudOnTop)
{
    struct Case
    {
        int level;
        const char* file;
    };
    const Case cases[] = {
        {1, "preview_cafe1.png"},
        {16, "preview_cafe2.png"},
        {36, "preview_cafe3.png"},
    };
    PlayOptions options;
    options.drawScreen = true;
    PlayHarness play(options);
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(play.StartLevel(c.level));
        ASSERT_TRUE(play.Steps(400));
        Kesto::MemoryImage* screen = play.Screen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->GetWidth(), 1024);
        ASSERT_EQ(screen->GetHeight(), 768);
        const uint32_t* frame = screen->GetPixels();
        const std::string path = ReviewPath(c.file);
        ASSERT_TRUE(ImageLib::WritePngPixels(path, 1024, 768, frame));
        std::printf("A frame of level %d: %s\n", c.level, path.c_str());

        // The floor alone, as the board draws it at the same moment: most of the frame is
        // that floor (within the screen format's rounding), and the HUD's panels cover a part
        // of it at least as large as sixteen whole rows.
        Kesto::MemoryImage floor;
        floor.Create(1024, 768);
        {
            Kesto::Graphics g(&floor);
            g.SetColor(Kesto::ColorRgba(0, 0, 0, 255));
            g.FillRect(0, 0, 1024, 768);
            play.Board()->Draw(&g);
        }
        auto close = [](uint32_t a, uint32_t b) {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
                    return false;
            return true;
        };
        size_t same = 0;
        for (size_t i = 0; i < size_t(1024 * 768); ++i)
            same += close(frame[i], floor.GetPixels()[i]);
        EXPECT_GT(same, size_t(1024 * 768) / 2);
        EXPECT_LT(same, size_t(1024 * 768 - 1024 * 16));
    }
}

} // namespace
