/*
 * Checks the drawing context: how it turns translation, scale, clip, colour and text into calls on
 * an image and a font. RecordingImage lists the fills, boxes, lines, blits and stretches handed to
 * it, and FixedWidthFont lists the text calls, so many tests compare those lists; others compare
 * the pixels of memory images. The text figures rest on the font's fixed metrics: 10 pixels a
 * character, ascent 8, height 12 and line spacing 14. The lists grow until they are cleared, so a
 * test that loops over text cases empties them first.
 */
#include "tests/engine/graphics/GraphicsTestSupport.h"

#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <random>

namespace Kesto {
namespace {

using namespace GraphicsTesting;

// A translation for the unscaled blit test, which sets it before the clip so that the clip moves
// with it.
struct DrawOffset
{
    int x;
    int y;
};

TEST(Graphics, ContextOnNoImageDrawsNothingButMeasures)
{
    FixedWidthFont font;
    Graphics g(nullptr);
    // Without an image the clip is empty, so the drawing calls below have nothing to reach.
    // Measuring needs only the font.
    EXPECT_EQ(g.mClipRect, IntRect(0, 0, 0, 0));
    EXPECT_FALSE(g.mIs3D);
    g.FillRect(0, 0, 10, 10);
    g.DrawLine(0, 0, 5, 5);
    g.DrawRect(0, 0, 3, 3);
    g.SetFont(&font);
    int widest = 0;
    // The text breaks into "aaa bbb" and "ccc": one line spacing of 14 plus a last line of 12
    // makes 26. The widest line counts the space it broke at, so it is 80 and not 70.
    EXPECT_EQ(g.GetWordWrappedHeight(70, u"aaa bbb ccc", -1, &widest), 26);
    EXPECT_EQ(widest, 80);
}

TEST(Graphics, ClipRectangles)
{
    RecordingImage image(100, 80);
    Graphics g(&image);
    EXPECT_EQ(g.mClipRect, IntRect(0, 0, 100, 80));
    g.SetClipRect(-10, 70, 50, 50);
    // Cut to the image: x from -10 to 40 leaves 0 to 40, and y from 70 to 120 leaves 70 to 80.
    EXPECT_EQ(g.mClipRect, IntRect(0, 70, 40, 10));
    g.SetClipRect(IntRect(5, 5, 20, 20)); // may widen again
    EXPECT_EQ(g.mClipRect, IntRect(5, 5, 20, 20));
    g.IntersectClip(0, 0, 200, 200); // never widens
    EXPECT_EQ(g.mClipRect, IntRect(5, 5, 20, 20));
    g.IntersectClip(10, 10, 100, 5);
    // The clip in force ends at x 25 and y 25, so 10 to 110 is cut to a width of 15, while the
    // height of 5 fits.
    EXPECT_EQ(g.mClipRect, IntRect(10, 10, 15, 5));
    g.IntersectClip(50, 50, 5, 5);
    // An intersection with nothing in common becomes the all-zero rectangle, not an empty one at
    // some other position.
    EXPECT_EQ(g.mClipRect, IntRect(0, 0, 0, 0));
}

TEST(Graphics, TranslationAndStateStack)
{
    RecordingImage image(100, 80);
    Graphics g(&image);
    g.SetColor(ColorRgba(1, 2, 3));
    // Saves the translation, clip and colour together; PopState below has to bring back all three.
    g.PushState();
    g.Translate(10, 20);
    g.SetClipRect(0, 0, 30, 30);
    // Clip rectangles are given in translated coordinates but stored in those of the image.
    EXPECT_EQ(g.mClipRect, IntRect(10, 20, 30, 30));
    g.SetColor(ColorRgba(9, 9, 9));
    g.FillRect(0, 0, 5, 5);
    // Translated to (35, 45) and cut at the clip's right edge 40 and bottom edge 50, so 5 by 5 is
    // left.
    g.FillRect(25, 25, 10, 10); // cut by the clip
    g.FillRect(40, 0, 5, 5);    // wholly outside: not handed on
    EXPECT_EQ(image.fills, (std::vector<IntRect>{{10, 20, 5, 5}, {35, 45, 5, 5}}));
    g.PopState();
    EXPECT_EQ(g.mTransX, 0.0f);
    EXPECT_EQ(g.mClipRect, IntRect(0, 0, 100, 80));
    EXPECT_EQ(g.GetColor(), ColorRgba(1, 2, 3));
    g.PopState(); // harmless on an empty stack
    // With alpha 0 a fill has no effect, so it must not reach the image: the count stays at 2.
    g.SetColor(ColorRgba(1, 2, 3, 0));
    g.FillRect(0, 0, 5, 5);
    EXPECT_EQ(image.fills.size(), 2u);
}

TEST(Graphics, CopiesAreIndependent)
{
    RecordingImage image(50, 50);
    Graphics g(&image);
    g.mSecondTexture = &image;
    g.mSecondRect1 = IntRect(1, 2, 3, 4);
    g.Translate(3, 4);
    g.PushState();
    // The caller owns the clone. It takes over the current translation, but the second texture,
    // its rectangle and the saved states start empty.
    std::unique_ptr<Graphics> copy(g.Clone());
    EXPECT_EQ(copy->mTransX, 3.0f);
    EXPECT_EQ(copy->mSecondTexture, nullptr);
    EXPECT_EQ(copy->mSecondRect1, IntRect());
    EXPECT_TRUE(copy->mStateStack.empty());
    copy->Translate(1, 1);
    copy->SetClipRect(0, 0, 1, 1);
    // Moving and clipping the clone must leave the original's values alone.
    EXPECT_EQ(g.mTransX, 3.0f);
    EXPECT_EQ(g.mClipRect, IntRect(0, 0, 50, 50));
}

TEST(Graphics, DrawRectWholeOrAsFourClippedFills)
{
    RecordingImage recorder(40, 40);
    Graphics whole(&recorder);
    whole.DrawRect(0, 0, 10, 10);
    // A box wholly inside the clip is handed on as one call; a cut one is split into fills,
    // checked below by its pixels.
    EXPECT_EQ(recorder.rects, (std::vector<IntRect>{{0, 0, 10, 10}}));

    // Cut by the clip: the same pixels inside the clip as the whole box.
    MemoryImage full = MakeImage(20, 20, 0xFF000000);
    MemoryImage cut = MakeImage(20, 20, 0xFF000000);
    Graphics a(&full);
    Graphics b(&cut);
    a.SetColor(ColorRgba(255, 0, 0));
    b.SetColor(ColorRgba(255, 0, 0));
    a.DrawRect(2, 2, 10, 10);
    b.SetClipRect(0, 0, 8, 20);
    b.DrawRect(2, 2, 10, 10);
    int drawn = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Left of the clip's edge at x 8 the cut box must match the full one; from there on
            // the background must be untouched.
            const uint32_t expected = x < 8 ? PixelAt(full, x, y) : 0xFF000000;
            EXPECT_EQ(PixelAt(cut, x, y), expected) << x << "," << y;
            drawn += PixelAt(full, x, y) != 0xFF000000;
        }
    }
    // The far edges are drawn at x + width and y + height, so a 10 by 10 box covers 11 by 11
    // pixels: 121 - 81 = 40 on the outline.
    EXPECT_EQ(drawn, 40); // 11 by 11 outline
}

