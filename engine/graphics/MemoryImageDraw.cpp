// Software drawing of memory images: fills, lines, span fills, normal and additive blits, and
// the triangle paths into the software rasteriser.

#include "engine/core/Matrix3.h"
#include "engine/graphics/AdditiveBlend.h"
#include "engine/graphics/BlendRows.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelBlend.h"
#include "engine/graphics/SourcePixels.h"
#include "engine/raster/TriangleRaster.h"
#include "engine/raster/UnturnedPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Kesto {

using namespace PixelBlend;

namespace {

bool IsWhite(const ColorRgba& color)
{
    return color == ColorRgba::White;
}

} // namespace

// The rectangle is used as given, with no clipping, so it must already lie inside the image. An
// opaque colour goes to the solid fill and a partly transparent one is blended row by row. An
// empty rectangle or a colour of alpha 0 writes no pixel but still reaches MarkBitsChanged;
// without pixels the method leaves before it.
void MemoryImage::FillRect(const IntRect& rect, const ColorRgba& color, int)
{
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    const uint32_t c = color.ToArgb();
    const uint32_t ca = c >> 24;
    if (rect.mWidth > 0 && rect.mHeight > 0 && ca == 255) {
        // Pixels are stored row after row without padding, so the first one sits at mY * mWidth +
        // mX: in an image 100 wide, a rectangle at (5, 2) starts at index 205.
        BlendRows::SolidRect(bits + size_t(rect.mY) * size_t(mWidth) + size_t(rect.mX), size_t(mWidth),
                             rect.mWidth, rect.mHeight, c);
    } else if (rect.mWidth > 0 && rect.mHeight > 0 && ca != 0) {
        const size_t stride = size_t(mWidth);
        for (int y = 0; y < rect.mHeight; ++y) {
            uint32_t* row = bits + size_t(rect.mY + y) * stride + size_t(rect.mX);
            BlendRows::Fill(row, rect.mWidth, c);
        }
    }
    MarkBitsChanged();
}

// Overwrites with 0, which is black with alpha 0, rather than blending, so what was there is lost.
// As in FillRect, the rectangle is not clipped and has to lie inside the image.
void MemoryImage::ClearRect(const IntRect& rect)
{
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    if (rect.mWidth > 0) {
        for (int y = 0; y < rect.mHeight; ++y) {
            std::fill_n(bits + size_t(rect.mY + y) * size_t(mWidth) + size_t(rect.mX), rect.mWidth, 0u);
        }
    }
    MarkBitsChanged();
}

