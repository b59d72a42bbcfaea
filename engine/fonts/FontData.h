#pragma once

#include "engine/core/ColorRgba.h"
#include "engine/core/Rect.h"
#include "engine/fonts/DescParser.h"
#include "engine/graphics/SharedImage.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Kesto {

class FontData;
class FontHost;

struct GlyphRecord
{
    IntRect mImageRect;
    int mOffsetX = 0;
    int mOffsetY = 0;
    std::map<char16_t, int8_t> mKerning; // toward the following character
    int mWidth = 0;
    int mOrder = 0;
};

// One layer of an image font: its glyph image and glyph records, colour transform, metrics and
// the point sizes and tags it is used for.
struct FontLayerSpec
{
    explicit FontLayerSpec(FontData* owner) : mOwner(owner) {}

    // The glyph of ch, or a record of zeros.
    const GlyphRecord& Glyph(char16_t ch) const;

    FontData* mOwner;
    std::vector<std::string> mRequiredTags;
    std::vector<std::string> mExcludedTags;
    std::map<char16_t, GlyphRecord> mGlyphs;
    ColorRgba mColorMult{255, 255, 255, 255};
    ColorRgba mColorAdd{0, 0, 0, 0};
    SharedImageHandle mImage;
    int mDrawMode = -1;
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mSpacing = 0;
    int mMinPointSize = -1;
    int mMaxPointSize = -1;
    int mPointSize = 0;
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mDefaultHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;
};

// The contents of one font descriptor file, shared by the image fonts made from it (counted).
class FontData : public DescParser
{
public:
    FontData() = default;
    ~FontData() override;

    void AddRef() { ++mRefCount; }
    // Deletes the data when the count reaches 0.
    void Release();

    // Loads once: false (and no change) when already loaded; otherwise true, with mLoaded
    // telling whether every command succeeded.
    bool Load(FontHost* host, const std::string& path);
    // The layer named by a single token; reports "Undefined Layer" for an unknown name.
    bool GetLayer(const DataElement* value, FontLayerSpec** layer);

    bool Error(const std::u16string& message) override;
    bool HandleCommand(ListDataElement& command) override;

    bool mLoaded = false;
    int mRefCount = 0;
    FontHost* mHost = nullptr;
    int mDefaultPointSize = 0;
    std::list<FontLayerSpec> mLayers;
    std::map<std::string, FontLayerSpec*> mLayerNames;
    std::string mSourcePath;
    std::u16string mErrorPrefix;

private:
    bool AddLayer(const std::u16string& name, const FontLayerSpec& layer);
};

} // namespace Kesto