TEST(Graphics, ClipLineTable)
{
    struct Case
    {
        const char* name;
        double x1, y1, x2, y2;
        bool visible;
        double ex1, ey1, ex2, ey2;
    };
    // The bounds are the first and last pixel, 0 and 99, not the image size of 100. The diagonal
    // has slope 1: from (-10, 80) it enters at x = 0, y = 90 and leaves at y = 99, x = 9. The
    // vertical line has no horizontal extent, so its cut must not divide by that.
    const Case cases[] = {
        {"inside unchanged, upper point first", 50, 60, 10, 20, true, 10, 20, 50, 60},
        {"horizontal across", -5, 10, 500, 10, true, 0, 10, 99, 10},
        {"diagonal cut at left and bottom", -10, 80, 20, 110, true, 0, 90, 9, 99},
        {"wholly left", -10, 5, -1, 50, false, 0, 0, 0, 0},
        {"wholly below", 10, 100, 50, 150, false, 0, 0, 0, 0},
        {"vertical cut at top", 30, -20, 30, 20, true, 30, 0, 30, 20},
    };
    RecordingImage image(100, 100);
    Graphics g(&image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ClipLine changes its arguments in place and may swap the ends, so it works on copies of
        // the table's values.
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(g.ClipLine(x1, y1, x2, y2), c.visible);
        // For a line that is not visible the coordinates carry no meaning and are not compared.
        if (c.visible) {
            EXPECT_DOUBLE_EQ(x1, c.ex1);
            EXPECT_DOUBLE_EQ(y1, c.ey1);
            EXPECT_DOUBLE_EQ(x2, c.ex2);
            EXPECT_DOUBLE_EQ(y2, c.ey2);
        }
    }
    // Only the first line reaches the image, with its cut ends; the second lies wholly outside.
    g.DrawLine(-5, 10, 500, 10);
    g.DrawLine(-5, -10, -1, -5);
    EXPECT_EQ(image.lines, (std::vector<std::vector<double>>{{0, 10, 99, 10}}));
}

