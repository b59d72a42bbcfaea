/*
 * Checks ImageFont against small fonts written as descriptor text, with FontTestHost supplying the
 * layer images and collecting load errors. A test builds the font, changes its point size or tags,
 * then measures text or draws it into a MemoryImage and compares widths, glyph rectangles or
 * pixels. Measuring and drawing must agree on the advance, so several tests ask for both. A tag
 * change reaches the metrics and layers only with the next preparation, which is why some tests
 * call EnsurePrepared before reading them.
 */
#include "engine/fonts/ImageFont.h"

#include "engine/fonts/FontData.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "tests/engine/fonts/FontTestHost.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace Kesto {
namespace {

// Equal but for three steps per channel: a coloured blit's modulation may round down by one.
bool Near(uint32_t actual, uint32_t expected)
{
    // Each byte is compared on its own, alpha included, and the tolerance is one-sided: for an
    // expected 0xC8, the values 0xC5 to 0xC8 pass and 0xC9 fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (a > e || a < e - 3)
            return false;
    }
    return true;
}

// Loads a font from descriptor text whose layer images all come from "glyphs.png" beside it.
struct FontFixture
{
    explicit FontFixture(const std::u16string& descriptor, int imageWidth = 16, int imageHeight = 8)
    {
        const std::string path = WriteDescriptorFile("font.txt", descriptor);
        // The image has to be known to the host before the font is constructed, because the
        // constructor loads the descriptor and reports errors at once.
        host.AddImage(std::filesystem::path(path).replace_filename("glyphs.png").string(), imageWidth,
                      imageHeight);
        font = std::make_unique<ImageFont>(&host, path);
    }
    // Declared before the font, which keeps a pointer to it, so that the font is destroyed first.
    FontTestHost host;
    std::unique_ptr<ImageFont> font;
};

// At point size 20 'a' advances 10 and 'b' 4. The pair "ab" is kerned by -2, and the spacing adds
// 1 between two characters. Both image rectangles end by x 14, inside the fixture's default 16 by
// 8 picture.
const std::u16string kOneLayer = u"SetDefaultPointSize 20; CreateLayer Main; LayerSetImage Main glyphs.png;"
                                 u"LayerSetPointSize Main 20; LayerSetCharWidths Main ('a' 'b') (10 4);"
                                 u"LayerSetImageMap Main ('a' 'b') ((0 0 10 8) (10 0 4 8));"
                                 u"LayerSetKerningPairs Main ('ab') (-2); LayerSetSpacing Main 1;";

TEST(ImageFont, ScalesByPointSize)
{
    struct Case
    {
        int mPointSize;
        int mWidthA;
        int mStripWidthA; // -1: the layer is not scaled and borrows its image
    } cases[] = {{20, 10, -1}, {30, 15, 15}, {10, 5, 5}, {40, 20, 20}};
    // The factor is the font's point size over the layer's 20, so 30 gives 10 * 30 / 20 = 15 and
    // 10 gives 5. Only at 20 is the factor 1, and there the layer must not own an image of its
    // own.
    for (const Case& c : cases) {
        FontFixture fixture(kOneLayer);
        ASSERT_TRUE(fixture.font->GetFontData()->mLoaded);
        fixture.font->SetPointSize(c.mPointSize);
        EXPECT_EQ(fixture.font->CharWidth(u'a'), c.mWidthA) << c.mPointSize;
        const auto& layers = fixture.font->GetActiveLayers();
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0]->mOwnsImage, c.mStripWidthA >= 0);
        if (c.mStripWidthA >= 0) {
            EXPECT_EQ(layers[0]->mGlyphRects.at(u'a').mWidth, c.mStripWidthA);
        }

        // Starts at -1 so that a draw call that leaves the width unwritten fails the comparison.
        int drawn = -1;
        MemoryImage target;
        target.Create(64, 16);
        Graphics g(&target);
        fixture.font->DrawStringEx(&g, 0, 10, u"a", ColorRgba::White, IntRect(), nullptr, &drawn);
        EXPECT_EQ(drawn, c.mWidthA) << "drawing advances as measuring does";
    }
}

