/*
 * Tests how a picture object of a comix scene is loaded from XML and drawn. The fixture supplies
 * in-memory images, a scene that loads through them and a 64 x 64 screen; tests load an object,
 * draw it and compare either a text rendering of a screen window or single pixels. Where the
 * arguments of the drawing call matter more than its pixels, a recording destination takes the
 * place of the screen. Together they cover placement, atlas frames, tint, masks, clipping,
 * restored graphics state, undrawable input and the background fill.
 */
#include "game/ui/KtComixObjectPic.h"

#include "engine/raster/TriangleRaster.h"
#include "game/ui/ComixScene.h"
#include "tests/game/shell/core/ScratchFolder.h"
#include "tests/game/ui/ComixTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using ComixTest::FakeImages;
using ComixTest::LogLines;
using ComixTest::ParseXml;
using ComixTest::PixelAt;

namespace {

// Pixels are packed with alpha in the top byte, then red, green and blue.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The blend over an empty screen may leave an opaque channel one short of 255.
bool Is(uint32_t pixel, uint32_t wanted)
{
    // Each channel is compared by itself, so 0xFEFF0000 still counts as red. Comparing the packed
    // values with a tolerance would not work, since one step of alpha changes the whole number by
    // 0x01000000.
    for (int shift = 0; shift < 32; shift += 8) {
        const int have = int(pixel >> shift & 0xFF);
        const int want = int(wanted >> shift & 0xFF);
        if (have < want - 1 || have > want + 1)
            return false;
    }
    return true;
}

// A destination that records the transformed blits it is asked for.
class RecordingImage : public Kesto::Image
{
public:
    RecordingImage()
    {
        // Only the size is set, with no pixels behind it. The size matters because the clip
        // rectangle of a draw is limited to the destination, which the clip expectation of 1024
        // relies on.
        mWidth = 1024;
        mHeight = 768;
    }
    // One recorded call. The rectangles, matrices and colour are copies, while source and mask are
    // borrowed pointers meant for comparing with the images of the picture that was drawn.
    struct Blit
    {
        Kesto::Image* source;
        float x, y;
        Kesto::Matrix3 matrix;
        Kesto::IntRect clip;
        Kesto::ColorRgba color;
        Kesto::IntRect sourceRect;
        Kesto::Image* mask;
        Kesto::IntRect maskSource, maskPlace;
        Kesto::Matrix3 maskMatrix;
    };
    void BlitTransformed(Kesto::Image* source, float x, float y, const Kesto::Matrix3& matrix,
                         const Kesto::IntRect& clip, const Kesto::ColorRgba& color, int,
                         const Kesto::IntRect& sourceRect, bool, Kesto::Image* second,
                         const Kesto::IntRect& secondRect1, const Kesto::IntRect& secondRect2,
                         const Kesto::Matrix3& secondMatrix) override
    {
        // The values fill Blit by position, so their order must match the order of its fields. The
        // unnamed int and bool parameters are not recorded.
        blits.push_back(
            {source, x, y, matrix, clip, color, sourceRect, second, secondRect1, secondRect2, secondMatrix});
    }
    std::vector<Blit> blits;
};

// GoogleTest builds a new fixture for each test, so images, scene and screen start fresh there.
// Within one test they are shared, and loops over cases have to clear the screen themselves.
class KtComixObjectPicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Transformed drawing runs through the software triangle rasteriser.
        Kesto::InitTriRasterTable();
        // 4 x 2: the left half red, the right half blue.
        mImages.Add("pic.png", {4, 2, 0, {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}});
        mImages.Add("white.png", {4, 2, kWhite, {}});
        mImages.Add("mask.png", {8, 8, kWhite, {}});
        // Page 0 of the pack "pack": 16 x 16, the picture "framed.png" a 4 x 2 red block at
        // (5, 6) in its 10 x 8 frame at (3, 2).
        std::vector<uint32_t> page(256, 0);
        // Fills x 5 to 8 and y 6 to 7, that is indices 101 to 104 and 117 to 120 of the 16 x 16
        // page. The rest stays transparent, so sampling outside the block would show up as gaps.
        for (int y = 6; y < 8; ++y)
            for (int x = 5; x < 9; ++x)
                page[size_t(y * 16 + x)] = kRed;
        mImages.Add("pack_00.png", {16, 16, 0, page});
        ComixServices services;
        // The atlas test registers a further page after this point, so the loader handed over here
        // has to see images added later.
        services.imageLoader = mImages.Loader();
        mScene = std::make_unique<ComixScene>(services);
        mScreen.Create(64, 64);
    }

    // Loads one object; the test draws it.
    KtComixObjectPic& Load(const std::string& object, const std::string& pack = "")
    {
        // The pack text is placed directly behind the tag name, so it must be empty or begin with
        // a space.
        mDocument = ParseXml("<comix" + pack + "><objects>" + object + "</objects></comix>");
        mScene->Load(mDocument->document_element());
        // The returned reference points to an object held by the scene. Tests that load in a loop
        // count on the front object being the one just loaded, and take a new reference after each
        // call.
        return *mScene->GetObjects().front()->AsPicture();
    }

    void Draw()
    {
        // A new Graphics for each call keeps colour, clip and other drawing state from carrying
        // over between cases.
        Kesto::Graphics g(&mScreen);
        mScene->Draw(g, 64, 64);
    }

    // The pixels of the rows y0..y1 and columns x0..x1 as a picture: '.' empty, 'r' red, 'b' blue,
    // 'g' green, '?' anything else.
    std::string Rows(int x0, int y0, int x1, int y1)
    {
        std::string text;
        // Both ends are included, so Rows(6, 16, 17, 25) gives ten lines of twelve characters,
        // each line ended by a newline.
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const uint32_t p = PixelAt(mScreen, x, y);
                // Empty means exactly zero, without the tolerance used for the colours; a faint
                // leftover therefore appears as '?' and fails the comparison.
                text += p == 0 ? '.' : Is(p, kRed) ? 'r' : Is(p, kBlue) ? 'b' : Is(p, 0xFF00FF00) ? 'g' : '?';
            }
            text += '\n';
        }
        return text;
    }

    // Declared ahead of the scene, so it is destroyed after it.
    FakeImages mImages;
    std::unique_ptr<ComixScene> mScene;
    std::unique_ptr<XmlDocument> mDocument;
    Kesto::MemoryImage mScreen;
};

} // namespace