// Slanted lines are walked one pixel at a time along their longer axis with an integer error term
// that decides when to step along the shorter one. They accept draw modes 0 (normal) and 1
// (additive) and return untouched for others, while axis-parallel lines are filled whatever the
// mode. Nothing is clipped, so both ends must lie inside the image.
void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const ColorRgba& color, int drawMode)
{
    // Axis-parallel lines are rectangle fills, so they always blend normally.
    if (y1 == y2) {
        const int x = int(std::min(x1, x2));
        // Both ends belong to the line, hence the + 1. From x 2.3 to 5.7 the ends truncate to 2
        // and 5, giving a width of 4.
        FillRect(IntRect(x, int(y1), int(std::max(x1, x2)) - x + 1, 1), color, drawMode);
        return;
    }
    if (x1 == x2) {
        const int y = int(std::min(y1, y2));
        FillRect(IntRect(int(x1), y, 1, int(std::max(y1, y2)) - y + 1), color, drawMode);
        return;
    }
    if (drawMode != 0 && drawMode != 1) {
        return;
    }
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    const bool additive = drawMode == 1;
    const uint32_t r = uint32_t(color.mRed) & 0xFF;
    const uint32_t g = uint32_t(color.mGreen) & 0xFF;
    const uint32_t b = uint32_t(color.mBlue) & 0xFF;
    const uint32_t u = uint32_t(color.mAlpha) & 0xFF;
    // Indexed by the plain sum of two channels, which can reach 255 + 255 = 510, and read in place
    // of a comparison per channel.
    const uint8_t* clamp = mHost->GetAddClampTable();

    // The colour's contribution per channel, worked out once.
    uint32_t part[3];
    const uint32_t channels[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        if (additive) {
            // Additive strength is the channel scaled by alpha: 200 at alpha 128 gives 25600 / 255
            // = 100.
            part[i] = channels[i] * u / 255;
        } else if (u == 255) {
            // The rounding takes one off high values: 255 becomes 65152 >> 8 = 254, and 128
            // becomes 127, while 0 and 1 stay as they are.
            part[i] = (channels[i] * 255 + 127) >> 8;
        } else {
            // The colour is multiplied by alpha here, so the plotting step has just the
            // destination left to scale. A channel of 200 at alpha 128 gives 25728 >> 8 = 100, and
            // the second scaling keeps it at 100.
            const uint32_t premultiplied = (u * channels[i] + 128) >> 8;
            part[i] = (premultiplied * 255 + 127) >> 8;
        }
    }
    // Writes one pixel without a bounds check, relying on the walk below to stay between the
    // line's two ends.
    auto plot = [&](int px, int py) {
        uint32_t& d = bits[size_t(py) * size_t(mWidth) + size_t(px)];
        const uint32_t dc[3] = {(d >> 16) & 0xFF, (d >> 8) & 0xFF, d & 0xFF};
        uint32_t out[3];
        for (int i = 0; i < 3; ++i) {
            if (additive) {
                out[i] = clamp[dc[i] + part[i]];
            } else if (u == 255) {
                out[i] = part[i];
            } else {
                // With a part of 100 at alpha 128 over a destination channel of 60, this is 100 +
                // (7807 >> 8) = 130. The two rounding terms, 128 and 127, add up to less than 256,
                // so the result cannot pass 255 and spill into the neighbouring channel when the
                // pixel is packed.
                out[i] = part[i] + ((dc[i] * (256 - u) + 127) >> 8);
            }
        }
        // The plotted pixel becomes opaque in both modes, even where the destination was
        // transparent.
        d = 0xFF000000 | (out[0] << 16) | (out[1] << 8) | out[2];
    };

    // The comparison is strict, so an exact diagonal is walked along y.
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    // Walk along the major axis from the end with the smaller major coordinate.
    double major1 = xMajor ? x1 : y1;
    double minor1 = xMajor ? y1 : x1;
    double major2 = xMajor ? x2 : y2;
    double minor2 = xMajor ? y2 : x2;
    // Both coordinates of an end have to move together; the direction of the minor step is worked
    // out after this swap and depends on it.
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    const double a = std::fabs(minor2 - minor1);
    const double bLength = major2 - major1;
    const int minorStep = minor2 > minor1 ? 1 : -1;
    const int minorLow = int(std::min(minor1, minor2));
    const int minorHigh = int(std::max(minor1, minor2));
    // The error terms are doubled to stay in whole numbers. From (0, 0) to (4, 2), a is 2 and the
    // length 4, so twoA is 4, twoAMinusB 0 and stepBoth -4. The error then runs 0, 4, 0, 4, 0 and
    // the pixels are (0, 0), (1, 0), (2, 1), (3, 1), (4, 2).
    const int twoA = int(2 * a);
    const int twoAMinusB = int(2 * a - bLength);
    const int stepBoth = int(2 * (a - bLength));
    int e;
    if (additive) {
        e = twoAMinusB;
    } else {
        // A normal line takes account of where inside its pixel it starts; an additive one does
        // not. If the line above ran from minor 0.5 to 2.5, the error would start at 0.5 * 4 + 0 =
        // 2 and the first minor step would come right after the first pixel.
        const double fraction = minor1 - double(int(minor1));
        e = int(fraction * twoA + twoAMinusB);
    }
    int major = int(major1);
    int minor = int(minor1);
    const int majorEnd = int(major2);
    // The pixel is plotted before the error is tested, and the end is included, so both end
    // positions on the major axis can be drawn.
    while (major <= majorEnd) {
        if (xMajor) {
            plot(major, minor);
        } else {
            plot(minor, major);
        }
        if (e < 1) {
            e += twoA;
        } else {
            const int next = minor + minorStep;
            // Truncated error terms could carry the walk one step past the ends on the minor axis.
            // The line stops there instead, which also keeps plot inside the image when both ends
            // are inside it.
            if (next < minorLow || next > minorHigh) {
                break;
            }
            minor = next;
            e += stepBoth;
        }
        ++major;
    }
    MarkBitsChanged();
}

