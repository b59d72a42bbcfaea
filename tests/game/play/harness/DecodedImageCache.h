#pragma once
// The decoded pixels of the image files the sessions of one test process load, kept for the
// process: a run of many sessions on the same built archives (the whole-career runs, a day played
// in ten seeds) decodes each picture once instead of once per session. A session gets a fresh
// image each time, made the way the engine's own loader makes it, so nothing it does with the
// image reaches another session. Kept in this header, as the builds that compile the harness's
// files into their own binaries (benchmarks, fuzzers) list its sources one by one.
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SharedImageRegistry.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace PlayTest {

class DecodedImageCache final : public Kesto::SharedImageLoader
{
public:
    // The process's cache; valid only for sessions that read the same files under the same
    // names (the built archives, nothing of a session's own).
    static DecodedImageCache& Instance();

    // The image as SharedImageLoader decodes it (named after the path), null when the file does
    // not decode; decoded on the first request only.
    std::unique_ptr<Kesto::MemoryImage> LoadImageFile(const std::string& path) override;

    // Files decoded so far, and requests answered from the cache.
    size_t Decoded() const;
    size_t Reused() const;

private:
    struct Pixels
    {
        int width = 0;
        int height = 0;
        bool hasBits = false;
        std::vector<uint32_t> words;
    };

    mutable std::mutex mLock;
    // An empty optional is a file that did not decode.
    std::map<std::string, std::optional<Pixels>> mFiles;
    size_t mReused = 0;
};

inline DecodedImageCache& DecodedImageCache::Instance()
{
    static DecodedImageCache cache;
    return cache;
}

inline std::unique_ptr<Kesto::MemoryImage> DecodedImageCache::LoadImageFile(const std::string& path)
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
        mFiles.emplace(path, std::move(kept));
        if (!decoded)
            return nullptr;
    }
    auto image = std::make_unique<Kesto::MemoryImage>();
    image->mName = path;
    image->AdoptPixels(*decoded, false);
    return image;
}

inline size_t DecodedImageCache::Decoded() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mFiles.size();
}

inline size_t DecodedImageCache::Reused() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mReused;
}

} // namespace PlayTest
