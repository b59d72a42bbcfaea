// The resampling blits of memory images: rotated (bilinear, inverse-mapped in 16.16 fixed
// point) and stretched (nearest pixel, or a separable area and linear filter). Unlike the
// plain blits they clip against the clip rectangle they are given.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KESTO_WIDE_ROWS 1
#endif

#include "engine/graphics/BlendRows.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/PixelBlend.h"
#include "engine/graphics/SourcePixels.h"

namespace Kesto {

using namespace PixelBlend;

namespace {

// A source rectangle must lie wholly inside its image: the loops below read every pixel of it.
bool SourceRectInside(const IntRect& rect, int width, int height)
{
    return rect.mX >= 0 && rect.mY >= 0 && rect.mWidth >= 0 && rect.mHeight >= 0 &&
           int64_t(rect.mX) + rect.mWidth <= width && int64_t(rect.mY) + rect.mHeight <= height;
}

} // namespace

void MemoryImage::BlitAtFloat(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                              const ColorRgba& color, int drawMode)
{
    BlitRotated(source, x, y, sourceRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

bool MemoryImage::RotatedBounds(float x, float y, const IntRect& sourceRect, const IntRect& clip,
                                double angle, RealRect& area, float centerX, float centerY)
{
    const float radians = float(angle);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float w = float(sourceRect.mWidth);
    const float h = float(sourceRect.mHeight);
    const float corners[4][2] = {
        {-centerX, -centerY}, {w - centerX, -centerY}, {w - centerX, h - centerY}, {-centerX, h - centerY}};
    double minX = 10000000.0, minY = 10000000.0, maxX = -10000000.0, maxY = -10000000.0;
    for (const auto& corner : corners) {
        const double px = x + centerX + corner[0] * c + corner[1] * s;
        const double py = y + centerY - corner[0] * s + corner[1] * c;
        minX = std::min(minX, px);
        minY = std::min(minY, py);
        maxX = std::max(maxX, px);
        maxY = std::max(maxY, py);
    }
    area = RealRect(minX, minY, maxX - minX, maxY - minY)
               .Intersection(RealRect(clip.mX, clip.mY, clip.mWidth, clip.mHeight));
    return area.mWidth > 0 && area.mHeight > 0;
}

namespace {

struct RotateParams
{
    uint32_t* dst;
    int dstWidth;
    int rectX, rectY;
    int rectW, rectH;
    int x0, y0;
    double areaW, areaH;
    IntRect clip; // the pixels written, of those the whole rotated blit covers
    float cosA, sinA;
    float x, y, centerX, centerY;
    const ColorRgba* color;
    bool white;
    bool additive;
    const uint8_t* clamp;
};

// Narrows a row's column range to the samples whose 2x2 neighbourhood lies inside the source
// rectangle; false when the row has none.
bool NarrowColumns(int64_t start, int64_t step, int size, int64_t& first, int64_t& last)
{
    const int64_t limit = int64_t(size) * 65536;
    if (step <= -1) {
        if ((start >> 16) < 0) {
            return false;
        }
        first = std::max(first, (limit - start - 0x27FFF) / step);
        last = std::min(last, (0x7FFF - start) / step);
    } else if (step >= 1) {
        if ((start >> 16) >= size - 1) {
            return false;
        }
        first = std::max(first, (0x10000 - start) / step);
        last = std::min(last, (limit - start - 0x17FFF) / step);
    } else if (start < 0 || start >= int64_t(size - 1) * 65536) {
        return false;
    }
    return first <= last;
}

template <typename Rows> void RotateRows(const RotateParams& p, const Rows& rows)
{
    const int64_t su = int64_t(p.cosA * 65536.0f);
    const int64_t sv = int64_t(p.sinA * 65536.0f);
    const uint32_t ca = uint32_t(p.color->mAlpha);
    const uint32_t cr = uint32_t(p.color->mRed), cg = uint32_t(p.color->mGreen),
                   cb = uint32_t(p.color->mBlue);
    const uint32_t kR = cr * ca / 255, kG = cg * ca / 255, kB = cb * ca / 255;
    const int lastColumn = int(p.areaW - 1);
    const uint8_t* T = p.clamp;

    for (int row = 0; row < p.areaH; ++row) {
        const int destY = p.y0 + row;
        if (destY < p.clip.mY || destY >= p.clip.mY + p.clip.mHeight) {
            continue;
        }
        const float dx = float(float(p.x0) - p.centerX - p.x);
        const float dy = float(float(destY) - p.centerY - p.y);
        const int64_t uStart = int64_t(65536.0 * double(p.cosA * dx - p.sinA * dy + p.centerX));
        const int64_t vStart = int64_t(65536.0 * double(p.sinA * dx + p.cosA * dy + p.centerY));
        int64_t first = std::max(0, p.clip.mX - p.x0);
        int64_t last = std::min(lastColumn, p.clip.mX + p.clip.mWidth - 1 - p.x0);
        if (!NarrowColumns(uStart, su, p.rectW, first, last)) {
            continue;
        }
        if (sv <= -1) {
            if ((vStart >> 16) < 0) {
                continue;
            }
            first = std::max(first, (int64_t(p.rectH) * 65536 - vStart - 0x27FFF) / sv);
            last = std::min(last, -(vStart / sv));
        } else if (sv >= 1) {
            if ((vStart >> 16) >= p.rectH - 1) {
                continue;
            }
            first = std::max(first, (0x10000 - vStart) / sv);
            last = std::min(last, (int64_t(p.rectH) * 65536 - vStart - 0x17FFF) / sv);
        } else if (vStart < 0 || vStart >= int64_t(p.rectH - 1) * 65536) {
            continue;
        }
        if (first > last) {
            continue;
        }

        uint32_t* out = p.dst + size_t(destY) * size_t(p.dstWidth) + size_t(p.x0);
        for (int64_t j = first; j <= last; ++j) {
            const int64_t u = uStart + j * su;
            const int64_t v = vStart + j * sv;
            const int px = int(u >> 16);
            const int py = int(v >> 16);
            const auto top = rows.Row(p.rectY + py);
            const auto bottom = rows.Row(p.rectY + py + 1);
            const uint32_t s00 = top[p.rectX + px], s10 = top[p.rectX + px + 1];
            const uint32_t s01 = bottom[p.rectX + px], s11 = bottom[p.rectX + px + 1];
            const uint32_t fx = (uint32_t(u) & 0xFFFE) + 1;
            const uint32_t fy = (uint32_t(v) & 0xFFFE) + 1;
            const uint32_t w00 = ((0x10000 - fx) * (0x10000 - fy)) >> 16;
            const uint32_t w10 = (fx * (0x10000 - fy)) >> 16;
            const uint32_t w01 = ((0x10000 - fx) * fy) >> 16;
            const uint32_t w11 = (fx * fy) >> 16;
            uint32_t c00 = (w00 * (s00 >> 24)) >> 16;
            uint32_t c10 = (w10 * (s10 >> 24)) >> 16;
            uint32_t c01 = (w01 * (s01 >> 24)) >> 16;
            uint32_t c11 = (w11 * (s11 >> 24)) >> 16;
            if (!p.white && !p.additive) {
                c00 = (c00 * ca) >> 8;
                c10 = (c10 * ca) >> 8;
                c01 = (c01 * ca) >> 8;
                c11 = (c11 * ca) >> 8;
            }
            const uint32_t total = c00 + c10 + c01 + c11;
            if (total == 0) {
                continue;
            }
            auto sum = [&](int shift) {
                return ((s00 >> shift) & 0xFF) * c00 + ((s10 >> shift) & 0xFF) * c10 +
                       ((s01 >> shift) & 0xFF) * c01 + ((s11 >> shift) & 0xFF) * c11;
            };
            const uint32_t sumR = sum(16), sumG = sum(8), sumB = sum(0);
            uint32_t& d = out[j];
            const uint32_t rd = (d >> 16) & 0xFF, gd = (d >> 8) & 0xFF, bd = d & 0xFF;
            if (p.additive) {
                uint32_t red, green, blue;
                if (p.white) {
                    red = T[rd + (sumR >> 8)];
                    green = T[gd + (sumG >> 8)];
                    blue = T[bd + (sumB >> 8)];
                } else {
                    red = T[rd + (((sumR >> 8) * kR) >> 8)];
                    green = T[gd + ((sumG * kG) >> 16)];
                    blue = T[bd + ((sumB * kB) >> 16)];
                }
                d = (d & 0xFF000000) | (red << 16) | (green << 8) | blue;
                continue;
            }
            // The channel sums scaled back to 8 bits, modulated by the colour when there is one.
            uint32_t red = sumR >> 8, green = sumG >> 8, blue = sumB >> 8;
            if (!p.white) {
                red = (red * (cr + 1)) >> 8;
                green = (green * (cg + 1)) >> 8;
                blue = (blue * (cb + 1)) >> 8;
            }
            if (total > 250) {
                d = 0xFF000000 | (red << 16) | (green << 8) | blue;
                continue;
            }
            const uint32_t da = d >> 24;
            const uint32_t k = 256 - total;
            const uint32_t t = ((256 - da) * k) >> 8;
            const uint32_t m = 256 - t;
            auto mix = [&](uint32_t dc, uint32_t sc) {
                return ((((dc * da) >> 8) * k + (sc << 8)) / m) & 0xFF;
            };
            d = ((m - 1) << 24) | (mix(rd, red) << 16) | (mix(gd, green) << 8) | mix(bd, blue);
        }
    }
}

} // namespace

void MemoryImage::BlitRotated(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                              const ColorRgba& color, int drawMode, double angle, float centerX,
                              float centerY)
{
    if (source != nullptr) {
        source->mDrawn = true;
    }
    SourcePixels src;
    if (!src.Load(source) || !SourceRectInside(sourceRect, src.width, src.height)) {
        return;
    }
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    RealRect area;
    RealRect clipped;
    // The clip may reach outside this image; the blit never does. The rows and columns walked
    // are those of the blit clipped to the image alone, so every pixel's source position is the
    // same whatever the clip, which only picks the pixels written: a blit painted in parts
    // equals the blit painted at once.
    const IntRect image(0, 0, mWidth, mHeight);
    const IntRect inside = clip.Intersection(image);
    if (RotatedBounds(x, y, sourceRect, image, angle, area, centerX, centerY) &&
        RotatedBounds(x, y, sourceRect, inside, angle, clipped, centerX, centerY)) {
        const float radians = float(angle);
        RotateParams p{};
        p.dst = bits;
        p.dstWidth = mWidth;
        p.rectX = sourceRect.mX;
        p.rectY = sourceRect.mY;
        p.rectW = sourceRect.mWidth;
        p.rectH = sourceRect.mHeight;
        p.x0 = int(area.mX);
        p.y0 = int(area.mY);
        p.areaW = area.mWidth;
        p.areaH = area.mHeight;
        p.clip = inside;
        p.cosA = std::cos(radians);
        p.sinA = std::sin(radians);
        p.x = x;
        p.y = y;
        p.centerX = centerX;
        p.centerY = centerY;
        p.color = &color;
        p.white = color == ColorRgba::White;
        p.additive = drawMode != 0;
        p.clamp = mHost->GetAddClampTable();
        src.Visit([&](const auto& rows) { RotateRows(p, rows); });
    }
    MarkBitsChanged();
}

bool MemoryImage::ClipStretch(const IntRect& sourceRect, const IntRect& clip, const IntRect& destRect,
                              RealRect& sourceArea, IntRect& clippedDest)
{
    clippedDest = destRect.Intersection(clip);
    if (destRect.mWidth <= 0 || destRect.mHeight <= 0) {
        return false;
    }
    const double sx = double(sourceRect.mWidth) / destRect.mWidth;
    const double sy = double(sourceRect.mHeight) / destRect.mHeight;
    sourceArea.mX = sourceRect.mX + sx * (clippedDest.mX - destRect.mX);
    sourceArea.mY = sourceRect.mY + sy * (clippedDest.mY - destRect.mY);
    sourceArea.mWidth = sourceRect.mWidth + sx * (clippedDest.mWidth - destRect.mWidth);
    sourceArea.mHeight = sourceRect.mHeight + sy * (clippedDest.mHeight - destRect.mHeight);
    return sourceArea.mWidth > 0 && sourceArea.mHeight > 0;
}

namespace {

// The colour-modulated normal blend of source pixel s over d, as the colourised blits have it;
// d unchanged where the modulated coverage is 0.
struct ColoredBlend
{
    explicit ColoredBlend(const ColorRgba& color)
        : table(AlphaWeightTable()), r(uint32_t(color.mRed)), g(uint32_t(color.mGreen)),
          b(uint32_t(color.mBlue)), ca(uint32_t(color.mAlpha)), grey(r == g && g == b)
    {}

    uint32_t operator()(uint32_t d, uint32_t s) const
    {
        const uint32_t m = (s >> 24) * ca / 255;
        if (m == 0) {
            return d;
        }
        const AlphaWeight aw = LookUpAlphaWeight(table, m, d >> 24);
        const uint32_t wt = aw.weight, inv = 256 - wt;
        uint32_t rgb;
        if (grey) {
            const uint32_t rb = (((((((s & 0x00FF00FF) * r) >> 8) & 0x00FF00FF) * wt) >> 8) +
                                 (((d & 0x00FF00FF) * inv) >> 8)) &
                                0x00FF00FF;
            const uint32_t gg = ((((s & 0xFF00) * wt * r) >> 16) + (((d & 0xFF00) * inv) >> 8)) & 0xFF00;
            rgb = rb | gg;
        } else {
            const uint32_t red =
                ((((((s & 0xFF0000) * wt) >> 8) * r) >> 8) + (((d & 0xFF0000) * inv) >> 8)) & 0xFF0000;
            const uint32_t green = ((((s & 0xFF00) * wt * g) >> 16) + (((d & 0xFF00) * inv) >> 8)) & 0xFF00;
            const uint32_t blue = ((((s & 0xFF) * wt * b) >> 16) + (((d & 0xFF) * inv) >> 8)) & 0xFF;
            rgb = red | green | blue;
        }
        return (aw.alpha << 24) | rgb;
    }

    const uint16_t* table;
    uint32_t r, g, b, ca;
    bool grey;
};

// Nearest-pixel stretch of area onto whole, writing only the pixels inside dest (a part of
// whole): each pixel's source is found from the whole stretch, so a clip only decides which
// pixels are written. The colour modulates as in the normal blit.
template <typename Rows>
void StretchNearest(uint32_t* dst, int dstWidth, const Rows& rows, const RealRect& area, const IntRect& whole,
                    const IntRect& dest, int sourceWidth, int sourceHeight, const ColorRgba& color)
{
    const double xs = area.mWidth / whole.mWidth;
    const double ys = area.mHeight / whole.mHeight;
    const int skipX = dest.mX - whole.mX;
    const int skipY = dest.mY - whole.mY;
    std::vector<int> columns(size_t(dest.mWidth));
    for (int j = 0; j < dest.mWidth; ++j) {
        columns[size_t(j)] = std::min(int(area.mX + (skipX + j) * xs), sourceWidth - 1);
    }
    const uint16_t* table = AlphaWeightTable();
    const bool white = color == ColorRgba::White;
    const ColoredBlend colored(color);
    for (int i = 0; i < dest.mHeight; ++i) {
        const auto row = rows.Row(std::min(int(area.mY + (skipY + i) * ys), sourceHeight - 1));
        uint32_t* out = dst + size_t(dest.mY + i) * size_t(dstWidth) + size_t(dest.mX);
        for (int j = 0; j < dest.mWidth; ++j) {
            const uint32_t s = row[columns[size_t(j)]];
            out[j] = white ? BlendNormal(table, out[j], s, s >> 24) : colored(out[j], s);
        }
    }
}

// The nearest-pixel stretch that keeps the size: destination pixel (x, y) of dest takes the
// source pixel at the same offset from (sx, sy), so whole rows blend as they stand.
template <typename Rows>
void BlitRowsUnscaled(uint32_t* dst, int dstWidth, const Rows& rows, int sx, int sy, const IntRect& dest,
                      const ColorRgba& color)
{
    const bool white = color == ColorRgba::White;
    const ColoredBlend colored(color);
    for (int i = 0; i < dest.mHeight; ++i) {
        uint32_t* out = dst + size_t(dest.mY + i) * size_t(dstWidth) + size_t(dest.mX);
        if constexpr (std::is_same_v<Rows, DirectSourceRows>) {
            const uint32_t* in = rows.RowPointer(sy + i) + sx;
            if (white) {
                BlendRows::Over(out, in, dest.mWidth);
            } else {
                for (int j = 0; j < dest.mWidth; ++j) {
                    out[j] = colored(out[j], in[j]);
                }
            }
        } else {
            const auto row = rows.Row(sy + i);
            const uint16_t* table = AlphaWeightTable();
            for (int j = 0; j < dest.mWidth; ++j) {
                const uint32_t s = row[sx + j];
                out[j] = white ? BlendNormal(table, out[j], s, s >> 24) : colored(out[j], s);
            }
        }
    }
}

// Four channel sums in pixel byte order (blue, green, red, alpha). The sums are whole numbers
// below 2^24 (255 x 257 x 256 at most), so single floats hold them exactly and the vector unit
// can do the multiply-adds.
struct alignas(16) Accumulator
{
    float sums[4] = {};

    void Add(uint32_t pixel, float weight)
    {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_cvtsi32_si128(int(pixel));
        const __m128 channels = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
        _mm_store_ps(sums, _mm_add_ps(_mm_load_ps(sums), _mm_mul_ps(channels, _mm_set1_ps(weight))));
#else
        for (int c = 0; c < 4; ++c) {
            sums[c] += float((pixel >> (8 * c)) & 0xFF) * weight;
        }
#endif
    }
};

static_assert(sizeof(Accumulator) == 16, "a row of accumulators is a row of channel sums");

// A row of accumulators read as one row of floats, four a cell: the wide loops step through a
// whole row's sums, past the end of the first cell's own array.
inline float* RowSums(Accumulator* row)
{
    return reinterpret_cast<float*>(row);
}

inline const float* RowSums(const Accumulator* row)
{
    return reinterpret_cast<const float*>(row);
}

struct Tap
{
    int column;
    int cell;
    float weight;
};

struct ColumnTap
{
    int column;
    float weight;
};

struct RowTap
{
    int destRow;
    int row;
    float weight;
};

// Working storage of the filtered stretch, kept between calls so a stretch allocates nothing
// once the buffers have grown to its size.
struct StretchBuffers
{
    std::vector<Accumulator> horizontal;
    std::vector<Accumulator> line;
    std::vector<Accumulator> channels;
    std::vector<Accumulator> columns;
};

StretchBuffers& StretchScratch()
{
    thread_local StretchBuffers buffers;
    return buffers;
}

#if defined(KESTO_WIDE_ROWS)

const bool kResampleHasAvx2 = __builtin_cpu_supports("avx2");

// Float channels (blue, green, red, alpha) of count pixels.
__attribute__((target("avx2"))) void ChannelsWide(float* channels, const uint32_t* row, int count)
{
    int k = 0;
    for (; k + 2 <= count; k += 2) {
        const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + k));
        _mm256_storeu_ps(channels + 4 * k, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(two)));
    }
    if (k < count) {
        _mm_storeu_ps(channels + 4 * k, _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(row[k])))));
    }
}

