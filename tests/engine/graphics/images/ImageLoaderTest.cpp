// The image loader over real files: extension rules and the extensionless lookup order, the
// separate alpha image, reading from an archive, and the PNG/JPEG writers.
#include "engine/graphics/ImageLib.h"
#include "engine/pak/PakInterface.h"
#include "engine/pak/PakWriter.h"
#include "tests/engine/graphics/images/ImageFixtures.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ImageFixtures;
using ImageLib::ImagePtr;

namespace {

// Each format gets its own width, so the width tells which file was read.
Bytes TgaOfWidth(int width, uint32_t pixel = 0xFF112233)
{
    // Image type, depth and descriptor keep the TgaSpec defaults, the 32-bit top-left layout the
    // reader takes. MakeTga writes just the pixels given, so their count has to match width times
    // height or the file ends short.
    TgaSpec spec;
    spec.width = width;
    spec.height = 1;
    spec.pixels.assign(size_t(width), pixel);
    return MakeTga(spec);
}

Bytes GreyJpegOfWidth(int width, uint8_t grey = 0x80)
{
    // One component and one row, so the sample buffer is exactly width bytes; MakeJpeg steps
    // through it by width times components for each scanline.
    return MakeJpeg(width, 1, 1, Bytes(size_t(width), grey));
}

Bytes GreyPngOfWidth(int width, std::vector<uint8_t> greys = {})
{
    PngSpec spec;
    spec.width = width;
    spec.colorType = PNG_COLOR_TYPE_GRAY;
    // No greys means 0x40 everywhere. A given list is the whole row as stored, so it needs width
    // entries: libpng reads that many bytes from the buffer without knowing its length.
    spec.rows = greys.empty() ? Bytes(size_t(width), 0x40) : Bytes(greys.begin(), greys.end());
    return MakePng(spec);
}

Bytes GifOfWidth(int width)
{
    GifSpec spec;
    spec.width = width;
    // Two entries are the smallest table a GIF can describe. With index 1 the pixels are opaque
    // white, so used as an alpha image this file gives alpha 0xFF.
    spec.globalTable = {0x000000, 0xFFFFFF};
    spec.indexes.assign(size_t(width), 1);
    return MakeGif(spec);
}

Bytes RgbaPng(int width, int height, const std::vector<uint32_t>& argb)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    // Turns ARGB words into the R, G, B, A byte order of a PNG row: 0xAA102030 is stored as 10 20
    // 30 AA.
    for (uint32_t p : argb)
        spec.rows.insert(spec.rows.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    return MakePng(spec);
}

std::vector<uint32_t> Pixels(const ImageLib::Image& image)
{
    return std::vector<uint32_t>(image.GetBits(), image.GetBits() + image.PixelCount());
}

int WidthOf(const ImagePtr& image)
{
    // Null becomes 0, a width no fixture has, so a table can state "no image" as a number and a
    // failed lookup is reported instead of dereferenced.
    return image ? image->mWidth : 0;
}

TEST(ImageLoader, PicksReadersByExtensionAndTriesAllInOrderWithoutOne)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files; // of ball.tga (1), .jpg (2), .png (3), .gif (4)
        std::string path;
        int expectedWidth; // 0: no image
    };
    const std::vector<Case> cases = {
        {"tga first", {"ball.tga", "ball.jpg", "ball.png", "ball.gif"}, "gfx/ball", 1},
        {"then jpg", {"ball.jpg", "ball.png", "ball.gif"}, "gfx/ball", 2},
        {"then png", {"ball.png", "ball.gif"}, "gfx/ball", 3},
        {"then gif", {"ball.gif"}, "gfx/ball", 4},
        {"backslashes", {"ball.gif"}, "gfx\\ball", 4},
        {"the extension chooses", {"ball.tga", "ball.png"}, "gfx/ball.png", 3},
        {"extension case ignored", {"ball.png"}, "gfx/ball.PNG", 3},
        {".jpeg is read by nobody", {"ball.jpg"}, "gfx/ball.jpeg", 0},
        {".bmp is read by nobody", {"ball.png"}, "gfx/ball.bmp", 0},
        {"a dot in a folder name is no extension", {"ball.png"}, "gfx/ball", 3},
        {"missing", {}, "gfx/ball", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case becomes the current one, so the relative paths resolve inside
        // it and files of one case cannot answer the lookup of the next.
        ScratchFolder folder;
        // Both folders are made even when the case lists no files, so "missing" tests an absent
        // file in an existing folder.
        std::filesystem::create_directories("gfx");
        std::filesystem::create_directories("gfx.v2");
        for (const std::string& file : c.files) {
            std::string extension = std::filesystem::path(file).extension().string();
            Bytes bytes = extension == ".tga"   ? TgaOfWidth(1)
                          : extension == ".jpg" ? GreyJpegOfWidth(2)
                          : extension == ".png" ? GreyPngOfWidth(3)
                                                : GifOfWidth(4);
            WriteFile(folder.Path() / "gfx" / file, bytes);
            WriteFile(folder.Path() / "gfx.v2" / file, bytes);
        }
        // The capture stays open over both lookups below and has to be closed in each round,
        // because gtest allows one stderr capture at a time.
        testing::internal::CaptureStderr();
        EXPECT_EQ(WidthOf(ImageLib::ImageLoader(c.path, false)), c.expectedWidth);
        // The dot of gfx.v2 lies before the last separator.
        if (std::string(c.name) == "a dot in a folder name is no extension") {
            // After the last separator only "ball" is left, which has no dot, so the readers are
            // tried in turn and the PNG answers. Taking the last dot of the whole path would make
            // "v2/ball" the extension and find nothing.
            EXPECT_EQ(WidthOf(ImageLib::ImageLoader("gfx.v2/ball", false)), 3);
        }
        // Missing files are no warning: an extensionless lookup looks for many.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(ImageLoader, AnUndecodableCandidateWarnsAndTheSearchGoesOn)
{
    ScratchFolder folder;
    // Nine bytes are fewer than the 18 of a TGA header. TGA comes first in the lookup order, so
    // this file has to fail before the PNG is reached.
    WriteFile(folder.Path() / "ball.tga", {'n', 'o', 't', ' ', 'a', ' ', 't', 'g', 'a'});
    WriteFile(folder.Path() / "ball.png", GreyPngOfWidth(3));
    testing::internal::CaptureStderr();
    EXPECT_EQ(WidthOf(ImageLib::ImageLoader("ball", false)), 3);
    std::string log = testing::internal::GetCapturedStderr();
    // The warning names the candidate that failed, extension included, not the path the caller
    // passed. The absent ball.jpg adds no line, which is why one newline is expected.
    EXPECT_THAT(log, testing::StartsWith("WARNING: image \"ball.tga\": TGA header is cut short"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST(ImageLoader, MergesTheSeparateAlphaImage)
{
    const std::vector<uint32_t> color = {0xFF102030, 0xFF405060};
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, Bytes>> files;
        std::string path;
        bool alphaFlag;
        std::vector<uint32_t> expected; // empty: no image
    };
    // The low byte of each mask pixel replaces the alpha of the colour pixel: 0xFF0000AA over
    // 0xFF102030 gives 0xAA102030. The mask's own alpha plays no part, as 0x000000FF still gives
    // alpha 0xFF.
    const std::vector<Case> cases = {
        {"colour alone", {{"a.png", RgbaPng(2, 1, color)}}, "a.png", true, color},
        {"alpha from _a.png's blue channel",
         {{"a.png", RgbaPng(2, 1, color)}, {"_a.png", RgbaPng(2, 1, {0xFF0000AA, 0x000000FF})}},
         "a.png",
         true,
         {0xAA102030, 0xFF405060}},
        {"alpha of another format beside an extensionless path",
         {{"a.png", RgbaPng(2, 1, color)}, {"_a.gif", GifOfWidth(2)}},
         "a",
         true,
         {0xFF102030, 0xFF405060}},
        {"extensionless a_ is the second choice",
         {{"a.png", RgbaPng(2, 1, color)}, {"a_.png", GreyPngOfWidth(2, {0x11, 0x22})}},
         "a",
         true,
         {0x11102030, 0x22405060}},
        {"a.png_ is never found",
         {{"a.png", RgbaPng(2, 1, color)}, {"a.png_", RgbaPng(2, 1, {0, 0})}},
         "a.png",
         true,
         color},
        {"alpha of another size is ignored",
         {{"a.png", RgbaPng(2, 1, color)}, {"_a.png", GreyPngOfWidth(3)}},
         "a.png",
         true,
         color},
        {"alpha flag off",
         {{"a.png", RgbaPng(2, 1, color)}, {"_a.png", GreyPngOfWidth(2, {0, 0})}},
         "a.png",
         false,
         color},
        {"alpha alone becomes white with that alpha",
         {{"_a.png", GreyPngOfWidth(2, {0x00, 0x9C})}},
         "a.png",
         true,
         {0x00FFFFFF, 0x9CFFFFFF}},
        {"nothing", {}, "a.png", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        for (const auto& [name, bytes] : c.files)
            WriteFile(folder.Path() / "gfx" / name, bytes);
        // The path is joined with a backslash while the files were written below gfx. The
        // underscore must therefore go in front of the file name, after that separator, for
        // gfx/_a.png to be found.
        ImagePtr image = ImageLib::ImageLoader("gfx\\" + c.path, c.alphaFlag);
        if (c.expected.empty()) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        // An ASSERT rather than an EXPECT, since the next line dereferences the image.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Pixels(*image), c.expected);
    }
}

TEST(ImageLoader, TheAlphaSettingsAreHonoured)
{
    ScratchFolder folder;
    WriteFile(folder.Path() / "a.png", RgbaPng(1, 1, {0xFF102030}));
    WriteFile(folder.Path() / "_a.png", GreyPngOfWidth(1, {0x33}));
    WriteFile(folder.Path() / "_b.png", GreyPngOfWidth(1, {0x44}));

    // The alpha settings are global to the library. Each is put back right after the load and
    // before the ASSERT, which returns from the test on failure and would otherwise leave the
    // changed setting to later tests.
    ImageLib::SetAlphaImagesEnabled(false);
    ImagePtr plain = ImageLib::ImageLoader("a.png", true);
    ImageLib::SetAlphaImagesEnabled(true);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetBits()[0], 0xFF102030u);

    // There is no b.png, so the mask _b.png loads alone and the set colour fills its RGB: mask
    // 0x44 with colour 0x00FF00 gives 0x4400FF00.
    ImageLib::SetAlphaColor(0x00FF00);
    ImagePtr tinted = ImageLib::ImageLoader("b.png", true);
    // White is the value the "alpha alone" case of the merge test counts on.
    ImageLib::SetAlphaColor(0xFFFFFF);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->GetBits()[0], 0x4400FF00u);
}

TEST(ImageLoader, ReadsFromTheArchiveWithItsPathRules)
{
    ScratchFolder folder;
    std::vector<Kesto::PakWriterEntry> entries = {
        {"gfx\\ball.png", 0, RgbaPng(2, 1, {0xFF102030, 0xFF405060})},
        {"gfx\\_ball.png", 0, RgbaPng(2, 1, {0x000000AA, 0x00000055})},
        {"gfx\\tile.jpg", 0, GreyJpegOfWidth(8, 0x80)},
        {"gfx\\cut.gif", 0, GifOfWidth(5)},
    };
    auto archive = Kesto::BuildPakArchive(entries);
    ASSERT_TRUE(archive.has_value());
    ASSERT_TRUE(Kesto::WritePakBytes("data.pak", *archive));
    // The loader is not handed this object, and no loose image lies in the folder, so the pictures
    // below can come only from the archive. Declared after the folder, it is destroyed before the
    // folder and data.pak are removed.
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile("data.pak"));

    // The request differs from the stored name gfx\ball.png in both letter case and separator, and
    // the mask gfx\_ball.png must be found by the same rules. Its blue bytes AA and 55 become the
    // alphas.
    ImagePtr ball = ImageLib::ImageLoader("GFX/Ball.png", true);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(Pixels(*ball), (std::vector<uint32_t>{0xAA102030, 0x55405060}));
    // The alpha flag is on but the archive has no mask for the tile, so its pixels stay opaque.
    ImagePtr tile = ImageLib::ImageLoader("gfx\\tile", true);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->mWidth, 8);
    EXPECT_EQ(tile->GetBits()[7], 0xFF808080u);
    EXPECT_EQ(WidthOf(ImageLib::ImageLoader("gfx/cut", false)), 5);
}

TEST(ImageLibWriters, PngRoundTripKeepsEveryByte)
{
    ScratchFolder folder;
    ImageLib::Image image;
    ASSERT_TRUE(image.Allocate(7, 3));
    // Alpha steps by 37 modulo 256: pixel 0 has alpha 0 with colour 0x804020, pixel 7 has 259 -
    // 256 = 3. Scaling colour by alpha on either side would change such pixels. The colour sums
    // stay below 256 per channel, ending at 0x94685C for pixel 20.
    for (size_t i = 0; i < image.PixelCount(); ++i)
        image.GetBits()[i] = uint32_t(0x01000000u * (i * 37 % 256) + 0x00010203u * i + 0x00804020u);

    // Written through the absolute path and read through the relative one; both name the same file
    // because the scratch folder is current.
    ASSERT_TRUE(ImageLib::WritePng((folder.Path() / "out.png").string(), image));
    ImagePtr back = ImageLib::ReadPng("out.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mWidth, 7);
    EXPECT_EQ(back->mHeight, 3);
    EXPECT_EQ(Pixels(*back), Pixels(image));
}

TEST(ImageLibWriters, JpegRoundTripIsCloseAndOpaque)
{
    ScratchFolder folder;
    ImageLib::Image image;
    ASSERT_TRUE(image.Allocate(16, 16));
    // The alpha 0x20 has no place in a JPEG. The picture must come back opaque with the colour
    // itself unscaled, within 3 per channel for the lossy coding.
    for (size_t i = 0; i < image.PixelCount(); ++i)
        image.GetBits()[i] = 0x20607080;

    ASSERT_TRUE(ImageLib::WriteJpeg((folder.Path() / "out.jpg").string(), image));
    ImagePtr back = ImageLib::ReadJpeg("out.jpg");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->mWidth, 16);
    for (uint32_t pixel : Pixels(*back)) {
        EXPECT_EQ(pixel >> 24, 0xFFu);
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), 0x60, 3);
        EXPECT_NEAR(int((pixel >> 8) & 0xFF), 0x70, 3);
        EXPECT_NEAR(int(pixel & 0xFF), 0x80, 3);
    }
}

TEST(ImageLibWriters, ReportFailure)
{
    ScratchFolder folder;
    // Never allocated, so it has no pixels and the writers must refuse it. The image "one" is
    // valid, which leaves the absent folder as the only cause of the last two failures; the
    // writers do not create folders.
    ImageLib::Image empty;
    ImageLib::Image one;
    ASSERT_TRUE(one.Allocate(1, 1));
    EXPECT_FALSE(ImageLib::WritePng("empty.png", empty));
    EXPECT_FALSE(ImageLib::WriteJpeg("empty.jpg", empty));
    EXPECT_FALSE(ImageLib::WritePng("no/such/folder/x.png", one));
    EXPECT_FALSE(ImageLib::WriteJpeg("no/such/folder/x.jpg", one));
}

} // namespace
