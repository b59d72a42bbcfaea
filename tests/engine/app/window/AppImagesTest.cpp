// The application's images on its display: image files and the shared-image cache make surface
// images on the display, under the display's lock, that live through display resets; copies
// cut out a rectangle and keep the source's cel layout.
#include "WindowTestSupport.h"
#include "engine/core/StringUtils.h"
#include "engine/display/DDImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace KestoWindowTest {
namespace {

// Opaque pixels whose channels survive a 5-6-5 surface unchanged (low bits clear).
uint32_t PixelAt(int x, int y)
{
    // Each channel has its own byte: PixelAt(1, 2) has red 1*8+8 = 16, green 2*4+4 = 12 and blue
    // 3*8 = 24, giving 0xFF100C18. This holds for x up to 30, y up to 62 and x + y up to 31;
    // beyond that a channel spills into its neighbour.
    return 0xFF000000u | uint32_t(x * 8 + 8) << 16 | uint32_t(y * 4 + 4) << 8 | uint32_t((x + y) * 8);
}

// Gives back the path even if a step failed. The checks are EXPECT because gtest's ASSERT macros
// return without a value and so do not compile in a function that returns a string.
std::string WriteTestPng(const TempFolder& folder, const std::string& name, int width, int height)
{
    ImageLib::Image picture;
    EXPECT_TRUE(picture.Allocate(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.GetBits()[y * width + x] = PixelAt(x, y);
    std::string path = folder.Path() + "/" + name;
    EXPECT_TRUE(ImageLib::WritePng(path, picture));
    return path;
}

// Returns a copy row by row, so a picture can be compared with one taken before the image changed.
// An image that gives no pixels yields an empty vector, which fails a comparison instead of
// reading through null.
std::vector<uint32_t> PixelsOf(MemoryImage* image)
{
    const uint32_t* pixels = image->GetPixels();
    return pixels ? std::vector<uint32_t>(pixels, pixels + image->GetWidth() * image->GetHeight())
                  : std::vector<uint32_t>();
}

TEST(AppImages, SharedImagesAreSurfaceImagesOnTheDisplayAndSurviveResets)
{
    // Declared before the app, so it is destroyed after the app and its window.
    VideoScope video;
    ASSERT_TRUE(video.Started());
    TempFolder folder;
    const std::string path = WriteTestPng(folder, "tile.png", 5, 3);
    std::vector<uint32_t> expected;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            expected.push_back(PixelAt(x, y));

    // At 16 bits the picture has to come through a 5-6-5 surface, which is why PixelAt leaves the
    // low bits clear; at 32 bits nothing could be lost.
    for (int depth : {16, 32}) {
        SCOPED_TRACE(depth);
        TestServices services;
        FakeDisplayHost host;
        // The depth must be set before CreateMainWindow, since the display takes its format from
        // the desktop; the check of mBitCount below confirms that it did.
        host.desktop.bitsPerPixel = depth;
        WindowTestApp app(services.Services(), &host);
        app.mWindowed = true;
        app.CreateMainWindow();
        DDInterface* display = app.GetDDInterface();
        ASSERT_NE(display, nullptr);
        ASSERT_EQ(display->GetNativeDisplay()->mBitCount, depth);
        // The addresses are compared: both getters must return the very same lock object, not two
        // that behave alike.
        EXPECT_EQ(&app.GetImageRegistry().GetLock(), &display->GetLock())
            << "registration and the cache take the display lock";
        // The count is a baseline, so the later checks hold whatever images the display already
        // has of its own.
        const size_t imagesBefore = display->GetImageCount();

        bool created = false;
        SharedImageHandle first = app.GetSharedImage(path, "", &created);
        EXPECT_TRUE(created);
        // The cast gives null both for a failed load and for a plain memory image, so one check
        // covers both.
        auto* image = dynamic_cast<DDImage*>(first.GetImage());
        ASSERT_NE(image, nullptr) << "a surface image on the display";
        EXPECT_EQ(image->mName, path);
        EXPECT_EQ(display->GetImageCount(), imagesBefore + 1);
        // The path differs only in case and must find the same cache entry. The variable still
        // holds true from the first call, so a false here was written by this call.
        SharedImageHandle second = app.GetSharedImage(Kesto::ToUpper(path), "", &created);
        EXPECT_FALSE(created) << "loaded once";
        EXPECT_EQ(second.GetImage(), image);

        // Drawn onto the screen in the display's format, it keeps its picture.
        Graphics(display->GetScreenImage()).DrawImage(image, 0, 0);
        EXPECT_EQ(PixelsOf(image), expected);

        // A switch to full screen and back initialises the display anew: the image stays and
        // keeps its picture.
        app.SetWindowedMode(false);
        app.SetWindowedMode(true);
        // The same pointer shows that the image object itself outlived both mode switches and was
        // not loaded again.
        EXPECT_EQ(app.GetSharedImage(path, "").GetImage(), image);
        EXPECT_EQ(PixelsOf(image), expected);
        Graphics(display->GetScreenImage()).DrawImage(image, 0, 0);
        EXPECT_EQ(PixelsOf(image), expected);

        // The "!" names give an empty surface image that belongs to the cache.
        SharedImageHandle empty = app.GetSharedImage("!scratch", "");
        auto* blank = dynamic_cast<DDImage*>(empty.GetImage());
        ASSERT_NE(blank, nullptr);
        EXPECT_EQ(blank->GetWidth(), 0);

        // The handles go first and the clean-up follows: after that the cache must hold no entry
        // and the display must be back at its baseline, so no surface image is left behind.
        first.Release();
        second.Release();
        empty.Release();
        app.CleanSharedImages();
        EXPECT_EQ(app.GetImageRegistry().SharedImageCount(), 0u);
        EXPECT_EQ(display->GetImageCount(), imagesBefore);
    }
}

TEST(AppImages, LoadImageFileNeedsADecodableFileAndADisplay)
{
    VideoScope video;
    TempFolder folder;
    const std::string path = WriteTestPng(folder, "a.png", 2, 2);
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app(services.Services(), &host);
    // The file itself decodes, as the load further down shows, so this null comes from the missing
    // display alone.
    EXPECT_EQ(app.LoadImageFile(path, false), nullptr) << "no display yet";
    // Before the display exists the cache still works, on plain memory images.
    SharedImageHandle early = app.GetSharedImage(path, "early");
    ASSERT_NE(early.GetImage(), nullptr);
    EXPECT_EQ(dynamic_cast<DDImage*>(early.GetImage()), nullptr);

    app.mWindowed = true;
    app.CreateMainWindow();
    std::unique_ptr<DDImage> loaded = app.LoadImageFile(path, true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWidth(), 2);
    EXPECT_EQ(PixelsOf(loaded.get()),
              (std::vector<uint32_t>{PixelAt(0, 0), PixelAt(1, 0), PixelAt(0, 1), PixelAt(1, 1)}));
    // The four pixels fill indexes 0 to 3; index 4 is the guard word just past them, which loading
    // must leave intact.
    EXPECT_EQ(loaded->mBits[4], MemoryImage::kGuardWord);
    EXPECT_TRUE(loaded->mHasTrans == false && loaded->mHasAlpha == false) << "opaque";

    // The transparency flags are worked out only when asked for.
    ImageLib::Image seeThrough;
    // One half-transparent pixel and one with alpha 0, so this picture gives reason to set both
    // flags.
    ASSERT_TRUE(seeThrough.Allocate(2, 1));
    seeThrough.GetBits()[0] = 0x80102030;
    seeThrough.GetBits()[1] = 0x00000000;
    const std::string seeThroughPath = folder.Path() + "/b.png";
    ASSERT_TRUE(ImageLib::WritePng(seeThroughPath, seeThrough));
    for (bool updateFlags : {false, true}) {
        SCOPED_TRACE(updateFlags);
        std::unique_ptr<DDImage> image = app.LoadImageFile(seeThroughPath, updateFlags);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->mName, seeThroughPath);
        EXPECT_EQ(PixelsOf(image.get()), (std::vector<uint32_t>{0x80102030, 0x00000000}));
        // With false both flags stay clear although the pixels are see-through, so a caller that
        // skips the update cannot rely on them.
        EXPECT_EQ(image->mHasTrans, updateFlags);
        EXPECT_EQ(image->mHasAlpha, updateFlags);
    }

    EXPECT_EQ(app.LoadImageFile(folder.Path() + "/missing.png", false), nullptr);
    SharedImageHandle missing = app.GetSharedImage(folder.Path() + "/missing.png", "");
    // A file that fails to load still gets a record, only without an image, so callers must test
    // GetImage and not just the record.
    EXPECT_NE(missing.GetRecord(), nullptr);
    EXPECT_EQ(missing.GetImage(), nullptr);
}

TEST(AppImages, CopyImageRectCutsOutARectangleAndKeepsTheCelLayout)
{
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app(services.Services(), &host);
    app.mWindowed = true;
    app.CreateMainWindow();

    std::vector<uint32_t> pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            pixels.push_back(PixelAt(x, y));
    MemoryImage source;
    source.SetPixels(pixels.data(), 6, 4, true);
    // Two rows and three columns over 6x4 pixels make cels of 2x2.
    source.mCelRows = 2;
    source.mCelCols = 3;

    // The whole copy is the source's picture; every cut-out is its part, with zero pixels
    // where the rectangle leaves the source.
    std::unique_ptr<DDImage> whole = app.CopyImage(&source);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->GetWidth(), 6);
    ASSERT_EQ(whole->GetHeight(), 4);
    EXPECT_EQ(whole->mCelRows, 2);
    EXPECT_EQ(whole->mCelCols, 3);
    // Being copied counts as being drawn for the source.
    EXPECT_TRUE(source.mDrawn);
    const std::vector<uint32_t> drawn = PixelsOf(whole.get());
    EXPECT_EQ(drawn, pixels);

    struct Case
    {
        const char* name;
        IntRect rect;
    };
    // The rectangles are x, y, width, height. The third covers only source columns 4 and 5 of row
    // 3, so 2 of its 12 pixels are copied; the fourth takes the 4 pixels at the source's top left
    // corner into its own bottom right corner.
    const Case cases[] = {
        {"inside", IntRect(2, 1, 3, 2)},
        {"the whole image", IntRect(0, 0, 6, 4)},
        {"reaching past the right and bottom edges", IntRect(4, 3, 4, 3)},
        {"reaching past the left and top edges", IntRect(-2, -1, 4, 3)},
        {"wholly outside", IntRect(7, 5, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DDImage> copy = app.CopyImageRect(&source, c.rect);
        ASSERT_NE(copy, nullptr);
        // The copy has the size asked for; it is not trimmed to the part inside the source.
        ASSERT_EQ(copy->GetWidth(), c.rect.mWidth);
        ASSERT_EQ(copy->GetHeight(), c.rect.mHeight);
        // The cel counts are carried over unchanged, even though a cut-out's cels then differ in
        // size from the source's.
        EXPECT_EQ(copy->mCelRows, 2);
        EXPECT_EQ(copy->mCelCols, 3);
        const uint32_t* copied = copy->GetPixels();
        for (int y = 0; y < c.rect.mHeight; ++y) {
            for (int x = 0; x < c.rect.mWidth; ++x) {
                const int sx = c.rect.mX + x;
                const int sy = c.rect.mY + y;
                // For the rectangle at (4, 3), copy pixel (1, 0) maps to source (5, 3), which is
                // drawn[23], while (2, 0) maps to column 6, outside, and must be 0.
                const uint32_t want = sx >= 0 && sy >= 0 && sx < 6 && sy < 4 ? drawn[size_t(sy * 6 + sx)] : 0;
                EXPECT_EQ(copied[y * c.rect.mWidth + x], want) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(app.CopyImage(nullptr), nullptr);
}

TEST(AppImages, CopyImageGivesBackEveryPixelExactly)
{
    VideoScope video;
    ASSERT_TRUE(video.Started());
    // Opaque and translucent pixels of every channel value, in the three forms a source can
    // take: plain pixels, a palette, and a surface image of the display.
    std::vector<uint32_t> opaque;
    std::vector<uint32_t> translucent;
    // The 256 steps fill a 16x16 image. For v = 1 the pixels are 0xFF01FE07 and 0x010301FE. The
    // factors 7 and 3 are odd, so their products modulo 256 still pass through every byte value
    // once.
    for (uint32_t v = 0; v < 256; ++v) {
        opaque.push_back(0xFF000000u | v << 16 | (255 - v) << 8 | (v * 7 & 0xFF));
        // Alpha 0 with channels set too: the copy keeps what a drawing would have skipped.
        translucent.push_back(v << 24 | (v * 3 & 0xFF) << 16 | v << 8 | (255 - v));
    }
    for (int depth : {16, 32}) {
        TestServices services;
        FakeDisplayHost host;
        host.desktop.bitsPerPixel = depth;
        WindowTestApp app(services.Services(), &host);
        app.mWindowed = true;
        app.CreateMainWindow();
        ASSERT_NE(app.GetDDInterface(), nullptr);

        struct Case
        {
            const char* name;
            const std::vector<uint32_t>* pixels;
            bool palette;
            bool surfaceImage;
        };
        const Case cases[] = {
            {"opaque pixels", &opaque, false, false},
            {"translucent pixels", &translucent, false, false},
            {"opaque palette", &opaque, true, false},
            {"translucent palette", &translucent, true, false},
            {"opaque surface image", &opaque, false, true},
            {"translucent surface image", &translucent, false, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on a " + std::to_string(depth) + "-bit display");
            std::unique_ptr<MemoryImage> source;
            if (c.surfaceImage) {
                // Held through the base pointer, so the rest of the loop treats all three forms
                // alike.
                source = std::make_unique<DDImage>(app.GetDDInterface());
            } else {
                source = std::make_unique<MemoryImage>();
            }
            source->SetPixels(c.pixels->data(), 16, 16, true);
            if (c.palette) {
                // A fatal check, since a source left without a palette would test the plain case
                // again under the wrong name.
                ASSERT_TRUE(source->Palettize());
            }
            std::unique_ptr<DDImage> copy = app.CopyImage(source.get());
            ASSERT_NE(copy, nullptr);
            // This must hold on the 16-bit display too, where a detour through 5-6-5 would lose
            // low bits: the red of 1 in 0xFF01FE07 would become 0.
            EXPECT_EQ(PixelsOf(copy.get()), *c.pixels);
            EXPECT_EQ(source->HasPalette(), c.palette) << "the source keeps its form";
        }
    }
}

} // namespace
} // namespace KestoWindowTest