TEST(ImageFont, KerningAndSpacingCountOnlyBetweenCharacters)
{
    FontFixture fixture(kOneLayer);
    EXPECT_EQ(fixture.font->CharWidth(u'b'), 4);
    // The second argument is the character before: 'b' after 'a' takes the -2 of the pair "ab" and
    // the spacing of 1, giving 3.
    EXPECT_EQ(fixture.font->CharWidthKern(u'b', u'a'), 4 - 2 + 1);
    EXPECT_EQ(fixture.font->StringWidth(u"ab"), 10 + 4 - 2 + 1);
    // In the order "ba" no kerning pair applies, so only the spacing is added: 4 + 1 + 10 = 15. A
    // character without a width, such as 'z' below, measures 0.
    EXPECT_EQ(fixture.font->StringWidth(u"ba"), 4 + 0 + 1 + 10);
    EXPECT_EQ(fixture.font->CharWidth(u'z'), 0);
}

TEST(ImageFont, PointRangeTagsAndStaleMetrics)
{
    // At the default size 12 only Face is active: 12 lies within its range of 10 to 20, while Bold
    // waits for its tag.
    FontFixture fixture(
        u"SetDefaultPointSize 12;"
        u"CreateLayer Face; LayerSetHeight Face 10; LayerSetAscent Face 8;"
        u"LayerSetAscentPadding Face 3; LayerSetLineSpacingOffset Face -2; LayerPointRange Face 10 20;"
        u"LayerSetCharWidths Face ('a') (6);"
        u"CreateLayer Bold; LayerRequireTags Bold ('bold'); LayerSetHeight Bold 14;"
        u"LayerSetAscentPadding Bold 1; LayerSetLineSpacingOffset Bold 4; LayerSetCharWidths Bold ('a') "
        u"(7);");
    ImageFont& font = *fixture.font;
    EXPECT_EQ(font.GetHeight(), 10);
    EXPECT_EQ(font.CharWidth(u'a'), 6);

    EXPECT_TRUE(font.AddTag("bold"));
    // Adding and removing fold case, so "BOLD" counts as already present. HasTag compares its
    // argument as given, and only the upper-case form matches.
    EXPECT_FALSE(font.AddTag("BOLD"));
    EXPECT_TRUE(font.HasTag("BOLD"));
    EXPECT_FALSE(font.HasTag("bold"));
    EXPECT_EQ(font.GetHeight(), 10) << "metrics wait for the next preparation";
    font.EnsurePrepared();
    // With both layers active the height is the larger of 10 and 14, the ascent padding the
    // smaller of 3 and 1, the line spacing offset the larger of -2 and 4, and the width of 'a' the
    // larger of 6 and 7.
    EXPECT_EQ(font.GetHeight(), 14);
    EXPECT_EQ(font.GetAscentPadding(), 1);
    EXPECT_EQ(font.GetLineSpacingOffset(), 4);
    EXPECT_EQ(font.CharWidth(u'a'), 7);

    // Size 30 is outside Face's range, which leaves Bold at 7 pixels a character: 3 * 7 = 21.
    font.SetPointSize(30);
    EXPECT_EQ(font.StringWidth(u"aaa"), 21) << "only the untagged-range-free layer is left";
    EXPECT_TRUE(font.RemoveTag("Bold"));
    EXPECT_EQ(font.StringWidth(u"aaa"), 0);
    // Read after the width on purpose: as shown above, GetHeight alone may still give the figure
    // from before a tag change.
    EXPECT_EQ(font.GetHeight(), 0);

    // The caller owns the duplicate. It has to carry over both the size 30 and the removed tag: at
    // size 12 Face would give 6, and with the tag Bold would give 7.
    std::unique_ptr<Font> copy(font.Duplicate());
    EXPECT_EQ(copy->StringWidth(u"a"), 0);
}

