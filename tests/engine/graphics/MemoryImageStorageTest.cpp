/*
 * Checks the forms in which a MemoryImage can hold one picture (32-bit pixels, palette with
 * indices, native data for a display) and the run-length tables derived from them. The tests put
 * known pixels in, ask for a conversion or a change, and often read the public fields directly,
 * because GetPixels can itself convert the image and hide the form being checked. A change of
 * pixels has to drop the derived data and raise mBitsChangedCount, so an unchanged count shows
 * that a call did nothing. Host registration is checked last, through a fake host that keeps a
 * collection of its images.
 */
#include "engine/graphics/ImageLib.h"
#include "tests/engine/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace Kesto {
namespace {

using namespace GraphicsTesting;

// Returns a copy because the table belongs to the local image, which is destroyed on return. width
// * height must equal pixels.size(), since that many entries are read.
std::vector<uint8_t> RunLengthRow(const std::vector<uint32_t>& pixels, int width, int height)
{
    MemoryImage image;
    image.SetPixels(pixels.data(), width, height, true);
    const uint8_t* table = image.GetRunLengthAlpha();
    return std::vector<uint8_t>(table, table + pixels.size());
}

TEST(MemoryImage, RunLengthAlphaTables)
{
    // An entry counts the pixels from its own position to the end of its run, capped at 255 to fit
    // a byte. For 300 equal pixels entry i is min(300 - i, 255): entries 0 to 45 are 255, entry 46
    // is 254 and the last is 1.
    std::vector<uint8_t> expected300(46, 255);
    for (int v = 254; v >= 1; --v) {
        expected300.push_back(uint8_t(v));
    }
    EXPECT_EQ(RunLengthRow(std::vector<uint32_t>(300, 0xFF102030), 300, 1), expected300);

    // Only alpha decides the class: the two clear pixels form a run of 2 and so do the two opaque
    // ones, although their colours differ.
    EXPECT_EQ(RunLengthRow({0x00000000, 0x00FFFFFF, 0x80FFFFFF, 0xFF000000, 0xFFFFFFFF}, 5, 1),
              (std::vector<uint8_t>{2, 1, 1, 2, 1}));
    // Runs stop at the end of a row.
    EXPECT_EQ(RunLengthRow({0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, 2, 2),
              (std::vector<uint8_t>{2, 1, 2, 1}));
    // Partial alphas of different values are one class.
    EXPECT_EQ(RunLengthRow({0x10000000, 0xF0000000, 0x01000000}, 3, 1), (std::vector<uint8_t>{3, 2, 1}));
    // In an image one pixel wide each row ends after its only pixel, so even the two clear pixels
    // at the bottom do not join.
    EXPECT_EQ(RunLengthRow({0, 0xFF000000, 0x80000000, 0, 0}, 1, 5), (std::vector<uint8_t>{1, 1, 1, 1, 1}));
}

TEST(MemoryImage, RunLengthAlphaFromPaletteForm)
{
    const std::vector<uint32_t> pixels = {0xFF000000, 0xFF000000, 0x00000000, 0x40000000};
    MemoryImage image;
    image.SetPixels(pixels.data(), 4, 1, true);
    ASSERT_TRUE(image.Palettize());
    const uint8_t* table = image.GetRunLengthAlpha();
    EXPECT_EQ(std::vector<uint8_t>(table, table + 4), (std::vector<uint8_t>{2, 1, 1, 1}));
    EXPECT_TRUE(image.HasPalette()); // reading the table does not unpack the palette
}

TEST(MemoryImage, PalettizeRoundTripAndRefusal)
{
    // The factor 0x010203 is odd, so the 256 products stay distinct in their low 24 bits. The last
    // one carries into the alpha byte, where the OR with 0xFF000000 hides it.
    std::vector<uint32_t> colors(256);
    for (uint32_t i = 0; i < 256; ++i) {
        colors[i] = 0xFF000000 | (i * 0x010203u);
    }
    // Repeat in scrambled order, so indices and first appearance differ.
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 512; ++i) {
        // 37 has no common factor with 256, so the first 256 pixels visit each colour once and the
        // next 256 repeat them. That fills the palette exactly, with no entry to spare.
        pixels.push_back(colors[size_t((i * 37) % 256)]);
    }

    MemoryImage image;
    image.SetPixels(pixels.data(), 32, 16, true);
    ASSERT_TRUE(image.Palettize());
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_TRUE(image.mWantPal);
    EXPECT_EQ(image.mPalette[0], colors[0]);
    EXPECT_EQ(image.mPalette[1], colors[37]); // order of first appearance
    // GetPixels unpacks the palette back to 32-bit pixels, which is why HasPalette is false
    // afterwards. The guard word sits right behind the 32 * 16 = 512 pixels.
    const uint32_t* back = image.GetPixels();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), back));
    EXPECT_FALSE(image.HasPalette());
    EXPECT_EQ(back[512], MemoryImage::kGuardWord);

    // The overwritten colour still occurs at index 356, so all 256 old colours remain and this one
    // is too many for 8-bit indices.
    pixels[100] = 0x12345678; // colour 257
    MemoryImage many;
    many.SetPixels(pixels.data(), 32, 16, true);
    // Set by hand so that the refusal can be seen to clear it.
    many.mWantPal = true;
    EXPECT_FALSE(many.Palettize());
    EXPECT_FALSE(many.mWantPal);
    EXPECT_FALSE(many.HasPalette());
    // Read through mBits, not GetPixels, to show that the refused call left the original array in
    // place.
    ASSERT_NE(many.mBits, nullptr);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), many.mBits.get()));
}

