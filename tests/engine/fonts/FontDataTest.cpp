/*
 * Runs font descriptors through FontData and checks the resulting layers and the error boxes. Each
 * test fills a FontTestHost with blank images, loads text with LoadFontText and then reads
 * mLayers, the defines and the host's records. Commands take effect one by one as they are read,
 * so a failed load keeps what came before the error, and the order of commands can change the
 * result. Only the last error box matters in the table, reduced to its message by MessageOf.
 */
#include "engine/fonts/FontData.h"

#include "tests/engine/fonts/FontTestHost.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto {
namespace {

struct CommandCase
{
    const char* mName;
    std::u16string mDescriptor;
    bool mLoads;
    std::u16string mLastMessage; // the message part of the last error box, or empty for none
};

std::u16string MessageOf(const std::u16string& box)
{
    // "Font Descriptor Error in <path>\r\n<message> on Line ..."
    const size_t start = box.find(u"\r\n") + 2;
    const size_t end = box.find(u" on Line ");
    return box.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
}

TEST(FontData, CommandTable)
{
    // Shared start of many cases. The name resolves to "fonts/glyphs.png", next to the descriptor,
    // and that image is 32x16.
    const std::u16string layer = u"CreateLayer Main; LayerSetImage Main glyphs.png;";
    // Rectangles may touch the image's edge: 24 + 8 is 32 and fits, 25 + 8 is 33 and does not. The
    // two overflow rows have sums beyond a 32-bit int, so adding first and comparing afterwards
    // would not do. List sizes are compared before the image is looked for, as the two "no image"
    // rows show. Integers are not resolved through defines, and a repeated layer, whose name
    // ignores case, brings up a box yet lets the load succeed. Messages must match the parser's
    // spelling exactly.
    const CommandCase cases[] = {
        {"mismatched lists", layer + u"LayerSetCharWidths Main ('a' 'b' 'c') (5 6);", false,
         u"List Size Mismatch"},
        {"two-character text", layer + u"LayerSetCharWidths Main ('a' 'bc') (5 6);", false,
         u"Invalid Paramater Type"},
        {"draw mode 2", layer + u"LayerSetDrawMode Main 2;", false, u"Invalid Paramater Type"},
        {"draw mode 1", layer + u"LayerSetDrawMode Main 1;", true, u""},
        {"int never a define", layer + u"Define H 5; LayerSetHeight Main H;", false,
         u"Invalid Paramater Type"},
        {"unknown command", u"Frobnicate 1;", false, u"Unknown Command"},
        {"parameter count", u"CreateLayer;", false, u"Invalid Number of Parameters"},
        {"undefined layer", u"LayerSetHeight Nope 3;", false, u"Invalid Paramater Type"},
        {"literal define name", u"Define 5 x;", false, u"Invalid Paramater Type"},
        {"dereference", u"Define L ('a' 2 Missing);", false, u"Unable to Dereference \"Missing\""},
        {"no image", u"CreateLayer Main; LayerSetImageMap Main ('a') ((0 0 1 1));", false,
         u"Layer image not set"},
        {"no image, mismatch", u"CreateLayer Main; LayerSetImageMap Main ('a' 'b') ((0 0 1 1));", false,
         u"List Size Mismatch"},
        {"missing image file", u"CreateLayer Main; LayerSetImage Main nothing.png;", false,
         u"Failed to Load Image"},
        {"image map at the edge", layer + u"LayerSetImageMap Main ('a') ((24 0 8 16));", true, u""},
        {"image map one past", layer + u"LayerSetImageMap Main ('a') ((25 0 8 16));", false,
         u"Image rectangle out of bounds"},
        {"image map one past below", layer + u"LayerSetImageMap Main ('a') ((0 1 8 16));", false,
         u"Image rectangle out of bounds"},
        {"image map negative x", layer + u"LayerSetImageMap Main ('a') ((-1 0 8 16));", false,
         u"Image rectangle out of bounds"},
        {"image map negative width", layer + u"LayerSetImageMap Main ('a') ((4 0 -2 16));", false,
         u"Image rectangle out of bounds"},
        {"image map negative height", layer + u"LayerSetImageMap Main ('a') ((4 0 2 -16));", false,
         u"Image rectangle out of bounds"},
        {"image map overflowing sum", layer + u"LayerSetImageMap Main ('a') ((2147483647 0 1 1));", false,
         u"Image rectangle out of bounds"},
        {"image map overflowing height", layer + u"LayerSetImageMap Main ('a') ((0 8 1 2147483647));", false,
         u"Image rectangle out of bounds"},
        {"offset needs two", layer + u"LayerSetOffset Main (1 2 3);", false, u"Invalid Paramater Type"},
        {"offsets shift", u"LayerSetCharOffsetsShift 1 2 3 4;", true, u""},
        {"duplicate layer loads", u"CreateLayer Main; createlayer MAIN;", true, u"Layer Already Exists"},
    };
    for (const CommandCase& c : cases) {
        // A new host and new font data for each case, so no error or layer carries over to the
        // next.
        FontTestHost host;
        host.AddImage("fonts/glyphs.png", 32, 16);
        FontData data;
        EXPECT_EQ(LoadFontText(data, host, c.mDescriptor), c.mLoads) << c.mName;
        const std::u16string last = host.mErrors.empty() ? u"" : MessageOf(host.mErrors.back());
        EXPECT_EQ(last, c.mLastMessage) << c.mName;
    }
}

TEST(FontData, PartialEffectsAndValues)
{
    FontTestHost host;
    host.AddImage("fonts/glyphs.png", 32, 16);
    FontData data;
    // The third rectangle starts at x 40 in an image 32 wide, so the load fails there after the
    // kerning and the first two rectangles have been applied.
    EXPECT_FALSE(LoadFontText(data, host,
                              u"CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                              u"LayerSetKerningPairs Main ('ab' 'ba') (200 -3);\n"
                              u"LayerSetImageMap Main ('a' 'b' 'c') ((0 0 8 10) (8 0 8 12) (40 0 1 1));\n"));
    const FontLayerSpec& main = data.mLayers.front();
    // Kerning is kept in a signed 8-bit range: 200 wraps to 200 - 256 = -56, while -3 fits. The
    // pair is stored with its first character, under the second.
    EXPECT_EQ(main.Glyph(u'a').mKerning.at(u'b'), -56);
    EXPECT_EQ(main.Glyph(u'b').mKerning.at(u'a'), -3);
    EXPECT_EQ(main.Glyph(u'a').mImageRect, IntRect(0, 0, 8, 10)) << "pairs before the bad one stay applied";
    EXPECT_EQ(main.Glyph(u'b').mImageRect, IntRect(8, 0, 8, 12));
    // The quoted file name was joined to the descriptor's folder and asked for once.
    EXPECT_EQ(host.mRequested, std::vector<std::string>{"fonts/glyphs.png"});

    // Partial lists: "a" gets its width, then the command fails.
    FontData widths;
    EXPECT_FALSE(LoadFontText(widths, host, u"CreateLayer Main; LayerSetCharWidths Main ('a' 'bc') (5 6);"));
    EXPECT_EQ(widths.mLayers.front().Glyph(u'a').mWidth, 5);
}

TEST(FontData, DefaultHeightAndSpans)
{
    FontTestHost host;
    host.AddImage("fonts/glyphs.png", 64, 20);
    FontData data;
    // The span list starts at x 10 and moves on by each width, 5, 7 and 9, which puts the
    // rectangles at 10, 15 and 22. They reach down to 2 + 16 = 18, hence an image 20 high.
    // LayerSetImageMap then takes the list by its define name.
    ASSERT_TRUE(LoadFontText(data, host,
                             u"CreateHorzSpanRectList Row (10 2 0 16) (5 7 9);\n"
                             u"CreateLayer Main; LayerSetImage Main glyphs.png;\n"
                             u"LayerSetCharOffsets Main ('a') ((0 3));\n"
                             u"LayerSetImageMap Main ('a' 'b' 'c') Row;\n"
                             u"LayerSetCharOffsets Main ('b') ((0 9));\n"));
    const DataElement* row = data.GetDefine(u"row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(DescParser::DataElementToString(row), u"((10, 2, 5, 16), (15, 2, 7, 16), (22, 2, 9, 16))");
    // 16 + 3 from "a": offsets set after the map do not change the default height.
    EXPECT_EQ(data.mLayers.front().mDefaultHeight, 19);
}

TEST(FontData, ErrorNamesFileLineAndCommand)
{
    FontTestHost host;
    FontData data;
    // Load returns true even for a missing file and shows no box; whether there is font data is
    // told by mLoaded.
    EXPECT_TRUE(data.Load(&host, "fonts/missing.txt"));
    EXPECT_FALSE(data.mLoaded);
    EXPECT_TRUE(host.mErrors.empty());

    FontData failing;
    std::u16string text;
    for (int i = 0; i < 11; ++i)
        text += u"# line\n";
    text += u"CreateLayer\n  Main Extra;";
    LoadFontText(failing, host, text, "fonts/a.txt");
    ASSERT_EQ(host.mErrors.size(), 1u);
    EXPECT_EQ(host.mErrors[0],
              u"Font Descriptor Error in fonts/a.txt\r\nInvalid Number of Parameters on Line 12:\r\n"
              u"\r\nCreateLayer\nMain Extra");

    FontData loaded;
    loaded.mLoaded = true;
    // Data that is already loaded refuses another load, and this is the case in which Load returns
    // false.
    EXPECT_FALSE(loaded.Load(&host, "fonts/a.txt"));
}

} // namespace
} // namespace Kesto
