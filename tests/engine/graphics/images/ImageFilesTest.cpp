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

// Small files whose image and tile size segment announces what they cannot hold: each is refused
// from that segment before the codec reads its header (which would build a record per tile and
// take the memory of every component).
TEST(ImageLibJpeg2000, SmallFilesAnnouncingHugeImagesAreRefusedBeforeTheCodec)
{
    if (!ImageLib::HasJpeg2000Codec())
        GTEST_SKIP() << "built without OpenJPEG";
    const ImageFixtures::Bytes stream = ImageFixtures::ReadFile(kFixtures / "images" / "j2k" / "grey.j2k");
    const ImageFixtures::Bytes jp2 = ImageFixtures::ReadFile(kFixtures / "images" / "j2k" / "rgba.jp2");
    ASSERT_FALSE(stream.empty());
    ASSERT_FALSE(jp2.empty());
    // Where the SIZ segment's fields start: right after SOC, SIZ, Lsiz and Rsiz.
    auto sizFields = [](const ImageFixtures::Bytes& bytes) {
        const uint8_t start[] = {0xFF, 0x4F, 0xFF, 0x51};
        auto found = std::search(bytes.begin(), bytes.end(), std::begin(start), std::end(start));
        return size_t(found - bytes.begin()) + 8;
    };
    auto patched = [&](const ImageFixtures::Bytes& good, uint32_t width, uint32_t height, uint32_t tileWidth,
                       uint32_t tileHeight, size_t keep) {
        ImageFixtures::Bytes bytes = good;
        const size_t at = sizFields(bytes);
        const uint32_t values[] = {width, height, 0, 0, tileWidth, tileHeight, 0, 0};
        for (size_t i = 0; i < 8; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[at + i * 4 + size_t(b)] = uint8_t(values[i] >> (24 - 8 * b));
        bytes.resize(std::min(bytes.size(), keep));
        return bytes;
    };
    struct Case
    {
        const char* name;
        ImageFixtures::Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"4097 x 10499 in tiles of one pixel", patched(stream, 4097, 10499, 1, 1, 145), "tiles"},
        {"4097 x 10499 in one tile", patched(stream, 4097, 10499, 16384, 16384, 145), "pixels"},
        {"1024 x 1024 in tiles of 16", patched(stream, 1024, 1024, 16, 16, 1000), "tiles"},
        {"2048 x 2048 in one tile, under 1 KB", patched(stream, 2048, 2048, 2048, 2048, 1000), "pixels"},
        {"wider than 16384", patched(stream, 16385, 1, 16385, 1, 145), "refused"},
        {"JP2 file, 4097 x 10499 in tiles of one pixel", patched(jp2, 4097, 10499, 1, 1, 400), "tiles"},
        {"JP2 file, 4097 x 10499 in one tile", patched(jp2, 4097, 10499, 16384, 16384, 400), "pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1024u);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ImageLib::DecodeJpeg2000(c.bytes.data(), c.bytes.size(), "big.j2k"), nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, testing::StartsWith("WARNING: image \"big.j2k\": JPEG-2000 "));
        EXPECT_THAT(log, testing::HasSubstr(c.reason));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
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