TEST(MemoryImage, PalettizeComparesAllThirtyTwoBits)
{
    // The first two values differ only in alpha, so a comparison of colour alone would merge them.
    const uint32_t pixels[] = {0xFF102030, 0xFE102030, 0xFF102030};
    uint8_t indices[3];
    uint32_t palette[256];
    ASSERT_TRUE(PalettizeArgb(pixels, 3, indices, palette));
    EXPECT_EQ(indices[0], 0);
    EXPECT_EQ(indices[1], 1);
    EXPECT_EQ(indices[2], 0);
    EXPECT_EQ(palette[1], 0xFE102030u);
    // The palette array starts uninitialised, so a zero here means PalettizeArgb wrote to an entry
    // beyond the two it used.
    EXPECT_EQ(palette[2], 0u);
}

TEST(MemoryImage, SetPixelsWithOwnArrayDoesNothing)
{
    MemoryImage image = MakeImage(4, 4, 0xFF00FF00);
    const int changes = image.mBitsChangedCount;
    // Source and destination are the same memory here; the call must not count as a change.
    image.SetPixels(image.mBits.get(), 4, 4, true);
    EXPECT_EQ(image.mBitsChangedCount, changes);
}

// Adopting a decoded picture gives what copying it in gives: the same pixels, guard word,
// transparency flags and change count; only the array changes hands.
TEST(MemoryImage, AdoptPixelsEndsLikeSetPixelsWithoutACopy)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> pixels;
    };
    const Case cases[] = {
        {"opaque", {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000}},
        {"with transparent pixels", {0xFF102030, 0x00000000, 0xFF708090, 0x00FFFFFF, 0xFFD0E0F0, 0xFF000000}},
        {"with partial alpha", {0xFF102030, 0x80405060, 0xFF708090, 0x00000000, 0x01D0E0F0, 0xFF000000}},
    };
    // Earlier forms the image may have: none, another size, and the palette form.
    const std::vector<uint32_t> earlier(12, 0xFF00FF00);
    for (const Case& c : cases) {
        for (bool updateFlags : {false, true}) {
            // 0 leaves the image new, 1 gives it 4 x 3 pixels and 2 also palettizes them. Both
            // images go through the same steps, so their change counts can be compared at the end.
            for (int before = 0; before < 3; ++before) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", flags " << updateFlags << ", form " << before);
                MemoryImage copied;
                MemoryImage adopted;
                for (MemoryImage* image : {&copied, &adopted}) {
                    if (before > 0) {
                        image->SetPixels(earlier.data(), 4, 3, true);
                    }
                    if (before == 2) {
                        ASSERT_TRUE(image->Palettize());
                    }
                }
                copied.SetPixels(c.pixels.data(), 3, 2, updateFlags);

                ImageLib::Image decoded;
                ASSERT_TRUE(decoded.Allocate(3, 2));
                std::copy(c.pixels.begin(), c.pixels.end(), decoded.GetBits());
                // Remember the address now, because AdoptPixels leaves the decoded picture with a
                // null array and a size of 0 x 0.
                const uint32_t* array = decoded.GetBits();
                adopted.AdoptPixels(decoded, updateFlags);

                EXPECT_EQ(adopted.mBits.get(), array) << "the array is taken over";
                EXPECT_EQ(decoded.GetBits(), nullptr);
                EXPECT_EQ(decoded.GetWidth(), 0);
                EXPECT_EQ(decoded.GetHeight(), 0);
                ASSERT_EQ(adopted.GetWidth(), 3);
                ASSERT_EQ(adopted.GetHeight(), 2);
                EXPECT_FALSE(adopted.HasPalette());
                EXPECT_TRUE(std::equal(c.pixels.begin(), c.pixels.end(), adopted.mBits.get()));
                // Index 6 is one past the 3 * 2 pixels. As the array is the one Allocate made,
                // that allocation must have room for the guard word too.
                EXPECT_EQ(adopted.mBits[6], MemoryImage::kGuardWord);
                EXPECT_EQ(adopted.mHasTrans, copied.mHasTrans);
                EXPECT_EQ(adopted.mHasAlpha, copied.mHasAlpha);
                EXPECT_EQ(adopted.mBitsChangedCount, copied.mBitsChangedCount);
                // Drawn from, both give the same table.
                const uint8_t* adoptedRuns = adopted.GetRunLengthAlpha();
                const uint8_t* copiedRuns = copied.GetRunLengthAlpha();
                EXPECT_TRUE(std::equal(adoptedRuns, adoptedRuns + 6, copiedRuns));
            }
        }
    }
}

