/*
 * Builds small atlas packs from index text held in the test and checks which page, rectangle,
 * offset and frame size a name resolves to. Index and fake page images go into an AtlasPack, then
 * AtlasImageRef::Resolve looks a name up in the pack and falls back to a plain image file when the
 * pack does not have it. Pack and lookup share one fake loader whose request list shows which
 * files were asked for. Where warnings matter, a LogLines is created before the pack, so that it
 * also catches what is logged while the index is read.
 */
#include "game/ui/AtlasPack.h"

#include "game/ui/AtlasImageRef.h"
#include "tests/game/ui/ComixTestSupport.h"

#include <gtest/gtest.h>

using ComixTest::FakeImages;
using ComixTest::LogLines;
using ComixTest::ParseXml;

namespace {

// A pack "intro" of the index text, its pages 64 x 32 (page 0) and 16 x 16 (page 1).
struct PackFixture
{
    // The page images are registered before the pack is built, so they are there whenever the pack
    // asks the loader for them. An index with a higher atlas_count than 2 asks for pages that do
    // not exist here.
    explicit PackFixture(const std::string& index, const std::string& base = "intro")
    {
        images.Add(base + "_00.png", {64, 32, 0xFFFF0000, {}});
        images.Add(base + "_01.png", {16, 16, 0xFF00FF00, {}});
        document = ParseXml(index);
        pack = std::make_unique<AtlasPack>(base, document->document_element(), images.Loader());
    }

    // Members are destroyed in reverse order: the pack goes first, then its document, then the
    // images its loader came from. Keep this order when adding members.
    FakeImages images;
    std::unique_ptr<XmlDocument> document;
    std::unique_ptr<AtlasPack> pack;
};

} // namespace

TEST(AtlasPack, NamesAreNormalisedLikeFileNames)
{
    EXPECT_EQ(NormaliseAtlasName("Comix\\Page1.PNG"), "comix/page1.png");
    // The byte C4 lies outside A to Z and passes through unchanged, while the backslash after it
    // turns into a slash and the Z into z.
    EXPECT_EQ(NormaliseAtlasName("a/\xC4\\Z"), "a/\xC4/z") << "only A to Z change case";

    PackFixture fixture(R"(<atlas_content atlas_count="1">
        <image name="Comix\Page1.PNG" atlas="0" atlasX="1" atlasY="2" W="3" H="4" origW="10" origH="11"/>
      </atlas_content>)");
    // The three spellings differ in case and separator but normalise to the same key,
    // comix/page1.png, so each one finds the single entry.
    for (const char* asked : {"Comix\\Page1.PNG", "comix/page1.png", "COMIX/PAGE1.png"}) {
        const AtlasImageRef ref = AtlasImageRef::Resolve(fixture.pack.get(), asked, fixture.images.Loader());
        ASSERT_NE(ref.GetEntry(), nullptr) << asked;
        EXPECT_EQ(ref.GetSourceRect(), Kesto::IntRect(1, 2, 3, 4));
        EXPECT_EQ(ref.GetImage(), fixture.pack->GetPage(0));
        // The reported size is the frame origW x origH, 10 x 11, not the 3 x 4 cut out of the
        // page.
        EXPECT_EQ(ref.GetWidth(), 10);
        EXPECT_EQ(ref.GetHeight(), 11);
    }
    // Found in the pack: no file was asked for beyond the page.
    EXPECT_EQ(fixture.images.requests, std::vector<std::string>{"intro_00.png"});
}

TEST(AtlasPack, LoadsOnePagePerCountUpToAHundred)
{
    struct Case
    {
        // Put into atlas_count as it stands, so that text which is no number can be tried too.
        const char* count;
        int pages;
        bool warned;
    };
    // Negative counts and text that is no number give no pages and no warning; only a count above
    // 100 is cut down and reported. Page files end in two digits, so 100 pages fill the names _00
    // to _99.
    const Case cases[] = {
        {"2", 2, false}, {"0", 0, false}, {"-3", 0, false}, {"150", 100, true}, {"x", 0, false}};
    for (const Case& c : cases) {
        LogLines log;
        // The base name holds a backslash and is expected in the requests unchanged: page file
        // names are not normalised by the pack. For 150 only _00 and _01 exist, yet the other 98
        // pages are still asked for and counted.
        PackFixture fixture(std::string("<atlas_content atlas_count=\"") + c.count + "\"/>", "comix\\intro");
        EXPECT_EQ(fixture.pack->GetPageCount(), c.pages) << c.count;
        ASSERT_EQ(fixture.images.requests.size(), size_t(c.pages)) << c.count;
        // The cases with no pages must stay out of here, since indexing an empty request list is
        // undefined.
        if (c.pages >= 2) {
            EXPECT_EQ(fixture.images.requests[0], "comix\\intro_00.png");
            EXPECT_EQ(fixture.images.requests[1], "comix\\intro_01.png");
            EXPECT_EQ(fixture.images.requests.back(),
                      c.pages == 100 ? "comix\\intro_99.png" : "comix\\intro_01.png");
        }
        EXPECT_EQ(!log.lines.empty(), c.warned) << c.count;
    }
}

