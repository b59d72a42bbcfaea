// The surface image's storage: making, keying, locking and reading back its surface, and which
// path each drawing takes for each state of the image.
#include "DisplayTestSupport.h"

namespace Kesto {
namespace {

using DisplayTest::Format;
using DisplayTest::FormatName;
using DisplayTest::Sprite;
using DisplayTest::SurfacePixel;
using DisplayTest::TestDisplay;

// The key is the one surface value that means transparent, so no opaque pixel may share it. Each
// row gives a picture and the key that has to come out of it.
TEST(DDImage, ColourKeyAvoidsOpaquePixelsOfTheCandidateValue)
{
    const struct
    {
        Format format;
        // The first transparent pixel packs to 0, as does the opaque black pixel, so another key
        // is needed: the lowest value no visible pixel uses.
        std::vector<uint32_t> words;
        // In the first row the opaque pixels pack to 0, 1 and 2 (blue 8 >> 3 = 1, blue 16 >> 3 =
        // 2), so 3 is the lowest free value. In the third the transparent pixel's own red packs to
        // 0xF800, which the opaque black does not use.
        uint32_t key;
    } cases[] = {
        {Format::Rgb565, {0x00000000, 0xFF000000, 0xFF000008, 0xFF000010}, 3},
        {Format::Xrgb8888, {0x00000000, 0xFF000000, 0xFF000001, 0x80000002}, 3},
        // No collision: the candidate stays.
        {Format::Rgb565, {0x00FF0000, 0xFF000000}, 0xF800},
        {Format::Xrgb8888, {0x00000000, 0xFFFFFFFF}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        TestDisplay t(c.format);
        DDImage image(t.display.get());
        image.SetPixels(c.words.data(), int(c.words.size()), 1, true);
        // Only the second row ends in this word, with alpha 0x80. It takes the refusal branch, so
        // its key is not compared.
        const bool hasAlpha = c.words.back() == 0x80000002;
        if (hasAlpha) {
            // A pixel with partial alpha keeps the image out of surfaces altogether.
            EXPECT_FALSE(image.GenerateSurface());
            EXPECT_FALSE(image.HasSurface());
            continue;
        }
        ASSERT_TRUE(image.GenerateSurface());
        Platform::Surface* surface = image.GetSurface();
        ASSERT_TRUE(surface->HasColorKey());
        EXPECT_EQ(surface->GetColorKeyLow(), c.key);
        EXPECT_EQ(surface->GetColorKeyHigh(), c.key);
        // The first pixel of every row is transparent, so finding the key here shows that
        // transparent pixels are stored as the key that was settled on.
        EXPECT_EQ(surface->GetPixel(0, 0), c.key);
    }
}

// There is a gap in the used values: the opaque pixels take 0, 1 and 3, so the key must be 2 and
// not 4, one past the highest.
TEST(DDImage, ThirtyTwoBitKeyCollisionPicksTheLowestFreeValue)
{
    TestDisplay t(Format::Xrgb8888);
    DDImage image(t.display.get());
    const std::vector<uint32_t> words = {0x00000000, 0xFF000000, 0xFF000001, 0xFF000003};
    image.SetPixels(words.data(), 4, 1, true);
    ASSERT_TRUE(image.GenerateSurface());
    EXPECT_EQ(image.GetSurface()->GetColorKeyLow(), 2u);
}

TEST(DDImage, KeyedSurfaceCopyKeepsOpaquePixelsThatShareTheFirstCandidate)
{
    for (Format format : {Format::Rgb565, Format::Xrgb8888}) {
        SCOPED_TRACE(FormatName(format));
        TestDisplay t(format);
        DDImage& screen = *t.display->GetScreenImage();
        // Green differs from the sprite's black and blue, so a transparent pixel drawn by mistake
        // would show.
        screen.FillRect(IntRect(0, 0, 64, 48), ColorRgba(0, 255, 0), 0);
        const uint32_t green = SurfacePixel(screen, 0, 0);
        auto sprite = t.SurfaceImage(3, 1, {0x00000000, 0xFF000000, 0xFF0000FF});
        screen.Blit(sprite.get(), 5, 5, IntRect(0, 0, 3, 1), ColorRgba::White, 0);
        EXPECT_EQ(SurfacePixel(screen, 5, 5), green);
        // The mask drops the top byte, which holds no colour on a 32-bit surface. This black pixel
        // packs to 0 and would vanish if 0 were the key.
        EXPECT_EQ(SurfacePixel(screen, 6, 5) & 0xFFFFFF, 0u);
        EXPECT_NE(SurfacePixel(screen, 7, 5) & 0xFFFFFF, 0u);
        // Blit has to give back the locks it takes, both in the image's own count and on the
        // surface itself.
        EXPECT_EQ(screen.GetLockCount(), 0);
        EXPECT_EQ(screen.GetSurface()->GetLockDepth(), 0);
    }
}

// The image counts its locks and passes only the first lock and the last unlock on to the surface,
// so the surface depth stays at 1 while the count goes 1, 2, 1.
TEST(DDImage, LocksNest)
{
    TestDisplay t;
    auto image = t.Filled(4, 4, 0xFF102030);
    Platform::Surface* surface = image->GetSurface();
    ASSERT_TRUE(image->LockSurface());
    ASSERT_TRUE(image->LockSurface());
    EXPECT_EQ(surface->GetLockDepth(), 1);
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_EQ(surface->GetLockDepth(), 1);
    EXPECT_EQ(image->GetLockCount(), 1);
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_EQ(surface->GetLockDepth(), 0);
    // An unlock too many changes nothing, and the next lock still locks.
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_EQ(image->GetLockCount(), 0);
    ASSERT_TRUE(image->LockSurface());
    EXPECT_EQ(surface->GetLockDepth(), 1);
    image->UnlockSurface();
}

TEST(DDImage, GetPixelsReadsTheSurfaceBackWithLowBitsClear)
{
    const struct
    {
        Format format;
        ColorRgba fill;
        // White reads back from 565 as 31 << 3 = 0xF8 and 63 << 2 = 0xFC. On 32 bits the numbers
        // match channel * 255 >> 8: 255 gives 254 (0xFE) and 128 gives 127 (0x7F). That loss is
        // the fill's, since the surface itself then holds 0xFE for a full channel.
        uint32_t pixel;
    } cases[] = {
        {Format::Rgb565, ColorRgba(255, 255, 255), 0xFFF8FCF8},
        {Format::Rgb555, ColorRgba(255, 255, 255), 0xFFF8F8F8},
        {Format::Xrgb8888, ColorRgba(255, 128, 0), 0xFFFE7F00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatName(c.format));
        TestDisplay t(c.format);
        auto image = t.Filled(3, 2, 0xFF000000);
        image->FillRect(IntRect(0, 0, 3, 2), c.fill, 0);
        // The fill left no pixels in memory, so GetPixels can only answer from the surface.
        ASSERT_EQ(image->mBits, nullptr);
        const uint32_t* pixels = image->GetPixels();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels[0], c.pixel);
        EXPECT_EQ(pixels[5], c.pixel);
        // Index 5 is the last of the 3 x 2 pixels. The word after it must still hold the guard
        // value, or the reading back ran past the end.
        EXPECT_EQ(pixels[6], MemoryImage::kGuardWord);
    }
}

TEST(DDImage, ScreenDrawnThroughASeparateSurfaceCannotBeReadBack)
{
    TestDisplay t;
    t.display->RebuildScreenImage(true);
    DDImage& screen = *t.display->GetScreenImage();
    EXPECT_TRUE(screen.mNoLock);
    EXPECT_EQ(screen.GetSurface(), t.display->GetSecondSurface());
    screen.FillRect(IntRect(0, 0, 4, 4), ColorRgba(255, 0, 0), 0);
    // The fill is lost without an error: the pixel is still 0. GetPixels then returns null, so
    // callers have to check its result.
    EXPECT_EQ(SurfacePixel(screen, 0, 0), 0u);
    EXPECT_EQ(screen.GetPixels(), nullptr);
}

// Which path a fill takes for each state of the image, and what is left afterwards.
TEST(DDImage, RoutingOfFillsByImageState)
{
    // Where the fill ended up, told by what is left: Surface leaves a surface and no mBits, Memory
    // leaves changed mBits and no surface, Nothing leaves mBits as they were.
    enum class Path
    {
        Surface,
        Memory,
        Nothing,
    };
    const struct
    {
        const char* name;
        std::vector<uint32_t> words;
        bool displayReady;
        bool failLock;
        Path path;
    } cases[] = {
        {"opaque", {0xFF000000, 0xFF000000}, true, false, Path::Surface},
        {"colour keyed", {0x00000000, 0xFF000000}, true, false, Path::Memory},
        {"partial alpha", {0x80000000, 0xFF000000}, true, false, Path::Memory},
        {"display not initialised", {0xFF000000, 0xFF000000}, false, false, Path::Nothing},
        {"surface refuses the lock", {0xFF000000, 0xFF000000}, true, true, Path::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDisplay t(Format::Xrgb8888, c.displayReady);
        DDImage image(t.display.get());
        image.SetPixels(c.words.data(), 2, 1, true);
        if (c.failLock) {
            // The surface has to exist before it can be told to refuse, and the single refusal is
            // then met by the fill's own lock.
            ASSERT_TRUE(image.GenerateSurface());
            image.GetSurface()->FailNextLocks(1);
        }
        image.FillRect(IntRect(1, 0, 1, 1), ColorRgba(0, 0, 255), 0);
        switch (c.path) {
        case Path::Surface:
            EXPECT_TRUE(image.HasSurface());
            EXPECT_EQ(image.mBits, nullptr);
            // The surface path stores a channel of 255 as 0xFE, while the memory path below keeps
            // the full 0xFF.
            EXPECT_EQ(SurfacePixel(image, 1, 0), 0x0000FEu);
            break;
        case Path::Memory:
            EXPECT_FALSE(image.HasSurface());
            ASSERT_NE(image.mBits, nullptr);
            EXPECT_EQ(image.mBits[1], 0xFF0000FFu);
            break;
        case Path::Nothing:
            // The drawing is lost, but the picture is not: the pixels stay.
            ASSERT_NE(image.mBits, nullptr);
            EXPECT_EQ(image.mBits[1], c.words[1]);
            break;
        }
    }
}

TEST(DDImage, RoutingOfBlitsByImageState)
{
    const struct
    {
        const char* name;
        uint32_t destination;
        bool surface;
    } cases[] = {
        {"opaque destination", 0xFF000000, true},
        {"keyed destination", 0x00000000, false},
        {"alpha destination", 0x40000000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDisplay t;
        DDImage image(t.display.get());
        const std::vector<uint32_t> words(4, c.destination);
        image.SetPixels(words.data(), 2, 2, true);
        auto sprite = Sprite(1, 1, {0xFFFF0000});
        image.Blit(sprite.get(), 0, 0, IntRect(0, 0, 1, 1), ColorRgba::White, 0);
        EXPECT_EQ(image.HasSurface(), c.surface);
        // Exactly one of the two holds the picture after a blit. This is checked before GetPixels,
        // which has to build pixels when only the surface is left.
        EXPECT_EQ(image.mBits == nullptr, c.surface);
        // Either path paints the pixel red (the memory blend gives 254 for a full channel).
        const uint32_t pixel = image.GetPixels()[0];
        EXPECT_GE((pixel >> 16) & 0xFF, 0xFEu);
        EXPECT_EQ(pixel & 0xFFFF, 0u);
        // The source is marked as drawn whichever path was taken.
        EXPECT_TRUE(sprite->mDrawn);
    }
}

TEST(DDImage, MemoryPathDrawingReleasesTheSurface)
{
    TestDisplay t;
    DDImage image(t.display.get());
    const std::vector<uint32_t> words = {0x00000000, 0xFF000000};
    image.SetPixels(words.data(), 2, 1, true);
    ASSERT_TRUE(image.GenerateSurface());
    ASSERT_TRUE(image.HasSurface());
    image.FillRect(IntRect(1, 0, 1, 1), ColorRgba(0, 255, 0), 0);
    // Once the memory pixels change, the surface made earlier shows an old picture, so it has to
    // go.
    EXPECT_FALSE(image.HasSurface());
    EXPECT_EQ(image.mBits[1], 0xFF00FF00u);
    EXPECT_EQ(image.mBits[0], 0u);
}

// Each step starts from the state the one before it left, so the order of the calls matters.
TEST(DDImage, StorageOperations)
{
    TestDisplay t;
    auto image = t.Filled(2, 2, 0xFF123456);
    // Dropping the native data keeps the picture as pixels and lets the surface go.
    image->DropNativeData();
    EXPECT_FALSE(image->HasSurface());
    ASSERT_NE(image->mBits, nullptr);
    EXPECT_EQ(image->mBits[3], 0xFF123456u);
    // The display reset makes the surface again where one was wanted.
    image->ReapplyStorageOptions();
    EXPECT_TRUE(image->HasSurface());
    // Purging keeps only the surface.
    image->PurgeBits();
    EXPECT_EQ(image->mBits, nullptr);
    EXPECT_TRUE(image->HasSurface());
    // With mBits purged this has to come from the surface. It comes back exact, unlike the filled
    // colours in the reading test.
    EXPECT_EQ(image->GetPixels()[0], 0xFF123456u);
    // A new picture: no surface, no pixels of the old size.
    image->Create(3, 3);
    EXPECT_FALSE(image->HasSurface());
    EXPECT_EQ(image->GetWidth(), 3);
    // Attached surfaces are left alone by purges and drops.
    DDImage& screen = *t.display->GetScreenImage();
    // The screen image draws into the display's own draw surface, so neither call may release or
    // replace it.
    screen.DropAllCaches();
    screen.PurgeBits();
    EXPECT_EQ(screen.GetSurface(), t.display->GetDrawSurface());
}

TEST(DDImage, ImagesRegisterWithTheirDisplay)
{
    TestDisplay t;
    // The display already has images of its own, so the count is compared with this starting
    // value.
    const size_t before = t.display->GetImageCount();
    {
        // The constructor registers the image, and the destructor at the end of this block takes
        // it out again.
        DDImage image(t.display.get());
        EXPECT_EQ(t.display->GetImageCount(), before + 1);
    }
    EXPECT_EQ(t.display->GetImageCount(), before);
}

} // namespace
} // namespace Kesto
