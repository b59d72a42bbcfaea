/*
 * Measures and draws text with the layers of a font descriptor at a chosen point size, scale and
 * set of tags. Prepare picks the layers that fit and gives each a glyph image, scaled if needed;
 * setters only mark that choice stale, and the next measurement or drawing rebuilds it.
 * DrawStringEx first queues the glyphs of the whole string into buckets by order, then draws the
 * buckets from low to high, so a shadow layer can lie beneath all letters. The queue is shared by
 * all image fonts and guarded by one lock, while the descriptor data is shared by reference count.
 */
#include "engine/fonts/ImageFont.h"

#include "engine/core/CritSection.h"
#include "engine/core/StringUtils.h"
#include "engine/fonts/FontData.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>
#include <array>

namespace Kesto {

namespace {

// One glyph waiting to be drawn, linked into the bucket of its draw order.
struct GlyphEntry
{
    Image* mImage;
    int mX;
    int mY;
    IntRect mSourceRect;
    int mDrawMode;
    ColorRgba mColor;
    // Index in the pool of the next entry in the same bucket, or -1 at the end. An index stays
    // right when the pool grows and moves its entries; a pointer would not.
    int mNext;
};

constexpr int kBucketCount = 256;
constexpr size_t kInitialPoolSize = 4096;

// The drawing state every image font shares: glyph entries and the first and last entry of each
// order bucket. Used only under the lock. The pool starts at 4096 entries and grows for longer
// texts, so every glyph of a string is drawn.
struct DrawState
{
    CritSection mLock;
    std::vector<GlyphEntry> mPool;
    std::array<int, kBucketCount> mFirst;
    std::array<int, kBucketCount> mLast;

    DrawState() { mPool.reserve(kInitialPoolSize); }
};

// Created on first use, so a font drawn during static initialisation still finds it ready.
DrawState& SharedDrawState()
{
    static DrawState state;
    return state;
}

// The cast drops the fraction toward zero: 5 at 0.5 gives 2, and -5 gives -2.
int Scaled(int value, double factor)
{
    return int(double(value) * factor);
}

// Adds before scaling so that the fraction is dropped once: 1 and 1 at 0.5 give 1, whereas scaling
// each first would give 0. Adding as doubles also avoids integer overflow.
int ScaledSum(int a, int b, double factor)
{
    return int((double(a) + double(b)) * factor);
}

// Multiplies with 255 standing for 1, then adds: colour 200, multiplier 128 and adder 50 give 100
// + 50 = 150. Larger results stop at 255.
int ChannelTransform(int color, int multiplier, int adder)
{
    const int value = color * multiplier / 255 + adder;
    return value >= 255 ? 255 : value;
}

} // namespace

// A scaled strip is copied and mImage is pointed at the copy; otherwise it would dangle once the
// other font rebuilt its layers. An image borrowed from the descriptor layer stays shared.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mLayer(other.mLayer), mImage(other.mImage), mOwnsImage(other.mOwnsImage), mGlyphRects(other.mGlyphRects)
{
    if (other.mOwnedImage) {
        mOwnedImage = std::make_unique<MemoryImage>(*other.mOwnedImage);
        mImage = mOwnedImage.get();
    }
}

// Load comes first because the default point size is read from the descriptor. If it fails,
// Prepare finds nothing to do and the font stays usable but empty.
ImageFont::ImageFont(FontHost* host, const std::string& descriptorPath)
{
    mFontData = new FontData;
    mFontData->AddRef();
    mFontData->Load(host, descriptorPath);
    mPointSize = mFontData->mDefaultPointSize;
    Prepare();
    mActiveLayersValid = true;
}

// Shares the descriptor data and takes its own reference. Prepared layers are copied only when
// current; stale ones are left out, and the copy builds its own on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTags(other.mTags),
      mActiveLayersValid(other.mActiveLayersValid), mScale(other.mScale), mForceWhite(other.mForceWhite)
{
    mFontData->AddRef();
    if (mActiveLayersValid)
        for (const auto& layer : other.mActiveLayers)
            mActiveLayers.push_back(std::make_unique<ActiveFontLayer>(*layer));
}

ImageFont::~ImageFont()
{
    // The active layers point into the descriptor data, which Release may delete, so they go
    // first.
    mActiveLayers.clear();
    mFontData->Release();
}

// The factor from the layer's own pixels to the font's: point size 20 on a layer made for 10, at
// scale 1.5, gives 3. A layer with point size 0 follows the scale alone.
double ImageFont::LayerFactor(const FontLayerSpec& layer) const
{
    if (layer.mPointSize == 0)
        return mScale;
    return double(mPointSize) * mScale / double(layer.mPointSize);
}

// Rebuilds the active layers and the font metrics from nothing. With data that failed to load it
// returns early and leaves both untouched.
void ImageFont::Prepare()
{
    if (!mFontData->mLoaded)
        return;
    mActiveLayers.clear();
    mAscent = 0;
    mAscentPadding = 0;
    mHeight = 0;
    mLineSpacingOffset = 0;

    for (const FontLayerSpec& layer : mFontData->mLayers) {
        // A range of 10 to 12 leaves this layer out at size 13. A maximum of -1 sets no upper
        // limit, and the initial minimum of -1 lets through every size from -1 up.
        if (layer.mMinPointSize > mPointSize ||
            (layer.mMaxPointSize != -1 && mPointSize > layer.mMaxPointSize))
            continue;
        auto hasTag = [this](const std::string& tag) {
            return std::find(mTags.begin(), mTags.end(), tag) != mTags.end();
        };
        // A layer needs all its required tags and none of its excluded ones; empty lists exclude
        // nothing.
        if (!std::all_of(layer.mRequiredTags.begin(), layer.mRequiredTags.end(), hasTag) ||
            std::any_of(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), hasTag))
            continue;

        auto active = std::make_unique<ActiveFontLayer>();
        active->mLayer = &layer;
        const bool scaled = mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize);
        // Numerator and divisor stay apart so that multiplying comes first. With 1 over 49, a
        // value of 49 gives exactly 1, while multiplying by the rounded quotient falls just below
        // 1 and would be cut to 0.
        double s = mScale;
        double d = 1.0;
        if (layer.mPointSize != 0) {
            s = double(mPointSize) * mScale;
            d = double(layer.mPointSize);
        }
        auto scale = [s, d](int value) { return int(double(value) * s / d); };

