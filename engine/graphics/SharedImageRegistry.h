#pragma once

// The application's two collections of images: the set of every live memory image, walked
// when the display is reset, and the shared-image cache keyed by (file, variant).
//
// The application base owns one registry and forwards its image operations to it: memory
// images register through the application's image host (AddMemoryImage/RemoveMemoryImage),
// GetSharedImage and CleanSharedImages go straight through, and the three display-reset
// passes are called by the display code. The lock is the display's critical section, so
// the cursor thread's drawing, the loading threads and the main thread agree on it.

#include "engine/core/CritSection.h"
#include "engine/graphics/SharedImage.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kesto {

class MemoryImage;

// Makes the images of the shared-image cache. The application's loader makes surface images
// on its display; the default one makes plain memory images.
class SharedImageLoader
{
public:
    virtual ~SharedImageLoader() = default;
    // Decodes the file (with its separate alpha image) into a new image named after the path;
    // null when it cannot be decoded.
    virtual std::unique_ptr<MemoryImage> LoadImageFile(const std::string& path);
    // The empty (0 x 0) image of a file name that begins with "!".
    virtual std::unique_ptr<MemoryImage> CreateEmptyImage();
};

class SharedImageRegistry
{
public:
    // lock: the display's critical section; null gives the registry a lock of its own.
    // loader: null uses the default loader. Both must outlive the registry.
    explicit SharedImageRegistry(CritSection* lock = nullptr, SharedImageLoader* loader = nullptr);
    // Deletes every shared image still held; handles must not outlive the registry.
    ~SharedImageRegistry();
    SharedImageRegistry(const SharedImageRegistry&) = delete;
    SharedImageRegistry& operator=(const SharedImageRegistry&) = delete;

    void SetLoader(SharedImageLoader* loader);
    // Makes the registry use another lock (the application hands in its display's lock once the
    // display exists); null goes back to the registry's own. Only while no other thread uses
    // the registry.
    void SetLock(CritSection* lock);

    // ---- Shared images ------------------------------------------------------------------
    // The counted reference for (file, variant), compared without case. The first request
    // loads the image (outside the lock); later ones, even after a failed load, load nothing
    // while the record lives. created, when given, says whether this request made the record.
    SharedImageHandle GetSharedImage(const std::string& file, const std::string& variant,
                                     bool* created = nullptr);
    // Deletes the images whose count is 0 and their records, when some count has dropped to 0
    // since the last pass. Called with every update.
    void CleanSharedImages();
    // A handle's count reached 0.
    void NoteUnreferenced() { mCleanUpDue.store(true); }
    bool IsCleanUpDue() const { return mCleanUpDue.load(); }
    size_t SharedImageCount();

    // ---- Memory images ------------------------------------------------------------------
    void AddMemoryImage(MemoryImage* image);
    // Erases it from the set; the caller releases the image's Direct3D textures.
    void RemoveMemoryImage(MemoryImage* image);
    bool HasMemoryImage(MemoryImage* image);
    size_t MemoryImageCount();
    // The registered images in the set's order. Hold the lock while using them: an image may
    // be destroyed on another thread once it is released.
    std::vector<MemoryImage*> GetMemoryImages();

    // The display-reset passes over every registered image, in the set's order.
    // ReapplyStorageOptions, after the display was created anew (main thread).
    void RestoreImagesAfterReset();
    // DropNativeData, before every display initialisation (main thread).
    void DropImageCaches();
    // DropAllCaches, under the lock.
    void ReleaseImageSurfaces();

    CritSection& GetLock() { return *mLock; }

private:
    using Key = std::pair<std::string, std::string>;

    CritSection mOwnLock;
    CritSection* mLock;
    SharedImageLoader mDefaultLoader;
    SharedImageLoader* mLoader;
    std::condition_variable_any mLoaded;
    std::map<Key, SharedImageRecord> mSharedImages;
    std::atomic<bool> mCleanUpDue{false};
    std::set<MemoryImage*> mMemoryImages;
};

} // namespace Kesto