TEST(Graphics, DrawImageClipsTheSource)
{
    RecordingImage dest(100, 100);
    MemoryImage source = MakeImage(10, 10, 0xFFFFFFFF);
    Graphics g(&dest);
    // Three columns fall off the left, so the blit starts at x 0 and the source is moved and
    // narrowed by 3, keeping each pixel in its place.
    g.DrawImage(&source, -3, 0, IntRect(0, 0, 10, 10));
    ASSERT_EQ(dest.blits.size(), 1u);
    EXPECT_EQ(dest.blits[0].x, 0);
    EXPECT_EQ(dest.blits[0].source, IntRect(3, 0, 7, 10));

    g.DrawImage(&source, 0, 0, IntRect(0, 0, 11, 10)); // one pixel wider than the image
    g.DrawImage(&source, 200, 0);                      // outside the clip
    g.DrawImage(nullptr, 0, 0);
    // None of the three draws above may add a blit: a source rectangle beyond the picture is
    // refused whole, not trimmed.
    EXPECT_EQ(dest.blits.size(), 1u);

    g.Translate(95, 98);
    g.DrawImage(&source, 0, 0);
    ASSERT_EQ(dest.blits.size(), 2u);
    EXPECT_EQ(dest.blits[1].x, 95);
    EXPECT_EQ(dest.blits[1].y, 98);
    // From (95, 98) only 5 columns and 2 rows are left before the edge at 100.
    EXPECT_EQ(dest.blits[1].source, IntRect(0, 0, 5, 2));
}

TEST(Graphics, ScaledDrawImageStretches)
{
    RecordingImage dest(100, 100);
    MemoryImage source = MakeImage(10, 6, 0xFFFFFFFF);
    Graphics g(&dest);
    g.mScaleX = 1.5f;
    g.mScaleY = 2.0f;
    g.mScaleOrigX = 4.0f;
    g.mScaleOrigY = 0.0f;
    g.Translate(5, 3);
    g.DrawImage(&source, 0, 0);
    ASSERT_EQ(dest.stretches.size(), 1u);
    // x = floor((5 - 4) * 1.5) + 4 = 5, y = floor(3 * 2) = 6, size ceil(15) by ceil(12).
    EXPECT_EQ(dest.stretches[0].dest, IntRect(5, 6, 15, 12));
    EXPECT_EQ(dest.stretches[0].source, IntRect(0, 0, 10, 6));
    EXPECT_EQ(dest.stretches[0].clip, IntRect(0, 0, 100, 100));
    EXPECT_TRUE(dest.blits.empty());

    // This form takes its size from the destination rectangle, so the context's scale is left out
    // and only the translation (5, 3) moves it to (6, 4).
    g.DrawImage(&source, IntRect(1, 1, 20, 20), IntRect(0, 0, 10, 6)); // not scaled, translated
    EXPECT_EQ(dest.stretches[1].dest, IntRect(6, 4, 20, 20));
}

