/*
 * Caches images by file and variant and counts the handles that use them. A request finds or
 * inserts a record under the lock and takes a handle on it at once; if the record is new, it loads
 * the image with the lock released while other requesters of that key wait on mLoaded. A count
 * that reaches 0 deletes nothing but sets a flag, and the next CleanSharedImages erases the idle
 * records. The registry also keeps bare pointers to the registered memory images for the
 * display-reset passes.
 */
#include "engine/graphics/SharedImage.h"

#include "engine/core/StringUtils.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SharedImageRegistry.h"

#include <mutex>

namespace Kesto {

// ---- SharedImageHandle ---------------------------------------------------------------------

SharedImageHandle::SharedImageHandle(SharedImageRecord* record)
{
    Hold(record);
}

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other) : mOwnImage(other.mOwnImage)
{
    Hold(other.mRecord);
}

SharedImageHandle::SharedImageHandle(SharedImageHandle&& other) noexcept
    : mRecord(other.mRecord), mOwnImage(std::move(other.mOwnImage))
{
    other.mRecord = nullptr;
}

// Unlike the copy constructor, this drops the current own image and does not share other's,
// because Assign copies only the record.
SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other)
{
    Assign(other);
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImageHandle&& other) noexcept
{
    // Without this test a self-move would release the record and the own image before taking them
    // over.
    if (this != &other) {
        Release();
        mRecord = other.mRecord;
        mOwnImage = std::move(other.mOwnImage);
        other.mRecord = nullptr;
    }
    return *this;
}

SharedImageHandle::~SharedImageHandle()
{
    Release();
}

void SharedImageHandle::Hold(SharedImageRecord* record)
{
    mRecord = record;
    if (mRecord != nullptr)
        mRecord->mRefCount.fetch_add(1);
}

void SharedImageHandle::ReleaseRecord()
{
    SharedImageRecord* record = mRecord;
    mRecord = nullptr;
    // fetch_sub returns the count before the subtraction, so 1 means this was the last handle. The
    // record stays in the map, and a request before the next clean-up raises its count from 0 to 1
    // again without a load.
    if (record != nullptr && record->mRefCount.fetch_sub(1) == 1 && record->mRegistry != nullptr)
        record->mRegistry->NoteUnreferenced();
}

void SharedImageHandle::Release()
{
    mOwnImage.reset();
    ReleaseRecord();
}

void SharedImageHandle::Assign(const SharedImageHandle& other)
{
    // Take the new record before letting go of the old one, so assigning a handle to itself
    // (or to another handle of the same record) never lets the count touch 0.
    SharedImageRecord* record = other.mRecord;
    if (record != nullptr)
        record->mRefCount.fetch_add(1);
    Release();
    mRecord = record;
}

void SharedImageHandle::Assign(SharedImageRecord* record)
{
    if (record != nullptr)
        record->mRefCount.fetch_add(1);
    Release();
    mRecord = record;
}

void SharedImageHandle::Assign(MemoryImage* image)
{
    // The image is already this handle's own, so Release could delete it and reset would then
    // adopt a dead pointer; only the record is dropped. An image owned by another handle must not
    // be passed in, since reset starts a separate count and it would be deleted twice.
    if (image != nullptr && image == mOwnImage.get()) {
        ReleaseRecord();
        return;
    }
    Release();
    mOwnImage.reset(image);
}

MemoryImage* SharedImageHandle::GetSharedImage() const
{
    // Reads mImage without the lock. This relies on the registry returning a handle only once
    // loading has ended, after which the image pointer is not written again while the record
    // lives.
    return mRecord != nullptr ? mRecord->mImage.get() : nullptr;
}

MemoryImage* SharedImageHandle::GetImage() const
{
    return mOwnImage != nullptr ? mOwnImage.get() : GetSharedImage();
}

// ---- SharedImageLoader ---------------------------------------------------------------------

std::unique_ptr<MemoryImage> SharedImageLoader::LoadImageFile(const std::string& path)
{
    ImageLib::ImagePtr decoded = ImageLib::ImageLoader(path, true);
    if (!decoded)
        return nullptr;
    auto image = std::make_unique<MemoryImage>();
    image->mName = path;
    image->AdoptPixels(*decoded, false);
    return image;
}

std::unique_ptr<MemoryImage> SharedImageLoader::CreateEmptyImage()
{
    return std::make_unique<MemoryImage>();
}

// ---- SharedImageRegistry -------------------------------------------------------------------

