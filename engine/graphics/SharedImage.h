#pragma once

// Shared images: each (file, variant) is loaded once and handed out as counted references.
// A record whose count has dropped to 0 keeps its image until the next clean-up pass
// (SharedImageRegistry::CleanSharedImages), so an image released and requested again within one
// update is not loaded twice.

#include <atomic>
#include <memory>

namespace Kesto {

class SharedImageRegistry;
class MemoryImage;

// One shared image: the image (owned; null while loading or when the file could not be
// decoded) and the number of handles that hold the record. Records live in the registry's map.
struct SharedImageRecord
{
    std::unique_ptr<MemoryImage> mImage;
    std::atomic<int> mRefCount{0};
    SharedImageRegistry* mRegistry = nullptr;
    // Set while the first requester loads the image; other requesters wait for it.
    bool mLoading = false;
};

// A counted reference to a shared record, or an image of its own used in place of the shared
// one. A handle's own image is shared by the handles copied from it and deleted with the last.
// One handle is used by one thread at a time.
class SharedImageHandle
{
public:
    SharedImageHandle() = default;
    explicit SharedImageHandle(SharedImageRecord* record);
    // Holds the same record and shares the same own image.
    SharedImageHandle(const SharedImageHandle& other);
    SharedImageHandle(SharedImageHandle&& other) noexcept;
    // Assign(other).
    SharedImageHandle& operator=(const SharedImageHandle& other);
    SharedImageHandle& operator=(SharedImageHandle&& other) noexcept;
    ~SharedImageHandle();

    // Lets go of the own image and of the record (whose count drops; at 0 the registry's
    // clean-up is due). Releasing an empty handle does nothing.
    void Release();
    // Holds other's record; other's own image is not taken over.
    void Assign(const SharedImageHandle& other);
    void Assign(SharedImageRecord* record);
    // Takes the image as this handle's own image (deleted when no handle shares it any more).
    void Assign(MemoryImage* image);

    // The record's image, or null without a record.
    MemoryImage* GetSharedImage() const;
    // The own image when there is one, else the shared one.
    MemoryImage* GetImage() const;

    SharedImageRecord* GetRecord() const { return mRecord; }
    bool HasOwnImage() const { return mOwnImage != nullptr; }

private:
    void Hold(SharedImageRecord* record);
    void ReleaseRecord();

    SharedImageRecord* mRecord = nullptr;
    std::shared_ptr<MemoryImage> mOwnImage;
};

} // namespace Kesto