        MemoryImage* layerImage = layer.mImage.GetImage();
        if (scaled) {
            // Lays the scaled glyphs side by side from x 0. Source widths 6 and 8 at factor 2
            // become 12 and 16, placed at 0 and 12 in a strip 28 wide. The rectangles come first
            // because the strip needs its full size before anything is drawn into it.
            int stripWidth = 0;
            int stripHeight = 0;
            for (const auto& [ch, glyph] : layer.mGlyphs) {
                const int w = scale(glyph.mImageRect.mWidth);
                const int h = scale(glyph.mImageRect.mHeight);
                active->mGlyphRects[ch] = IntRect(stripWidth, 0, w, h);
                stripWidth += w;
                stripHeight = std::max(stripHeight, h);
            }
            auto strip = std::make_unique<MemoryImage>();
            strip->Create(stripWidth, stripHeight);
            if (layerImage) {
                Graphics g(strip.get());
                for (const auto& [ch, glyph] : layer.mGlyphs)
                    g.DrawImage(layerImage, active->mGlyphRects[ch], glyph.mImageRect);
            }
            if (mForceWhite) {
                uint32_t* pixels = strip->GetPixels();
                const size_t count = size_t(strip->GetWidth()) * size_t(strip->GetHeight());
                // Sets the low 24 bits of each pixel and keeps the top 8. This comes before
                // Palettize so that the palette is made from the whitened pixels.
                for (size_t i = 0; pixels && i < count; ++i)
                    pixels[i] |= 0xFFFFFF;
                strip->MarkBitsChanged();
            }
            strip->Palettize();
            active->mOwnedImage = std::move(strip);
            active->mImage = active->mOwnedImage.get();
            active->mOwnsImage = true;
        } else {
            // At its own size the layer draws straight from the descriptor's image, which the
            // descriptor data keeps alive.
            active->mImage = layerImage;
            for (const auto& [ch, glyph] : layer.mGlyphs)
                active->mGlyphRects[ch] = glyph.mImageRect;
        }