// A memory image that counts the unscaled blits handed to it.
class UnscaledCounter : public MemoryImage
{
public:
    void BlitUnscaled(Image* source, const IntRect& destRect, const IntRect& sourceRect, const IntRect& clip,
                      const ColorRgba& color, int drawMode) override
    {
        ++unscaled;
        // Passes the call on, so that the pixels are really written and can be compared.
        MemoryImage::BlitUnscaled(source, destRect, sourceRect, clip, color, drawMode);
    }
    int unscaled = 0;
};

// A picture drawn at its own size goes through the plain blit, and every pixel it writes is
// the one the nearest-pixel stretch wrote there: across sizes, parts of the source, clips and
// redraw limits, the screen's edges, alphas of source and destination, colours and modes.
TEST(Graphics, UnscaledDrawImageIsAPlainBlitWithTheStretchsPixels)
{
    constexpr int kW = 40;
    constexpr int kH = 30;
    // A fixed seed makes the same pictures on each run, so a mismatch can be reproduced.
    std::mt19937 random(53);
    const uint32_t alphas[] = {0, 1, 2, 127, 128, 254, 255};
    auto randomPixels = [&](int width, int height, bool fewColours) {
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        uint32_t alpha = 0;
        int run = 0;
        for (uint32_t& p : pixels) {
            // A new alpha is drawn when the run is used up. The remainder is 0 to 8 further
            // pixels, so runs of equal alpha are 1 to 9 pixels long.
            if (run-- == 0) {
                run = int(random() % 9);
                alpha = alphas[random() % std::size(alphas)];
            }
            // With few colours each channel is either 0 or 0x80: 8 colours times 7 alphas give at
            // most 56 different pixels, few enough for Palettize to succeed.
            p = (alpha << 24) | (random() & (fewColours ? 0x808080u : 0xFFFFFFu));
        }
        return pixels;
    };
    struct Case
    {
        const char* what;
        IntRect dest;   // before the translation
        IntRect source;
        IntRect clip;   // the context's clip, before the translation
        IntRect limit;  // a redraw limit (destination coordinates); empty: none
    };
    const IntRect all(0, 0, kW, kH);
    const Case cases[] = {
        {"whole sprite", IntRect(3, 2, 23, 17), IntRect(0, 0, 23, 17), all, IntRect()},
        {"a part of it", IntRect(5, 4, 9, 6), IntRect(7, 5, 9, 6), all, IntRect()},
        {"off the top left", IntRect(-4, -3, 23, 17), IntRect(0, 0, 23, 17), all, IntRect()},
        {"off the bottom right", IntRect(30, 20, 23, 17), IntRect(0, 0, 23, 17), all, IntRect()},
        {"clip inside", IntRect(3, 2, 23, 17), IntRect(0, 0, 23, 17), IntRect(6, 5, 11, 7), IntRect()},
        {"clip past the screen", IntRect(3, 2, 23, 17), IntRect(0, 0, 23, 17), IntRect(-5, -5, 100, 9), IntRect()},
        {"redraw limit", IntRect(3, 2, 23, 17), IntRect(0, 0, 23, 17), all, IntRect(9, 1, 6, 25)},
        {"limit and clip", IntRect(1, 1, 20, 15), IntRect(2, 1, 20, 15), IntRect(4, 0, 30, 9), IntRect(0, 6, 40, 5)},
        {"one pixel", IntRect(1, 1, 1, 1), IntRect(22, 16, 1, 1), all, IntRect()},
        {"one odd row", IntRect(2, 9, 17, 1), IntRect(3, 4, 17, 1), all, IntRect()},
        {"one column", IntRect(2, 9, 1, 13), IntRect(3, 4, 1, 13), all, IntRect()},
        {"clipped away", IntRect(0, 0, 23, 17), IntRect(0, 0, 23, 17), IntRect(50, 50, 10, 10), IntRect()},
        {"source past the picture", IntRect(0, 0, 23, 17), IntRect(1, 0, 23, 17), all, IntRect()},
        {"empty", IntRect(4, 4, 0, 5), IntRect(0, 0, 0, 5), all, IntRect()},
    };
    const ColorRgba colours[] = {ColorRgba::White, ColorRgba(255, 255, 255, 128), ColorRgba(90, 90, 90, 255),
                                 ColorRgba(200, 80, 30, 180), ColorRgba(10, 250, 60, 0)};
    for (bool palette : {false, true}) {
        const std::vector<uint32_t> sprite = randomPixels(23, 17, palette);
        MemoryImage source;
        source.SetPixels(sprite.data(), 23, 17, true);
        if (palette) {
            ASSERT_TRUE(source.Palettize());
        }
        for (const char* background : {"opaque", "translucent", "clear"}) {
            std::vector<uint32_t> screen = randomPixels(kW, kH, false);
            for (uint32_t& p : screen) {
                // The first letter selects the kind: opaque forces full alpha, clear zeroes the
                // pixel, and translucent keeps the mixed alphas.
                p = background[0] == 'o' ? p | 0xFF000000u : background[0] == 'c' ? 0u : p;
            }
            for (const Case& c : cases) {
                for (const ColorRgba& colour : colours) {
                    for (int mode : {0, 1}) {
                        for (const DrawOffset offset : {DrawOffset{0, 0}, DrawOffset{3, -2}}) {
                            UnscaledCounter blitted;
                            // Both images start from the same screen for each combination, so
                            // nothing drawn by an earlier one carries over.
                            blitted.SetPixels(screen.data(), kW, kH, true);
                            MemoryImage stretched;
                            stretched.SetPixels(screen.data(), kW, kH, true);
                            Graphics g(&blitted);
                            // Needed for the plain blit: with filtering on, even a drawing at its
                            // own size is stretched, as the end of this test checks.
                            g.SetFastStretch(true);
                            // Has to come before SetClipRect, which applies the translation in
                            // force at the time of the call.
                            g.Translate(offset.x, offset.y);
                            g.SetClipRect(c.clip);
                            g.SetColor(colour);
                            // White needs no colouring, so the setting stays off there, and the
                            // stretch below is given the same white.
                            g.SetColorizeImages(colour != ColorRgba::White);
                            g.SetDrawMode(mode);
                            if (!c.limit.IsEmpty()) {
                                // The flag and the rectangle go together. The limit is in
                                // destination coordinates, so the translation does not move it.
                                g.mLimited = true;
                                g.mRedrawLimit = c.limit;
                            }
                            g.DrawImage(&source, c.dest, c.source);
                            // One blit is expected even for an empty, a clipped-away or an
                            // out-of-picture rectangle: this form hands those on and leaves the
                            // cutting to the blit.
                            EXPECT_EQ(blitted.unscaled, 1) << c.what;
                            // What the context handed the stretch for this drawing.
                            const IntRect wanted(c.dest.mX + offset.x, c.dest.mY + offset.y, c.dest.mWidth,
                                                 c.dest.mHeight);
                            // The limit narrows the clip for this drawing only; g.mClipRect itself
                            // is unchanged by it.
                            const IntRect clip = c.limit.IsEmpty() ? g.mClipRect : g.mClipRect.Intersection(c.limit);
                            stretched.BlitStretched(&source, wanted, c.source, clip, colour, mode, true);
                            for (int i = 0; i < kW * kH; ++i) {
                                // Ends the test at the first differing pixel, since a wrong blit
                                // would otherwise report up to 1200 of them.
                                ASSERT_EQ(blitted.GetPixels()[i], stretched.GetPixels()[i])
                                    << c.what << ", pixel " << i % kW << "," << i / kW << (palette ? ", palette" : "")
                                    << ", " << background << " screen, colour " << std::hex << colour.ToArgb()
                                    << std::dec << ", mode " << mode << ", offset " << offset.x << "," << offset.y;
                            }
                        }
                    }
                }
            }
        }
    }
    // A scaled drawing, or a filtered one, still stretches.
    UnscaledCounter screen;
    screen.Create(kW, kH);
    MemoryImage source = MakeImage(10, 6, 0x80FFFFFF);
    Graphics g(&screen);
    g.SetFastStretch(true);
    // Twice as wide as its source, so it has to stretch although fast stretching is on.
    g.DrawImage(&source, IntRect(0, 0, 20, 6), IntRect(0, 0, 10, 6));
    g.SetFastStretch(false);
    g.DrawImage(&source, IntRect(0, 0, 10, 6), IntRect(0, 0, 10, 6));
    EXPECT_EQ(screen.unscaled, 0);
}