// One row of the horizontal pass over float channels: the taps of each cell are taken two at a
// time (a cell with an odd count pairs its last tap with a zero weight), both columns' channels
// weighted in one 256-bit multiply (eight weights per pair: the first column's four, then the
// second's) and the halves summed. The sums are whole numbers below 2^24, so the order of the
// additions does not change them.
__attribute__((target("avx2"))) void PairCellsWide(Accumulator* out, const float* channels,
                                                   const int* offsets, const float* weights,
                                                   const uint32_t* pairStart, int cells)
{
    for (int c = 0; c < cells; ++c) {
        __m256 sum = _mm256_setzero_ps();
        for (uint32_t p = pairStart[c]; p < pairStart[c + 1]; ++p) {
            const __m256 pair =
                _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(channels + offsets[2 * p])),
                                     _mm_loadu_ps(channels + offsets[2 * p + 1]), 1);
            sum = _mm256_add_ps(sum, _mm256_mul_ps(pair, _mm256_loadu_ps(weights + 8 * p)));
        }
        _mm_store_ps(out[c].sums, _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1)));
    }
}

// out[i] = a[i] * wa + b[i] * wb over n floats (out may be a). The values are whole numbers below
// 2^24, so every product and sum is exact.
__attribute__((target("avx2"))) void WeighRowsWide(float* out, const float* a, float wa, const float* b,
                                                   float wb, int n)
{
    const __m256 va = _mm256_set1_ps(wa), vb = _mm256_set1_ps(wb);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_ps(out + i, _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(a + i), va),
                                                _mm256_mul_ps(_mm256_loadu_ps(b + i), vb)));
    }
    for (; i < n; ++i) {
        out[i] = a[i] * wa + b[i] * wb;
    }
}