        // Taken before this layer is added. The first layer sets padding and line offset directly,
        // because starting from 0 would spoil the comparison: the minimum of paddings 3 and 2
        // would come out as 0, and negative line offsets would never win the maximum.
        const bool first = mActiveLayers.empty();
        mAscent = std::max(mAscent, scale(layer.mAscent));
        mHeight = std::max(mHeight, scale(layer.mHeight != 0 ? layer.mHeight : layer.mDefaultHeight));
        const int padding = scale(layer.mAscentPadding);
        const int lineOffset = scale(layer.mLineSpacingOffset);
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? lineOffset : std::max(mLineSpacingOffset, lineOffset);
        mActiveLayers.push_back(std::move(active));
    }
}

void ImageFont::EnsurePrepared()
{
    if (mActiveLayersValid)
        return;
    Prepare();
    mActiveLayersValid = true;
}

// Only marks the layers stale, so several changes in a row cost one rebuild, at the next
// measurement or drawing.
void ImageFont::SetPointSize(int pointSize)
{
    mPointSize = pointSize;
    mActiveLayersValid = false;
}

void ImageFont::SetScale(double scale)
{
    mScale = scale;
    mActiveLayersValid = false;
}

int ImageFont::GetDefaultPointSize() const
{
    return mFontData->mDefaultPointSize;
}

// Stored in upper case to match the tags of the descriptor. A tag already present returns false
// and spares the rebuild.
bool ImageFont::AddTag(const std::string& tag)
{
    const std::string upper = ToUpper(tag);
    if (std::find(mTags.begin(), mTags.end(), upper) != mTags.end())
        return false;
    mTags.push_back(upper);
    mActiveLayersValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& tag)
{
    auto found = std::find(mTags.begin(), mTags.end(), ToUpper(tag));
    if (found == mTags.end())
        return false;
    mTags.erase(found);
    mActiveLayersValid = false;
    return true;
}

bool ImageFont::HasTag(const std::string& tag) const
{
    return std::find(mTags.begin(), mTags.end(), tag) != mTags.end();
}

std::u16string ImageFont::GetDefine(const std::u16string& name)
{
    const DataElement* define = mFontData->GetDefine(name);
    return define ? DescParser::DataElementToString(define) : std::u16string();
}

// The widest layer decides. Kerning is kept with the previous character, and spacing is added only
// when there is one: width 10, kerning -2 and spacing 1 give 9 at factor 1. The result is never
// below 0.
int ImageFont::CharWidthKern(char16_t ch, char16_t previousChar)
{
    EnsurePrepared();
    int width = 0;
    for (const auto& active : mActiveLayers) {
        const FontLayerSpec& layer = *active->mLayer;
        const double m = LayerFactor(layer);
        int value = Scaled(layer.Glyph(ch).mWidth, m);
        if (previousChar != 0) {
            const auto& kerning = layer.Glyph(previousChar).mKerning;
            auto found = kerning.find(ch);
            value += ScaledSum(found == kerning.end() ? 0 : found->second, layer.mSpacing, m);
        }
        width = std::max(width, value);
    }
    return width;
}

// Passes each character with the one before it, so two characters of width 10 with kerning -2
// measure 18 at factor 1 without spacing.
int ImageFont::StringWidth(const std::u16string& text)
{
    int width = 0;
    char16_t previous = 0;
    for (char16_t ch : text) {
        width += CharWidthKern(ch, previous);
        previous = ch;
    }
    return width;
}