TEST(AtlasPack, EntriesOutsideThePagesOrWithNegativeSizesGiveEmptyReferences)
{
    LogLines log;
    // With two pages the valid atlas numbers are 0 and 1. So 2, 5, -1 and a missing atlas
    // attribute are refused, and so is a negative size, whether of the rectangle (W) or of the
    // frame (origH).
    PackFixture fixture(R"(<atlas_content atlas_count="2">
        <image name="far" atlas="2" W="4" H="4" origW="4" origH="4"/>
        <image name="below" atlas="-1" W="4" H="4" origW="4" origH="4"/>
        <image name="nopage" W="4" H="4" origW="4" origH="4"/>
        <image name="narrow" atlas="0" W="-4" H="4" origW="4" origH="4"/>
        <image name="frame" atlas="0" W="4" H="4" origW="4" origH="-1"/>
        <image name="again" atlas="5"/>
        <image name="again" atlas="1" W="2" H="2" origW="2" origH="2"/>
      </atlas_content>)");
    for (const char* name : {"far", "below", "nopage", "narrow", "frame"}) {
        const AtlasImageRef ref = AtlasImageRef::Resolve(fixture.pack.get(), name, fixture.images.Loader());
        EXPECT_TRUE(ref.IsEmpty()) << name;
        EXPECT_EQ(ref.GetImage(), nullptr) << name;
        EXPECT_EQ(ref.GetWidth(), 0) << name;
    }
    // Five refused names plus the first "again" on page 5 make six lines. The second "again" is
    // valid and adds none.
    EXPECT_EQ(log.lines.size(), 6u);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    for (const std::string& line : log.lines)
        EXPECT_EQ(line.rfind("WARNING: ", 0), 0u) << line;
    // The pack had those names: no plain file was tried.
    EXPECT_EQ(fixture.images.requests.size(), 2u);
    // A later entry of a name replaces the earlier one.
    const AtlasImageRef again = AtlasImageRef::Resolve(fixture.pack.get(), "again", fixture.images.Loader());
    // The page 5 entry was refused, but that does not block the name: the later one on page 1 is
    // found.
    ASSERT_NE(again.GetEntry(), nullptr);
    EXPECT_EQ(again.GetImage(), fixture.pack->GetPage(1));
}

TEST(AtlasPack, RectanglesAreClippedToTheirPage)
{
    struct Case
    {
        const char* attributes;
        // The expected x, y, width and height after clipping. At x 60 a width of 20 would reach 80
        // on a page 64 wide, so 4 is left; at y 30 a height of 10 is cut to 2 by the page height
        // 32.
        Kesto::IntRect source;
        // What is cut off at the left or top is added to the offset, so the visible part keeps its
        // place in the frame. With atlasX -5, W 20 and offsetX 1 the source starts at 0 with width
        // 15 and the offset becomes 1 + 5 = 6.
        int offsetX, offsetY;
        bool warned;
    };
    // Page 0 is 64 x 32.
    const Case cases[] = {
        {R"(atlasX="10" atlasY="5" W="20" H="10" offsetX="3" offsetY="4")", {10, 5, 20, 10}, 3, 4, false},
        {R"(atlasX="60" atlasY="30" W="20" H="10")", {60, 30, 4, 2}, 0, 0, true},
        {R"(atlasX="-5" atlasY="-2" W="20" H="10" offsetX="1")", {0, 0, 15, 8}, 6, 2, true},
        {R"(atlasX="100" atlasY="0" W="5" H="5")", {100, 0, 0, 5}, 0, 0, true},
        {R"(atlasX="2147483647" atlasY="2147483647" W="2147483647" H="2147483647")",
         {2147483647, 2147483647, 0, 0},
         0,
         0,
         true},
        {R"(atlasX="-2147483648" W="2147483647" H="1" offsetX="2147483647")",
         {0, 0, 0, 1},
         2147483647,
         0,
         true},
    };
    // The extreme rows check that edges are computed without int overflow. In the last one the
    // right edge lies at -2147483648 + 2147483647 = -1, left of the page, so the width is 0, and
    // the offset stops at the largest int instead of wrapping.
    for (const Case& c : cases) {
        LogLines log;
        PackFixture fixture(std::string(R"(<atlas_content atlas_count="1"><image name="p" atlas="0" )") +
                            c.attributes + R"( origW="80" origH="40"/></atlas_content>)");
        const AtlasImageRef ref = AtlasImageRef::Resolve(fixture.pack.get(), "p", fixture.images.Loader());
        // A rectangle clipped to nothing still keeps its entry, unlike one with a negative size in
        // the index.
        ASSERT_NE(ref.GetEntry(), nullptr) << c.attributes;
        EXPECT_EQ(ref.GetSourceRect(), c.source) << c.attributes;
        EXPECT_EQ(ref.GetOffsetX(), c.offsetX) << c.attributes;
        EXPECT_EQ(ref.GetOffsetY(), c.offsetY) << c.attributes;
        EXPECT_EQ(!log.lines.empty(), c.warned) << c.attributes;
    }
}

