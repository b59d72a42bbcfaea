// Image files and copies as surface images on the application's display, and the loader that
// makes the shared-image cache hand out such images.
#include "engine/app/KestoAppBase.h"
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageLib.h"

namespace Kesto {
namespace {

// The shared-image cache's loader of the application: surface images on the display. Before
// the display exists (nothing requests shared images that early in a real run) the cache
// falls back to plain memory images.
class DisplayImageLoader final : public SharedImageLoader
{
public:
    explicit DisplayImageLoader(KestoAppBase& app) : mApp(app) {}

    std::unique_ptr<MemoryImage> LoadImageFile(const std::string& path) override
    {
        if (mApp.GetDDInterface() == nullptr)
            return SharedImageLoader::LoadImageFile(path);
        return mApp.LoadImageFile(path, false);
    }

    std::unique_ptr<MemoryImage> CreateEmptyImage() override
    {
        if (mApp.GetDDInterface() == nullptr)
            return SharedImageLoader::CreateEmptyImage();
        return std::make_unique<DDImage>(mApp.GetDDInterface());
    }

private:
    KestoAppBase& mApp;
};

} // namespace

std::unique_ptr<SharedImageLoader> KestoAppBase::MakeImageLoader()
{
    return std::make_unique<DisplayImageLoader>(*this);
}

std::unique_ptr<DDImage> KestoAppBase::LoadImageFile(const std::string& path, bool updateFlags)
{
    if (mDD == nullptr)
        return nullptr;
    ImageLib::ImagePtr decoded = ImageLib::ImageLoader(path, true);
    if (!decoded)
        return nullptr;
    auto image = std::make_unique<DDImage>(mDD);
    image->mName = path;
    image->AdoptPixels(*decoded, updateFlags);
    return image;
}

std::unique_ptr<DDImage> KestoAppBase::CopyImageRect(Image* image, const IntRect& rect)
{
    if (mDD == nullptr || image == nullptr)
        return nullptr;
    auto copy = std::make_unique<DDImage>(mDD);
    copy->Create(rect.mWidth, rect.mHeight);
    {
        Graphics g(copy.get());
        g.DrawImage(image, -rect.mX, -rect.mY);
    }
    copy->CopyAnimationFrom(*image);
    return copy;
}

std::unique_ptr<DDImage> KestoAppBase::CopyImage(Image* image)
{
    if (image == nullptr)
        return nullptr;
    return CopyImageRect(image, IntRect(0, 0, image->GetWidth(), image->GetHeight()));
}

} // namespace Kesto