TEST(Graphics, NineCellBoxLayout)
{
    RecordingImage dest(100, 100);
    MemoryImage source = MakeImage(10, 10, 0xFFFFFFFF);
    Graphics g(&dest);
    // Corners of 3 leave a middle 4 wide in the source. In the box it is 20 - 6 = 14 wide, tiled 4
    // + 4 + 4 + 2, and 10 - 6 = 4 high, so one row is enough.
    g.DrawNineCellBox(IntRect(0, 0, 20, 10), &source);
    using Blit = std::tuple<int, int, IntRect>;
    std::vector<Blit> got;
    for (const auto& b : dest.blits) {
        got.emplace_back(b.x, b.y, b.source);
    }
    const std::vector<Blit> expected = {
        // Corners 3 by 3.
        {0, 0, {0, 0, 3, 3}},
        {17, 0, {7, 0, 3, 3}},
        {0, 7, {0, 7, 3, 3}},
        {17, 7, {7, 7, 3, 3}},
        // Top and bottom edges, four tiles of 4, the last cut to 2.
        {3, 0, {3, 0, 4, 3}},
        {3, 7, {3, 7, 4, 3}},
        {7, 0, {3, 0, 4, 3}},
        {7, 7, {3, 7, 4, 3}},
        {11, 0, {3, 0, 4, 3}},
        {11, 7, {3, 7, 4, 3}},
        {15, 0, {3, 0, 2, 3}},
        {15, 7, {3, 7, 2, 3}},
        // Sides, one row.
        {0, 3, {0, 3, 3, 4}},
        {17, 3, {7, 3, 3, 4}},
        // Centre.
        {3, 3, {3, 3, 4, 4}},
        {7, 3, {3, 3, 4, 4}},
        {11, 3, {3, 3, 4, 4}},
        {15, 3, {3, 3, 2, 4}},
    };
    // The order counts too: corners first, then top and bottom tiles by turns, then the sides and
    // the centre.
    EXPECT_EQ(got, expected);

    dest.blits.clear();
    // With an empty first rectangle nothing may be drawn, although the second one has an area.
    g.DrawNineCellBox(IntRect(0, 0, 0, 5), IntRect(0, 0, 20, 10), &source);
    EXPECT_TRUE(dest.blits.empty());
}