// One opaque white 2x2 glyph per character: a shadow layer one pixel to the left, drawn
// black, under a white face layer.
const std::u16string kShadowFont =
    u"CreateLayer Shadow; LayerSetImage Shadow glyphs.png; LayerSetAscent Shadow 2;"
    u"LayerSetImageMap Shadow ('a' 'b') ((0 0 2 2) (0 0 2 2));"
    u"LayerSetCharWidths Shadow ('a' 'b') (2 2); LayerSetOffset Shadow (-1 0);"
    u"LayerSetColorMult Shadow (0 0 0 1); LayerSetBaseOrder Shadow -1;"
    u"CreateLayer Face; LayerSetImage Face glyphs.png; LayerSetAscent Face 2;"
    u"LayerSetImageMap Face ('a' 'b') ((0 0 2 2) (0 0 2 2));"
    u"LayerSetCharWidths Face ('a' 'b') (2 2);";

TEST(ImageFont, ShadowLayerDrawsBeforeEveryFaceGlyph)
{
    FontFixture fixture(kShadowFont, 2, 2);
    ASSERT_TRUE(fixture.font->GetFontData()->mLoaded);
    MemoryImage target;
    target.Create(8, 2);
    Graphics g(&target);
    std::vector<IntRect> rects;
    int width = 0;
    // The baseline 2 less the ascent 2 puts the glyphs on row 0. Faces start at x 1 and 3, and the
    // shadows, offset by -1, at 0 and 2, so only the pixel at x 0 stays black.
    fixture.font->DrawStringEx(&g, 1, 2, u"ab", ColorRgba::White, IntRect(), &rects, &width);
    EXPECT_EQ(width, 4);
    // Layout order: a's shadow, a's face, b's shadow, b's face.
    EXPECT_EQ(rects, (std::vector<IntRect>{{0, 0, 2, 2}, {1, 0, 2, 2}, {2, 0, 2, 2}, {3, 0, 2, 2}}));
    const uint32_t* pixels = target.GetPixels();
    // b's shadow at x 2 lies under a's face: faces are drawn after every shadow.
    const uint32_t expected[8] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0};
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(Near(pixels[x], expected[x])) << "x " << x << std::hex << " " << pixels[x];
    // Drawing tinted layers must leave the context's colorize setting as it was before the call.
    EXPECT_EQ(g.GetColorizeImages(), false);
}

TEST(ImageFont, LayerColourMultipliesAddsAndClamps)
{
    // The glyph is white, so the text colour (200, 100, 50) comes through as C8 64 32. Adding 0x64
    // to red gives 200 + 100 = 300, which has to stop at 255 and not wrap to 44.
    struct Case
    {
        const char16_t* mAdder;
        uint32_t mExpected;
    } cases[] = {
        {u"0", 0xFFC86432},
        {u"0x00640000", 0xFFFF6432},
    };
    for (const Case& c : cases) {
        FontFixture fixture(u"CreateLayer Face; LayerSetImage Face glyphs.png; LayerSetAscent Face 1;"
                            u"LayerSetImageMap Face ('a') ((0 0 1 1)); LayerSetCharWidths Face ('a') (1);"
                            u"LayerSetColorAdd Face " +
                                std::u16string(c.mAdder) + u";",
                            1, 1);
        MemoryImage target;
        target.Create(1, 1);
        Graphics g(&target);
        fixture.font->DrawString(&g, 0, 1, u"a", ColorRgba(200, 100, 50, 255), IntRect());
        EXPECT_TRUE(Near(target.GetPixels()[0], c.mExpected)) << std::hex << target.GetPixels()[0];
    }
}

TEST(ImageFont, DrawsEveryGlyphOfALongText)
{
    FontFixture fixture(kShadowFont, 2, 2);
    const std::u16string text(3000, u'a'); // two layers: 6000 glyph entries
    MemoryImage target;
    target.Create(16, 2);
    Graphics g(&target);
    std::vector<IntRect> rects;
    int width = 0;
    fixture.font->DrawStringEx(&g, 0, 2, text, ColorRgba::White, IntRect(), &rects, &width);
    // Rectangles are reported for glyphs far outside the 16-pixel target too, one for each layer
    // of each character.
    EXPECT_EQ(rects.size(), 6000u);
    EXPECT_EQ(width, fixture.font->StringWidth(text));
}