void ImageFont::DrawStringEx(Graphics* g, int x, int y, const std::u16string& text, const ColorRgba& color,
                             const IntRect& /*clipRect*/, std::vector<IntRect>* rects, int* width)
{
    DrawState& state = SharedDrawState();
    // Held until the last glyph is drawn, since the pool and buckets are read up to the end.
    CritSectionGuard guard(state.mLock);
    // Bucket heads left from an earlier string would index into the emptied pool. Clearing the
    // pool keeps its memory for the next string.
    state.mFirst.fill(-1);
    state.mLast.fill(-1);
    state.mPool.clear();
    if (rects)
        rects->clear();
    if (!mFontData->mLoaded) {
        if (width)
            *width = 0;
        return;
    }

    EnsurePrepared();
    const bool wasColorizing = g->GetColorizeImages();
    // Lets the colour set for each glyph tint its image; the caller's setting is put back at the
    // end.
    g->SetColorizeImages(true);

    int pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        // Kerning looks ahead here, where CharWidthKern looks back. The 0 after the last character
        // means no kerning or spacing follows it.
        const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
        // Starts at the pen, so strongly negative kerning can hold the pen still but not move it
        // back.
        int furthest = pen;
        for (const auto& active : mActiveLayers) {
            const FontLayerSpec& layer = *active->mLayer;
            const GlyphRecord& glyph = layer.Glyph(ch);
            const double m = LayerFactor(layer);
            const int gx = pen + ScaledSum(glyph.mOffsetX, layer.mOffsetX, m);
            // Turns the baseline into the top of the glyph; offsets move it down. With y 100,
            // ascent 12, layer offset 1 and glyph offset 2 at factor 1, the top is 100 - 9 = 91.
            const int gy = y - int((double(layer.mAscent) - layer.mOffsetY - glyph.mOffsetY) * m);
            const int advance = Scaled(glyph.mWidth, m);
            int kern = 0;
            if (next != 0) {
                auto found = glyph.mKerning.find(next);
                kern = ScaledSum(found == glyph.mKerning.end() ? 0 : found->second, layer.mSpacing, m);
            }
            const ColorRgba glyphColor(
                ChannelTransform(color.mRed, layer.mColorMult.mRed, layer.mColorAdd.mRed),
                ChannelTransform(color.mGreen, layer.mColorMult.mGreen, layer.mColorAdd.mGreen),
                ChannelTransform(color.mBlue, layer.mColorMult.mBlue, layer.mColorAdd.mBlue),
                ChannelTransform(color.mAlpha, layer.mColorMult.mAlpha, layer.mColorAdd.mAlpha));
            // Order 0 lands in bucket 128, which leaves room for negative orders. Sums outside
            // -128 to 127 share the first or last bucket.
            const int bucket = std::clamp(glyph.mOrder + layer.mBaseOrder + 128, 0, kBucketCount - 1);

            auto rect = active->mGlyphRects.find(ch);
            const IntRect source = rect == active->mGlyphRects.end() ? IntRect() : rect->second;
            const int index = int(state.mPool.size());
            state.mPool.push_back({active->mImage, gx, gy, source, layer.mDrawMode, glyphColor, -1});
            // Appending at the tail keeps glyphs of equal order in text order and, within a
            // character, in layer order.
            if (state.mLast[size_t(bucket)] < 0)
                state.mFirst[size_t(bucket)] = index;
            else
                state.mPool[size_t(state.mLast[size_t(bucket)])].mNext = index;
            state.mLast[size_t(bucket)] = index;

            // Adds one rectangle per active layer for each character, so the list can be longer
            // than the text. A character missing from a layer adds an empty one.
            if (rects)
                rects->push_back(IntRect(gx, gy, source.mWidth, source.mHeight));
            furthest = std::max(furthest, pen + advance + kern);
        }
        pen = furthest;
    }
    if (width)
        *width = pen - x;

    const ColorRgba previousColor = g->GetColor();
    for (int bucket = 0; bucket < kBucketCount; ++bucket) {
        for (int index = state.mFirst[size_t(bucket)]; index >= 0; index = state.mPool[size_t(index)].mNext) {
            const GlyphEntry& entry = state.mPool[size_t(index)];
            // Restored after each glyph, so a layer with mode -1 gets the caller's mode and not
            // that of the glyph before it.
            const int previousMode = g->GetDrawMode();
            if (entry.mDrawMode != -1)
                g->SetDrawMode(entry.mDrawMode);
            g->SetColor(entry.mColor);
            if (entry.mImage)
                g->DrawImage(entry.mImage, entry.mX, entry.mY, entry.mSourceRect);
            g->SetDrawMode(previousMode);
        }
    }
    g->SetColor(previousColor);
    g->SetColorizeImages(wasColorizing);
}

} // namespace Kesto