#endif

void WeighRows(float* out, const float* a, float wa, const float* b, float wb, int n)
{
#if defined(KESTO_WIDE_ROWS)
    if (kResampleHasAvx2) {
        WeighRowsWide(out, a, wa, b, wb, n);
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        out[i] = a[i] * wa + b[i] * wb;
    }
}

double Fraction(double value)
{
    return value - std::floor(value);
}

// The horizontal weights of a stretch, the same for every row: each cell's taps (source column
// and weight), and with the wide unit the same taps in pairs.
struct HorizontalPlan
{
    double areaX = 0.0;
    double areaWidth = -1.0;
    int destWidth = 0;
    int sourceWidth = 0;
    bool pairs = false;
    // The columns the pairs read, from firstColumn on; pairColumns hold float offsets into
    // that stretch of channels.
    int firstColumn = 0;
    int columnCount = 0;
    std::vector<uint32_t> cellStart;
    std::vector<ColumnTap> cellTaps;
    std::vector<int> pairColumns;
    std::vector<float> pairWeights;
    std::vector<uint32_t> pairStart;
};

// The vertical weights: for each destination row in order, the horizontal rows that reach it.
struct VerticalPlan
{
    double areaY = 0.0;
    double areaHeight = -1.0;
    int destHeight = 0;
    int sourceHeight = 0;
    std::vector<RowTap> rowTaps;
};

