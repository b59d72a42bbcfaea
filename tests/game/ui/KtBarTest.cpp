/*
 * Loads bars from small XML elements, draws them into a 100 x 10 memory image and reads the pixels
 * back as a string of letters. R and B stand for the red fill and the blue empty texture, and a
 * dot for a place left unpainted. The tests cover loading, the split between filled and empty
 * segments, elements that cannot be drawn, scaling by a parent and the image locks. Where a bar is
 * drawn, the element is loaded first and the maximum and value are set after it.
 */
#include "game/ui/KtBar.h"

#include "tests/game/ui/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace {

// Width 100 and seg_width 10 make ten segments. The fill texture leaves its source rectangle to
// the defaults, while the empty one sets its own origin and height.
const char* const kBar =
    R"(<element type="ktbar" name="volume" x="0" y="0" width="100" height="10" seg_width="10">
  <texture id="fill" texture="red"/>
  <texture id="empty" texture="blue" u="2" v="1" height="8"/>
</element>)";

// One letter per segment of a bar drawn into a 100 x 10 image.
std::string Segments(KtBar& bar)
{
    // A fresh image for each call keeps pixels of an earlier drawing out of the result.
    Kesto::MemoryImage image;
    image.Create(100, 10);
    Kesto::Graphics g(&image);
    bar.Draw(&g);
    // The last argument is the width of a segment on screen, 10 here and 5 in the scaled test, so
    // each segment gives one letter.
    return Row(image, 5, 5, 100, 10);
}

} // namespace

TEST(KtBar, LoadsTexturesWithTheSegmentWidth)
{
    ColorLibrary fixture({"red", "blue"});
    XmlDocument document = Parse(kBar);
    KtBar bar(nullptr);
    EXPECT_TRUE(bar.LoadFromXml(document.first_child(), fixture.services));
    EXPECT_EQ(bar.GetFillTexture().GetSourceRect(), Kesto::IntRect(0, 0, 10, 10)) << "height: the bar's";
    // Only the width comes from seg_width here; the element's own u, v and height are kept.
    EXPECT_EQ(bar.GetEmptyTexture().GetSourceRect(), Kesto::IntRect(2, 1, 10, 8));
    EXPECT_FALSE(bar.GetFillTexture().IsEmpty());
    EXPECT_FALSE(bar.GetEmptyTexture().IsEmpty());
}

TEST(KtBar, FillsSegmentsBelowTheValue)
{
    ColorLibrary fixture({"red", "blue"});
    XmlDocument document = Parse(kBar);
    KtBar bar(nullptr);
    bar.LoadFromXml(document.first_child(), fixture.services);
    struct Case
    {
        int value;
        int maximum;
        const char* segments;
    };
    // The results fit a segment i being filled when i * maximum / 10 lies below the value. With 50
    // of 100 the segments at 0, 10, 20, 30 and 40 are filled and the one at 50 is not. Values past
    // either end just fill all or none.
    const Case cases[] = {
        {3, 10, "RRRBBBBBBB"},
        {0, 10, "BBBBBBBBBB"},
        {10, 10, "RRRRRRRRRR"},
        {50, 100, "RRRRRBBBBB"},
        {12, 10, "RRRRRRRRRR"},
        {-1, 10, "BBBBBBBBBB"},
        // Maximum 0: all filled for a positive value, none for 0.
        {1, 0, "RRRRRRRRRR"},
        {0, 0, "BBBBBBBBBB"},
    };
    for (const Case& c : cases) {
        bar.SetMax(c.maximum);
        bar.SetValue(c.value);
        EXPECT_EQ(Segments(bar), c.segments) << c.value << "/" << c.maximum;
    }
}

TEST(KtBar, DrawsNothingWithoutBothImages)
{
    ColorLibrary fixture({"red", "blue"});
    // In the last case 100 / 200 leaves room for no whole segment.
    const char* const cases[] = {
        // The empty texture names an id the library lacks.
        R"(<e width="100" height="10" seg_width="10"><texture id="fill" texture="red"/><texture id="empty" texture="nosuch"/></e>)",
        R"(<e width="100" height="10" seg_width="10"><texture id="fill" texture="red"/></e>)",
        // Segments wider than the bar.
        R"(<e width="100" height="10" seg_width="200"><texture id="fill" texture="red"/><texture id="empty" texture="blue"/></e>)",
    };
    for (const char* xml : cases) {
        XmlDocument document = Parse(xml);
        KtBar bar(nullptr);
        bar.LoadFromXml(document.first_child(), fixture.services);
        bar.SetMax(10);
        // Half of the maximum would show both colours if anything were drawn.
        bar.SetValue(5);
        EXPECT_EQ(Segments(bar), "..........") << xml;
    }
}

TEST(KtBar, RefusesSegmentsWithoutWidth)
{
    ColorLibrary fixture({"red", "blue"});
    for (const char* width : {"0", "-10"}) {
        const std::string xml =
            std::string(R"(<e name="vol" width="100" height="10" seg_width=")") + width +
            R"("><texture id="fill" texture="red"/><texture id="empty" texture="blue"/></e>)";
        XmlDocument document = Parse(xml);
        // The capture must exist before the load, or the error would be missed.
        LogCapture log;
        KtBar bar(nullptr);
        EXPECT_FALSE(bar.LoadFromXml(document.first_child(), fixture.services));
        EXPECT_EQ(log.Count("ERROR: "), 1) << width;
        // Together with the count above, the error is the one line logged.
        EXPECT_EQ(log.lines.size(), 1u) << width;
        // A bar that refused its element can still be given values and drawn; it just paints
        // nothing.
        bar.SetMax(10);
        bar.SetValue(5);
        EXPECT_EQ(Segments(bar), "..........") << width;
    }
}

TEST(KtBar, ScaledSegmentsStaySideBySide)
{
    ColorLibrary fixture({"red", "blue"});
    XmlDocument document = Parse(kBar);
    KtCandyWidget parent(nullptr);
    parent.SetScale(0.5f);
    // The bar is a local that only refers to the parent. It is declared after it, so it is
    // destroyed first.
    KtBar bar(&parent);
    bar.LoadFromXml(document.first_child(), fixture.services);
    bar.SetMax(10);
    bar.SetValue(3);
    Kesto::MemoryImage image;
    image.Create(100, 10);
    Kesto::Graphics g(&image);
    bar.Draw(&g);
    // Ten segments of 5 pixels each, three filled, then nothing.
    EXPECT_EQ(Row(image, 5, 2, 100, 5), "RRRBBBBBBB..........");
}

TEST(KtBar, LocksItsImagesWhileActive)
{
    ColorLibrary fixture({"red", "blue"});
    XmlDocument document = Parse(kBar);
    KtBar bar(nullptr);
    bar.LoadFromXml(document.first_child(), fixture.services);
    // The descriptors carry the lock counts, so they can be read directly before and after each
    // switch of visibility.
    KtImageDesc* fill = bar.GetFillTexture().GetFrames()[0].GetDesc();
    KtImageDesc* empty = bar.GetEmptyTexture().GetFrames()[0].GetDesc();
    bar.SetVisible(true);
    EXPECT_EQ(fill->lockCount, 1);
    EXPECT_EQ(empty->lockCount, 1);
    bar.SetVisible(false);
    // Each lock must be paired with one unlock, or the count would not return to 0.
    EXPECT_EQ(fill->lockCount, 0);
    EXPECT_EQ(empty->lockCount, 0);
}