TEST(AtlasPack, MissingOffsetsPlaceTheImageAtTheFrameCorner)
{
    PackFixture fixture(
        R"(<atlas_content atlas_count="1"><image name="p" atlas="0" W="4" H="4"/></atlas_content>)");
    const AtlasImageRef ref = AtlasImageRef::Resolve(fixture.pack.get(), "p", fixture.images.Loader());
    ASSERT_NE(ref.GetEntry(), nullptr);
    EXPECT_EQ(ref.GetOffsetX(), 0);
    EXPECT_EQ(ref.GetOffsetY(), 0);
    EXPECT_EQ(ref.GetWidth(), 0) << "no origW: an empty frame";
}

TEST(AtlasPack, NamesNotInThePackLoadAsPlainFiles)
{
    PackFixture fixture(R"(<atlas_content atlas_count="1"/>)");
    // The pack has a page but no entries, so the name lookup has to go on to the plain file.
    fixture.images.Add("comix/extra.png", {5, 7, 0xFF0000FF, {}});
    const AtlasImageRef plain =
        AtlasImageRef::Resolve(fixture.pack.get(), "Comix\\Extra.png", fixture.images.Loader());
    ASSERT_NE(plain.GetImage(), nullptr);
    // A null entry marks a plain file: the source is the whole 5 x 7 image, the frame has the same
    // size and the offsets are 0.
    EXPECT_EQ(plain.GetEntry(), nullptr);
    EXPECT_EQ(plain.GetSourceRect(), Kesto::IntRect(0, 0, 5, 7));
    EXPECT_EQ(plain.GetWidth(), 5);
    EXPECT_EQ(plain.GetHeight(), 7);
    EXPECT_EQ(plain.GetOffsetX(), 0);

    // Without a pack too; a name found nowhere gives an empty reference.
    EXPECT_NE(AtlasImageRef::Resolve(nullptr, "comix/extra.png", fixture.images.Loader()).GetImage(),
              nullptr);
    const AtlasImageRef missing =
        AtlasImageRef::Resolve(fixture.pack.get(), "nowhere.png", fixture.images.Loader());
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(missing.GetSourceRect(), Kesto::IntRect());
}

TEST(AtlasPack, AMissingPageDrawsNothingButKeepsTheEntry)
{
    FakeImages images; // no pages at all
    auto document = ParseXml(R"(<atlas_content atlas_count="2">
        <image name="p" atlas="1" atlasX="1" W="4" H="4" origW="6" origH="6"/></atlas_content>)");
    AtlasPack pack("intro", document->document_element(), images.Loader());
    EXPECT_EQ(pack.GetPageCount(), 2);
    const AtlasImageRef ref = AtlasImageRef::Resolve(&pack, "p", images.Loader());
    ASSERT_NE(ref.GetEntry(), nullptr);
    // Page 1 is within atlas_count, so the entry is valid and the reference is not empty although
    // there is no image. Code that draws must therefore check GetImage for null as well as
    // IsEmpty; the frame size still comes from the index.
    EXPECT_FALSE(ref.IsEmpty());
    EXPECT_EQ(ref.GetImage(), nullptr);
    EXPECT_EQ(ref.GetWidth(), 6);
}

TEST(AtlasPack, AMissingIndexLeavesThePackEmpty)
{
    FakeImages images;
    // This constructor gets no index element, only the base name. With no index found, not even
    // page 0 is requested.
    AtlasPack pack("no/such/pack", images.Loader());
    EXPECT_EQ(pack.GetPageCount(), 0);
    EXPECT_EQ(pack.GetEntryCount(), 0u);
    EXPECT_TRUE(images.requests.empty());
}