// Gives each text test a new image, font and context, so font.calls starts empty. The context
// takes the image's address and is therefore declared after it.
struct TextFixture : ::testing::Test
{
    RecordingImage image{200, 100};
    FixedWidthFont font;
    Graphics g{&image};

    void SetUp() override
    {
        g.SetFont(&font);
        // The alpha of 128 lets the tests see that a colour code replaces red, green and blue but
        // keeps the alpha.
        g.SetColor(ColorRgba(10, 20, 30, 128));
    }
    std::vector<std::u16string> Texts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& call : font.calls) {
            texts.push_back(call.text);
        }
        return texts;
    }
};

TEST_F(TextFixture, ColourCodes)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        bool colored;
        std::vector<std::u16string> drawn;
        std::vector<uint32_t> colors;
        int width;
        uint32_t colorAfter;
    };
    // The colour (10, 20, 30, 128) set by the fixture, as ARGB.
    const uint32_t start = 0x800A141E;
    // A code is a caret, six characters and a caret, and adds nothing to the width. Text is handed
    // to the font in pieces, one for each stretch of a single colour. In "^G1Z2zz^" the pairs read
    // 01, 02 and 00, as a bad digit counts as 0 in its own place.
    const Case cases[] = {
        {"double caret", u"a^^b", true, {u"a^b"}, {start}, 30, start},
        {"carets kept when codes are off", u"a^^b", false, {u"a^^b"}, {start}, 40, start},
        {"code switches colour and keeps alpha",
         u"ab^FF0000^cd",
         true,
         {u"ab", u"cd"},
         {start, 0x80FF0000},
         40,
         0x80FF0000},
        {"lower-case hex", u"^00ff7f^x", true, {u"x"}, {0x8000FF7F}, 10, 0x8000FF7F},
        {"oldclr restores the call's colour",
         u"a^00FF00^b^oldclr^c",
         true,
         {u"a", u"b", u"c"},
         {start, 0x8000FF00, start},
         30,
         start},
        {"o not followed by ldclr sets black",
         u"a^oxxxxx^b",
         true,
         {u"a", u"b"},
         {start, 0x80000000},
         20,
         0x80000000},
        {"short code stops the text", u"ab^12", true, {u"ab"}, {start}, 20, start},
        {"bad digits count as 0", u"^G1Z2zz^q", true, {u"q"}, {0x80010200}, 10, 0x80010200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        font.calls.clear();
        // WriteString leaves the last code's colour in the context, so it is set anew or one case
        // would colour the next.
        g.SetColor(ColorRgba(10, 20, 30, 128));
        g.mWriteColoredString = c.colored;
        EXPECT_EQ(g.WriteString(c.text, 5, 7, 0, -1), c.width);
        EXPECT_EQ(Texts(), c.drawn);
        std::vector<uint32_t> colors;
        for (const auto& call : font.calls) {
            colors.push_back(call.color);
        }
        EXPECT_EQ(colors, c.colors);
        EXPECT_EQ(g.GetColor().ToArgb(), c.colorAfter);
    }
    g.mWriteColoredString = true;
    font.calls.clear();
    g.WriteString(u"ab^FF0000^cd", 5, 7, 0, -1);
    // The second piece starts after the two characters of the first: 5 + 2 * 10 = 25.
    EXPECT_EQ(font.calls[1].x, 25);
    EXPECT_EQ(font.calls[1].y, 7);
}

