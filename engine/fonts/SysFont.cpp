/*
 * Measures text with a platform font face and draws it by turning glyph coverage into an ARGB
 * image. Init opens the face and takes its metrics; a null face makes StringWidth return 0 and
 * DrawString do nothing. DrawString lists its coloured passes, renders coverage for each into a
 * map the size of the text, and blends them over white and over black. RecoverTextPixel turns each
 * such pair into colour and alpha, and the finished image goes to Graphics.
 */
#include "engine/fonts/SysFont.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/fonts/FontFace.h"

#include <algorithm>
#include <vector>

namespace Kesto {

namespace {

constexpr int kDotsPerInch = 96;

uint32_t Channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// One pixel under colour blended by the coverage, as a text renderer does.
uint32_t BlendCoveragePixel(uint32_t under, uint32_t coverage, const uint32_t source[3])
{
    // Adding 127 before the division by 255 rounds to nearest: 200 at coverage 128 over 0 gives
    // 25727 / 255 = 100. The result's top byte is zero.
    if (coverage == 0)
        return under;
    uint32_t result = 0;
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const uint32_t value = (source[c] * coverage + Channel(under, shift) * (255 - coverage) + 127) / 255;
        result |= value << shift;
    }
    return result;
}

// The order red, green, blue must match the shifts 16, 8, 0 in BlendCoveragePixel.
void SourceChannels(const ColorRgba& color, uint32_t source[3])
{
    source[0] = uint32_t(color.mRed) & 0xFF;
    source[1] = uint32_t(color.mGreen) & 0xFF;
    source[2] = uint32_t(color.mBlue) & 0xFF;
}

// Blends colour over every pixel of pixels by the coverage.
void BlendCoverage(std::vector<uint32_t>& pixels, const Platform::CoverageMap& map, const ColorRgba& color)
{
    // The map needs at least one coverage entry per pixel; DrawString sizes both to the same
    // count.
    uint32_t source[3];
    SourceChannels(color, source);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = BlendCoveragePixel(pixels[i], map.mCoverage[i], source);
}

} // namespace

// The less white and black differ, the more the text covers. A channel of 200 at coverage 128
// gives 227 over white and 100 over black: alpha is 100 - 227 + 255 = 128, and the colour is 100 *
// 255 / 128 = 199, one off through rounding down.
uint32_t RecoverTextPixel(uint32_t white, uint32_t black)
{
    const uint32_t p = white & 0xFFFFFF;
    const uint32_t q = black & 0xFFFFFF;
    if (p == q)
        return p | 0xFF000000;
    if (p == 0xFFFFFF && q == 0)
        return 0;
    uint32_t alpha = 255;
    uint32_t result = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        // The coverage seen through this channel, and the colour that gives.
        const int a = int(Channel(q, shift)) - int(Channel(p, shift)) + 255;
        const uint32_t value = a > 0 ? Channel(q, shift) * 255 / uint32_t(a) : 0;
        // Rounding over several passes can make the channels disagree on coverage, so the lowest
        // one becomes the alpha.
        alpha = std::min(alpha, uint32_t(std::max(a, 0)));
        result |= (value & 0xFF) << shift;
    }
    return (alpha << 24) | result;
}

int SysFont::PixelHeightForPointSize(int pointSize)
{
    // MulDiv: rounded to the nearest, halves away from zero.
    const long long product = (long long)pointSize * kDotsPerInch;
    // Half of the divisor 72, applied away from zero: 11 points give (1056 + 36) / 72 = 15, and
    // -11 gives -15.
    const long long half = 36;
    return int(product >= 0 ? (product + half) / 72 : (product - half) / 72);
}

SysFont::SysFont(KestoAppBase* app, const std::string& faceName, int pointSize, int /*charSet*/, bool bold,
                 bool italic, bool underline)
    : mApp(app)
{
    Init(faceName, pointSize, bold, italic, underline);
}

SysFont::SysFont(const std::string& faceName, int pointSize, bool bold, bool italic, bool underline)
{
    Init(faceName, pointSize, bold, italic, underline);
}

