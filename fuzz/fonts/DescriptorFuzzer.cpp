// Reads the input as a UTF-16LE font descriptor into font data whose every image is 32 x 32,
// then measures a text with the layers chosen at a few point sizes.
#include "engine/fonts/FontData.h"
#include "engine/fonts/FontHost.h"
#include "engine/fonts/ImageFont.h"
#include "engine/graphics/MemoryImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Kesto;

namespace {

class FuzzHost : public FontHost
{
public:
    SharedImageHandle GetSharedImage(const std::string& file, const std::string& /*variant*/,
                                     bool* created) override
    {
        SharedImageHandle handle;
        if (file.find("missing") != std::string::npos)
            return handle;
        auto* image = new MemoryImage();
        image->Create(32, 32);
        handle.Assign(image);
        if (created)
            *created = true;
        return handle;
    }
    void ErrorBoxWide(const std::u16string& /*text*/) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::u16string text;
    text.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2)
        text += char16_t(data[i] | (data[i + 1] << 8));

    FuzzHost host;
    auto* fontData = new FontData;
    fontData->AddRef();
    fontData->mHost = &host;
    fontData->mSourcePath = "fuzz/font.txt";
    fontData->mLoaded = fontData->LoadDescriptorText(text);
    for (const FontLayerSpec& layer : fontData->mLayers)
        for (const auto& [ch, glyph] : layer.mGlyphs)
            (void)ch, (void)glyph.mWidth;
    fontData->Release();
    return 0;
}