TEST(ImageFont, FailedLoadDrawsAndMeasuresNothing)
{
    // Face and its width of 5 come before the bad command, yet "aaa" must measure 0 and not 15:
    // one failing command makes the whole font unusable.
    FontFixture fixture(u"CreateLayer Face; LayerSetCharWidths Face ('a') (5); Bogus;");
    EXPECT_EQ(fixture.host.mErrors.size(), 1u);
    EXPECT_EQ(fixture.font->StringWidth(u"aaa"), 0);
    MemoryImage target;
    target.Create(4, 4);
    Graphics g(&target);
    int width = -1;
    fixture.font->DrawStringEx(&g, 0, 0, u"a", ColorRgba::White, IntRect(), nullptr, &width);
    EXPECT_EQ(width, 0);
}

} // namespace
} // namespace Kesto

namespace Kesto {
namespace {

TEST(ImageFont, SampleFontOfTheSampleData)
{
    FontTestHost host;
    ImageFont font(&host, KESTO_SAMPLE_FONT);
    EXPECT_TRUE(host.mErrors.empty());
    ASSERT_TRUE(font.GetFontData()->mLoaded);
    EXPECT_EQ(font.GetActiveLayers().size(), 2u);
    EXPECT_GT(font.GetHeight(), 10);
    const int width = font.StringWidth(u"Hello, cafe!");
    EXPECT_GT(width, 40);

    MemoryImage target;
    // Sized from the font's own figures, and drawn with the baseline at the ascent, so the text
    // starts at the top row and fits with a margin of two pixels.
    target.Create(width + 2, font.GetHeight() + 2);
    Graphics g(&target);
    int drawn = 0;
    font.DrawStringEx(&g, 0, font.GetAscent(), u"Hello, cafe!", ColorRgba::White, IntRect(), nullptr, &drawn);
    EXPECT_EQ(drawn, width);
    const uint32_t* pixels = target.GetPixels();
    // Counts pixels with any alpha above zero, so soft shadow and edge pixels are included.
    const int opaque = int(std::count_if(pixels, pixels + target.GetWidth() * target.GetHeight(),
                                         [](uint32_t p) { return (p >> 24) != 0; }));
    EXPECT_GT(opaque, 50);

    // A tag can also shut a layer out: one of the two layers drops out while it is set. The
    // preparation has to come before the layers are counted.
    EXPECT_TRUE(font.AddTag("noshadow"));
    font.EnsurePrepared();
    EXPECT_EQ(font.GetActiveLayers().size(), 1u);
}

} // namespace
} // namespace Kesto

namespace Kesto {
namespace {

TEST(ImageFont, OrdersBeyondTheBucketsClampToTheFirstAndLast)
{
    // 'a' is white and drawn last (order 300), 'b' black and drawn first (order -300), both at
    // the same place: whatever the layout order, the white glyph ends on top.
    const std::string path = WriteDescriptorFile(
        "orders.txt", u"CreateLayer Face; LayerSetImage Face glyphs.png; LayerSetAscent Face 1;"
                      u"LayerSetImageMap Face ('a' 'b') ((0 0 1 1) (1 0 1 1));"
                      u"LayerSetCharOrders Face ('a' 'b') (300 -300);");
    FontTestHost host;
    // The same string serves AddImage and the lookups in mImages, so both reach one picture.
    const std::string imagePath = std::filesystem::path(path).replace_filename("glyphs.png").string();
    host.AddImage(imagePath, 2, 1);
    // Pixel 1 is the one 'b' maps to. The pixels are written directly, so the image has to be told
    // of the change afterwards.
    host.mImages[imagePath]->GetPixels()[1] = 0xFF000000;
    host.mImages[imagePath]->MarkBitsChanged();
    ImageFont font(&host, path);
    ASSERT_TRUE(font.GetFontData()->mLoaded);
    // No widths are set, so both characters advance 0 and land on the same pixel. In plain layout
    // order "ab" would end black; running "ba" as well shows that reversing the layout order would
    // not do either.
    for (const char16_t* text : {u"ab", u"ba"}) {
        MemoryImage target;
        target.Create(1, 1);
        Graphics g(&target);
        font.DrawString(&g, 0, 1, text, ColorRgba::White, IntRect());
        EXPECT_TRUE(Near(target.GetPixels()[0], 0xFFFFFFFF)) << std::hex << target.GetPixels()[0];
    }
}

} // namespace
} // namespace Kesto