// Each step between the ends shares a weight of 255 between two neighbouring pixels, according to
// how far the line has moved from the first towards the second. Axis-parallel lines go to DrawLine
// with their mode; slanted ones are drawn in mode 0 alone. The ends must lie inside the image.
void MemoryImage::DrawLineAntiAliased(double x1, double y1, double x2, double y2, const ColorRgba& color,
                                      int drawMode)
{
    if (y1 == y2 || x1 == x2) {
        DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (drawMode != 0) {
        return;
    }
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    const uint32_t c = color.ToArgb();
    const uint32_t u = c >> 24;
    const uint16_t* table = AlphaWeightTable();
    auto blend = [&](int px, int py, uint32_t weight) {
        // Scales the weight by the colour's alpha. The + 1 lets the shift stand in for a division
        // by 255: alpha 127 turns a weight of 255 into 128 * 255 >> 8 = 127.
        if (u < 255) {
            weight = ((u + 1) * weight) >> 8;
        }
        uint32_t& d = bits[size_t(py) * size_t(mWidth) + size_t(px)];
        d = BlendFillPixel(table, d, c, weight);
    };

    // Walk from the upper end.
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int startX = int(x1);
    const int startY = int(y1);
    const int endX = int(x2);
    const int endY = int(y2);
    const int deltaX = endX - startX;
    const int deltaY = endY - startY;
    const bool xMajor = std::abs(deltaX) >= deltaY;
    const int xStep = deltaX < 0 ? -1 : 1;

    // The accumulator is the 16-bit fraction of the way to the next minor pixel. It starts from
    // the product of the start point's two fractions: 0.5 and 0.5 give 16384, so the first pixel
    // gets 255 - 64 = 191. Whole coordinates start at 0 with the full 255.
    uint32_t acc = uint32_t(int(std::fabs(y1 - double(startY)) * std::fabs(x1 - double(startX)) * 65536.0));
    // Minor movement per major step, in 65536ths of a pixel. For a line from (0, 0) to (4, 1) it
    // is 16384, so the inner steps give the lower pixel weights of 64, 128 and 192 and the upper
    // one 191, 127 and 63.
    const uint32_t increment = xMajor ? uint32_t(int(65536.0 * (y2 - y1) / std::fabs(x2 - x1)))
                                      : uint32_t(int(65536.0 * std::fabs(x2 - x1) / (y2 - y1)));
    const int majorLength = xMajor ? std::abs(deltaX) : deltaY;

    int x = startX;
    int y = startY;
    blend(x, y, 255 - ((acc >> 8) & 255));
    // The two end pixels are blended outside the loop, which is why it runs one time fewer than
    // the major length. When the truncated ends share a pixel it does not run.
    for (int i = 0; i < majorLength - 1; ++i) {
        acc += increment;
        // Passing 16 bits means the line has crossed into the next minor pixel; the whole part
        // becomes a step and the fraction is kept. On an exact diagonal with whole ends the
        // increment is 65536, so this happens at each step and the second pixel gets weight 0.
        if (acc > 0xFFFF) {
            if (xMajor) {
                ++y;
            } else {
                x += xStep;
            }
            acc &= 0xFFFF;
        }
        if (xMajor) {
            x += xStep;
        } else {
            ++y;
        }
        const uint32_t w = acc >> 8;
        blend(x, y, 255 - w);
        if (xMajor) {
            // The second pixel can fall just outside the image when the line runs along its edge,
            // so it is tested here, and on the left or right side for y-major lines. The first
            // pixel is not tested.
            if (y + 1 < mHeight) {
                blend(x, y + 1, w);
            }
        } else if (x + xStep >= 0 && x + xStep < mWidth) {
            blend(x + xStep, y, w);
        }
    }
    blend(endX, endY, 255 - (acc >> 8));
    MarkBitsChanged();
}

// Blends one colour through an 8-bit coverage map whose first byte belongs to image position
// (mapX, mapY). The spans are not clipped: they must lie inside both the image and the map.
void MemoryImage::FillScanLinesWithCoverage(const ScanSpan* spans, int spanCount, const ColorRgba& color, int,
                                            const uint8_t* coverage, int mapX, int mapY, int mapPitch, int)
{
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    const uint32_t c = color.ToArgb();
    const uint32_t ca = c >> 24;
    const uint16_t* table = AlphaWeightTable();
    for (int i = 0; i < spanCount; ++i) {
        const ScanSpan& span = spans[i];
        uint32_t* row = bits + size_t(span.y) * size_t(mWidth);
        // Shifts the map pointer so that image x indexes it directly. With mapX 10, mapY 5 and a
        // pitch of 16, a span at y 7 gets an offset of 2 * 16 - 10 = 22, and x 10 then reads byte
        // 32, the start of the map's third row. The signed type matters because the offset can be
        // negative.
        const uint8_t* map = coverage + (ptrdiff_t(span.y - mapY) * mapPitch - mapX);
        for (int x = span.x; x < span.x + span.width; ++x) {
            // Adding 1 lets full coverage keep the colour's whole alpha. Coverage 127 with alpha
            // 200 gives 200 * 128 >> 8 = 100, and coverage 0 gives 0.
            const uint32_t weight = (ca * (uint32_t(map[x]) + 1)) >> 8;
            row[x] = BlendFillPixel(table, row[x], c, weight);
        }
    }
    MarkBitsChanged();
}

namespace {

// Transparent runs at least this long are skipped whole; shorter ones are left to the row loop,
// whose groups of eight sort themselves faster than short runs can be walked.
constexpr int kLongRun = 32;

// Normal blit onto a destination known to be opaque, white colour: long transparent runs of the
// source's alpha-class table are skipped; everything between goes through one copy-or-blend row
// loop, which stores opaque groups as they are (as fast as a copy for runs of a sprite's size,
// without a copy call's start-up cost per run).
template <typename Rows>
void BlitOpaqueDestination(uint32_t* dst, size_t dstStride, const Rows& rows, const uint8_t* runLengths,
                           int sourceStride, int sx, int sy, int w, int h)
{
    for (int y = 0; y < h; ++y) {
        uint32_t* out = dst + size_t(y) * dstStride;
        const auto row = rows.Row(sy + y);
        // The run table has one entry per source pixel in the source's own layout, so it is offset
        // by the same sx and sy as the pixels.
        const uint8_t* runs = runLengths + ptrdiff_t(sy + y) * sourceStride + sx;
        if constexpr (std::is_same_v<Rows, DirectSourceRows>) {
            const uint32_t* in = rows.RowPointer(sy + y) + sx;
            // A leading transparent run is skipped whole.
            const int skip = in[0] >> 24 == 0 && runs[0] >= kLongRun ? std::min<int>(runs[0], w) : 0;
            BlendRows::CopyOrOverOpaque(out + skip, in + skip, w - skip);
        } else {
            int x = 0;
            while (x < w) {
                // At least one pixel is taken so the loop moves on even for an entry of 0, and the
                // run is cut at the rectangle's edge: an entry of 40 at x 10 with w 30 gives 20.
                // Runs too long for a byte entry continue on the next pass.
                const int run = std::min<int>(std::max<int>(runs[x], 1), w - x);
                // The first pixel's alpha picks the treatment of the whole run, which relies on a
                // run not mixing transparent, partial and opaque pixels. Partial runs may still
                // vary, so their blend reads the alpha pixel by pixel.
                const uint32_t alpha = row[sx + x] >> 24;
                if (alpha == 255) {
                    for (int i = 0; i < run; ++i) {
                        out[x + i] = row[sx + x + i];
                    }
                } else if (alpha != 0) {
                    for (int i = 0; i < run; ++i) {
                        const uint32_t s = row[sx + x + i];
                        out[x + i] = BlendOpaque(out[x + i], s, s >> 24);
                    }
                }
                x += run;
            }
        }
    }
}

// Handles destinations that may themselves be partly transparent, so the result's alpha has to be
// worked out too. Direct rows are handed over whole; other row kinds are read through their index
// operator one pixel at a time.
template <typename Rows>
void BlitNormalWhite(uint32_t* dst, size_t dstStride, const Rows& rows, int sx, int sy, int w, int h)
{
    const uint16_t* table = AlphaWeightTable();
    for (int y = 0; y < h; ++y) {
        uint32_t* out = dst + size_t(y) * dstStride;
        if constexpr (std::is_same_v<Rows, DirectSourceRows>) {
            BlendRows::Over(out, rows.RowPointer(sy + y) + sx, w);
            continue;
        }
        const auto row = rows.Row(sy + y);
        for (int x = 0; x < w; ++x) {
            const uint32_t s = row[sx + x];
            out[x] = BlendNormal(table, out[x], s, s >> 24);
        }
    }
}

// Multiplies the source by the colour, alpha included, and blends the result. The colour's
// components are not masked here, so they must be within 0 to 255 or they would spill between the
// packed channels.
template <typename Rows>
void BlitNormalColored(uint32_t* dst, size_t dstStride, const Rows& rows, int sx, int sy, int w, int h,
                       const ColorRgba& color)
{
    const uint16_t* table = AlphaWeightTable();
    const uint32_t r = uint32_t(color.mRed);
    const uint32_t g = uint32_t(color.mGreen);
    const uint32_t b = uint32_t(color.mBlue);
    const uint32_t ca = uint32_t(color.mAlpha);
    const bool grey = r == g && g == b;
    for (int y = 0; y < h; ++y) {
        uint32_t* out = dst + size_t(y) * dstStride;
        const auto row = rows.Row(sy + y);
        for (int x = 0; x < w; ++x) {
            const uint32_t s = row[sx + x];
            const uint32_t m = (s >> 24) * ca / 255;
            // Coverage 0 leaves the destination pixel as it is, its alpha included. Otherwise
            // source alpha 200 with colour alpha 128 gives a coverage of 100.
            if (m == 0) {
                continue;
            }
            const uint32_t d = out[x];
            const AlphaWeight aw = LookUpAlphaWeight(table, m, d >> 24);
            const uint32_t wt = aw.weight;
            const uint32_t inv = 256 - wt;
            uint32_t rgb;
            // With equal factors, red and blue can share one multiplication: each product fits in
            // 16 bits, and the masks drop the low bits of red that would otherwise run into blue.
            if (grey) {
                const uint32_t rb = (((((((s & 0x00FF00FF) * r) >> 8) & 0x00FF00FF) * wt) >> 8) +
                                     (((d & 0x00FF00FF) * inv) >> 8)) &
                                    0x00FF00FF;
                const uint32_t gg = ((((s & 0xFF00) * wt * r) >> 16) + (((d & 0xFF00) * inv) >> 8)) & 0xFF00;
                rgb = rb | gg;
            } else {
                // Red is shifted down between its two multiplications because 0xFF0000 times both
                // factors would not fit in 32 bits. Green and blue sit low enough to be multiplied
                // twice and shifted once.
                const uint32_t red =
                    (((((((s & 0xFF0000) * wt) >> 8) * r) >> 8)) + (((d & 0xFF0000) * inv) >> 8)) & 0xFF0000;
                const uint32_t green =
                    ((((s & 0xFF00) * wt * g) >> 16) + (((d & 0xFF00) * inv) >> 8)) & 0xFF00;
                const uint32_t blue = ((((s & 0xFF) * wt * b) >> 16) + (((d & 0xFF) * inv) >> 8)) & 0xFF;
                rgb = red | green | blue;
            }
            out[x] = (aw.alpha << 24) | rgb;
        }
    }
}

template <typename Rows>
void BlitAdditiveColored(uint32_t* dst, size_t dstStride, const Rows& rows, int sx, int sy, int w, int h,
                         const ColorRgba& color, bool sourceHasAlpha, const uint8_t* clamp)
{
    const uint32_t ca = uint32_t(color.mAlpha);
    // The colour's alpha is folded into its channels once, outside the loops: red 200 at alpha 128
    // becomes 100.
    const uint32_t kR = uint32_t(color.mRed) * ca / 255;
    const uint32_t kG = uint32_t(color.mGreen) * ca / 255;
    const uint32_t kB = uint32_t(color.mBlue) * ca / 255;
    for (int y = 0; y < h; ++y) {
        uint32_t* out = dst + size_t(y) * dstStride;
        const auto row = rows.Row(sy + y);
        for (int x = 0; x < w; ++x) {
            const uint32_t s = row[sx + x];
            const uint32_t d = out[x];
            const uint32_t rs = (s >> 16) & 0xFF, gs = (s >> 8) & 0xFF, bs = s & 0xFF;
            const uint32_t rd = (d >> 16) & 0xFF, gd = (d >> 8) & 0xFF, bd = d & 0xFF;
            uint32_t red, green, blue;
            if (sourceHasAlpha) {
                const uint32_t sa = s >> 24;
                red = clamp[rd + ((rs * kR * sa) >> 16)];
                green = clamp[gd + ((gs * kG * sa) >> 16)];
                // Blue drops its low bits between the multiplications, so it can come out one
                // lower than the other channels. A source value of 16 with factor 255 and alpha
                // 255 adds 14 here, where red adds 15.
                blue = clamp[bd + ((((bs * kB) >> 8) * sa) >> 8)];
            } else {
                red = clamp[rd + ((rs * kR) >> 8)];
                green = clamp[gd + ((gs * kG) >> 8)];
                blue = clamp[bd + ((bs * kB) >> 8)];
            }
            // Adding light leaves the destination's alpha as it was.
            out[x] = (d & 0xFF000000) | (red << 16) | (green << 8) | blue;
        }
    }
}

} // namespace

// Picks a row loop by draw mode, by whether the colour is white and by what the destination and
// source hold. The source is marked as drawn before the checks that may end the call. Neither
// rectangle is clipped: the area must fit inside both the source and this image.
void MemoryImage::Blit(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color,
                       int drawMode)
{
    if (source != nullptr) {
        source->mDrawn = true;
    }
    if (drawMode != 0 && drawMode != 1) {
        return;
    }
    SourcePixels src;
    if (!src.Load(source)) {
        return;
    }
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    const int w = sourceRect.mWidth;
    const int h = sourceRect.mHeight;
    const int sx = sourceRect.mX;
    const int sy = sourceRect.mY;
    if (w > 0 && h > 0) {
        uint32_t* dst = bits + size_t(y) * size_t(mWidth) + size_t(x);
        const size_t stride = size_t(mWidth);
        const bool white = IsWhite(color);
        if (drawMode == 0) {
            // Runs can be copied or skipped only if the destination has no alpha to combine, so
            // both of its transparency flags must be off.
            if (white && !mHasTrans && !mHasAlpha) {
                const uint8_t* runs = src.image->GetRunLengthAlpha();
                // Building the table may have built the source's pixels.
                if (runs != nullptr && src.Load(source)) {
                    src.Visit([&](const auto& rows) {
                        BlitOpaqueDestination(dst, stride, rows, runs, src.width, sx, sy, w, h);
                    });
                }
            } else if (white) {
                src.Visit([&](const auto& rows) { BlitNormalWhite(dst, stride, rows, sx, sy, w, h); });
            } else {
                src.Visit(
                    [&](const auto& rows) { BlitNormalColored(dst, stride, rows, sx, sy, w, h, color); });
            }
        } else {
            const uint8_t* clamp = mHost->GetAddClampTable();
            const bool sourceHasAlpha = src.image->mHasAlpha;
            // The additive run path needs a white colour, a source with alpha and pixels held
            // directly rather than through a palette. The source is loaded again after the table
            // is fetched, since that may have changed its pixels, and the palette is checked a
            // second time.
            const uint8_t* runs =
                white && sourceHasAlpha && src.palette == nullptr ? src.image->GetRunLengthAlpha() : nullptr;
            if (runs != nullptr && src.Load(source) && src.palette == nullptr) {
                // One offset serves both pixels and run table, as they share a layout: in a source
                // 64 wide, (3, 2) is entry 131.
                const size_t at = size_t(sy) * size_t(src.width) + size_t(sx);
                AddRectByRuns(dst, stride, src.pixels + at, size_t(src.width), runs + at, w, h, clamp);
            } else if (white) {
                src.Visit([&](const auto& rows) {
                    for (int row = 0; row < h; ++row) {
                        const auto in = rows.Row(sy + row);
                        uint32_t* out = dst + size_t(row) * stride;
                        if constexpr (std::is_same_v<std::decay_t<decltype(rows)>, DirectSourceRows>) {
                            AddRow(out, rows.RowPointer(sy + row) + sx, w, sourceHasAlpha, clamp);
                        } else {
                            for (int i = 0; i < w; ++i) {
                                out[i] = AddPixel(out[i], in[sx + i], sourceHasAlpha, clamp);
                            }
                        }
                    }
                });
            } else {
                src.Visit([&](const auto& rows) {
                    BlitAdditiveColored(dst, stride, rows, sx, sy, w, h, color, sourceHasAlpha, clamp);
                });
            }
        }
    }
    MarkBitsChanged();
}

void MemoryImage::BlitTransformed(Image* source, float x, float y, const Matrix3& matrix, const IntRect& clip,
                                  const ColorRgba& color, int drawMode, const IntRect& sourceRect,
                                  bool linearFilter, Image*, const IntRect&, const IntRect&, const Matrix3&)
{
    if (source != nullptr) {
        source->mDrawn = true;
    }
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    // The format without alpha is chosen when the flags are forced and both are off. An image that
    // merely has both flags off is still passed as 8888.
    const int format = mForcedFlags && !mHasTrans && !mHasAlpha ? kRasterFormat888 : kRasterFormat8888;
    // The triangles are cut to this image alone and written inside the clip: the clip changes
    // no pixel it lets through (a drawing painted in parts equals it painted at once).
    const IntRect image(0, 0, mWidth, mHeight);
    const IntRect written = clip.Intersection(image);
    // The raster code takes its pitch in bytes, hence four per pixel, whereas the loops above step
    // in pixels.
    BlitTransformedToBuffer(source, x, y, matrix, image, color, drawMode, sourceRect, bits, mWidth * 4, format,
                            linearFilter, &written);
    MarkBitsChanged();
}

// Expects three vertices per triangle. The last argument, blend, is handed on as the linear filter
// switch of BlitTrianglesToBuffer.
void MemoryImage::BlitTriangles(Image* source, const TriVertex* vertices, int triangleCount,
                                const IntRect& clip, const ColorRgba& color, int drawMode, float offsetX,
                                float offsetY, bool blend)
{
    if (source != nullptr) {
        source->mDrawn = true;
    }
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    const int format = mForcedFlags && !mHasTrans && !mHasAlpha ? kRasterFormat888 : kRasterFormat8888;
    const IntRect image(0, 0, mWidth, mHeight);
    const IntRect written = clip.Intersection(image);
    BlitTrianglesToBuffer(source, vertices, triangleCount, image, color, drawMode, bits, mWidth * 4, format,
                          offsetX, offsetY, blend, &written);
    MarkBitsChanged();
}

// Fills the texture from a memory image and returns false, leaving it untouched, for null, other
// image types or missing pixels. The texture borrows the pixel pointer, so it must not be used
// after the image is gone or its pixels are replaced.
bool MakeRasterTexture(Image* image, RasterTexture& texture)
{
    auto* memoryImage = dynamic_cast<MemoryImage*>(image);
    if (memoryImage == nullptr) {
        return false;
    }
    // Has to come before the flags are copied below, or the texture would carry outdated ones.
    memoryImage->UpdateTransparencyFlags();
    const uint32_t* pixels = memoryImage->GetPixels();
    if (pixels == nullptr) {
        return false;
    }
    texture.width = memoryImage->mWidth;
    texture.height = memoryImage->mHeight;
    texture.pixels = pixels;
    texture.hasTransparency = memoryImage->mHasTrans;
    texture.hasAlpha = memoryImage->mHasAlpha;
    return true;
}

void MemoryImage::BlitTransformedToBuffer(Image* source, float x, float y, const Matrix3& matrix,
                                          const IntRect& clip, const ColorRgba& color, int drawMode,
                                          const IntRect& sourceRect, void* bits, int pitch, int formatCode,
                                          bool linearFilter, const IntRect* written)
{
    RasterTexture texture;
    if (!MakeRasterTexture(source, texture)) {
        return;
    }
    const float imageW = float(texture.width);
    const float imageH = float(texture.height);
    const float rx = float(sourceRect.mX);
    const float ry = float(sourceRect.mY);
    const float rw = float(sourceRect.mWidth);
    const float rh = float(sourceRect.mHeight);
    // Corners are listed top left, top right, bottom left, bottom right, the order in which a
    // strip's two triangles cover the rectangle. The texture coordinates are fractions of the
    // whole image: a rectangle at x 16 and 32 wide in an image 64 wide runs from 0.25 to 0.75.
    const float corners[4][4] = {
        {0, 0, rx / imageW, ry / imageH},
        {rw, 0, (rx + rw) / imageW, ry / imageH},
        {0, rh, rx / imageW, (ry + rh) / imageH},
        {rw, rh, (rx + rw) / imageW, (ry + rh) / imageH},
    };
    TriVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        const KestoVector3 p = matrix.TransformVector(corners[i][0], corners[i][1], 1.0f);
        // Positions are moved back half a pixel for the raster code; the whole-pixel test below
        // adds the half again, so an unturned picture at x 10 has its corner at 9.5 and left at
        // 10.
        vertices[i].x = p.x + x - 0.5f;
        vertices[i].y = p.y + y - 0.5f;
        vertices[i].u = corners[i][2];
        vertices[i].v = corners[i][3];
        vertices[i].color = 0xFFFFFFFF;
    }
    // A picture moved by whole pixels alone draws its rows straight from its texel rows, each
    // pixel as the triangles draw it (places beyond this go to the triangles, which draw them
    // off any image anyway).
    constexpr float kWholePlaces = 1048576.0f;
    const bool unturned =
        matrix.m00 == 1.0f && matrix.m01 == 0.0f && matrix.m10 == 0.0f && matrix.m11 == 1.0f;
    const float left = vertices[0].x + 0.5f;
    const float top = vertices[0].y + 0.5f;
    // Besides a whole, non-negative place, the corners must still be exactly rw and rh apart,
    // which float rounding could upset. The row drawing is tried last, and if it declines, the
    // triangles below draw the picture.
    if (unturned && left >= 0.0f && top >= 0.0f && left < kWholePlaces && top < kWholePlaces &&
        left == std::floor(left) && top == std::floor(top) && vertices[1].x - vertices[0].x == rw &&
        vertices[2].y - vertices[0].y == rh && vertices[2].x == vertices[0].x &&
        vertices[3].x == vertices[1].x && vertices[1].y == vertices[0].y && vertices[3].y == vertices[2].y &&
        DrawUnturnedPicture(texture, sourceRect, int(left), int(top), color, clip, bits, pitch, formatCode,
                            linearFilter, written)) {
        return;
    }
    DrawTriangleStrip(vertices, 4, &texture, color, drawMode, clip, bits, pitch, formatCode, linearFilter,
                      false, written);
}