SharedImageRegistry::SharedImageRegistry(CritSection* lock, SharedImageLoader* loader)
    : mLock(lock != nullptr ? lock : &mOwnLock), mLoader(loader != nullptr ? loader : &mDefaultLoader)
{}

SharedImageRegistry::~SharedImageRegistry()
{
    // The images may unregister from this registry while they go.
    std::map<Key, SharedImageRecord> records;
    {
        CritSectionGuard guard(*mLock);
        records.swap(mSharedImages);
    }
    // Runs after the guard has ended, so an image's destructor that calls RemoveMemoryImage can
    // take the lock; mMemoryImages still exists here.
    records.clear();
}

void SharedImageRegistry::SetLoader(SharedImageLoader* loader)
{
    mLoader = loader != nullptr ? loader : &mDefaultLoader;
}

void SharedImageRegistry::SetLock(CritSection* lock)
{
    mLock = lock != nullptr ? lock : &mOwnLock;
}

SharedImageHandle SharedImageRegistry::GetSharedImage(const std::string& file, const std::string& variant,
                                                      bool* created)
{
    // Upper-casing makes "a.png" and "A.PNG" one record, but the load uses the first requester's
    // spelling.
    Key key(ToUpper(file), ToUpper(variant));
    SharedImageHandle handle;
    SharedImageRecord* record = nullptr;
    bool inserted = false;
    {
        std::unique_lock<CritSection> lock(*mLock);
        auto [position, isNew] = mSharedImages.try_emplace(key);
        // Map nodes do not move when others are inserted or erased, so this pointer stays valid
        // outside the lock while the handle below keeps the count above 0.
        record = &position->second;
        inserted = isNew;
        if (inserted) {
            record->mRegistry = this;
            record->mLoading = true;
        }
        handle.Assign(record);
        // A second requester gets the record once its first requester has finished loading,
        // so a handle never shows an image that is still being made.
        if (!inserted)
            mLoaded.wait(lock, [record] { return !record->mLoading; });
    }
    if (created != nullptr)
        *created = inserted;
    // Only the request that inserted the record loads it. A failed load stores null and still
    // clears mLoading, so the waiters wake and get a handle without an image.
    if (inserted) {
        std::unique_ptr<MemoryImage> image =
            !file.empty() && file[0] == '!' ? mLoader->CreateEmptyImage() : mLoader->LoadImageFile(file);
        {
            CritSectionGuard guard(*mLock);
            record->mImage = std::move(image);
            record->mLoading = false;
        }
        mLoaded.notify_all();
    }
    return handle;
}

void SharedImageRegistry::CleanSharedImages()
{
    CritSectionGuard guard(*mLock);
    // Cleared first, so a count that drops to 0 during the pass asks for the next one.
    if (!mCleanUpDue.exchange(false))
        return;
    for (auto it = mSharedImages.begin(); it != mSharedImages.end();) {
        // A record being loaded is kept even at count 0, because its loader still writes through
        // the record pointer.
        if (it->second.mRefCount.load() == 0 && !it->second.mLoading)
            it = mSharedImages.erase(it);
        else
            ++it;
    }
}

size_t SharedImageRegistry::SharedImageCount()
{
    CritSectionGuard guard(*mLock);
    return mSharedImages.size();
}

void SharedImageRegistry::AddMemoryImage(MemoryImage* image)
{
    CritSectionGuard guard(*mLock);
    mMemoryImages.insert(image);
}

void SharedImageRegistry::RemoveMemoryImage(MemoryImage* image)
{
    CritSectionGuard guard(*mLock);
    mMemoryImages.erase(image);
}

bool SharedImageRegistry::HasMemoryImage(MemoryImage* image)
{
    CritSectionGuard guard(*mLock);
    return mMemoryImages.count(image) != 0;
}

size_t SharedImageRegistry::MemoryImageCount()
{
    CritSectionGuard guard(*mLock);
    return mMemoryImages.size();
}

std::vector<MemoryImage*> SharedImageRegistry::GetMemoryImages()
{
    CritSectionGuard guard(*mLock);
    return std::vector<MemoryImage*>(mMemoryImages.begin(), mMemoryImages.end());
}

void SharedImageRegistry::RestoreImagesAfterReset()
{
    for (MemoryImage* image : mMemoryImages)
        image->ReapplyStorageOptions();
}

void SharedImageRegistry::DropImageCaches()
{
    for (MemoryImage* image : mMemoryImages)
        image->DropNativeData();
}

void SharedImageRegistry::ReleaseImageSurfaces()
{
    CritSectionGuard guard(*mLock);
    for (MemoryImage* image : mMemoryImages)
        image->DropAllCaches();
}

} // namespace Kesto