// Checks the whole placement chain by its pixels, using a picture whose red and blue halves make a
// turn or a mirrored result visible.
TEST_F(KtComixObjectPicTest, DrawsThroughPositionPivotScaleAndAngle)
{
    struct Case
    {
        const char* attributes;
        // The window starts at (6, 16), so the screen point (10, 20) is the fifth character of the
        // fifth line.
        const char* rows; // columns 6..17, rows 16..25
    };
    // With scale 2 at pos 10;20 the centre (2, 1) lies at screen (12, 21), so the 8 x 4 result
    // covers x 8 to 15 and y 19 to 22. A quarter turn about the same point gives a block 2 wide
    // and 4 high at x 11 to 12, y 19 to 22. The global pivot 10;20 is the picture's corner on the
    // screen, hence the same rows as centerpos 0;0.
    const Case cases[] = {
        {R"(pos="10;20")", "............\n"
                           "............\n"
                           "............\n"
                           "............\n"
                           "....rrbb....\n"
                           "....rrbb....\n"
                           "............\n"
                           "............\n"
                           "............\n"
                           "............\n"},
        {R"(pos="8;17" offset="2;3")", "............\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"
                                       "....rrbb....\n"
                                       "....rrbb....\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"},
        // Scale 2 about the picture's centre (2, 1).
        {R"(pos="10;20" scale="2")", "............\n"
                                     "............\n"
                                     "............\n"
                                     "..rrrrbbbb..\n"
                                     "..rrrrbbbb..\n"
                                     "..rrrrbbbb..\n"
                                     "..rrrrbbbb..\n"
                                     "............\n"
                                     "............\n"
                                     "............\n"},
        // About a pivot at the picture's corner.
        {R"(pos="10;20" scale="2" centerpos="0;0")", "............\n"
                                                     "............\n"
                                                     "............\n"
                                                     "............\n"
                                                     "....rrrrbbbb\n"
                                                     "....rrrrbbbb\n"
                                                     "....rrrrbbbb\n"
                                                     "....rrrrbbbb\n"
                                                     "............\n"
                                                     "............\n"},
        // The same pivot given on the screen.
        {R"(pos="10;20" scale="2" centerpos="10;20" centerposGlobal="1")", "............\n"
                                                                           "............\n"
                                                                           "............\n"
                                                                           "............\n"
                                                                           "....rrrrbbbb\n"
                                                                           "....rrrrbbbb\n"
                                                                           "....rrrrbbbb\n"
                                                                           "....rrrrbbbb\n"
                                                                           "............\n"
                                                                           "............\n"},
        // A quarter turn about the centre: the right half turns up.
        {R"(pos="10;20" angle="90")", "............\n"
                                      "............\n"
                                      "............\n"
                                      ".....bb.....\n"
                                      ".....bb.....\n"
                                      ".....rr.....\n"
                                      ".....rr.....\n"
                                      "............\n"
                                      "............\n"
                                      "............\n"},
        // Scale 0 is left out: full size, still turned.
        {R"(pos="10;20" angle="90" scale="0")", "............\n"
                                                "............\n"
                                                "............\n"
                                                ".....bb.....\n"
                                                ".....bb.....\n"
                                                ".....rr.....\n"
                                                ".....rr.....\n"
                                                "............\n"
                                                "............\n"
                                                "............\n"},
        {R"(pos="10;20" scale="0")", "............\n"
                                     "............\n"
                                     "............\n"
                                     "............\n"
                                     "....rrbb....\n"
                                     "....rrbb....\n"
                                     "............\n"
                                     "............\n"
                                     "............\n"
                                     "............\n"},
        // Angle 0 and scale 1 ignore the pivot.
        {R"(pos="10;20" centerpos="50;50")", "............\n"
                                             "............\n"
                                             "............\n"
                                             "............\n"
                                             "....rrbb....\n"
                                             "....rrbb....\n"
                                             "............\n"
                                             "............\n"
                                             "............\n"
                                             "............\n"},
        // The clip rectangle, in screen pixels.
        {R"(pos="10;20" clipRectPos="11;21" clipRectSize="100;100")", "............\n"
                                                                      "............\n"
                                                                      "............\n"
                                                                      "............\n"
                                                                      "............\n"
                                                                      ".....rbb....\n"
                                                                      "............\n"
                                                                      "............\n"
                                                                      "............\n"
                                                                      "............\n"},
        {R"(pos="10;20" visible="0")", "............\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"
                                       "............\n"},
    };
    for (const Case& c : cases) {
        // The same screen serves every case, and without clearing it the pixels of the case before
        // would remain around the new picture.
        mScreen.ClearAll();
        Load(std::string(R"(<object type="pic" file="pic.png" )") + c.attributes + "/>");
        Draw();
        EXPECT_EQ(Rows(6, 16, 17, 25), c.rows) << c.attributes;
    }
}