TEST_F(TextFixture, JustificationAndRanges)
{
    g.WriteString(u"abcd", 0, 0, 100, 0);
    g.WriteString(u"abcd", 0, 0, 100, 1);
    // The last two arguments choose a start and a length: from 1, two characters, "bc".
    g.WriteString(u"abcd", 0, 0, 100, -1, true, 1, 2);
    // With the fifth argument after the position false, the text is measured but not drawn, so the
    // call count stays at 3.
    EXPECT_EQ(g.WriteString(u"abcd", 0, 0, 100, 0, false), 40);
    ASSERT_EQ(font.calls.size(), 3u);
    // Four characters take 40 of the 100 pixels: centred they start at (100 - 40) / 2 = 30,
    // right-aligned at 60.
    EXPECT_EQ(font.calls[0].x, 30);
    EXPECT_EQ(font.calls[1].x, 60);
    EXPECT_EQ(font.calls[2].text, u"bc");
}

TEST_F(TextFixture, WordWrapping)
{
    struct Case
    {
        const char* name;
        std::u16string text;
        int width;
        std::vector<std::u16string> lines;
        int height;
        int widest;
    };
    const Case cases[] = {
        {"break at the last space", u"aaa bbb ccc", 70, {u"aaa bbb", u"ccc"}, 26, 80},
        {"newline forces a break", u"ab\ncd", 100, {u"ab", u"cd"}, 26, 111},
        {"trailing newline adds a line", u"ab\n", 100, {u"ab"}, 26, 111},
        {"word wider than the box is split", u"abcdefgh", 35, {u"abc", u"def", u"gh"}, 40, 30},
        {"spaces after a break are skipped", u"aaa   bbb", 30, {u"aaa", u"bbb"}, 26, 40},
        {"fits on one line", u"hi", 100, {u"hi"}, 12, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        font.calls.clear();
        int widest = -1;
        // The rectangle's height of 0 does not limit the text; only its width matters for the
        // breaks.
        EXPECT_EQ(g.WriteWordWrapped(IntRect(0, 0, c.width, 0), c.text, -1, -1, &widest), c.height);
        EXPECT_EQ(Texts(), c.lines);
        EXPECT_EQ(widest, c.widest);
    }
    font.calls.clear();
    g.WriteWordWrapped(IntRect(4, 10, 70, 0), u"aaa bbb ccc");
    ASSERT_EQ(font.calls.size(), 2u);
    EXPECT_EQ(font.calls[0].x, 4);
    EXPECT_EQ(font.calls[0].y, 18); // ascent 8 below the top
    EXPECT_EQ(font.calls[1].y, 32); // line spacing 14
}

TEST_F(TextFixture, WordWrappingCarriesAndRestoresColour)
{
    g.WriteWordWrapped(IntRect(0, 0, 70, 0), u"aaa ^FF0000^bbb ccc");
    // The code takes no room, so "aaa bbb" just fits in 70 pixels. It is drawn as two pieces, and
    // the space before the code stays with the first.
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"aaa ", u"bbb", u"ccc"}));
    EXPECT_EQ(font.calls[2].color, 0x80FF0000u); // the second line goes on in red
    // Unlike WriteString, the wrapped form puts the caller's colour back when it is done.
    EXPECT_EQ(g.GetColor(), ColorRgba(10, 20, 30, 128));
}

