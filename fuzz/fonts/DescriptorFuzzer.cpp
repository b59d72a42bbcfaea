// Reads the input as a UTF-16LE font descriptor into font data whose every image is 32 x 32,
// then uses it as an image font: the layers are chosen at several point sizes and scales, with
// and without the tags the layers name, and at each choice strings are measured character by
// character and with kerning, and drawn into a small image. The strings are the characters the
// layers map and a slice of the input itself.
#include "engine/fonts/FontData.h"
#include "engine/fonts/FontHost.h"
#include "engine/fonts/ImageFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
        // Glyphs with something to draw: a diagonal of opaque pixels.
        if (uint32_t* pixels = image->GetPixels())
            for (int i = 0; i < 32; ++i)
                pixels[i * 32 + i] = 0xFFFFFFFFu;
        image->MarkBitsChanged();
        handle.Assign(image);
        if (created)
            *created = true;
        return handle;
    }
    void ErrorBoxWide(const std::u16string& /*text*/) override {}
};

// The font data in an image font of its own: the font is made on a descriptor path that does
// not exist, then takes the fuzzed data in its place.
std::unique_ptr<ImageFont> FontOver(FuzzHost& host, FontData* data)
{
    auto font = std::make_unique<ImageFont>(&host, "fuzz/missing-font.txt");
    font->mFontData->Release();
    font->mFontData = data;
    data->AddRef();
    font->SetPointSize(data->mDefaultPointSize);
    return font;
}

void MeasureAndDraw(ImageFont& font, const std::vector<std::u16string>& texts, MemoryImage& image)
{
    font.EnsurePrepared();
    font.GetAscent();
    font.GetHeight();
    font.GetLineSpacing();
    Graphics g(&image);
    const IntRect clip(0, 0, image.GetWidth(), image.GetHeight());
    for (const std::u16string& text : texts) {
        font.StringWidth(text);
        char16_t previous = 0;
        for (char16_t ch : text) {
            font.CharWidthKern(ch, previous);
            previous = ch;
        }
        std::vector<IntRect> rects;
        int width = 0;
        font.DrawStringEx(&g, 2, font.GetAscent(), text, ColorRgba{255, 200, 100, 255}, clip, &rects, &width);
        font.DrawString(&g, -5, 40, text, ColorRgba{10, 20, 30, 128}, IntRect(4, 4, 20, 20));
    }
}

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

    // What to measure: every mapped character of each layer, and a slice of the input.
    std::vector<std::u16string> texts;
    std::vector<int> pointSizes{fontData->mDefaultPointSize, 0, 1, 9, 16, 48};
    std::vector<std::string> tags;
    for (const FontLayerSpec& layer : fontData->mLayers) {
        std::u16string mapped;
        for (const auto& [ch, glyph] : layer.mGlyphs)
            if (mapped.size() < 64)
                mapped += ch;
        texts.push_back(mapped);
        if (pointSizes.size() < 12) {
            pointSizes.push_back(layer.mPointSize);
            pointSizes.push_back(layer.mMinPointSize);
            pointSizes.push_back(layer.mMaxPointSize);
        }
        for (const std::string& tag : layer.mRequiredTags)
            if (tags.size() < 4)
                tags.push_back(tag);
    }
    texts.push_back(text.substr(0, 48));
    texts.push_back(u"");

    {
        MemoryImage image;
        image.Create(48, 48);
        std::unique_ptr<ImageFont> font = FontOver(host, fontData);
        // Point sizes from the layers themselves, so every range check is met on both sides;
        // sizes that would scale the glyph strips out of all proportion are left out.
        for (int pointSize : pointSizes) {
            if (pointSize < 0 || pointSize > 96)
                continue;
            font->SetPointSize(pointSize);
            MeasureAndDraw(*font, texts, image);
        }
        for (const std::string& tag : tags)
            font->AddTag(tag);
        font->SetPointSize(fontData->mDefaultPointSize);
        MeasureAndDraw(*font, texts, image);
        font->SetScale(0.5);
        std::unique_ptr<Font> copy(font->Duplicate());
        copy->StringWidth(texts.back());
        for (const std::string& tag : tags)
            font->RemoveTag(tag);
        font->GetDefine(u"Row");
        MeasureAndDraw(*font, texts, image);
    }
    fontData->Release();
    return 0;
}
