#pragma once

// Pictures named by texture id. A descriptor (KtImageDesc) names one image file; the image is in
// memory while at least one handle (KtImageHandle) holds a lock on the descriptor, and after the
// last lock only while the texture library keeps it (TextureLibrary::SetKeptBytes). The texture
// library owns the descriptors.

#include "engine/core/Rect.h"

#include <memory>
#include <string>

namespace Kesto {
class MemoryImage;
}
class TextureLibrary;

struct KtImageDesc
{
    std::string path;
    std::unique_ptr<Kesto::MemoryImage> image;
    int lockCount = 0;
    // Loads the image on the first lock.
    TextureLibrary* library = nullptr;

    KtImageDesc();
    ~KtImageDesc();

    // 0, 0 and the image's size; all zeros (and one WARNING) while no image is loaded, that is
    // while no handle holds a lock (an image the library keeps decoded counts as not loaded).
    Kesto::IntRect GetRect() const;
};

// A small value copied freely: a copy shares the descriptor but holds no lock. Handles have no
// destructor of their own: whoever locked a handle unlocks or releases it.
class KtImageHandle
{
public:
    KtImageHandle() = default;
    explicit KtImageHandle(KtImageDesc* desc) : mDesc(desc) {}
    // Share: the same descriptor, unlocked.
    KtImageHandle(const KtImageHandle& other) : mDesc(other.mDesc) {}
    // Drops this handle's lock, then shares the other's descriptor unlocked.
    KtImageHandle& operator=(const KtImageHandle& other);

    // Takes one lock (once per handle); the first lock of the descriptor loads the image.
    void Lock();
    // Gives back this handle's lock; the last one deletes the image.
    void Unlock();
    // Locks when not locked, then the descriptor's image (null without descriptor or image).
    Kesto::MemoryImage* GetImage();
    // Unlocks, takes the other's descriptor, and locks when the other is locked.
    void Assign(const KtImageHandle& other);
    // Unlocks and forgets the descriptor.
    void Release();

    KtImageDesc* GetDesc() const { return mDesc; }
    bool IsLocked() const { return mLocked; }

private:
    KtImageDesc* mDesc = nullptr;
    bool mLocked = false;
};