// Plans depend only on the source area and the destination size, so the last few are kept:
// sprites drawn again and again at a handful of sizes reuse them.
struct StretchPlans
{
    static constexpr size_t kSlots = 32;
    HorizontalPlan horizontal[kSlots];
    VerticalPlan vertical[kSlots];
    std::vector<Tap> taps;
    std::vector<uint32_t> next;
};

StretchPlans& StretchPlanCache()
{
    thread_local StretchPlans plans;
    return plans;
}

void BuildHorizontalPlan(HorizontalPlan& plan, std::vector<Tap>& taps, std::vector<uint32_t>& next,
                         const RealRect& area, int dw, int x0, int nx, int sourceWidth, bool wantPairs)
{
    // Each tap adds one source column to one cell with one weight (a zero weight where a column
    // falls within a single cell).
    taps.clear();
    if (dw <= area.mWidth) {
        const double scale = dw / area.mWidth;
        const float fullWeight = float(int32_t(scale * 257));
        taps.reserve(size_t(nx) * 2);
        for (int i = 0; i < nx; ++i) {
            const double l = scale * (x0 - area.mX) + 1 + scale * i;
            const int u = int(l);
            const int v = int(l + scale);
            if (u == v) {
                taps.push_back({x0 + i, u, fullWeight});
            } else {
                taps.push_back({x0 + i, u, float(int32_t((v - l) * 257))});
                taps.push_back({x0 + i, v, float(int32_t((l + scale - v) * 257))});
            }
        }
    } else {
        const double step = dw > 1 ? (area.mWidth - 1) / (dw - 1) : area.mWidth / dw;
        taps.reserve(size_t(dw) * 2);
        for (int i = 1; i <= dw; ++i) {
            const double t = step * (i - 1) + area.mX;
            const int column = int(t);
            const int32_t h = int32_t((1 - Fraction(t)) * 257);
            // The right neighbour of the image's last column is the column itself.
            const int right = std::min(column + 1, sourceWidth - 1);
            taps.push_back({column, i, float(h)});
            taps.push_back({right, i, float(257 - h)});
        }
    }
    // Group the taps by cell (only cells 1..dw are ever read) so each cell's sum is gathered in
    // a register; the sums are whole numbers, so the order they are added in does not matter.
    std::vector<uint32_t>& cellStart = plan.cellStart;
    std::vector<ColumnTap>& cellTaps = plan.cellTaps;
    cellStart.assign(size_t(dw) + 1, 0);
    for (const Tap& tap : taps) {
        if (tap.cell >= 1 && tap.cell <= dw) {
            ++cellStart[size_t(tap.cell)];
        }
    }
    for (int c = 1; c <= dw; ++c) {
        cellStart[size_t(c)] += cellStart[size_t(c - 1)];
    }
    cellTaps.resize(cellStart[size_t(dw)]);
    next.assign(cellStart.begin(), cellStart.end() - 1);
    for (const Tap& tap : taps) {
        if (tap.cell >= 1 && tap.cell <= dw) {
            cellTaps[next[size_t(tap.cell - 1)]++] = {tap.column, tap.weight};
        }
    }
    // The same taps two at a time, a cell with an odd count pairing its last with a zero weight.
    plan.pairs = wantPairs;
    if (wantPairs) {
        std::vector<int>& columns = plan.pairColumns;
        std::vector<float>& weights = plan.pairWeights;
        std::vector<uint32_t>& pairStart = plan.pairStart;
        pairStart.resize(size_t(dw) + 1);
        columns.clear();
        weights.clear();
        for (int c = 0; c < dw; ++c) {
            pairStart[size_t(c)] = uint32_t(columns.size() / 2);
            const uint32_t first = cellStart[size_t(c)];
            const uint32_t end = cellStart[size_t(c) + 1];
            for (uint32_t t = first; t < end; ++t) {
                columns.push_back(cellTaps[t].column);
                weights.insert(weights.end(), 4, cellTaps[t].weight);
            }
            if ((end - first) % 2 != 0) {
                columns.push_back(cellTaps[end - 1].column);
                weights.insert(weights.end(), 4, 0.0f);
            }
        }
        pairStart[size_t(dw)] = uint32_t(columns.size() / 2);
        int low = 0;
        int high = -1;
        if (!columns.empty()) {
            low = *std::min_element(columns.begin(), columns.end());
            high = *std::max_element(columns.begin(), columns.end());
        }
        for (int& column : columns) {
            column = 4 * (column - low);
        }
        plan.firstColumn = low;
        plan.columnCount = high - low + 1;
    }
    plan.areaX = area.mX;
    plan.areaWidth = area.mWidth;
    plan.destWidth = dw;
    plan.sourceWidth = sourceWidth;
}

