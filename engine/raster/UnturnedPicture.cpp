#include "engine/raster/UnturnedPicture.h"

#include "engine/raster/DestinationFormats.h"
#include "engine/raster/TexelRuns.h"
#include "engine/raster/TriRasterTable.h"
#include "engine/raster/TriScanConverter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace Kesto {

namespace {

// Places and clip bounds below this keep the quad's half-pixel corners, and the sums clipping
// makes of them, exact in single precision.
constexpr int64_t kLargestPlace = int64_t(1) << 20;

// Textures up to this size keep each texel coordinate the strip carries (a float fraction of the
// texture's size, in 16.16) within a few hundredths of a texel of its whole value, so every
// sample of the triangles lies well inside the texel this path reads.
constexpr int kLargestTexture = 1 << 15;

// The pixels written, columns [left, right) of rows [top, bottom), and the texel under the
// first of them.
struct PictureRows
{
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    int64_t texelX = 0;
    int64_t texelY = 0;
};

// The rows through the converter member's own pixel stages: each span handed over as a run of
// samples at the centres of consecutive texels (which the triangles' samples lie within), or,
// with runs off, pixel by pixel.
template <class Dest, unsigned kFeatures>
void FillPictureRows(const PictureRows& rows, void* bits, uint32_t pitch, const TriTextureInfo& info,
                     const TriConstColor& color)
{
    using Pixel = typename Dest::Pixel;
    const TriScan::TexturedShader<Dest, kFeatures> shade(&info, &color, TexelRuns::Enabled());
    const size_t rowBytes = size_t(pitch / sizeof(Pixel)) * sizeof(Pixel);
    uint8_t* row = static_cast<uint8_t*>(bits) + ptrdiff_t(rowBytes) * rows.top;
    const int64_t count = rows.right - rows.left;
    const uint32_t step[2] = {0x10000u, 0u};
    for (int64_t r = rows.top; r < rows.bottom; ++r, row += rowBytes) {
        uint32_t q[2] = {uint32_t(rows.texelX << 16) + 0x8000u,
                         uint32_t((rows.texelY + (r - rows.top)) << 16) + 0x8000u};
        Pixel* pixel = reinterpret_cast<Pixel*>(row) + rows.left;
        if (shade.Run(pixel, q, step, count)) {
            continue;
        }
        for (int64_t n = 0; n < count; ++n, q[0] += 0x10000u) {
            shade(pixel + n, q);
        }
    }
}

template <class Dest>
void FillPictureRowsFor(bool blend, bool tint, const PictureRows& rows, void* bits, uint32_t pitch,
                        const TriTextureInfo& info, const TriConstColor& color)
{
    if (blend && tint) {
        FillPictureRows<Dest, kTriTextured | kTriBlend | kTriTint>(rows, bits, pitch, info, color);
    } else if (blend) {
        FillPictureRows<Dest, kTriTextured | kTriBlend>(rows, bits, pitch, info, color);
    } else if (tint) {
        FillPictureRows<Dest, kTriTextured | kTriTint>(rows, bits, pitch, info, color);
    } else {
        FillPictureRows<Dest, kTriTextured>(rows, bits, pitch, info, color);
    }
}

} // namespace

bool DrawUnturnedPicture(const RasterTexture& texture, const IntRect& source, int x, int y,
                         const ColorRgba& color, const IntRect& clip, void* bits, int pitch, int formatCode,
                         bool linearFilter, const IntRect* written)
{
    if (linearFilter || texture.pixels == nullptr || texture.width <= 0 || texture.height <= 0 ||
        texture.width > kLargestTexture || texture.height > kLargestTexture) {
        return false;
    }
    const int64_t width = source.mWidth;
    const int64_t height = source.mHeight;
    if (width <= 0 || height <= 0 || source.mX < 0 || source.mY < 0 || source.mX + width > texture.width ||
        source.mY + height > texture.height) {
        return false;
    }
    // The clip's bounds as the triangles are cut to them: its last column and row themselves.
    const int64_t clipLeft = clip.mX;
    const int64_t clipTop = clip.mY;
    const int64_t clipRight = int64_t(clip.mX) + clip.mWidth - 1;
    const int64_t clipBottom = int64_t(clip.mY) + clip.mHeight - 1;
    if (clipLeft < 0 || clipTop < 0 || clipRight >= kLargestPlace || clipBottom >= kLargestPlace) {
        return false;
    }
    // Within the clip, or past it by the half pixel of the corners' offset and no more.
    if (x < clipLeft || y < clipTop || x + width > clipRight + 1 || y + height > clipBottom + 1) {
        return false;
    }
    if (written != nullptr && written->IsEmpty()) {
        return true;
    }
    const bool tint = color != ColorRgba::White;
    const bool blend = texture.hasTransparency || texture.hasAlpha;
    if (TriRasterTableEntry(TriRasterSlot(true, blend, false, tint, false, formatCode)) == nullptr) {
        return true; // before the converters are filled in, triangles draw nothing
    }
    // A corner clipped onto the right (bottom) bound puts the edge on the last column (row),
    // which the fill rule leaves outside.
    PictureRows rows;
    rows.left = x;
    rows.top = y;
    rows.right = std::min<int64_t>(x + width, clipRight);
    rows.bottom = std::min<int64_t>(y + height, clipBottom);
    if (written != nullptr) {
        rows.left = std::max<int64_t>(rows.left, written->mX);
        rows.top = std::max<int64_t>(rows.top, written->mY);
        rows.right = std::min<int64_t>(rows.right, int64_t(written->mX) + written->mWidth);
        rows.bottom = std::min<int64_t>(rows.bottom, int64_t(written->mY) + written->mHeight);
    }
    if (rows.right <= rows.left || rows.bottom <= rows.top) {
        return true;
    }
    rows.texelX = source.mX + (rows.left - x);
    rows.texelY = source.mY + (rows.top - y);

    const TriTextureInfo info = MakeTriTextureInfo(texture);
    const TriConstColor constColor{std::clamp(color.mAlpha, 0, 255), std::clamp(color.mRed, 0, 255),
                                   std::clamp(color.mGreen, 0, 255), std::clamp(color.mBlue, 0, 255)};
    const auto pitchBytes = uint32_t(pitch);
    switch (formatCode) {
    case kRasterFormat888:
        FillPictureRowsFor<RasterDest::Rgb888>(blend, tint, rows, bits, pitchBytes, info, constColor);
        break;
    case kRasterFormat565:
        FillPictureRowsFor<RasterDest::Rgb565>(blend, tint, rows, bits, pitchBytes, info, constColor);
        break;
    case kRasterFormat555:
        FillPictureRowsFor<RasterDest::Rgb555>(blend, tint, rows, bits, pitchBytes, info, constColor);
        break;
    default:
        FillPictureRowsFor<RasterDest::Argb8888>(blend, tint, rows, bits, pitchBytes, info, constColor);
        break;
    }
    return true;
}

} // namespace Kesto
