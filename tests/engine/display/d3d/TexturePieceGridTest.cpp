/*
 * Checks how an image is cut into textures and how its pixels get there and back. The first tests
 * call PieceSizeTableEntry and ChoosePieceSize directly, with a null constructor argument and
 * hand-made limits, so they need no device. The later ones run on RendererFixture:
 * EnsureImageTexture builds or refreshes the grid held in the image's mTextureData, and
 * ReadBackTexture or the test device's own textures show what was uploaded. Limits and failures
 * are set on the device before the call under test, and its events are counted to tell creation
 * from reuse.
 */
#include "engine/display/TexturePieceGrid.h"

#include "D3DTestSupport.h"

namespace Kesto::Testing {
namespace {

// The entry is not simply the next power of two: 65 goes up to 128, but 129 and 191 go down to 128
// and leave a rest for another piece, while 192 goes up to 256. 800 gives 256, which leaves 32
// after three pieces.
TEST(TexturePieceGrid, PieceSizeTableEntries)
{
    const struct
    {
        int side;
        int entry;
    } cases[] = {{0, 1},     {1, 1},     {3, 4},       {63, 64},   {64, 64},
                 {65, 128},  {129, 128}, {191, 128},   {192, 256}, {600, 64},
                 {768, 512}, {800, 256}, {1000, 1024}, {1100, 64}, {2047, 2048}};
    for (const auto& c : cases) {
        EXPECT_EQ(PieceSizeTableEntry(c.side), c.entry) << "side " << c.side;
    }
}

// pieceWidth and pieceHeight are the regular piece size. The last four fields are the sizes of the
// pieces at the right edge, the bottom edge and the corner, which may be smaller.
struct GridCase
{
    const char* name;
    int width;
    int height;
    int flags;
    TextureLimits limits;
    int pieceWidth, pieceHeight, columns, rows;
    int lastColumnWidth, lastRowHeight, cornerWidth, cornerHeight;
};

TEST(TexturePieceGrid, ChoosesPiecesForImageSizeFlagsAndLimits)
{
    // The first two limits cap the width and height of a piece, the fifth the ratio of its sides:
    // under aspect8 a 300x20 image gets 256x32 pieces, exactly 8 to 1.
    const TextureLimits big{2048, 2048, 1, 1, 65536, 15};
    const TextureLimits aspect8{2048, 2048, 1, 1, 8, 15};
    const TextureLimits limit256{256, 256, 1, 1, 65536, 15};
    const TextureLimits none{}; // a device reporting no capabilities
    // 800x600 in 256x64 pieces has 3 full columns with 32 pixels left and 9 full rows with 24
    // left, so it takes 4 by 10 pieces, the last ones 32 wide or 32 high. Flags 9 give one piece
    // that covers the whole image. With flags 10, or with no capabilities, every piece stays
    // 64x64, even where only 8 rows are left (200 - 3 * 64).
    const GridCase cases[] = {
        {"800x600", 800, 600, 8, big, 256, 64, 4, 10, 32, 32, 32, 32},
        {"1024x768", 1024, 768, 8, big, 1024, 512, 1, 2, 1024, 256, 1024, 256},
        {"100x50", 100, 50, 8, big, 128, 64, 1, 1, 128, 64, 128, 64},
        {"800x600 minimal", 800, 600, 9, big, 1024, 1024, 1, 1, 1024, 1024, 1024, 1024},
        {"800x600 fixed 64", 800, 600, 10, big, 64, 64, 13, 10, 64, 64, 64, 64},
        {"3000x10", 3000, 10, 8, big, 2048, 16, 2, 1, 1024, 16, 1024, 16},
        {"300x20 aspect 8", 300, 20, 8, aspect8, 256, 32, 2, 1, 64, 32, 64, 32},
        {"300x200 at 256", 300, 200, 8, limit256, 256, 256, 2, 1, 64, 256, 64, 256},
        {"no capabilities", 300, 200, 8, none, 64, 64, 5, 4, 64, 64, 64, 64},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = MakeSolidImage(c.width, c.height, 0xFF000000u, c.flags);
        TexturePieceGrid grid(nullptr);
        // Set before the choice is made, because the three 800x600 rows differ only in their flags
        // and expect different pieces.
        grid.mImageFlags = c.flags;
        grid.ChoosePieceSize(*image, c.limits);
        EXPECT_EQ(grid.mPieceWidth, c.pieceWidth);
        EXPECT_EQ(grid.mPieceHeight, c.pieceHeight);
        // These two are assertions because the PieceAt calls below index with the counts; a wrong
        // count has to end the test first.
        ASSERT_EQ(grid.mColumns, c.columns);
        ASSERT_EQ(grid.mRows, c.rows);
        EXPECT_EQ(grid.PieceAt(c.columns - 1, 0).width, c.lastColumnWidth);
        EXPECT_EQ(grid.PieceAt(0, c.rows - 1).height, c.lastRowHeight);
        EXPECT_EQ(grid.PieceAt(c.columns - 1, c.rows - 1).width, c.cornerWidth);
        EXPECT_EQ(grid.PieceAt(c.columns - 1, c.rows - 1).height, c.cornerHeight);
        // The real counts divide by the regular piece size even when the last piece is smaller:
        // 300 / 256 gives about 1.17 where mColumns is 2.
        EXPECT_FLOAT_EQ(grid.mColumnsReal, float(c.width) / float(c.pieceWidth));
        EXPECT_FLOAT_EQ(grid.mRowsReal, float(c.height) / float(c.pieceHeight));
    }
}

TEST(TexturePieceGrid, EightHundredBySixHundredLastPieces)
{
    auto image = MakeSolidImage(800, 600);
    TexturePieceGrid grid(nullptr);
    grid.mImageFlags = 8;
    grid.ChoosePieceSize(*image, TextureLimits{2048, 2048, 1, 1, 65536, 15});
    // Last column 32 x 64, last row 256 x 32.
    EXPECT_EQ(grid.PieceAt(3, 0).height, 64);
    // Only the side that meets the image's edge shrinks: the last column keeps the full height and
    // the last row the full width.
    EXPECT_EQ(grid.PieceAt(0, 9).width, 256);
    EXPECT_FLOAT_EQ(grid.mColumnsReal, 3.125f);
    EXPECT_FLOAT_EQ(grid.mRowsReal, 9.375f);
}

using TexturePieceGridRenderer = RendererFixture;

// An image without area counts as success: the grid object exists, so mPieces can be read, but it
// holds no piece and a blit issues no draw.
TEST_F(TexturePieceGridRenderer, ZeroWidthImageBuildsAnEmptyGridAndDrawsNothing)
{
    MemoryImage* image = Keep(MakeSolidImage(0, 10));
    EXPECT_TRUE(renderer.EnsureImageTexture(image));
    EXPECT_TRUE(image->mTextureData->mPieces.empty());
    renderer.Blit(image, 0, 0, IntRect(0, 0, 0, 10), ColorRgba::White, 0, false);
    EXPECT_TRUE(Draws().empty());
}

// Each pixel holds its own position, x in the low byte and y in the next. Both stay below 256, so
// every value is unique and a shifted texel is noticed.
TEST_F(TexturePieceGridRenderer, UploadRepeatsTheLastColumnAndRowOnce)
{
    // 100 x 50 into one 128 x 64 texture.
    MemoryImage* image =
        Keep(MakeImage(100, 50, [](int x, int y) { return 0xFF000000u | uint32_t(y << 8 | x); }));
    ASSERT_TRUE(renderer.EnsureImageTexture(image));
    const TexturePieceGrid& grid = *image->mTextureData;
    ASSERT_EQ(grid.mPieces.size(), 1u);
    const auto* texture = device.FindTexture(grid.mPieces[0].texture);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->width, 128);
    ASSERT_EQ(texture->height, 64);
    // Rows lie pitch bytes apart, which need not equal width * 4, and memcpy reads the four bytes
    // without any demand on alignment.
    const auto texel = [&](int x, int y) {
        uint32_t t;
        std::memcpy(&t, texture->texels.data() + size_t(y) * size_t(texture->pitch) + size_t(x) * 4, 4);
        return t;
    };
    EXPECT_EQ(texel(99, 10), 0xFF000000u | (10u << 8) | 99u);
    // Column 100 copies column 99 and everything from 101 on stays zero. Row 50 copies row 49 in
    // the same way, so the corner (100, 50) ends up with the value of (99, 49).
    EXPECT_EQ(texel(100, 10), texel(99, 10));
    EXPECT_EQ(texel(101, 10), 0u);
    EXPECT_EQ(texel(127, 10), 0u);
    EXPECT_EQ(texel(30, 50), texel(30, 49));
    EXPECT_EQ(texel(100, 50), texel(100, 49));
    EXPECT_EQ(texel(30, 51), 0u);
    EXPECT_EQ(texel(101, 50), 0u);
}

// readBack is the pixel after the trip through the chosen format, so it differs from pixel where
// that format has fewer bits.
struct FormatCase
{
    const char* name;
    int flags;
    bool palettise;
    uint32_t pixel;
    int format;
    uint32_t readBack;
};

TEST_F(TexturePieceGridRenderer, ChoosesTheFormatAndReadsBackEachOne)
{
    // Colour bits that the format lacks come back as zero: R5G6B5 keeps the top five bits of blue
    // 0xCC, which reads as 0xC8. A four-bit alpha is repeated instead, so 0x80 is stored as 8 and
    // reads as 0x88. Without flag 8 the image's alpha decides between 16 and 32 bits.
    const FormatCase cases[] = {
        {"32-bit by default", 8, false, 0xFF123456u, Platform::kTextureA8R8G8B8, 0xFF123456u},
        {"32-bit keeps alpha", 8, false, 0x80123456u, Platform::kTextureA8R8G8B8, 0x80123456u},
        {"opaque without flag 8", 0, false, 0xFF8844CCu, Platform::kTextureR5G6B5, 0xFF8844C8u},
        {"translucent without flag 8", 0, false, 0x808844CCu, Platform::kTextureA8R8G8B8, 0x808844CCu},
        {"a4r4g4b4 keeps its alpha", 12, false, 0x80A5C3E1u, Platform::kTextureA4R4G4B4, 0x88A0C0E0u},
        {"a4r4g4b4 opaque", 12, false, 0xFFFFFFFFu, Platform::kTextureA4R4G4B4, 0xFFF0F0F0u},
        {"palette", 8, true, 0x40302010u, Platform::kTexturePal8, 0x40302010u},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The last column differs in the lowest bit of each colour but not in alpha, so the image
        // has two colours while its opacity is the same throughout.
        MemoryImage* image = Keep(MakeImage(
            70, 3, [&](int x, int) { return x == 69 ? (c.pixel ^ 0x00010101u) : c.pixel; }, c.flags));
        if (c.palettise) {
            ASSERT_TRUE(image->Palettize());
        }
        ASSERT_TRUE(renderer.EnsureImageTexture(image));
        EXPECT_EQ(image->mTextureData->mFormat, c.format);
        // No case expects the filler value, so a checked pixel that the read-back leaves unwritten
        // fails.
        std::vector<uint32_t> pixels(70 * 3, 0xDEADBEEFu);
        ASSERT_TRUE(renderer.ReadBackTexture(image, pixels.data()));
        EXPECT_EQ(pixels[0], c.readBack);
        EXPECT_EQ(pixels[70 * 2 + 10], c.readBack);
        renderer.ReleaseImage3DData(image);
    }
}

TEST_F(TexturePieceGridRenderer, ReadBackCoversEveryPiece)
{
    // The limits change before InitDevice so that the renderer works with them: 150x70 then needs
    // 3 by 2 pieces of 64.
    device.caps.maxTextureWidth = 64;
    device.caps.maxTextureHeight = 64;
    renderer.InitDevice();
    // y * 1000 + x is unique while x is below 1000, and its largest value, 69149, stays clear of
    // the alpha byte. A piece copied to the wrong place therefore shows.
    MemoryImage* image =
        Keep(MakeImage(150, 70, [](int x, int y) { return 0xFF000000u | uint32_t(y * 1000 + x); }));
    ASSERT_TRUE(renderer.EnsureImageTexture(image));
    EXPECT_EQ(image->mTextureData->mColumns, 3);
    EXPECT_EQ(image->mTextureData->mRows, 2);
    std::vector<uint32_t> pixels(150 * 70);
    ASSERT_TRUE(renderer.ReadBackTexture(image, pixels.data()));
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 150; ++x) {
            ASSERT_EQ(pixels[size_t(y) * 150 + size_t(x)], 0xFF000000u | uint32_t(y * 1000 + x))
                << x << "," << y;
        }
    }
}