void BuildVerticalPlan(VerticalPlan& plan, const RealRect& area, int dh, int y0, int ny, int sourceHeight)
{
    // Rows that land on cells outside the destination are never read.
    std::vector<RowTap>& rowTaps = plan.rowTaps;
    rowTaps.clear();
    auto addRowTap = [&](int cell, int row, float weight) {
        if (cell >= 1 && cell <= dh) {
            rowTaps.push_back({cell - 1, row, weight});
        }
    };
    if (dh <= area.mHeight) {
        const double scale = dh / area.mHeight;
        const float fullWeight = float(int32_t(scale * 256));
        for (int i = 0; i < ny; ++i) {
            const double l = scale * (y0 - area.mY) + 1 + scale * i;
            const int u = int(std::floor(l));
            const int v = int(std::floor(l + scale));
            if (u == v) {
                addRowTap(u, i, fullWeight);
            } else {
                addRowTap(u, i, float(int32_t((v - l) * 256)));
                addRowTap(v, i, float(int32_t((l + scale - v) * 256)));
            }
        }
    } else {
        const double step = dh > 1 ? (area.mHeight - 1) / (dh - 1) : area.mHeight / dh;
        const double start = Fraction(area.mY);
        for (int i = 1; i <= dh; ++i) {
            const double t = step * (i - 1) + start;
            const int first = std::min(int(t), ny - 1);
            const int second = first + 1 < ny ? first + 1 : first;
            const float h = float(int32_t((1 - Fraction(t)) * 256));
            addRowTap(i, first, h);
            addRowTap(i, second, 256 - h);
        }
    }
    // Destination rows in order (stable, so each row's taps keep their order). They come in
    // order but for rounding, so the sort, which allocates, is mostly skipped.
    const auto byDestRow = [](const RowTap& a, const RowTap& b) { return a.destRow < b.destRow; };
    if (!std::is_sorted(rowTaps.begin(), rowTaps.end(), byDestRow)) {
        std::stable_sort(rowTaps.begin(), rowTaps.end(), byDestRow);
    }
    plan.areaY = area.mY;
    plan.areaHeight = area.mHeight;
    plan.destHeight = dh;
    plan.sourceHeight = sourceHeight;
}

