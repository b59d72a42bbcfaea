#pragma once
// How an end splash of the HUD looks once it has been stamped on: the burst's spikes above and
// below the ribbon, the title written on the ribbon, and under it the second line on a plate of
// its own, with nothing of the burst, its outline or the floor under the line.
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelFileWriters.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace PlayTest {

// The colours of a splash's picture (its recipe in the sample data's HUD pictures).
struct SplashColours
{
    uint32_t burst = 0;
    uint32_t ribbon = 0;
    uint32_t plate = 0;
};

inline std::vector<uint32_t> SplashPicture(PlayHarness& play)
{
    Kesto::MemoryImage& screen = play.DrawFrame();
    const uint32_t* pixels = screen.GetPixels();
    return {pixels, pixels + size_t(screen.GetWidth()) * screen.GetHeight()};
}

inline uint32_t SplashAt(const std::vector<uint32_t>& picture, int x, int y)
{
    return picture[size_t(y) * 1024 + size_t(x)] & 0xFFFFFF;
}

// Where a text draws: the pixels that change when it is left out of the frame.
struct DrawnText
{
    int pixels = 0;
    int outside = 0; // of those, outside the box given
};

inline DrawnText WhatTheTextDraws(PlayHarness& play, KtCandyWidget& text, const std::vector<uint32_t>& with,
                                  const Kesto::IntRect& box, std::vector<uint32_t>* without)
{
    text.SetVisible(false);
    *without = SplashPicture(play);
    text.SetVisible(true);
    DrawnText drawn;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            if (SplashAt(with, x, y) != SplashAt(*without, x, y)) {
                ++drawn.pixels;
                drawn.outside +=
                    x < box.mX || x >= box.mX + box.mWidth || y < box.mY || y >= box.mY + box.mHeight;
            }
    return drawn;
}

// The splash has just shown: at first it is barely there, grown around its middle, so the
// burst's colour is not yet on the floor where the burst will stand; `stampUpdates` later it
// stands at its place, at its size, opaque, and is looked at (the screen is kept for review as
// `review`).
inline void LookAtTheStampedSplash(PlayHarness& play, KtCandyWidget& splash, const SplashColours& colours,
                                   int stampUpdates, const std::string& review)
{
    KBoard_Hud* hud = play.Board()->GetHudDialog();
    KtCandyWidget* title = splash.GetChild("title");
    KtCandyWidget* cause = splash.GetChild("cause");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(cause, nullptr);
    const Kesto::IntRect place = splash.GetStoredRect();
    ASSERT_EQ(splash.GetCandyParent(), hud);
    const int left = place.mX + hud->GetStoredRect().mX;
    const int top = place.mY + hud->GetStoredRect().mY;
    const auto burstPoints = {std::pair{240, 40}, std::pair{160, 60}, std::pair{320, 60}, std::pair{240, 210}};
    {
        const std::vector<uint32_t> first = SplashPicture(play);
        for (auto [x, y] : burstPoints)
            EXPECT_NE(SplashAt(first, left + x, top + y), colours.burst)
                << "the splash is whole at once at " << x << "," << y;
    }
    ASSERT_TRUE(play.Steps(stampUpdates));
    ASSERT_TRUE(splash.IsVisibleInTree()) << "the splash stays up until the result";
    const std::vector<uint32_t> shown = SplashPicture(play);
    const std::string path = ReviewPath(review);
    ImageLib::WritePngPixels(path, 1024, 768, shown.data());
    EXPECT_EQ(place.mWidth, 480);
    EXPECT_EQ(place.mHeight, 240);
    for (auto [x, y] : burstPoints)
        EXPECT_EQ(SplashAt(shown, left + x, top + y), colours.burst)
            << "burst at " << x << "," << y << ", see " << path;
    for (auto [x, y] : {std::pair{50, 160}, std::pair{430, 160}, std::pair{240, 182}})
        EXPECT_EQ(SplashAt(shown, left + x, top + y), colours.ribbon)
            << "ribbon at " << x << "," << y << ", see " << path;

    // The title is written on the ribbon: all of it inside the ribbon's box.
    const Kesto::IntRect ribbon(left + 40, top + 72, 400, 116);
    std::vector<uint32_t> without;
    const DrawnText titleDrawn = WhatTheTextDraws(play, *title, shown, ribbon, &without);
    EXPECT_GT(titleDrawn.pixels, 500) << "see " << path;
    EXPECT_EQ(titleDrawn.outside, 0) << "see " << path;

    // The second line stands on the plate: every pixel of its box is the plate's one colour
    // without it, so no spike, outline or floor lies under the line; and all it draws lies in
    // its box.
    Kesto::IntRect causeBox = cause->GetStoredRect();
    causeBox.mX += left;
    causeBox.mY += top;
    const DrawnText causeDrawn = WhatTheTextDraws(play, *cause, shown, causeBox, &without);
    EXPECT_GT(causeDrawn.pixels, 300) << "see " << path;
    EXPECT_EQ(causeDrawn.outside, 0) << "see " << path;
    int offPlate = 0;
    for (int y = causeBox.mY; y < causeBox.mY + causeBox.mHeight; ++y)
        for (int x = causeBox.mX; x < causeBox.mX + causeBox.mWidth; ++x)
            offPlate += SplashAt(without, x, y) != colours.plate;
    EXPECT_EQ(offPlate, 0) << "the second line's box reaches off its plate; see " << path;
    EXPECT_GE(causeBox.mHeight, 30);
    EXPECT_GE(causeBox.mWidth, 300);
}

} // namespace PlayTest