SysFont::SysFont(const SysFont& other) : Font(), mApp(other.mApp)
{
    // The face is held by a unique_ptr, so the copy opens its own from the same request.
    if (other.mFace)
        mFace = Platform::FontFace::Open(other.mFace->GetRequest());
    mHeight = other.mHeight;
    mAscent = other.mAscent;
}

// Defined here, where FontFace is a complete type, because the header only forward declares it and
// the unique_ptr must delete it.
SysFont::~SysFont() = default;

void SysFont::Init(const std::string& faceName, int pointSize, bool bold, bool italic, bool underline)
{
    Platform::FontFaceRequest request;
    request.mFaceName = faceName;
    request.mPixelHeight = PixelHeightForPointSize(pointSize);
    request.mBold = bold;
    request.mItalic = italic;
    request.mUnderline = underline;
    mFace = Platform::FontFace::Open(request);
    if (mFace) {
        mHeight = mFace->GetHeight();
        mAscent = mFace->GetAscent();
    }
}

int SysFont::StringWidth(const std::u16string& text)
{
    if (!mFace || text.empty())
        return 0;
    return mFace->MeasureWidth(text);
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::u16string& text, const ColorRgba& color,
                         const IntRect& /*clipRect*/)
{
    // No destination (the placeholder) or nothing to draw.
    if (!mFace || !g->mDestImage || g->mDestImage->GetWidth() <= 0 || g->mDestImage->GetHeight() <= 0)
        return;
    const int width = StringWidth(text);
    const int height = mHeight;
    if (width <= 0 || height <= 0 || !MemoryImage::IsSizeAllowed(width, height))
        return;

    struct Pass
    {
        int mX;
        int mY;
        ColorRgba mColor;
    };
    // Back to front: the shadow passes come first so that the text blends over them.
    std::vector<Pass> passes;
    if (mDrawShadow) {
        passes.push_back({1, 1, ColorRgba::Black});
        if (mSimulateBold)
            passes.push_back({2, 1, ColorRgba::Black});
    }
    passes.push_back({0, 0, color});
    if (mSimulateBold)
        passes.push_back({1, 0, color});

    const size_t count = size_t(width) * size_t(height);
    Platform::CoverageMap map;
    map.mWidth = width;
    map.mHeight = height;
    MemoryImage image;
    image.Create(width, height);
    uint32_t* pixels = image.GetPixels();
    if (!pixels)
        return;
    // Only true with both the shadow and the simulated bold off.
    if (passes.size() == 1) {
        // One colour over white and over black gives pixels that depend on the coverage
        // alone, so the recovered pixel is looked up once per coverage value.
        uint32_t source[3];
        SourceChannels(passes[0].mColor, source);
        uint32_t recovered[256];
        for (uint32_t c = 0; c < 256; ++c)
            recovered[c] =
                RecoverTextPixel(BlendCoveragePixel(0xFFFFFF, c, source), BlendCoveragePixel(0, c, source));
        map.mCoverage.assign(count, 0);
        mFace->Render(text, passes[0].mX, passes[0].mY, map);
        for (size_t i = 0; i < count; ++i)
            pixels[i] = recovered[map.mCoverage[i]];
    } else {
        // Passes may overlap with different coverages, so no single table fits. Both buffers take
        // the same passes in the same order, leaving the background as their only difference;
        // where a shadow alone covers fully, both become 0 and the pixel is opaque black.
        std::vector<uint32_t> overWhite(count, 0xFFFFFF);
        std::vector<uint32_t> overBlack(count, 0);
        for (const Pass& pass : passes) {
            // Cleared for every pass, so coverage from the previous offset is not blended again in
            // this colour.
            map.mCoverage.assign(count, 0);
            mFace->Render(text, pass.mX, pass.mY, map);
            BlendCoverage(overWhite, map, pass.mColor);
            BlendCoverage(overBlack, map, pass.mColor);
        }
        for (size_t i = 0; i < count; ++i)
            pixels[i] = RecoverTextPixel(overWhite[i], overBlack[i]);
    }
    image.MarkBitsChanged();
    // The y given is the baseline and the image starts one ascent above it: y 50 with ascent 12
    // puts its top at 38.
    g->DrawImage(&image, x, y - mAscent);
}

} // namespace Kesto
