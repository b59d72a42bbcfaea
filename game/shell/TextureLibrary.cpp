/*
 * Maps texture ids to image descriptors and holds released images in memory within a byte budget.
 * Load fills mDescs, which owns the descriptors, and GetHandle passes out their addresses.
 * ReleaseImage puts a descriptor into mKept and TakeKeptImage removes it again; mKeptMutex guards
 * that list and its byte count.
 */
#include "game/shell/TextureLibrary.h"

#include "engine/app/KestoAppBase.h"
#include "engine/display/DDImage.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SharedImageRegistry.h"
#include "engine/pak/PakFile.h"

#include <algorithm>

namespace {

size_t ImageBytes(const Kesto::MemoryImage& image)
{
    // Widened to size_t before multiplying, so large images do not overflow int. 100 by 50 pixels
    // give 20000 bytes.
    return size_t(std::max(image.GetWidth(), 0)) * size_t(std::max(image.GetHeight(), 0)) * 4;
}

} // namespace

TextureLibrary::TextureLibrary()
{
    mLoader = [](const std::string& path) -> std::unique_ptr<Kesto::MemoryImage> {
        Kesto::SharedImageLoader loader;
        return loader.LoadImageFile(path);
    };
}

TextureLibrary::TextureLibrary(Kesto::KestoAppBase& app)
{
    // Holds the application by reference, so it must outlive every load made through this library.
    mLoader = [&app](const std::string& path) -> std::unique_ptr<Kesto::MemoryImage> {
        return app.LoadImageFile(path, true);
    };
}

TextureLibrary::~TextureLibrary()
{
    Clear();
}

void TextureLibrary::Load(XmlNode root)
{
    for (XmlNode element : root.children("texture")) {
        // Zeroed because XmlGetAttr leaves the buffer alone when the attribute is missing.
        char id[260] = {};
        char file[260] = {};
        XmlGetAttr(element, "id", id, sizeof(id));
        XmlGetAttr(element, "file", file, sizeof(file));
        PakFile* opened = PakOpen(file, "r");
        // A file that is not there leaves its id out: whatever names the id draws nothing.
        if (!opened)
            continue;
        PakClose(opened);
        if (mDescs.count(id))
            continue;
        auto desc = std::make_unique<KtImageDesc>();
        desc->path = file;
        desc->library = this;
        mDescs.emplace(id, std::move(desc));
    }
}

KtImageHandle TextureLibrary::GetHandle(const std::string& id)
{
    const auto found = mDescs.find(id);
    return KtImageHandle(found == mDescs.end() ? nullptr : found->second.get());
}

void TextureLibrary::Clear()
{
    {
        // The kept list holds plain pointers into mDescs, so it is emptied before the descriptors
        // are deleted.
        std::lock_guard<std::mutex> lock(mKeptMutex);
        mKept.clear();
        mKeptInUse = 0;
    }
    mDescs.clear();
}

std::unique_ptr<Kesto::MemoryImage> TextureLibrary::LoadImage(const std::string& path)
{
    return mLoader ? mLoader(path) : nullptr;
}

void TextureLibrary::SetKeptBytes(size_t bytes)
{
    std::lock_guard<std::mutex> lock(mKeptMutex);
    mKeptLimit = bytes;
    TrimKeptLocked();
}

size_t TextureLibrary::KeptBytesInUse()
{
    std::lock_guard<std::mutex> lock(mKeptMutex);
    return mKeptInUse;
}

void TextureLibrary::ReleaseImage(KtImageDesc& desc)
{
    if (!desc.image)
        return;
    const size_t bytes = ImageBytes(*desc.image);
    std::lock_guard<std::mutex> lock(mKeptMutex);
    // An image larger than the whole budget goes at once; queued, it would first push out every
    // older one.
    if (mKeptLimit == 0 || bytes > mKeptLimit) {
        desc.image.reset();
        return;
    }
    mKept.push_back(&desc);
    mKeptInUse += bytes;
    TrimKeptLocked();
}

bool TextureLibrary::TakeKeptImage(KtImageDesc& desc)
{
    std::lock_guard<std::mutex> lock(mKeptMutex);
    const auto found = std::find(mKept.begin(), mKept.end(), &desc);
    if (found == mKept.end())
        return false;
    mKept.erase(found);
    // Takes off the size ReleaseImage added. The image itself stays in the descriptor for the new
    // lock.
    mKeptInUse -= desc.image ? ImageBytes(*desc.image) : 0;
    return true;
}

// The caller holds mKeptMutex. With a limit of 100, images of 60 and then 50 bytes make 110, so
// the 60 goes and 50 remain.
void TextureLibrary::TrimKeptLocked()
{
    while (mKeptInUse > mKeptLimit && !mKept.empty()) {
        KtImageDesc* oldest = mKept.front();
        mKept.pop_front();
        mKeptInUse -= oldest->image ? ImageBytes(*oldest->image) : 0;
        oldest->image.reset();
    }
}