TEST_F(TextFixture, LinesAboveTheClipAreSkippedButCounted)
{
    // The baselines are at 8 and 22, both above the clip's top at 30, yet only the first line is
    // left out. The skip is a coarse one that may pass on a line just above the clip.
    g.SetClipRect(0, 30, 200, 70);
    EXPECT_EQ(g.WriteWordWrapped(IntRect(0, 0, 70, 0), u"aaa bbb ccc"), 26);
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"ccc"}));
}

TEST_F(TextFixture, CharacterLimitAndIndent)
{
    int indent = 20;
    // The limit of 9 counts the space at the break as well: "aaa", the space and "bbb c" are 3 + 1
    // + 5.
    g.WriteWordWrapped(IntRect(0, 0, 70, 0), u"aaa bbb ccc", -1, -1, nullptr, 9, &indent);
    // The first line already holds 20 pixels, so it breaks after "aaa"; the limit cuts "bbb ccc".
    EXPECT_EQ(Texts(), (std::vector<std::u16string>{u"aaa", u"bbb c"}));
    // The indent moves only the first line; the next starts at the rectangle's left edge again.
    EXPECT_EQ(font.calls[0].x, 20);
    EXPECT_EQ(font.calls[1].x, 0);
}

TEST_F(TextFixture, DrawStringGoesToTheFontUntranslated)
{
    g.Translate(50, 50);
    g.DrawString(u"hey", 1, 2);
    ASSERT_EQ(font.calls.size(), 1u);
    // The font gets the coordinates as the caller gave them, without the translation of 50. Adding
    // it here as well would change what a font receives.
    EXPECT_EQ(font.calls[0].x, 1);
    EXPECT_EQ(font.calls[0].y, 2);
    g.SetFont(nullptr);
    g.DrawString(u"none", 1, 2);
    EXPECT_EQ(font.calls.size(), 1u);
    // Without a font there is no line to lay out, so wrapped writing returns 0, just as DrawString
    // above makes no call.
    EXPECT_EQ(g.WriteWordWrappedAtLine(u"x", 0, 0, 10), 0);
}

} // namespace
} // namespace Kesto