// The part of a stretch that is written: destination columns [firstCell, endCell) and rows
// [firstRow, endRow) of the whole stretch, the source rows (relative to the plan's first row)
// those rows read, and with the wide unit the float offsets of the channels the cells read.
struct StretchWindow
{
    int firstCell = 0;
    int endCell = 0;
    int firstRow = 0;
    int endRow = 0;
    size_t firstTap = 0; // the first row tap of firstRow
    size_t endTap = 0;   // one past the last row tap of endRow - 1
    int lowSource = 0;
    int highSource = -1;
    int lowOffset = 0;
    int highOffset = -4;
};

StretchWindow WindowOf(const IntRect& whole, const IntRect& dest, const HorizontalPlan& hp, const VerticalPlan& vp)
{
    StretchWindow w;
    w.firstCell = dest.mX - whole.mX;
    w.endCell = w.firstCell + dest.mWidth;
    w.firstRow = dest.mY - whole.mY;
    w.endRow = w.firstRow + dest.mHeight;
    const std::vector<RowTap>& rowTaps = vp.rowTaps;
    const auto byRow = [](const RowTap& tap, int row) { return tap.destRow < row; };
    w.firstTap = size_t(std::lower_bound(rowTaps.begin(), rowTaps.end(), w.firstRow, byRow) - rowTaps.begin());
    w.endTap = size_t(std::lower_bound(rowTaps.begin(), rowTaps.end(), w.endRow, byRow) - rowTaps.begin());
    if (w.firstTap < w.endTap) {
        w.lowSource = rowTaps[w.firstTap].row;
        w.highSource = rowTaps[w.firstTap].row;
        for (size_t t = w.firstTap; t < w.endTap; ++t) {
            w.lowSource = std::min(w.lowSource, rowTaps[t].row);
            w.highSource = std::max(w.highSource, rowTaps[t].row);
        }
    }
    if (hp.pairs) {
        const size_t firstColumn = 2 * size_t(hp.pairStart[size_t(w.firstCell)]);
        const size_t endColumn = 2 * size_t(hp.pairStart[size_t(w.endCell)]);
        if (firstColumn < endColumn) {
            const auto [low, high] = std::minmax_element(hp.pairColumns.begin() + std::ptrdiff_t(firstColumn),
                                                         hp.pairColumns.begin() + std::ptrdiff_t(endColumn));
            w.lowOffset = *low;
            w.highOffset = *high;
        }
    }
    return w;
}

#if defined(KESTO_WIDE_ROWS)

// The vertical pass over source channels, then the horizontal pass and the blend, row by row.
void StretchRowsVerticalFirst(uint32_t* dst, int dstWidth, const IntRect& whole, const StretchWindow& w,
                              const HorizontalPlan& hp, const VerticalPlan& vp, const Accumulator* channels,
                              size_t span, StretchBuffers& buffers)
{
    const int cells = w.endCell - w.firstCell;
    const std::vector<RowTap>& rowTaps = vp.rowTaps;
    std::vector<Accumulator>& columns = buffers.columns;
    if (columns.size() < span) {
        columns.resize(span);
    }
    std::vector<Accumulator>& line = buffers.line;
    if (line.size() < size_t(cells)) {
        line.resize(size_t(cells));
    }
    // Only the channels the written cells read are weighed (at their own offsets).
    const int n = w.highOffset + 4 - w.lowOffset;
    size_t next = w.firstTap;
    for (int i = w.firstRow; i < w.endRow; ++i) {
        size_t end = next;
        while (end < w.endTap && rowTaps[end].destRow == i) {
            ++end;
        }
        if (end == next) {
            continue; // no source row reaches it: every sum is 0 and the row stays
        }
        auto rowChannels = [&](size_t t) {
            return RowSums(&channels[size_t(rowTaps[t].row) * span]) + w.lowOffset;
        };
        float* sums = RowSums(columns.data());
        const size_t second = end - next > 1 ? next + 1 : next;
        WeighRows(sums + w.lowOffset, rowChannels(next), rowTaps[next].weight, rowChannels(second),
                  second == next ? 0.0f : rowTaps[second].weight, n);
        for (size_t t = second + 1; t < end; ++t) {
            WeighRows(sums + w.lowOffset, sums + w.lowOffset, 1.0f, rowChannels(t), rowTaps[t].weight, n);
        }
        next = end;
        PairCellsWide(line.data(), sums, hp.pairColumns.data(), hp.pairWeights.data(),
                      hp.pairStart.data() + w.firstCell, cells);
        uint32_t* out = dst + size_t(whole.mY + i) * size_t(dstWidth) + size_t(whole.mX + w.firstCell);
        BlendRows::Filtered(out, RowSums(line.data()), cells);
    }
}

#endif