TEST(MemoryImage, AdoptPixelsOfAnEmptyPictureChangesNothing)
{
    MemoryImage image = MakeImage(2, 2, 0x80FF0000);
    const int changes = image.mBitsChangedCount;
    const uint32_t* array = image.mBits.get();
    ImageLib::Image empty;
    image.AdoptPixels(empty, true);
    EXPECT_EQ(image.mBits.get(), array);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.mBitsChangedCount, changes);
    EXPECT_TRUE(image.mHasAlpha);
}

TEST(MemoryImage, CreateThenGetPixelsGivesZerosAndGuard)
{
    MemoryImage image;
    image.Create(10, 10);
    // Create reports both flags, although zero pixels passed to SetPixels with the flag update
    // would set mHasTrans only.
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
    const uint32_t* pixels = image.GetPixels();
    EXPECT_TRUE(std::all_of(pixels, pixels + 100, [](uint32_t p) { return p == 0; }));
    EXPECT_EQ(pixels[100], MemoryImage::kGuardWord);
}

TEST(MemoryImage, OversizedImagesAreRefused)
{
    struct Case
    {
        int width, height;
        bool allowed;
    };
    // Two limits apply: a side may be at most 16384, and the area is bounded as well. 16384 x 4096
    // = 67108864 pixels pass, one row more does not. Zero sizes are allowed, negative ones are
    // not.
    const Case cases[] = {{16384, 4096, true},  {16385, 1, false}, {1, 16385, false},
                          {16384, 4097, false}, {-1, 4, false},    {0, 0, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(MemoryImage::IsSizeAllowed(c.width, c.height), c.allowed) << c.width << "x" << c.height;
    }
    MemoryImage image;
    image.Create(20000, 20000);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    const uint32_t one = 0xFFFFFFFF;
    MemoryImage kept = MakeImage(2, 2, 0xFF000000);
    // The source holds a single pixel, so the size has to be refused before anything is read from
    // it. The image keeps its old picture.
    kept.SetPixels(&one, 1, 1 << 27, true);
    EXPECT_EQ(kept.GetWidth(), 2);
}

TEST(MemoryImage, TransparencyFlags)
{
    struct Case
    {
        std::vector<uint32_t> pixels;
        bool trans, alpha;
    };
    // Alpha 0 sets mHasTrans, alpha 1 to 254 sets mHasAlpha and 255 sets neither; the two flags
    // are independent.
    const Case cases[] = {
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0x00000000, 0xFFFFFFFF}, true, false},
        {{0x7F000000, 0xFFFFFFFF}, false, true},
        {{0x00000000, 0x01FFFFFF}, true, true},
    };
    for (const Case& c : cases) {
        MemoryImage image;
        image.SetPixels(c.pixels.data(), 2, 1, true);
        EXPECT_EQ(image.mHasTrans, c.trans);
        EXPECT_EQ(image.mHasAlpha, c.alpha);
    }

    // Forced flags survive drawing.
    MemoryImage forced = MakeImage(4, 4, 0xFF000000);
    forced.ForceTransparencyFlags(false, false);
    forced.ClearRect(IntRect(0, 0, 2, 2));
    forced.UpdateTransparencyFlags();
    EXPECT_FALSE(forced.mHasTrans);
    EXPECT_FALSE(forced.mHasAlpha);

    // No picture at all counts as transparent.
    MemoryImage empty;
    empty.MarkBitsChanged();
    empty.UpdateTransparencyFlags();
    EXPECT_TRUE(empty.mHasTrans);
}

