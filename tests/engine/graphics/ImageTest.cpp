/*
 * Checks animation timing, copying and the default drawing operations of Image. The timing tests
 * set the inputs of a CelAnimation, call Compute and compare the frame count, frame map, delays
 * and total it leaves. Default outline and scan-line drawing is checked through a RecordingImage,
 * whose FillRect the base code reaches by virtual call.
 */
#include "engine/graphics/Image.h"

#include "engine/core/Matrix3.h"
#include "tests/engine/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>

namespace Kesto {
namespace {

using GraphicsTesting::RecordingImage;

// An empty expectedMap or expectedDelays means that the list itself must be empty after Compute,
// not that it goes unchecked.
struct ComputeCase
{
    const char* name;
    int type;
    int frameDelay;
    std::vector<int> perFrame;
    int cels, begin, end;
    int expectedFrames;
    std::vector<int> expectedMap;
    std::vector<int> expectedDelays;
    int expectedTotal;
};

TEST(CelAnimation, ComputeTable)
{
    // A ping-pong runs up and back without repeating its ends, so n cels give 2n - 2 frames: 4
    // give 6. One cel would give 0 by that rule and is held at one frame. While the delay list is
    // empty, the total is frames times the frame delay; otherwise it is the sum of the list, as in
    // 5 + 5 * 2 = 15. A 0 entry and a missing one both become the frame delay: 1 + 4 + 4 = 9.
    const ComputeCase cases[] = {
        {"no cels gives one frame", CelAnimation::kLoop, 3, {}, 0, 0, 0, 1, {}, {}, 3},
        {"bad frame delay becomes 1", CelAnimation::kLoop, 0, {}, 4, 0, 0, 4, {}, {}, 4},
        {"ping-pong of one cel is a single frame", CelAnimation::kPingPong, 2, {}, 1, 0, 0, 1, {}, {}, 2},
        {"ping-pong of three", CelAnimation::kPingPong, 1, {}, 3, 0, 0, 4, {0, 1, 2, 1}, {}, 4},
        {"ping-pong of four with begin delay",
         CelAnimation::kPingPong,
         2,
         {},
         4,
         5,
         0,
         6,
         {0, 1, 2, 3, 2, 1},
         {5, 2, 2, 2, 2, 2},
         15},
        {"end delay on the last frame", CelAnimation::kOnce, 3, {}, 3, 0, 7, 3, {}, {3, 3, 7}, 13},
        {"short delay list is padded", CelAnimation::kLoop, 4, {1, 0}, 3, 0, 0, 3, {}, {1, 4, 4}, 9},
    };
    for (const ComputeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CelAnimation anim;
        anim.mType = c.type;
        anim.mFrameDelay = c.frameDelay;
        // Compute both reads and rewrites this list, so it must be filled before the call.
        anim.mPerFrameDelays = c.perFrame;
        anim.Compute(c.cels, c.begin, c.end);
        EXPECT_EQ(anim.mFrameCount, c.expectedFrames);
        EXPECT_EQ(anim.mFrameMap, c.expectedMap);
        EXPECT_EQ(anim.mPerFrameDelays, c.expectedDelays);
        EXPECT_EQ(anim.mTotalTime, c.expectedTotal);
    }
}

TEST(CelAnimation, SetFrameDelayGrowsListThenComputeFillsGaps)
{
    CelAnimation anim;
    // Frame indexes start at 0, so frame 3 makes a list of four, with 0 for the frames not set
    // yet.
    anim.SetFrameDelay(3, 7);
    EXPECT_EQ(anim.mPerFrameDelays, (std::vector<int>{0, 0, 0, 7}));
    anim.mFrameDelay = 2;
    // The zeros take the frame delay of 2 and the 7 stays: 2 + 2 + 2 + 7 = 13.
    anim.Compute(4, 0, 0);
    EXPECT_EQ(anim.mPerFrameDelays, (std::vector<int>{2, 2, 2, 7}));
    EXPECT_EQ(anim.mTotalTime, 13);
    anim.SetFrameDelay(-1, 5); // ignored
    EXPECT_EQ(anim.mPerFrameDelays.size(), 4u);
}

TEST(Image, CopyKeepsSizeGridAndOwnAnimationButNotName)
{
    Image original;
    original.mName = "images/cup.png";
    original.mWidth = 40;
    original.mHeight = 20;
    original.mCelRows = 2;
    original.mCelCols = 4;
    original.mDrawn = true;
    original.mAnimation = std::make_unique<CelAnimation>();
    original.mAnimation->mFrameDelay = 9;

    Image copy(original);
    EXPECT_EQ(copy.GetWidth(), 40);
    EXPECT_EQ(copy.GetHeight(), 20);
    EXPECT_EQ(copy.mCelRows, 2);
    EXPECT_EQ(copy.mCelCols, 4);
    EXPECT_TRUE(copy.mName.empty());
    EXPECT_FALSE(copy.mDrawn);
    ASSERT_NE(copy.mAnimation, nullptr);
    // The copy must own a separate animation, or the change to 1 below would show in the original.
    EXPECT_NE(copy.mAnimation.get(), original.mAnimation.get());
    copy.mAnimation->mFrameDelay = 1;
    EXPECT_EQ(original.mAnimation->mFrameDelay, 9);

    Image other;
    // Starting with an animation shows that copying from an image without one removes it.
    other.mAnimation = std::make_unique<CelAnimation>();
    other.CopyAnimationFrom(Image());
    EXPECT_EQ(other.mAnimation, nullptr);
    other.CopyAnimationFrom(original);
    EXPECT_EQ(other.mCelCols, 4);
    ASSERT_NE(other.mAnimation, nullptr);
    EXPECT_EQ(other.mAnimation->mFrameDelay, 9);
}

TEST(Image, DrawRectIsFourFillsInOrder)
{
    struct Case
    {
        IntRect rect;
        std::vector<IntRect> fills;
    };
    const Case cases[] = {
        {{2, 3, 4, 5}, {{2, 3, 5, 1}, {2, 8, 5, 1}, {2, 4, 1, 4}, {6, 4, 1, 4}}},
        // Zero size: the top and bottom fill the same pixel, the sides are empty.
        {{7, 7, 0, 0}, {{7, 7, 1, 1}, {7, 7, 1, 1}, {7, 8, 1, -1}, {7, 8, 1, -1}}},
    };
    for (const Case& c : cases) {
        RecordingImage image(20, 20);
        // The qualified name skips RecordingImage's own DrawRect. The outline reaches one pixel
        // past the width and height: {2, 3, 4, 5} has its right side at 2 + 4 = 6 and its bottom
        // at 3 + 5 = 8. Its sides start below the top row and are 5 - 1 = 4 tall, so no corner is
        // filled twice.
        image.Image::DrawRect(c.rect, ColorRgba::White, 0);
        EXPECT_EQ(image.fills, c.fills);
    }
}

TEST(Image, FillScanLinesIsOneFillPerSpan)
{
    RecordingImage image(20, 20);
    // A span is row, first column, width: {4, 1, 3} becomes the rectangle {1, 4, 3, 1}.
    const ScanSpan spans[] = {{4, 1, 3}, {5, 0, 10}};
    image.Image::FillScanLines(spans, 2, ColorRgba::White, 0);
    EXPECT_EQ(image.fills, (std::vector<IntRect>{{1, 4, 3, 1}, {0, 5, 10, 1}}));
}

TEST(Image, PlainImageDrawsNothing)
{
    Image image;
    Image source;
    image.mWidth = image.mHeight = 4;
    EXPECT_FALSE(image.FillPolygon(nullptr, 0, IntRect(), ColorRgba::White, 0, 0, 0));
    image.FillRect(IntRect(0, 0, 4, 4), ColorRgba::White, 0);
    image.DrawRect(IntRect(0, 0, 2, 2), ColorRgba::White, 0);
    image.Blit(&source, 0, 0, IntRect(0, 0, 1, 1), ColorRgba::White, 0);
    image.BlitTransformed(&source, 0, 0, Matrix3(), IntRect(), ColorRgba::White, 0, IntRect(), false, nullptr,
                          IntRect(), IntRect(), Matrix3());
    EXPECT_FALSE(source.mDrawn);
}

} // namespace
} // namespace Kesto