// A null source or one that is not a memory image draws untextured triangles. Clip and written are
// passed through separately to the strip drawing.
void MemoryImage::BlitTrianglesToBuffer(Image* source, const TriVertex* vertices, int triangleCount,
                                        const IntRect& clip, const ColorRgba& color, int drawMode, void* bits,
                                        int pitch, int formatCode, float offsetX, float offsetY,
                                        bool linearFilter, const IntRect* written)
{
    if (triangleCount <= 0) {
        return;
    }
    RasterTexture texture;
    const RasterTexture* texturePointer = nullptr;
    if (dynamic_cast<MemoryImage*>(source) != nullptr) {
        // A memory image whose pixels cannot be had draws nothing rather than untextured.
        if (!MakeRasterTexture(source, texture)) {
            return;
        }
        texturePointer = &texture;
    }
    for (int t = 0; t < triangleCount; ++t) {
        // Works on a copy so the offset does not alter the caller's vertices.
        TriVertex triangle[3];
        bool vertexColors = false;
        for (int i = 0; i < 3; ++i) {
            triangle[i] = vertices[t * 3 + i];
            triangle[i].x += offsetX;
            triangle[i].y += offsetY;
            // A vertex colour of 0 counts as none given. The choice is made per triangle, and a
            // single nonzero vertex turns vertex colours on for its whole triangle.
            vertexColors = vertexColors || triangle[i].color != 0;
        }
        DrawTriangleStrip(triangle, 3, texturePointer, color, drawMode, clip, bits, pitch, formatCode,
                          linearFilter, vertexColors, written);
    }
}

} // namespace Kesto