TEST(MemoryImage, NativeDataIn565And888)
{
    struct Case
    {
        const char* name;
        int depth;
        uint32_t r, g, b;
        uint32_t pixel, native, back;
    };
    // Native pixels hold alpha in the top byte and premultiplied colour in the display's layout
    // below it. In "565 half", 0xFF, 0x80 and 0x40 at alpha 0x80 become 128, 64 and 32, stored as
    // 16, 16 and 4 in 5, 6 and 5 bits. Dividing alpha out again gives 31, 31 and 7, thus 0xF8,
    // 0x7C and 0x38. The way back loses precision even in 888, where 0xFF returns as 0xFE.
    const Case cases[] = {
        {"565 opaque", 16, 0xF800, 0x7E0, 0x1F, 0xFFFF8040, 0xFF00FC08, 0xFFF88040},
        {"565 half", 16, 0xF800, 0x7E0, 0x1F, 0x80FF8040, 0x80008204, 0x80F87C38},
        {"888 opaque", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF123456, 0xFF123456, 0xFF123456},
        {"888 half", 32, 0xFF0000, 0xFF00, 0xFF, 0x80FF8040, 0x80804020, 0x80FE7F3F},
        {"888 transparent is black", 32, 0xFF0000, 0xFF00, 0xFF, 0x00FFFFFF, 0x00000000, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeDisplay display;
        display.SetPixelFormat(c.depth, c.r, c.g, c.b);
        MemoryImage image = MakeImage(1, 1, c.pixel);
        const uint32_t* native = image.GetNativeData(display);
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(native[0], c.native) << std::hex << native[0];
        // Without its pixels the image has to rebuild them from the native data, which tests the
        // way back.
        image.mBits.reset();
        EXPECT_EQ(image.GetPixels()[0], c.back) << std::hex << image.GetPixels()[0];
    }
}

TEST(MemoryImage, NativeDisplayDerivesShiftsAndBits)
{
    NativeDisplay display;
    // A shift is the position of the mask's lowest set bit and the bit count is the mask's width:
    // 0x3E0 covers bits 5 to 9, giving 5 and 5. The second format widens green to 0x7E0 and so
    // moves red up to 11.
    display.SetPixelFormat(16, 0x7C00, 0x3E0, 0x1F);
    EXPECT_EQ(display.mRedShift, 10);
    EXPECT_EQ(display.mGreenShift, 5);
    EXPECT_EQ(display.mBlueShift, 0);
    EXPECT_EQ(display.mRedBits, 5);
    EXPECT_EQ(display.mGreenBits, 5);
    EXPECT_EQ(display.mBlueBits, 5);
    display.SetPixelFormat(16, 0xF800, 0x7E0, 0x1F);
    EXPECT_EQ(display.mGreenBits, 6);
    EXPECT_EQ(display.mRedShift, 11);
}

TEST(MemoryImage, RunLengthAdditiveSeparatesBlack)
{
    NativeDisplay display;
    // Eight bits per channel matter here: the faint red 0xFF010000 would lose its only set bit in
    // a 5-bit channel and count as black.
    display.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    // A transparent white pixel premultiplies to black.
    const std::vector<uint32_t> pixels = {0xFF000000, 0x00FFFFFF, 0xFF010000, 0xFFFFFFFF, 0xFF000000};
    MemoryImage image;
    image.SetPixels(pixels.data(), 5, 1, true);
    const uint8_t* table = image.GetRunLengthAdditive(display);
    EXPECT_EQ(std::vector<uint8_t>(table, table + 5), (std::vector<uint8_t>{2, 1, 2, 1, 1}));
}

TEST(MemoryImage, ChangesDropDerivedTables)
{
    NativeDisplay display;
    display.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    MemoryImage image = MakeImage(3, 3, 0xFF000000);
    // All three have to exist first, or the null checks after FillRect would prove nothing.
    image.GetNativeData(display);
    image.GetRunLengthAlpha();
    image.GetRunLengthAdditive(display);
    const int changes = image.mBitsChangedCount;
    image.FillRect(IntRect(0, 0, 1, 1), ColorRgba(0, 0, 0, 0x80), 0);
    EXPECT_EQ(image.mNativeData, nullptr);
    EXPECT_EQ(image.mRunLengthAlpha, nullptr);
    EXPECT_EQ(image.mRunLengthAdditive, nullptr);
    EXPECT_EQ(image.mBitsChangedCount, changes + 1);

    image.GetNativeData(display);
    image.GetRunLengthAlpha();
    // DropNativeData spares the alpha table; DropSoftwareCaches drops that one as well.
    image.DropNativeData();
    EXPECT_EQ(image.mNativeData, nullptr);
    EXPECT_NE(image.mRunLengthAlpha, nullptr);
    image.DropSoftwareCaches();
    EXPECT_EQ(image.mRunLengthAlpha, nullptr);
}

TEST(MemoryImage, CopiesKeepTheirForm)
{
    const std::vector<uint32_t> pixels = {0xFF000000, 0xFFFFFFFF, 0x80FF0000, 0xFF000000};
    MemoryImage palettized;
    palettized.SetPixels(pixels.data(), 2, 2, true);
    ASSERT_TRUE(palettized.Palettize());
    MemoryImage copy(palettized);
    EXPECT_TRUE(copy.HasPalette());
    EXPECT_EQ(copy.mBits, nullptr);
    // GetPixels unpacks the copy. The source must keep its palette, so the two cannot share that
    // state.
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), copy.GetPixels()));
    EXPECT_TRUE(palettized.HasPalette());

    // A purged image: the copy gets pixels while the source stays without.
    FakeImageHost host;
    host.hasDisplay = true;
    host.display.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    MemoryImage purged(&host);
    purged.SetPixels(pixels.data(), 2, 2, true);
    // With a display at hand the pixels can be given up, as the native data stands in for them.
    purged.PurgeBits();
    ASSERT_EQ(purged.mBits, nullptr);
    ASSERT_NE(purged.mNativeData, nullptr);
    MemoryImage purgedCopy(purged);
    EXPECT_EQ(purged.mBits, nullptr);
    ASSERT_NE(purgedCopy.mBits, nullptr);
    // Only opaque pixels are compared, since they survive the native form exactly. The
    // half-transparent pixel at index 2 may come back slightly changed.
    EXPECT_EQ(purgedCopy.mBits[0], 0xFF000000u);
    EXPECT_EQ(purgedCopy.mBits[1], 0xFFFFFFFFu);
    EXPECT_EQ(purgedCopy.mBits[4], MemoryImage::kGuardWord);
    // The copy registers with the host of its source; the first two images were made without a
    // host and do not count.
    EXPECT_EQ(host.images.size(), 2u);
}

