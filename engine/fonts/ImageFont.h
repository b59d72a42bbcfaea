#pragma once

#include "engine/core/Rect.h"
#include "engine/fonts/Font.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {

class FontData;
class FontHost;
class MemoryImage;
struct FontLayerSpec;

// A layer of the font data chosen for an image font, with the image its glyphs are cut from:
// the layer's own image, or a strip of scaled glyphs that the active layer owns.
class ActiveFontLayer
{
public:
    ActiveFontLayer() = default;
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer() = default;

    const FontLayerSpec* mLayer = nullptr;
    MemoryImage* mImage = nullptr;
    bool mOwnsImage = false;
    std::map<char16_t, IntRect> mGlyphRects;

private:
    std::unique_ptr<MemoryImage> mOwnedImage;
    friend class ImageFont;
};

// A font whose glyphs are cut from the images of a font descriptor's layers. It chooses its
// layers by point size and tags, scales them, measures with per-character widths and kerning,
// and draws every layer's glyphs in the order their draw-order values give across the string.
class ImageFont : public Font
{
public:
    ImageFont(FontHost* host, const std::string& descriptorPath);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int StringWidth(const std::u16string& text) override;
    int CharWidth(char16_t ch) override { return CharWidthKern(ch, 0); }
    int CharWidthKern(char16_t ch, char16_t previousChar) override;
    void DrawString(Graphics* g, int x, int y, const std::u16string& text, const ColorRgba& color,
                    const IntRect& clipRect) override
    {
        DrawStringEx(g, x, y, text, color, clipRect, nullptr, nullptr);
    }
    Font* Duplicate() override { return new ImageFont(*this); }

    virtual void Prepare();
    // As DrawString; also gives each glyph's rectangle and the advance of the whole text.
    virtual void DrawStringEx(Graphics* g, int x, int y, const std::u16string& text, const ColorRgba& color,
                              const IntRect& clipRect, std::vector<IntRect>* rects, int* width);
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize() const { return mPointSize; }
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize() const;
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    virtual bool HasTag(const std::string& tag) const;
    virtual std::u16string GetDefine(const std::u16string& name);
    virtual void EnsurePrepared();

    // The factor glyph quantities of the layer are multiplied by at this size and scale.
    double LayerFactor(const FontLayerSpec& layer) const;

    FontData* GetFontData() const { return mFontData; }
    const std::vector<std::unique_ptr<ActiveFontLayer>>& GetActiveLayers() const { return mActiveLayers; }

    FontData* mFontData = nullptr;
    int mPointSize = 0;
    std::vector<std::string> mTags;
    bool mActiveLayersValid = false;
    double mScale = 1.0;
    bool mForceWhite = false;

private:
    std::vector<std::unique_ptr<ActiveFontLayer>> mActiveLayers;
};

} // namespace Kesto