// Two separable passes (horizontal into rows of cells, then vertical), then one blend per
// destination pixel. Cell and row 1 hold destination column and row 0. The weights are those
// of area stretched onto whole; only the pixels inside dest (a part of whole) are computed and
// written, so a clipped stretch writes exactly what the whole one writes there.
template <typename Rows>
void StretchFiltered(uint32_t* dst, int dstWidth, const Rows& rows, const RealRect& area, const IntRect& whole,
                     const IntRect& dest, int sourceWidth, int sourceHeight)
{
    const int x0 = std::max(0, int(std::floor(area.mX)));
    const int y0 = std::max(0, int(std::floor(area.mY)));
    const int nx = std::min(int(std::ceil(area.mX - x0 + area.mWidth)), sourceWidth - x0);
    const int ny = std::min(int(std::ceil(area.mY - y0 + area.mHeight)), sourceHeight - y0);
    if (nx < 1 || ny < 1) {
        return;
    }
    const int dw = whole.mWidth;
    const int dh = whole.mHeight;

#if defined(KESTO_WIDE_ROWS)
    const bool wantPairs = kResampleHasAvx2 && std::is_same_v<Rows, DirectSourceRows>;
#else
    const bool wantPairs = false;
#endif
    StretchPlans& plans = StretchPlanCache();
    HorizontalPlan& hp = plans.horizontal[size_t(dw) % StretchPlans::kSlots];
    if (!(hp.areaX == area.mX && hp.areaWidth == area.mWidth && hp.destWidth == dw &&
          hp.sourceWidth == sourceWidth && hp.pairs == wantPairs)) {
        BuildHorizontalPlan(hp, plans.taps, plans.next, area, dw, x0, nx, sourceWidth, wantPairs);
    }
    VerticalPlan& vp = plans.vertical[size_t(dh) % StretchPlans::kSlots];
    if (!(vp.areaY == area.mY && vp.areaHeight == area.mHeight && vp.destHeight == dh &&
          vp.sourceHeight == sourceHeight)) {
        BuildVerticalPlan(vp, area, dh, y0, ny, sourceHeight);
    }
    const std::vector<uint32_t>& cellStart = hp.cellStart;
    const std::vector<ColumnTap>& cellTaps = hp.cellTaps;
    const std::vector<RowTap>& rowTaps = vp.rowTaps;
    const StretchWindow w = WindowOf(whole, dest, hp, vp);
    if (w.firstTap >= w.endTap) {
        return; // no source row reaches the written rows
    }
    const int cells = w.endCell - w.firstCell;
    // Horizontal sums are kept for the source rows the written rows read, lowSource on.
    const int sourceRows = w.highSource - w.lowSource + 1;

    StretchBuffers& buffers = StretchScratch();
    std::vector<Accumulator>& horizontal = buffers.horizontal;
    if (horizontal.size() < size_t(sourceRows) * size_t(cells)) {
        horizontal.resize(size_t(sourceRows) * size_t(cells));
    }
#if defined(KESTO_WIDE_ROWS)
    if (hp.pairs) {
        // The source rows as float channels (only the columns the written cells read).
        std::vector<Accumulator>& channels = buffers.channels;
        const size_t span = size_t(hp.columnCount);
        if (channels.size() < size_t(ny) * span) {
            channels.resize(size_t(ny) * span);
        }
        if (w.lowOffset <= w.highOffset) {
            for (int r = w.lowSource; r <= w.highSource; ++r) {
                if constexpr (std::is_same_v<Rows, DirectSourceRows>) {
                    ChannelsWide(RowSums(&channels[size_t(r) * span]) + w.lowOffset,
                                 rows.RowPointer(y0 + r) + hp.firstColumn + w.lowOffset / 4,
                                 (w.highOffset - w.lowOffset) / 4 + 1);
                }
            }
        }
        if (dh < ny) {
            // Fewer destination rows than source rows: each destination row's source rows are
            // weighed first and the row of columns then gathered into cells. Whole numbers
            // below 2^24 throughout, so the sums are those of the other order.
            StretchRowsVerticalFirst(dst, dstWidth, whole, w, hp, vp, channels.data(), span, buffers);
            return;
        }
        for (int r = w.lowSource; r <= w.highSource; ++r) {
            PairCellsWide(&horizontal[size_t(r - w.lowSource) * size_t(cells)], RowSums(&channels[size_t(r) * span]),
                          hp.pairColumns.data(), hp.pairWeights.data(), hp.pairStart.data() + w.firstCell, cells);
        }
    }
#endif
    for (int r = w.lowSource; r <= w.highSource && !hp.pairs; ++r) {
        const auto row = rows.Row(y0 + r);
        Accumulator* out = &horizontal[size_t(r - w.lowSource) * size_t(cells)];
        for (int c = w.firstCell; c < w.endCell; ++c) {
            Accumulator sum;
            for (uint32_t t = cellStart[size_t(c)]; t < cellStart[size_t(c) + 1]; ++t) {
                sum.Add(row[cellTaps[t].column], cellTaps[t].weight);
            }
            out[c - w.firstCell] = sum;
        }
    }

    std::vector<Accumulator>& line = buffers.line;
    if (line.size() < size_t(cells)) {
        line.resize(size_t(cells));
    }
    size_t next = w.firstTap;
    for (int i = w.firstRow; i < w.endRow; ++i) {
        size_t end = next;
        while (end < w.endTap && rowTaps[end].destRow == i) {
            ++end;
        }
        if (end == next) {
            continue; // no source row reaches it: every sum is 0 and the row stays
        }
        // Row sums of whole numbers: a further row is added as line * 1 + row * weight.
        auto rowSums = [&](size_t t) {
            return RowSums(&horizontal[size_t(rowTaps[t].row - w.lowSource) * size_t(cells)]);
        };
        float* sums = RowSums(line.data());
        const size_t second = end - next > 1 ? next + 1 : next;
        WeighRows(sums, rowSums(next), rowTaps[next].weight, rowSums(second),
                  second == next ? 0.0f : rowTaps[second].weight, 4 * cells);
        for (size_t t = second + 1; t < end; ++t) {
            WeighRows(sums, sums, 1.0f, rowSums(t), rowTaps[t].weight, 4 * cells);
        }
        next = end;
        uint32_t* out = dst + size_t(whole.mY + i) * size_t(dstWidth) + size_t(whole.mX + w.firstCell);
        BlendRows::Filtered(out, RowSums(line.data()), cells);
    }
}