TEST(MemoryImage, PurgeWithoutDisplayKeepsPixels)
{
    FakeImageHost host;
    MemoryImage image(&host);
    image.Create(2, 2);
    image.GetPixels();
    image.PurgeBits();
    // The wish to purge is recorded even though it cannot be met yet: without a display there is
    // no native data to restore the pixels from.
    EXPECT_TRUE(image.mPurgeBits);
    EXPECT_NE(image.mBits, nullptr);
}

TEST(MemoryImage, ReapplyStorageOptionsPalettizesAgain)
{
    FakeImageHost host;
    MemoryImage image(&host);
    const uint32_t pixels[] = {1, 2, 3, 4};
    image.SetPixels(pixels, 2, 2, true);
    ASSERT_TRUE(image.Palettize());
    // Unpacking drops the palette but not the wish for one, which ReapplyStorageOptions then acts
    // on.
    image.GetPixels();
    ASSERT_FALSE(image.HasPalette());
    image.ReapplyStorageOptions();
    EXPECT_TRUE(image.HasPalette());
}

TEST(MemoryImage, RegistersWithItsHostForItsWholeLife)
{
    FakeImageHost host;
    {
        MemoryImage image(&host);
        EXPECT_EQ(host.images.count(&image), 1u);
        SetImageHost(&host);
        MemoryImage viaGlobal;
        EXPECT_EQ(host.images.size(), 2u);
        // Cleared before viaGlobal is destroyed, so the image has to unregister from the host it
        // joined at construction, not from the current global one. It also keeps the global
        // pointer from outliving the local host.
        SetImageHost(nullptr);
    }
    EXPECT_TRUE(host.images.empty());
}

} // namespace
} // namespace Kesto