TEST_F(KtComixObjectPicTest, AtlasPicturesDrawAtTheirOffsetInTheFrame)
{
    // The pack "<folder>/pack": page 0 is the 16 x 16 picture of the fixture, holding "framed.png",
    // a 4 x 2 red block at (5, 6), trimmed from a 10 x 8 frame in which it lies at (3, 2).
    const std::filesystem::path folder = UniqueScratchFolder("comix-atlas");
    std::filesystem::create_directories(folder);
    // Both file names are built from this base: the index adds "_atlaspack.xml" and page 0 adds
    // "_00.png". The same base goes into the atlaspack attribute below.
    const std::string base = (folder / "pack").string();
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before any case loads it.
    std::ofstream(base + "_atlaspack.xml") << R"(<atlas_content atlas_count="1">
        <image name="Framed.png" atlas="0" offsetX="3" offsetY="2" atlasX="5" atlasY="6" W="4" H="2" origW="10" origH="8"/>
      </atlas_content>)";
    mImages.specs[base + "_00.png"] = mImages.specs["pack_00.png"];
    struct Case
    {
        const char* attributes;
        // The window starts at (10, 18). Unscaled, the block lies at 10 + 3 and 20 + 2, so it
        // covers x 13 to 16 and y 22 to 23.
        const char* rows; // columns 10..23, rows 18..27
    };
    // Scaling happens about a point of the frame, not of the trimmed block. The frame centre (5,
    // 4) is at screen (15, 24), so the block's left edge 13 moves to 15 - 2 * 2 = 11 and its top
    // edge 22 to 20. About the frame's corner the offset (3, 2) doubles instead, and the block
    // starts at (16, 24).
    const Case cases[] = {
        {R"(pos="10;20")", "..............\n"
                           "..............\n"
                           "..............\n"
                           "..............\n"
                           "...rrrr.......\n"
                           "...rrrr.......\n"
                           "..............\n"
                           "..............\n"
                           "..............\n"
                           "..............\n"},
        // Twice the size about the frame's centre (5, 4).
        {R"(pos="10;20" scale="2")", "..............\n"
                                     "..............\n"
                                     ".rrrrrrrr.....\n"
                                     ".rrrrrrrr.....\n"
                                     ".rrrrrrrr.....\n"
                                     ".rrrrrrrr.....\n"
                                     "..............\n"
                                     "..............\n"
                                     "..............\n"
                                     "..............\n"},
        // About the frame's corner.
        {R"(pos="10;20" scale="2" centerpos="0;0")", "..............\n"
                                                     "..............\n"
                                                     "..............\n"
                                                     "..............\n"
                                                     "..............\n"
                                                     "..............\n"
                                                     "......rrrrrrrr\n"
                                                     "......rrrrrrrr\n"
                                                     "......rrrrrrrr\n"
                                                     "......rrrrrrrr\n"},
    };
    for (const Case& c : cases) {
        mScreen.ClearAll();
        // The object asks for "framed.PNG" while the index lists "Framed.png", so the lookup must
        // ignore case.
        KtComixObjectPic& picture =
            Load(std::string(R"(<object type="pic" file="framed.PNG" )") + c.attributes + "/>",
                 " atlaspack=\"" + base + "\"");
        // A non-null entry shows that the picture came from the atlas and not from a separate
        // image file.
        ASSERT_NE(picture.GetPicture().GetEntry(), nullptr);
        // The default pivot applies only where the attributes give none. It must be half of 10 x
        // 8; half of the trimmed 4 x 2 block would be (2, 1).
        if (std::string(c.attributes).find("centerpos") == std::string::npos) {
            EXPECT_EQ(picture.GetLoadedState().centerpos, Kesto::KestoVector2(5, 4))
                << "half the untrimmed frame";
        }
        Draw();
        EXPECT_EQ(Rows(10, 18, 23, 27), c.rows) << c.attributes;
    }
    // With an error code the removal reports failure instead of throwing, so a folder that cannot
    // be deleted does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(KtComixObjectPicTest, TintAndAlphaColouriseThePicture)
{
    struct Case
    {
        const char* attributes;
        uint32_t pixel;
    };
    // The source is plain white, so multiplying by the tint leaves the tint itself. In the last
    // row 300 is held at 255, -5 at 0 and alpha 7 at 1, which gives opaque red.
    const Case cases[] = {
        {R"(color="0;255;0")", 0xFF00FF00},
        {R"(color="255;0;0" alpha="0")", 0x00000000},
        // Alpha 0.5 is 127 of 255: over the empty screen the colour stays, half covering.
        {R"(color="0;0;255" alpha="0.5")", 0x7D0000FD},
        // Channels and alpha beyond their range are held at the ends.
        {R"(color="300;-5;0" alpha="7")", 0xFFFF0000},
    };
    for (const Case& c : cases) {
        mScreen.ClearAll();
        Load(std::string(R"(<object type="pic" file="white.png" pos="1;1" )") + c.attributes + "/>");
        Draw();
        // The picture at 1;1 covers x 1 to 4 and y 1 to 2, so (2, 2) lies inside it. Is allows one
        // step per channel, so the half covered case accepts an alpha from 0x7C to 0x7E.
        EXPECT_TRUE(Is(PixelAt(mScreen, 2, 2), c.pixel))
            << c.attributes << " " << std::hex << PixelAt(mScreen, 2, 2);
    }
}

