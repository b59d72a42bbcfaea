/*
 * Exercises the pixel surface by itself, with no window: which shapes it accepts, how locks are
 * counted, what blits refuse and what they copy. Results are read back through return codes and
 * GetPixel, so each expectation is an exact code or raw pixel value. Lock state and blits
 * interact, since a locked or lost surface refuses blits as source, and a locked one as
 * destination too.
 */
#include "platform/display/Surface.h"

#include <gtest/gtest.h>

namespace Kesto::Platform {
namespace {

Surface Make16(int width, int height)
{
    return Surface(width, height, SurfacePixelFormat::Rgb565(), kCapsSystemMemory);
}

TEST(Surface, SizesPitchAndRefusedShapes)
{
    // Rows are padded to four bytes: three 16-bit pixels need 6 bytes and get a pitch of 8, while
    // three 32-bit pixels keep 12. A refused shape reports pitch 0.
    const struct
    {
        int width, height, bits;
        bool valid;
        int pitch;
    } cases[] = {
        {3, 2, 16, true, 8},   {4, 2, 16, true, 8},      {3, 2, 32, true, 12}, {0, 2, 32, false, 0},
        {2, -1, 16, false, 0}, {20000, 1, 16, false, 0}, {2, 2, 24, false, 0}, {2, 2, 8, false, 0},
    };
    for (const auto& c : cases) {
        // The masks are the same for every depth, so only size and bit count decide validity in
        // this table.
        Surface surface(c.width, c.height, {c.bits, 0xFF0000, 0xFF00, 0xFF}, 0);
        EXPECT_EQ(surface.IsValid(), c.valid) << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(surface.GetPitch(), c.pitch);
        LockedSurface locked;
        EXPECT_EQ(surface.Lock(&locked) == kDD_OK, c.valid);
    }
}

TEST(Surface, LocksNestAndAnswerWithTheOriginalCodes)
{
    Surface surface = Make16(4, 4);
    LockedSurface locked;
    EXPECT_EQ(surface.Unlock(), kDDERR_NOTLOCKED);
    ASSERT_EQ(surface.Lock(&locked), kDD_OK);
    EXPECT_EQ(locked.pitch, 8);
    EXPECT_EQ(locked.format, SurfacePixelFormat::Rgb565());
    // A second lock on a locked surface succeeds and raises the depth to 2, so it takes two Unlock
    // calls to free it and the third answers kDDERR_NOTLOCKED.
    ASSERT_EQ(surface.Lock(&locked), kDD_OK);
    EXPECT_EQ(surface.GetLockDepth(), 2);
    // A locked surface takes no blits.
    Surface other = Make16(4, 4);
    // Even with kBltWait the blit returns busy at once, whether the locked surface is the source
    // or the destination.
    EXPECT_EQ(other.Blt(nullptr, &surface, nullptr, kBltWait), kDDERR_SURFACEBUSY);
    EXPECT_EQ(surface.Blt(nullptr, &other, nullptr, kBltWait), kDDERR_SURFACEBUSY);
    EXPECT_EQ(surface.Unlock(), kDD_OK);
    EXPECT_EQ(surface.Unlock(), kDD_OK);
    EXPECT_EQ(surface.Unlock(), kDDERR_NOTLOCKED);

    // The injected failure leaves the depth at 0, so a failed Lock must not be paired with an
    // Unlock. It is spent after one use, as the last Lock below succeeds.
    surface.FailNextLocks(1, kDDERR_SURFACEBUSY);
    EXPECT_EQ(surface.Lock(&locked), kDDERR_SURFACEBUSY);
    EXPECT_EQ(surface.GetLockDepth(), 0);
    surface.SetLost(true);
    EXPECT_EQ(surface.Lock(&locked), kDDERR_SURFACELOST);
    EXPECT_EQ(other.Blt(nullptr, &surface, nullptr, 0), kDDERR_SURFACELOST);
    surface.SetLost(false);
    EXPECT_EQ(surface.Lock(&locked), kDD_OK);
    surface.Unlock();
}

TEST(Surface, BltChecksRectanglesAndFormats)
{
    Surface destination = Make16(8, 8);
    Surface source = Make16(4, 4);
    Surface wide(4, 4, SurfacePixelFormat::Xrgb8888(), 0);
    // Right and bottom are exclusive: this is 4 x 4 like the source but ends at 10 on an 8-pixel
    // surface. The next one has equal left and right, so it holds no pixels.
    const SurfaceRect outside{6, 6, 10, 10};
    const SurfaceRect empty{2, 2, 2, 4};
    const SurfaceRect inside{0, 0, 4, 4};
    EXPECT_EQ(destination.Blt(&outside, &source, nullptr, 0), kDDERR_INVALIDRECT);
    EXPECT_EQ(destination.Blt(&empty, &source, nullptr, 0), kDDERR_INVALIDRECT);
    EXPECT_EQ(destination.Blt(&inside, &source, &outside, 0), kDDERR_INVALIDRECT);
    EXPECT_EQ(destination.Blt(&inside, &wide, nullptr, 0), kDDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(destination.Blt(&inside, nullptr, nullptr, 0), kDDERR_INVALIDPARAMS);
    // Asking for keying on a source that never had a key set is an error, not a plain copy.
    EXPECT_EQ(destination.Blt(&inside, &source, nullptr, kBltKeySrc), kDDERR_NOCOLORKEY);
    EXPECT_EQ(destination.Blt(&inside, &source, nullptr, kBltWait), kDD_OK);
}

TEST(Surface, KeyedBltSkipsTheKeyRange)
{
    Surface source = Make16(4, 1);
    const uint32_t values[] = {0x0010, 0x0011, 0x0012, 0x0013};
    for (int x = 0; x < 4; ++x) {
        source.SetPixel(x, 0, values[x]);
    }
    // Both ends of the range are part of the key, so 0x0011 and 0x0012 are skipped while 0x0010
    // and 0x0013 are copied.
    ASSERT_EQ(source.SetColorKey(0x0011, 0x0012), kDD_OK);
    Surface destination = Make16(6, 2);
    destination.Blt(nullptr, nullptr, nullptr, kBltColorFill, 0xAAAA);
    const SurfaceRect at{1, 1, 5, 2};
    ASSERT_EQ(destination.Blt(&at, &source, nullptr, kBltKeySrc | kBltWait), kDD_OK);
    const uint32_t expected[] = {0xAAAA, 0x0010, 0xAAAA, 0xAAAA, 0x0013, 0xAAAA};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(destination.GetPixel(x, 1), expected[x]) << x;
        EXPECT_EQ(destination.GetPixel(x, 0), 0xAAAAu) << x;
    }
    // Without the flag the key is ignored.
    ASSERT_EQ(destination.Blt(&at, &source, nullptr, kBltWait), kDD_OK);
    // Destination x 2 takes source x 1, whose value lies in the key range and was skipped before.
    EXPECT_EQ(destination.GetPixel(2, 1), 0x0011u);
}

TEST(Surface, BltStretchesByNearestPixel)
{
    Surface source(2, 2, SurfacePixelFormat::Xrgb8888(), 0);
    source.SetPixel(0, 0, 1);
    source.SetPixel(1, 0, 2);
    source.SetPixel(0, 1, 3);
    source.SetPixel(1, 1, 4);
    Surface destination(4, 4, SurfacePixelFormat::Xrgb8888(), 0);
    ASSERT_EQ(destination.Blt(nullptr, &source, nullptr, kBltWait), kDD_OK);
    // Each source pixel covers a 2 x 2 block: destination columns 0 to 3 read source columns 0, 0,
    // 1, 1, and rows do the same.
    const uint32_t expected[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(destination.GetPixel(x, y), expected[y][x]) << x << "," << y;
        }
    }
    // Onto itself, overlapping: the source is read as it was.
    const SurfaceRect from{0, 0, 3, 1};
    // Row 0 starts as 1, 1, 2, 2 and must become 1, 1, 1, 2. A plain left-to-right copy in place
    // would read pixels it had just written and leave 1 at x 3.
    const SurfaceRect to{1, 0, 4, 1};
    ASSERT_EQ(destination.Blt(&to, &destination, &from, 0), kDD_OK);
    EXPECT_EQ(destination.GetPixel(1, 0), 1u);
    EXPECT_EQ(destination.GetPixel(2, 0), 1u);
    EXPECT_EQ(destination.GetPixel(3, 0), 2u);
}

} // namespace
} // namespace Kesto::Platform
