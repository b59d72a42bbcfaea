#pragma once

// The game's texture ids: "cfg\ui.xml" lists every id with its image file, and the library keeps
// one descriptor per id. Images are loaded through the loader when a handle first locks them.
// When the last lock goes the image is deleted, unless the library keeps released images: then
// it waits, decoded, until a lock takes it back or the least recently released images make room
// for newer ones beyond the byte budget. A screen shown again, or a page turned back and forth,
// then decodes nothing.

#include "game/shell/KtImageHandle.h"
#include "game/shell/XmlHelpers.h"

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kesto {
class KestoAppBase;
}

class TextureLibrary
{
public:
    // Decodes an image file into a new image; null when it does not load.
    using ImageLoader = std::function<std::unique_ptr<Kesto::MemoryImage>(const std::string& path)>;

    // Without an application, images are decoded into plain memory images (tools, tests).
    TextureLibrary();
    // The application's library: images are loaded as display images through the
    // application's image loading (KestoAppBase::LoadImageFile, transparency flags updated).
    explicit TextureLibrary(Kesto::KestoAppBase& app);
    ~TextureLibrary();
    TextureLibrary(const TextureLibrary&) = delete;
    TextureLibrary& operator=(const TextureLibrary&) = delete;

    // Adds every "texture" child of the root ("id", "file"; each at most 259 characters) whose
    // file opens; an id seen before keeps its first entry. The id of a file that does not open
    // is left out, silently.
    void Load(XmlNode root);
    // An unlocked handle on the id's descriptor, or a handle without descriptor.
    KtImageHandle GetHandle(const std::string& id);
    // Deletes every descriptor and its image.
    void Clear();

    void SetLoader(ImageLoader loader) { mLoader = std::move(loader); }
    std::unique_ptr<Kesto::MemoryImage> LoadImage(const std::string& path);
    size_t Size() const { return mDescs.size(); }

    // Released images kept decoded, up to this many bytes of pixels (4 per pixel); 0, the
    // default, deletes a released image at once. Lowering it lets the oldest go at once.
    void SetKeptBytes(size_t bytes);
    size_t GetKeptBytes() const { return mKeptLimit; }
    // The bytes of the images kept now.
    size_t KeptBytesInUse();
    // The descriptor's last lock went: its image is kept or deleted.
    void ReleaseImage(KtImageDesc& desc);
    // The descriptor's first lock comes: true when its image was kept (it is in use again and
    // nothing is loaded).
    bool TakeKeptImage(KtImageDesc& desc);

private:
    void TrimKeptLocked();

    std::map<std::string, std::unique_ptr<KtImageDesc>> mDescs;
    ImageLoader mLoader;
    // Released images, least recently released first.
    std::mutex mKeptMutex;
    std::list<KtImageDesc*> mKept;
    size_t mKeptInUse = 0;
    size_t mKeptLimit = 0;
};
