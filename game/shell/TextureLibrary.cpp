#include "game/shell/TextureLibrary.h"

#include "engine/app/KestoAppBase.h"
#include "engine/display/DDImage.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SharedImageRegistry.h"
#include "engine/pak/PakFile.h"

TextureLibrary::TextureLibrary()
{
    mLoader = [](const std::string& path) -> std::unique_ptr<Kesto::MemoryImage> {
        Kesto::SharedImageLoader loader;
        return loader.LoadImageFile(path);
    };
}

TextureLibrary::TextureLibrary(Kesto::KestoAppBase& app)
{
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
        char id[260] = {};
        char file[260] = {};
        XmlGetAttr(element, "id", id, sizeof(id));
        XmlGetAttr(element, "file", file, sizeof(file));
        PakFile* opened = PakOpen(file, "r");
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
    mDescs.clear();
}

std::unique_ptr<Kesto::MemoryImage> TextureLibrary::LoadImage(const std::string& path)
{
    return mLoader ? mLoader(path) : nullptr;
}