TEST_F(TexturePieceGridRenderer, ReadBackRefusesAStaleGrid)
{
    MemoryImage* image = Keep(MakeSolidImage(10, 10));
    ASSERT_TRUE(renderer.EnsureImageTexture(image));
    // From here until the next EnsureImageTexture the textures are older than the image, and the
    // read-back returns false instead of handing out old pixels.
    image->MarkBitsChanged();
    std::vector<uint32_t> pixels(100);
    EXPECT_FALSE(renderer.ReadBackTexture(image, pixels.data()));
}

TEST_F(TexturePieceGridRenderer, ContentChangeUploadsIntoTheSameTextures)
{
    MemoryImage* image = Keep(MakeSolidImage(300, 20));
    ASSERT_TRUE(renderer.EnsureImageTexture(image));
    // Counted after the first build, so an equal count later means that the second
    // EnsureImageTexture created no texture.
    const auto before = device.EventsOf(Call::CreateTexture).size();
    const Platform::TextureId first = image->mTextureData->mPieces[0].texture;
    image->GetPixels()[0] = 0xFF00FF00u;
    image->MarkBitsChanged();
    ASSERT_TRUE(renderer.EnsureImageTexture(image));
    EXPECT_EQ(device.EventsOf(Call::CreateTexture).size(), before);
    EXPECT_EQ(image->mTextureData->mPieces[0].texture, first);
    std::vector<uint32_t> pixels(300 * 20);
    ASSERT_TRUE(renderer.ReadBackTexture(image, pixels.data()));
    EXPECT_EQ(pixels[0], 0xFF00FF00u);
}

