#pragma once
// The decoded pixels of the image files the sessions of one test process load, kept for the
// process: a run of many sessions on the same built archives (the whole-career runs, a day played
// in ten seeds) decodes each picture once instead of once per session. A session gets a fresh
// image each time, made the way the engine's own loader makes it, so nothing it does with the
// image reaches another session.
#include "engine/graphics/SharedImageRegistry.h"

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

} // namespace PlayTest
