#pragma once

// The game's texture ids: "cfg\ui.xml" lists every id with its image file, and the library keeps
// one descriptor per id. Images are loaded through the loader when a handle first locks them.

#include "game/shell/KtImageHandle.h"
#include "game/shell/XmlHelpers.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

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
    // file opens; an id seen before keeps its first entry. Missing files are skipped silently.
    void Load(XmlNode root);
    // An unlocked handle on the id's descriptor, or a handle without descriptor.
    KtImageHandle GetHandle(const std::string& id);
    // Deletes every descriptor and its image.
    void Clear();

    void SetLoader(ImageLoader loader) { mLoader = std::move(loader); }
    std::unique_ptr<Kesto::MemoryImage> LoadImage(const std::string& path);
    size_t Size() const { return mDescs.size(); }

private:
    std::map<std::string, std::unique_ptr<KtImageDesc>> mDescs;
    ImageLoader mLoader;
};
