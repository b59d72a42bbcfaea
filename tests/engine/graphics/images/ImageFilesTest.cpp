// The committed image files: the JPEG-2000 samples through the loader, and every malformed
// file (fuzzer finds and hand-made damage) replayed through its reader.
#include "engine/graphics/ImageLib.h"
#include "tests/engine/graphics/images/ImageFixtures.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(KESTO_TEST_FIXTURES);

TEST(ImageLibJpeg2000, ReadsCodeStreamsAndJp2FilesLosslessly)
{
    if (!ImageLib::HasJpeg2000Codec())
        GTEST_SKIP() << "built without OpenJPEG";
    struct Case
    {
        const char* path;
        int width, height, components;
    };
    // The samples hold component c of pixel i as (7 i + 50 c) & 255, the last one alpha when
    // there are 2 or 4 components.
    const Case cases[] = {
        {"j2k/grey.j2k", 8, 8, 1},
        {"j2k/rgb", 5, 7, 3}, // extensionless: .j2k is tried before .jp2
        // The plain-file lookup finds rgba.jp2 in any spelling; the extension rule ignores case.
        {"j2k/RGBA.JP2", 8, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ImageLib::ImagePtr image = ImageLib::ImageLoader((kFixtures / "images" / c.path).string(), false);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->mWidth, c.width);
        ASSERT_EQ(image->mHeight, c.height);
        for (int i = 0; i < c.width * c.height; ++i) {
            auto sample = [&](int component) { return uint32_t((i * 7 + component * 50) & 255); };
            uint32_t red = sample(0);
            uint32_t green = c.components >= 3 ? sample(1) : red;
            uint32_t blue = c.components >= 3 ? sample(2) : red;
            uint32_t alpha = c.components == 4 ? sample(3) : 255;
            ASSERT_EQ(image->GetBits()[i], alpha << 24 | red << 16 | green << 8 | blue) << "pixel " << i;
        }
    }
}

TEST(ImageLibJpeg2000, RefusesDamagedFiles)
{
    if (!ImageLib::HasJpeg2000Codec())
        GTEST_SKIP() << "built without OpenJPEG";
    ImageFixtures::Bytes good = ImageFixtures::ReadFile(kFixtures / "images" / "j2k" / "grey.j2k");
    ASSERT_FALSE(good.empty());
    struct Case
    {
        const char* name;
        ImageFixtures::Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"no signature", {1, 2, 3, 4, 5, 6}},
        {"header only", ImageFixtures::Bytes(good.begin(), good.begin() + 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ImageLib::DecodeJpeg2000(c.bytes.data(), c.bytes.size(), "bad.j2k"), nullptr);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, testing::StartsWith("WARNING: image \"bad.j2k\": "));
    }
}

// Every file below malformed/images/ must give a clean result from the reader its extension
// names: null with one warning line, or an image of an allowed size.
TEST(ImageLibMalformed, EveryKeptFileIsHandledCleanly)
{
    using Decoder = ImageLib::ImagePtr (*)(const uint8_t*, size_t, const std::string&);
    const std::map<std::string, Decoder> readers = {
        {".png", ImageLib::DecodePng}, {".jpg", ImageLib::DecodeJpeg},     {".gif", ImageLib::DecodeGif},
        {".tga", ImageLib::DecodeTga}, {".j2k", ImageLib::DecodeJpeg2000}, {".jp2", ImageLib::DecodeJpeg2000},
    };
    int replayed = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(kFixtures / "malformed" / "images")) {
        if (!entry.is_regular_file())
            continue;
        std::string extension = entry.path().extension().string();
        auto reader = readers.find(extension);
        ASSERT_NE(reader, readers.end()) << entry.path() << ": name it after its reader";
        SCOPED_TRACE(entry.path().filename().string());
        ImageFixtures::Bytes bytes = ImageFixtures::ReadFile(entry.path());
        testing::internal::CaptureStderr();
        ImageLib::ImagePtr image =
            reader->second(bytes.data(), bytes.size(), entry.path().filename().string());
        std::string log = testing::internal::GetCapturedStderr();
        if (image) {
            EXPECT_TRUE(ImageLib::Image::IsSizeAllowed(image->mWidth, image->mHeight));
            uint32_t sum = 0;
            for (size_t i = 0; i < image->PixelCount(); ++i)
                sum += image->GetBits()[i];
            (void)sum;
        } else if ((extension != ".j2k" && extension != ".jp2") || ImageLib::HasJpeg2000Codec()) {
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_THAT(log,
                        testing::StartsWith("WARNING: image \"" + entry.path().filename().string() + "\""));
        }
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
