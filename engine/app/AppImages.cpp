// Image files and copies as surface images on the application's display, and the loader that
// makes the shared-image cache hand out such images.
#include "engine/app/KestoAppBase.h"
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/SourcePixels.h"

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
    // The source's words are copied as they are: drawing them onto the blank copy would blend
    // each one, and a blend never gives back exactly the pixel it was given. Parts of the
    // rectangle outside the source stay 0, as does everything when the source is not a memory
    // image.
    image->mDrawn = true;
    SourcePixels source;
    const int width = copy->GetWidth();
    const int height = copy->GetHeight();
    if (width > 0 && height > 0 && source.Load(image)) {
        const IntRect inside =
            IntRect(rect.mX, rect.mY, width, height).Intersection(IntRect(0, 0, source.width, source.height));
        uint32_t* out = copy->GetPixels();
        if (out != nullptr && inside.mWidth > 0 && inside.mHeight > 0) {
            source.Visit([&](const auto& rows) {
                for (int y = inside.mY; y < inside.mY + inside.mHeight; ++y) {
                    const auto row = rows.Row(y);
                    uint32_t* to = out + size_t(y - rect.mY) * size_t(width) + size_t(inside.mX - rect.mX);
                    for (int x = 0; x < inside.mWidth; ++x)
                        to[x] = row[inside.mX + x];
                }
            });
            copy->MarkBitsChanged();
        }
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