// A filtered stretch that keeps the size gives every source pixel to one destination pixel
// with the full weights (257 across, 256 down), so each filtered channel is the source
// channel itself and the filter's blend can take the source rows as they are.
template <typename Rows>
void StretchUnscaled(uint32_t* dst, int dstWidth, const Rows& rows, const RealRect& area, const IntRect& dest)
{
    const int x0 = int(area.mX);
    const int y0 = int(area.mY);
    thread_local std::vector<uint32_t> row;
    for (int i = 0; i < dest.mHeight; ++i) {
        uint32_t* out = dst + size_t(dest.mY + i) * size_t(dstWidth) + size_t(dest.mX);
        if constexpr (std::is_same_v<Rows, DirectSourceRows>) {
            BlendRows::FilteredPixels(out, rows.RowPointer(y0 + i) + x0, dest.mWidth);
        } else {
            row.resize(size_t(dest.mWidth));
            const auto source = rows.Row(y0 + i);
            for (int j = 0; j < dest.mWidth; ++j) {
                row[size_t(j)] = source[x0 + j];
            }
            BlendRows::FilteredPixels(out, row.data(), dest.mWidth);
        }
    }
}

bool gUnscaledStretch = true;

} // namespace

bool MemoryImage::EnableUnscaledStretch(bool enable)
{
    const bool previous = gUnscaledStretch;
    gUnscaledStretch = enable;
    return previous;
}

void MemoryImage::BlitStretched(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                const IntRect& clip, const ColorRgba& color, int drawMode, bool fastStretch)
{
    BlitStretchedPart(source, destRect, sourceRect, IntRect(0, 0, mWidth, mHeight), clip, color, drawMode,
                      fastStretch);
}

void MemoryImage::BlitUnscaled(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                               const IntRect& clip, const ColorRgba& color, int drawMode)
{
    if (destRect.mWidth != sourceRect.mWidth || destRect.mHeight != sourceRect.mHeight) {
        BlitStretched(source, destRect, sourceRect, clip, color, drawMode, true);
        return;
    }
    if (source != nullptr) {
        source->mDrawn = true;
    }
    // Nothing of it inside the clip and this image (a partial repaint cuts most drawings away):
    // the source need not even be read.
    const IntRect dest = destRect.Intersection(clip).Intersection(IntRect(0, 0, mWidth, mHeight));
    if (destRect.mWidth <= 0 || destRect.mHeight <= 0 || dest.mWidth <= 0 || dest.mHeight <= 0) {
        return;
    }
    SourcePixels src;
    if (!src.Load(source) || !SourceRectInside(sourceRect, src.width, src.height)) {
        return;
    }
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    const int sx = sourceRect.mX + (dest.mX - destRect.mX);
    const int sy = sourceRect.mY + (dest.mY - destRect.mY);
    src.Visit([&](const auto& rows) { BlitRowsUnscaled(bits, mWidth, rows, sx, sy, dest, color); });
    MarkBitsChanged();
}

void MemoryImage::BlitStretchedPart(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                    const IntRect& bounds, const IntRect& clip, const ColorRgba& color, int,
                                    bool fastStretch)
{
    if (source != nullptr) {
        source->mDrawn = true;
    }
    // Nothing of it inside the clip and this image: nothing to read or write.
    if (destRect.Intersection(bounds).Intersection(clip).Intersection(IntRect(0, 0, mWidth, mHeight)).IsEmpty()) {
        return;
    }
    SourcePixels src;
    if (!src.Load(source) || !SourceRectInside(sourceRect, src.width, src.height)) {
        return;
    }
    uint32_t* bits = GetPixels();
    if (bits == nullptr) {
        return;
    }
    // The stretch is worked out cut to bounds alone: every pixel's source is the same whatever
    // the clip, which only picks the pixels written (and may reach outside this image, which
    // the stretch never does). So a stretch painted in parts, as a partial repaint clipped to
    // each changed area paints it, equals the stretch painted at once.
    RealRect area;
    IntRect whole;
    if (ClipStretch(sourceRect, bounds, destRect, area, whole)) {
        const IntRect dest = whole.Intersection(clip).Intersection(IntRect(0, 0, mWidth, mHeight));
        if (dest.mWidth <= 0 || dest.mHeight <= 0) {
            // Nothing of it inside the clip.
        } else if (fastStretch) {
            src.Visit([&](const auto& rows) {
                StretchNearest(bits, mWidth, rows, area, whole, dest, src.width, src.height, color);
            });
        } else if (gUnscaledStretch && destRect.mWidth == sourceRect.mWidth &&
                   destRect.mHeight == sourceRect.mHeight) {
            const RealRect part(sourceRect.mX + (dest.mX - destRect.mX), sourceRect.mY + (dest.mY - destRect.mY),
                                dest.mWidth, dest.mHeight);
            src.Visit([&](const auto& rows) { StretchUnscaled(bits, mWidth, rows, part, dest); });
        } else {
            src.Visit([&](const auto& rows) {
                StretchFiltered(bits, mWidth, rows, area, whole, dest, src.width, src.height);
            });
        }
    }
    MarkBitsChanged();
}

} // namespace Kesto
