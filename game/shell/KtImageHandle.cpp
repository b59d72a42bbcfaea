/*
 * Handles count locks on a shared descriptor: the first lock brings the image in and the last
 * unlock gives it up. Each handle remembers whether it holds a lock, so repeated calls count once.
 */
#include "game/shell/KtImageHandle.h"

#include "engine/graphics/MemoryImage.h"
#include "game/shell/GameLog.h"
#include "game/shell/TextureLibrary.h"

// Defined here, where MemoryImage is a complete type, as the unique_ptr needs for deletion.
KtImageDesc::KtImageDesc() = default;
KtImageDesc::~KtImageDesc() = default;

Kesto::IntRect KtImageDesc::GetRect() const
{
    // A released image the library keeps decoded is not loaded as far as anyone asking can tell:
    // it belongs to the descriptor again only when a lock takes it back.
    if (!image || lockCount == 0) {
        Log("WARNING: Trying to call KtImageDesc::GetRect() with empty image. File: '%s'", path.c_str());
        return Kesto::IntRect();
    }
    return Kesto::IntRect(0, 0, image->GetWidth(), image->GetHeight());
}

KtImageHandle& KtImageHandle::operator=(const KtImageHandle& other)
{
    // Without this test, self-assignment would drop the handle's lock.
    if (this != &other) {
        Unlock();
        mDesc = other.mDesc;
    }
    return *this;
}

void KtImageHandle::Lock()
{
    if (mLocked)
        return;
    mLocked = true;
    if (!mDesc)
        return;
    // A decoded image the library still keeps is taken back first; the file is loaded only when
    // there is none.
    if (++mDesc->lockCount == 1 && mDesc->library && !mDesc->library->TakeKeptImage(*mDesc))
        mDesc->image = mDesc->library->LoadImage(mDesc->path);
}

void KtImageHandle::Unlock()
{
    if (!mLocked)
        return;
    mLocked = false;
    if (!mDesc)
        return;
    if (--mDesc->lockCount != 0)
        return;
    // The library decides what happens to the released image; without one it is deleted at once.
    if (mDesc->library)
        mDesc->library->ReleaseImage(*mDesc);
    else
        mDesc->image.reset();
}

Kesto::MemoryImage* KtImageHandle::GetImage()
{
    if (!mLocked)
        Lock();
    return mDesc ? mDesc->image.get() : nullptr;
}

void KtImageHandle::Assign(const KtImageHandle& other)
{
    if (this == &other)
        return;
    // Unlock must run while mDesc still names the old descriptor, or the wrong count would drop.
    Unlock();
    mDesc = other.mDesc;
    if (other.mLocked)
        Lock();
}

void KtImageHandle::Release()
{
    Unlock();
    mDesc = nullptr;
}
