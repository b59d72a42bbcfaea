// The end of a survival run as the player sees it: nobody is served, the fourth guest who walks
// out ends the run, and the HUD stamps its survival splash onto the floor: the burst, the ribbon
// with the title, and under it the second line on a plate of its own.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelFileWriters.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

// The colours of the survival splash's picture (its recipe in the sample data's HUD pictures).
constexpr uint32_t kBurst = 0xD9C8F0;
constexpr uint32_t kRibbon = 0x8E6FC0;
constexpr uint32_t kPlate = 0xD9C8F0;

std::vector<uint32_t> Picture(PlayHarness& play)
{
    Kesto::MemoryImage& screen = play.DrawFrame();
    const uint32_t* pixels = screen.GetPixels();
    return {pixels, pixels + size_t(screen.GetWidth()) * screen.GetHeight()};
}

uint32_t At(const std::vector<uint32_t>& picture, int x, int y)
{
    return picture[size_t(y) * 1024 + size_t(x)] & 0xFFFFFF;
}

bool Inside(const Kesto::IntRect& rect, int x, int y)
{
    return x >= rect.mX && x < rect.mX + rect.mWidth && y >= rect.mY && y < rect.mY + rect.mHeight;
}

// Where a text draws: the pixels that change when it is left out of the frame.
struct Drawn
{
    int pixels = 0;
    int outside = 0; // of those, outside the box given
};

Drawn WhatTheTextDraws(PlayHarness& play, KtCandyWidget& text, const std::vector<uint32_t>& with,
                       const Kesto::IntRect& box, std::vector<uint32_t>* without)
{
    text.SetVisible(false);
    *without = Picture(play);
    text.SetVisible(true);
    Drawn drawn;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if (At(with, x, y) != At(*without, x, y)) {
                ++drawn.pixels;
                drawn.outside += !Inside(box, x, y);
            }
    return drawn;
}

TEST(KBoard_Hud, TheSurvivalRunEndsWithItsSplashStampedOnTheFloor)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1, true));
    KBoard_Hud* hud = play.Board()->GetHudDialog();
    ASSERT_NE(hud, nullptr);
    KtCandyWidget* splash = hud->GetChild("surv_end_splash");
    ASSERT_NE(splash, nullptr) << "the HUD has no survival end splash";
    KtCandyWidget* title = splash->GetChild("title");
    KtCandyWidget* cause = splash->GetChild("cause");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(cause, nullptr);

    // Nobody is served: the guests walk out one after another until the run ends.
    ASSERT_TRUE(play.StepUntil([splash] { return splash->IsVisibleInTree(); }, 60000))
        << "no splash after ten minutes of unserved guests";
    EXPECT_EQ(play.Board()->GetSurvivalLives(), -1);

    // It is stamped on: at first it is barely there, grown around its middle, so the burst's
    // colour is not yet on the floor where the burst will stand.
    const Kesto::IntRect place = splash->GetStoredRect();
    ASSERT_EQ(splash->GetCandyParent(), hud);
    const int left = place.mX + hud->GetStoredRect().mX;
    const int top = place.mY + hud->GetStoredRect().mY;
    const auto burstPoints = {std::pair{240, 40}, std::pair{160, 60}, std::pair{320, 60}, std::pair{240, 210}};
    {
        const std::vector<uint32_t> first = Picture(play);
        for (auto [x, y] : burstPoints)
            EXPECT_NE(At(first, left + x, top + y), kBurst) << "the splash is whole at once at " << x << "," << y;
    }
    // A third of a second later it stands at its place, at its size, opaque: the burst's spikes
    // above and below the ribbon, the ribbon, and the plate on it.
    play.Steps(35);
    ASSERT_TRUE(splash->IsVisibleInTree()) << "the splash stays up until the run's result";
    const std::vector<uint32_t> shown = Picture(play);
    const std::string path = ReviewPath("survival_end_splash.png");
    ImageLib::WritePngPixels(path, 1024, 768, shown.data());
    EXPECT_EQ(place.mWidth, 480);
    EXPECT_EQ(place.mHeight, 240);
    for (auto [x, y] : burstPoints)
        EXPECT_EQ(At(shown, left + x, top + y), kBurst) << "burst at " << x << "," << y << ", see " << path;
    for (auto [x, y] : {std::pair{50, 160}, std::pair{430, 160}, std::pair{240, 182}})
        EXPECT_EQ(At(shown, left + x, top + y), kRibbon) << "ribbon at " << x << "," << y << ", see " << path;

    // The title is written on the ribbon: all of it inside the ribbon's box.
    const Kesto::IntRect ribbon(left + 40, top + 72, 400, 116);
    std::vector<uint32_t> without;
    const Drawn titleDrawn = WhatTheTextDraws(play, *title, shown, ribbon, &without);
    EXPECT_GT(titleDrawn.pixels, 500) << "see " << path;
    EXPECT_EQ(titleDrawn.outside, 0) << "see " << path;

    // The second line stands on the plate: every pixel of its box is the plate's one colour
    // without it, so no spike, outline or floor lies under the line; and all it draws lies in
    // its box.
    Kesto::IntRect causeBox = cause->GetStoredRect();
    causeBox.mX += left;
    causeBox.mY += top;
    const Drawn causeDrawn = WhatTheTextDraws(play, *cause, shown, causeBox, &without);
    EXPECT_GT(causeDrawn.pixels, 300) << "see " << path;
    EXPECT_EQ(causeDrawn.outside, 0) << "see " << path;
    int offPlate = 0;
    for (int y = causeBox.mY; y < causeBox.mY + causeBox.mHeight; ++y)
        for (int x = causeBox.mX; x < causeBox.mX + causeBox.mWidth; ++x)
            offPlate += At(without, x, y) != kPlate;
    EXPECT_EQ(offPlate, 0) << "the second line's box reaches off its plate; see " << path;
    EXPECT_GE(causeBox.mHeight, 30);
    EXPECT_GE(causeBox.mWidth, 300);
}

} // namespace
