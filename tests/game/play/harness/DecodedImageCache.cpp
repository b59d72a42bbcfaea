/*
 * Looks a path up under the lock, decodes it on a miss, and builds a new MemoryImage from either
 * source, so callers do not share the cached pixels. Failures are stored as well, which spares a
 * bad path a second decode. One mutex guards both the map and the reuse counter.
 */
#include "tests/game/play/harness/DecodedImageCache.h"

#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>

namespace PlayTest {

DecodedImageCache& DecodedImageCache::Instance()
{
    static DecodedImageCache cache;
    return cache;
}

std::unique_ptr<Kesto::MemoryImage> DecodedImageCache::LoadImageFile(const std::string& path)
{
    // The steps of SharedImageLoader::LoadImageFile, with the decoder's pixels kept or taken
    // from the cache.
    ImageLib::ImagePtr decoded;
    {
        std::lock_guard<std::mutex> guard(mLock);
        const auto found = mFiles.find(path);
        if (found != mFiles.end()) {
            ++mReused;
            if (!found->second)
                return nullptr;
            const Pixels& pixels = *found->second;
            decoded = std::make_unique<ImageLib::Image>();
            // A decoder's image without pixels makes an empty image, as it did the first time.
            if (pixels.hasBits && decoded->Allocate(pixels.width, pixels.height))
                std::copy(pixels.words.begin(), pixels.words.end(), decoded->GetBits());
        }
    }
    // Decoding runs outside the lock, so it does not hold up requests for other paths. An image
    // restored without pixels is still non-null and skips this branch.
    if (!decoded) {
        decoded = ImageLib::ImageLoader(path, true);
        std::optional<Pixels> kept;
        if (decoded) {
            kept.emplace();
            kept->width = decoded->GetWidth();
            kept->height = decoded->GetHeight();
            kept->hasBits = decoded->GetBits() != nullptr;
            if (kept->hasBits)
                kept->words.assign(decoded->GetBits(), decoded->GetBits() + decoded->PixelCount());
        }
        std::lock_guard<std::mutex> guard(mLock);
        // emplace leaves an existing entry alone: if two threads miss the same path together, the
        // first stored copy stays and each goes on with its own decode.
        mFiles.emplace(path, std::move(kept));
        if (!decoded)
            return nullptr;
    }
    auto image = std::make_unique<Kesto::MemoryImage>();
    image->mName = path;
    image->AdoptPixels(*decoded, false);
    return image;
}

size_t DecodedImageCache::Decoded() const
{
    std::lock_guard<std::mutex> guard(mLock);
    // Failed files are included, as they hold an entry too.
    return mFiles.size();
}

size_t DecodedImageCache::Reused() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mReused;
}

} // namespace PlayTest