TEST_F(TexturePieceGridRenderer, FailedTextureCreationLeavesTheGridUnbuiltAndTriesAgain)
{
    MemoryImage* image = Keep(MakeSolidImage(10, 10));
    device.failures[Call::CreateTexture] = Platform::kDDERR_OUTOFVIDEOMEMORY;
    // A failed creation is reported by the return value alone, with no runtime error, and the next
    // call tries the build again.
    EXPECT_FALSE(renderer.EnsureImageTexture(image));
    EXPECT_TRUE(renderer.GetRuntimeError().empty());
    device.failures.clear();
    EXPECT_TRUE(renderer.EnsureImageTexture(image));
}

TEST_F(TexturePieceGridRenderer, FailedLockRecordsTheRuntimeError)
{
    MemoryImage* image = Keep(MakeSolidImage(10, 10));
    device.failures[Call::LockTexture] = Platform::kDDERR_SURFACELOST;
    // Unlike a failed creation, a failed lock still returns true; the failure is found in
    // GetRuntimeError, which names the step and the code.
    EXPECT_TRUE(renderer.EnsureImageTexture(image));
    EXPECT_EQ(renderer.GetRuntimeError(), "Lock Texture: DDERR_SURFACELOST");
}

TEST_F(TexturePieceGridRenderer, CleanupDeletesEveryGrid)
{
    MemoryImage* a = Keep(MakeSolidImage(10, 10));
    MemoryImage* b = Keep(MakeSolidImage(300, 300));
    ASSERT_TRUE(renderer.EnsureImageTexture(a));
    ASSERT_TRUE(renderer.EnsureImageTexture(b));
    EXPECT_EQ(renderer.TextureImageCount(), 2u);
    // The images outlive their grids here, so Cleanup has to reset each mTextureData as well as
    // free the textures.
    renderer.Cleanup();
    EXPECT_EQ(a->mTextureData, nullptr);
    EXPECT_EQ(b->mTextureData, nullptr);
    EXPECT_EQ(device.TextureCount(), 0u);
}

} // namespace
} // namespace Kesto::Testing
