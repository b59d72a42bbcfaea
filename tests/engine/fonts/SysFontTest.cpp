/*
 * Checks SysFont: recovering a text pixel from its renderings on white and on black, choosing a
 * face by name, measuring, and drawing into a MemoryImage. The metrics are exact figures for the
 * bundled faces at 12 points, so replacing a font file can change them. Drawing is judged by
 * counting kinds of pixels, not by comparing whole pictures.
 */
#include "engine/fonts/SysFont.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/fonts/FontFace.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace Kesto {
namespace {

TEST(SysFont, RecoversColourAndAlphaFromWhiteAndBlack)
{
    // A channel's coverage is 255 - (white - black), and its colour is black * 255 / coverage. For
    // red at half coverage, 255 - (0xFF - 0x7F) = 127 becomes the alpha and 127 * 255 / 127 = 255
    // the red. At zero coverage there is nothing to divide by and the result is 0. The impossible
    // pair gives 510: the alpha stops at 255, but the colour still divides by 510, hence 0x7F.
    struct Case
    {
        uint32_t mWhite;
        uint32_t mBlack;
        uint32_t mExpected;
    } cases[] = {
        {0x123456, 0x123456, 0xFF123456}, // fully covered
        {0xFFFFFF, 0x000000, 0x00000000}, // untouched
        {0x808080, 0x000000, 0x7F000000}, // black at half coverage
        {0xFF8080, 0x7F0000, 0x7FFF0000}, // red at half coverage
        {0xFFFFFF, 0x7F7F7F, 0x7FFFFFFF}, // white at half coverage
        {0xFFBF80, 0x3F0000, 0x3FFF0000}, // red at a quarter: the smallest channel coverage wins
        {0x000000, 0xFFFFFF, 0xFF7F7F7F}, // impossible pair: alpha held at 255
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecoverTextPixel(c.mWhite, c.mBlack), c.mExpected)
            << std::hex << c.mWhite << " " << c.mBlack;
}

TEST(SysFont, MetricsOfBundledFaces)
{
    // These match 96 pixels to 72 points: 12 * 96 / 72 = 16, and 8 gives 10.67, rounded to 11.
    EXPECT_EQ(SysFont::PixelHeightForPointSize(12), 16);
    EXPECT_EQ(SysFont::PixelHeightForPointSize(8), 11);
    struct Case
    {
        const char* mFace;
        const char* mFamily;
        int mAscent;
        int mHeight;
    } cases[] = {
        {"Arial", "Liberation Sans", 15, 19},
        {"Courier New", "Liberation Mono", 14, 19},
        {"DejaVu Sans", "DejaVu Sans", 15, 19},
        {"Tahoma", "DejaVu Sans", 15, 19},
        {"No Such Face Anywhere", "DejaVu Sans", 15, 19},
    };
    for (const Case& c : cases) {
        SysFont font(c.mFace, 12);
        // Stops the test on a missing face, as the next line follows the pointer. A name that is
        // not known still has to yield a face, here DejaVu Sans.
        ASSERT_NE(font.GetFace(), nullptr) << c.mFace;
        EXPECT_EQ(font.GetFace()->GetFamily(), c.mFamily) << c.mFace;
        EXPECT_EQ(font.GetAscent(), c.mAscent) << c.mFace;
        EXPECT_EQ(font.GetHeight(), c.mHeight) << c.mFace;
        EXPECT_EQ(font.GetDescent(), c.mHeight - c.mAscent);
        EXPECT_EQ(font.GetLineSpacing(), font.GetHeight());
    }
}

TEST(SysFont, MeasuresWithoutKerning)
{
    SysFont font("Arial", 12);
    EXPECT_EQ(font.StringWidth(u""), 0);
    const int w = font.CharWidth(u'W');
    EXPECT_GT(w, 0);
    // "WA" and "AV" are pairs that fonts commonly kern, so a kerned measure would come out
    // narrower than the plain sum.
    EXPECT_EQ(font.CharWidthKern(u'W', u'A'), w);
    EXPECT_EQ(font.StringWidth(u"AV"), font.CharWidth(u'A') + font.CharWidth(u'V'));
    SysFont mono("Courier New", 12);
    EXPECT_EQ(mono.StringWidth(u"iiii"), mono.StringWidth(u"MMMM"));
}

// Opaque and white but for the last bit the blit's modulation may take off.
bool IsNearWhite(uint32_t p)
{
    // Alpha has to be exactly 0xFF; only the colour channels may be 0xFE.
    return (p >> 24) == 0xFF && ((p >> 16) & 0xFF) >= 0xFE && ((p >> 8) & 0xFF) >= 0xFE && (p & 0xFF) >= 0xFE;
}

// Counts pixels of an image that satisfy a test.
template <typename Test> int CountPixels(MemoryImage& image, Test test)
{
    const uint32_t* pixels = image.GetPixels();
    return int(std::count_if(pixels, pixels + image.GetWidth() * image.GetHeight(), test));
}

TEST(SysFont, DrawsTextShadowAndNoShadowOnDuplicates)
{
    SysFont font("Arial", 12);
    // The flag belongs to this font object alone: the duplicate below keeps the height but draws
    // no shadow.
    font.mDrawShadow = true;
    MemoryImage target;
    target.Create(64, 24);
    Graphics g(&target);
    // A baseline of 16 with an ascent of 15 and a height of 19 keeps the text within rows 1 to 19
    // of the 24.
    font.DrawString(&g, 2, 16, u"Hi", ColorRgba::White, IntRect());
    EXPECT_GT(CountPixels(target, [](uint32_t p) { return p == 0xFF000000; }), 0) << "opaque black shadow";
    EXPECT_GT(CountPixels(target, [](uint32_t p) { return IsNearWhite(p); }), 0) << "opaque white text";

    std::unique_ptr<Font> copy(font.Duplicate());
    EXPECT_EQ(copy->GetHeight(), font.GetHeight());
    MemoryImage plain;
    plain.Create(64, 24);
    Graphics g2(&plain);
    copy->DrawString(&g2, 2, 16, u"Hi", ColorRgba::White, IntRect());
    EXPECT_EQ(CountPixels(plain, [](uint32_t p) { return p == 0xFF000000; }), 0);
    EXPECT_GT(CountPixels(plain, [](uint32_t p) { return IsNearWhite(p); }), 0);
    // Anti-aliased edges come out in the text colour with partial alpha.
    EXPECT_GT(CountPixels(plain, [](uint32_t p) { return (p >> 24) > 0 && (p >> 24) < 255; }), 0);

    // A context without an image has to be accepted; the check is that the call returns.
    Graphics nowhere;
    copy->DrawString(&nowhere, 0, 10, u"Hi", ColorRgba::White, IntRect());
}

} // namespace
} // namespace Kesto