TEST_F(KtComixObjectPicTest, DrawingLeavesTheGraphicsAsItFoundIt)
{
    RecordingImage screen;
    Kesto::Graphics g(&screen);
    // Clip and colourise flag get values that differ from what the picture sets for its own draw,
    // so a missing restore would be noticed below.
    g.SetClipRect(1, 2, 3, 4);
    g.SetColorizeImages(false);
    KtComixObjectPic& picture = Load(
        R"(<object type="pic" file="pic.png" mask="mask.png" pos="5;6" clipRectPos="-50;10" clipRectSize="5000;20"
                        color="1;2;3" alpha="0.5" angle="10"/>)");
    // The picture is drawn directly and not through the scene, so the state checked afterwards is
    // what the picture itself left behind.
    picture.Draw(g);
    // This has to stop the test on failure, because the next line indexes the first element.
    ASSERT_EQ(screen.blits.size(), 1u);
    // The reference points into the vector and may dangle once a second blit is appended, so it is
    // not used after the next Draw.
    const RecordingImage::Blit& blit = screen.blits[0];
    EXPECT_EQ(blit.source, picture.GetPicture().GetImage());
    EXPECT_EQ(blit.sourceRect, Kesto::IntRect(0, 0, 4, 2));
    EXPECT_EQ(blit.matrix, picture.ComputeMatrix());
    // Alpha 0.5 of 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(blit.color, Kesto::ColorRgba(1, 2, 3, 127));
    // The picture's clip rectangle, kept within the destination.
    EXPECT_EQ(blit.clip, Kesto::IntRect(0, 10, 1024, 20));
    // A mask that follows the picture.
    EXPECT_EQ(blit.mask, picture.GetMask().GetImage());
    // The whole 8 x 8 mask is passed, although the picture is only 4 x 2.
    EXPECT_EQ(blit.maskSource, Kesto::IntRect(0, 0, 8, 8));
    EXPECT_EQ(blit.maskPlace, Kesto::IntRect(0, 0, 8, 8));
    EXPECT_EQ(blit.maskMatrix, blit.matrix);
    EXPECT_EQ(g.mClipRect, Kesto::IntRect(1, 2, 3, 4));
    EXPECT_FALSE(g.GetColorizeImages());
    EXPECT_EQ(g.mSecondTexture, nullptr);

    // A static mask lies at its own place.
    picture.GetState().staticMask = true;
    picture.GetState().maskStaticPos = Kesto::KestoVector2(7, 9);
    picture.Draw(g);
    ASSERT_EQ(screen.blits.size(), 2u);
    Kesto::Matrix3 placed;
    placed.Translate(7, 9);
    // Only the translation is expected: the picture's angle of 10 must not turn a static mask.
    EXPECT_EQ(screen.blits[1].maskMatrix, placed);
}

