/*
 * Lets a picture be used the same way whether it comes from an atlas page or from its own file. At
 * most one of mEntry and mImage is set, and the getters ask the entry first. The entry belongs to
 * its pack, so the pack must outlive the references resolved from it.
 */
#include "game/ui/AtlasImageRef.h"

#include "engine/graphics/MemoryImage.h"

// Defined here because destroying the unique_ptr needs the complete MemoryImage type.
AtlasImageRef::AtlasImageRef() = default;
AtlasImageRef::~AtlasImageRef() = default;
AtlasImageRef::AtlasImageRef(AtlasImageRef&&) noexcept = default;
AtlasImageRef& AtlasImageRef::operator=(AtlasImageRef&&) noexcept = default;

AtlasImageRef AtlasImageRef::Resolve(const AtlasPack* pack, const std::string& fileName,
                                     const AtlasImageLoader& loader)
{
    AtlasImageRef ref;
    const std::string name = NormaliseAtlasName(fileName);
    if (pack != nullptr) {
        // A name found in the pack ends the search: an unusable entry gives an empty reference and
        // no file is tried.
        if (const AtlasEntry* entry = pack->Find(name)) {
            if (entry->usable)
                ref.mEntry = entry;
            return ref;
        }
    }
    ref.mImage = loader ? loader(name) : LoadAtlasImageFile(name);
    return ref;
}

void AtlasImageRef::SetImage(std::unique_ptr<Kesto::MemoryImage> image)
{
    mEntry = nullptr;
    mImage = std::move(image);
}

void AtlasImageRef::Clear()
{
    mEntry = nullptr;
    mImage.reset();
}

Kesto::Image* AtlasImageRef::GetImage() const
{
    // Can be null although IsEmpty is false, when the entry's page did not load.
    if (mEntry != nullptr)
        return mEntry->pack != nullptr ? mEntry->pack->GetPage(mEntry->atlas) : nullptr;
    return mImage.get();
}

int AtlasImageRef::GetWidth() const
{
    if (mEntry != nullptr)
        return mEntry->origW;
    return mImage ? mImage->GetWidth() : 0;
}

int AtlasImageRef::GetHeight() const
{
    if (mEntry != nullptr)
        return mEntry->origH;
    return mImage ? mImage->GetHeight() : 0;
}

Kesto::IntRect AtlasImageRef::GetSourceRect() const
{
    if (mEntry != nullptr)
        return Kesto::IntRect(mEntry->atlasX, mEntry->atlasY, mEntry->W, mEntry->H);
    if (mImage)
        return Kesto::IntRect(0, 0, mImage->GetWidth(), mImage->GetHeight());
    return Kesto::IntRect();
}
