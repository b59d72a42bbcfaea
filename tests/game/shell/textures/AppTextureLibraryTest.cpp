// The application's texture library loads its images through the application's image loading:
// display images, asked for with updated transparency flags, once per lock cycle.
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "game/shell/TextureLibrary.h"
#include "platform/display/DisplayHost.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/game/shell/core/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// An application whose image loading records each request and answers with a display image of
// its own (a file name with "bad" does not load).
class ImageLoadingApp : public KestoTest::TestApp
{
public:
    using TestApp::TestApp;

    // The flag is recorded and also passed on to SetPixels, so the test can check both the request
    // and its effect on the image. The caller owns the image; the pointers kept in the list of
    // made images dangle once the library drops it.
    std::unique_ptr<Kesto::DDImage> LoadImageFile(const std::string& path, bool updateFlags) override
    {
        requests.push_back({path, updateFlags});
        if (path.find("bad") != std::string::npos)
            return nullptr;
        auto image = std::make_unique<Kesto::DDImage>(&display);
        // The second pixel has alpha 0x80, below the opaque 0xFF, which is what makes the image
        // count as transparent.
        const uint32_t pixels[2] = {0xFF102030u, 0x80405060u};
        image->SetPixels(pixels, 2, 1, updateFlags);
        image->mName = path;
        made.push_back(image.get());
        return image;
    }

    struct Request
    {
        std::string path;
        bool updateFlags;
    };
    // Must stay above the display, which takes its address: members are initialised in the order
    // they are declared.
    Kesto::Platform::FakeDisplayHost host;
    Kesto::DDInterface display{this, &host};
    std::vector<Request> requests;
    std::vector<Kesto::DDImage*> made;
};

TEST(TextureLibrary, ApplicationLibraryLoadsDisplayImagesThroughTheApplication)
{
    KestoTest::FakeServices fakes;
    ImageLoadingApp app(fakes);
    const std::filesystem::path folder = UniqueScratchFolder("kt-app-textures");
    std::filesystem::create_directories(folder);
    const std::string good = (folder / "good.png").string();
    const std::string bad = (folder / "bad.png").string();
    // The library lists only files that open, so they must exist. Their content is never decoded,
    // because the application's loading above makes up the pixels.
    std::ofstream(good) << "x";
    std::ofstream(bad) << "x";
    {
        // The inner block destroys the library before the application whose loading and display
        // its images use, and before the folder is removed.
        TextureLibrary library(app);
        XmlDocument document;
        const std::string xml =
            "<root><texture id='good' file='" + good + "'/><texture id='bad' file='" + bad + "'/></root>";
        document.load_string(xml.c_str());
        library.Load(document.child("root"));
        EXPECT_TRUE(app.requests.empty()) << "nothing loads before a handle locks it";

        KtImageHandle first = library.GetHandle("good");
        KtImageHandle second = library.GetHandle("good");
        first.Lock();
        second.Lock();
        // Two handles share one descriptor, so the first lock loads the image and the second only
        // adds to the lock count.
        ASSERT_EQ(app.requests.size(), 1u);
        EXPECT_EQ(app.requests[0].path, good);
        EXPECT_TRUE(app.requests[0].updateFlags);
        ASSERT_EQ(app.made.size(), 1u);
        EXPECT_EQ(first.GetImage(), app.made[0]) << "the application's own display image";
        EXPECT_EQ(first.GetImage()->GetPixels()[1], 0x80405060u);
        EXPECT_TRUE(first.GetImage()->mHasAlpha) << "transparency flags updated";
        EXPECT_EQ(app.display.GetImageCount(), 1u);

        first.Release();
        second.Release();
        // No budget for kept images was set, so the last release destroys the image and it leaves
        // the display's count. The pointer recorded for it must not be dereferenced from here on.
        EXPECT_EQ(app.display.GetImageCount(), 0u) << "unlocked: the image is gone";

        KtImageHandle failing = library.GetHandle("bad");
        // No explicit Lock is needed: GetImage locks on demand, and this causes the second
        // request. The failed load yields null, but the handle is released like any other.
        EXPECT_EQ(failing.GetImage(), nullptr);
        ASSERT_EQ(app.requests.size(), 2u);
        EXPECT_EQ(app.requests[1].path, bad);
        failing.Release();
        library.Clear();
    }
    std::error_code ignored;
    // The overload with an error code doesn't throw, so a folder that can't be removed won't fail
    // the test.
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