TEST_F(KtComixObjectPicTest, PicturesWithoutAnImageOrPlaceDrawNothing)
{
    // Set up before the first load, since the warning expected at the end comes from loading.
    LogLines log;
    RecordingImage screen;
    Kesto::Graphics g(&screen);
    // The objects fail in different ways: no image, a position that is not a number, and an
    // infinite pivot. The last needs its angle, because an unturned, unscaled picture ignores the
    // pivot.
    for (const char* object : {R"(<object type="pic" file="Missing\File.png"/>)",
                               R"(<object type="pic" file="pic.png" pos="nan;0"/>)",
                               R"(<object type="pic" file="pic.png" angle="10" centerpos="inf;0"/>)"}) {
        Load(object);
        mScene->Draw(g, 1024, 768);
        // The list is not emptied between objects, so one unwanted blit also makes the checks of
        // the objects after it fail.
        EXPECT_TRUE(screen.blits.empty()) << object;
    }
    // The comparison covers the whole log: one warning for the absent file, with its name spelled
    // as in the XML, and nothing for the bad coordinates.
    EXPECT_EQ(log.lines, std::vector<std::string>{"WARNING: Can not load Missing\\File.png"});
}

TEST_F(KtComixObjectPicTest, ClearBackFillsTheScreenInTheCurrentColour)
{
    mDocument = ParseXml(
        R"(<comix clearBack="1"><objects><object type="pic" file="pic.png" pos="1;1"/></objects></comix>)");
    mScene->Load(mDocument->document_element());
    // The test makes its own Graphics because the fixture's Draw offers no way to set the colour,
    // which the fill takes from here.
    Kesto::Graphics g(&mScreen);
    g.SetColor(Kesto::ColorRgba(0, 255, 0));
    mScene->Draw(g, 64, 64);
    // The picture covers x 1 to 4 and y 1 to 2, leaving a green border. Its red and blue must stay
    // unchanged, so the current colour fills the background without tinting the picture.
    EXPECT_EQ(Rows(0, 0, 5, 2), "gggggg\ngrrbbg\ngrrbbg\n");
    // The far corner shows that the fill reaches the full 64 x 64 area, not just the surroundings
    // of the picture.
    EXPECT_EQ(PixelAt(mScreen, 63, 63), 0xFF00FF00u);
}
