// The process's cache of decoded pictures hands out what the engine's own loader makes, a fresh
// image each time.
#include "tests/game/play/harness/DecodedImageCache.h"

#include "engine/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using PlayTest::DecodedImageCache;

// Copies the pixels out, so a comparison covers the whole picture by value. An image without
// pixels gives an empty list.
std::vector<uint32_t> PixelsOf(Kesto::MemoryImage& image)
{
    const uint32_t* bits = image.GetPixels();
    if (bits == nullptr)
        return {};
    return std::vector<uint32_t>(bits, bits + size_t(image.GetWidth()) * size_t(image.GetHeight()));
}

TEST(DecodedImageCache, GivesTheLoadersImageEveryTimeAndKeepsNoChangeOfIt)
{
    struct Case
    {
        const char* file;
        bool decodes;
    };
    const std::string folder = std::string(KESTO_TEST_FIXTURES) + "/images/png/";
    for (const Case& c : {Case{"rgba16.png", true}, Case{"grey.png", true}, Case{"no-such-picture.png", false}}) {
        SCOPED_TRACE(c.file);
        const std::string path = folder + c.file;
        // Loaded apart from the cache and left unaltered, so it stays the reference for all three
        // requests.
        const std::unique_ptr<Kesto::MemoryImage> expected = Kesto::SharedImageLoader().LoadImageFile(path);
        ASSERT_EQ(expected != nullptr, c.decodes);
        // A new cache for each file, so the counts checked below start afresh.
        DecodedImageCache cache;
        for (int request = 0; request < 3; ++request) {
            SCOPED_TRACE("request " + std::to_string(request));
            const std::unique_ptr<Kesto::MemoryImage> image = cache.LoadImageFile(path);
            // Past this check both images exist or neither does, so expected can be read below
            // without a test of its own.
            ASSERT_EQ(image != nullptr, c.decodes);
            if (!image)
                continue;
            EXPECT_EQ(image->mName, path);
            EXPECT_EQ(image->GetWidth(), expected->GetWidth());
            EXPECT_EQ(image->GetHeight(), expected->GetHeight());
            // Requests 1 and 2 come after the previous pass inverted its first pixel, so a cache
            // that shared its pixels would fail here.
            EXPECT_EQ(PixelsOf(*image), PixelsOf(*expected));
            // What a session does to its image reaches no later one.
            if (uint32_t* bits = image->GetPixels())
                bits[0] ^= 0xFFFFFFFFu;
        }
        // Holds for the missing picture too: its failed load counts as the one decode, and the two
        // repeats count as reuse.
        EXPECT_EQ(cache.Decoded(), 1u);
        EXPECT_EQ(cache.Reused(), 2u);
    }
}

} // namespace
