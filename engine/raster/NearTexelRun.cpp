#include "engine/raster/NearTexelRun.h"

#include "engine/raster/DestinationFormats.h"
#include "engine/raster/TexelRuns.h"
#include "engine/raster/TexelSampling.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Kesto::TexelRuns {

namespace {

// Where a piece of a span starting at `offset` and moving by `drift` per pixel first has
// an offset of the other sign; `count` when it never does within the span.
int64_t SignChange(int64_t offset, int64_t drift, int64_t count)
{
    int64_t at = count;
    if (offset >= 0 && drift < 0) {
        at = offset / -drift + 1;
    } else if (offset < 0 && drift > 0) {
        at = (-offset + drift - 1) / drift;
    }
    return std::min(at, count);
}

bool Near(int64_t offset)
{
    return offset >= -kNearSlack && offset <= kNearSlack;
}

#if defined(__SSE2__)

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// The lanes of sixteen pixels' 16-bit values, as packing two registers of eight 32-bit
// pixels within their halves leaves them: 0-3 and 8-11 in the low half, 4-7 and 12-15 in
// the high one.
__attribute__((target("avx2"))) inline __m256i LaneOrder()
{
    return _mm256_setr_epi16(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
}

// Sixteen pixels' alphas in 16-bit lanes, in that order.
__attribute__((target("avx2"))) inline __m256i Alphas(__m256i first, __m256i second)
{
    return _mm256_packus_epi32(_mm256_srli_epi32(first, 24), _mm256_srli_epi32(second, 24));
}

// Fractions forced odd as the filter forces them.
__attribute__((target("avx2"))) inline __m256i Odd(__m256i fractions)
{
    return _mm256_or_si256(_mm256_and_si256(fractions, _mm256_set1_epi16(short(0xFFFE))),
                           _mm256_set1_epi16(1));
}

// Byte shuffles that spread each pixel's 16-bit value over its four channel lanes, for the
// pixels held by the low and the high byte unpacking of the first and the second register.
struct Spreads
{
    __m256i firstLow;
    __m256i firstHigh;
    __m256i secondLow;
    __m256i secondHigh;
};

__attribute__((target("avx2"))) inline __m256i Spread(char lane0, char lane1)
{
    const char a = char(2 * lane0);
    const char b = char(2 * lane1);
    return _mm256_setr_epi8(a, char(a + 1), a, char(a + 1), a, char(a + 1), a, char(a + 1), b, char(b + 1), b,
                            char(b + 1), b, char(b + 1), b, char(b + 1), a, char(a + 1), a, char(a + 1), a,
                            char(a + 1), a, char(a + 1), b, char(b + 1), b, char(b + 1), b, char(b + 1), b,
                            char(b + 1));
}

// The colour sums of the pixels one byte unpacking holds: the main texel's channels times its
// weight in 16-bit lanes, the neighbours' (weights of 15 or less, interleaved with their
// texels' bytes) added pairwise, >> 8.
template <bool kLow>
__attribute__((target("avx2"))) inline __m256i ColourSums(__m256i main, __m256i across, __m256i down,
                                                          __m256i weightMain, __m256i weightSides,
                                                          __m256i spread, bool sides)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i channels = kLow ? _mm256_unpacklo_epi8(main, zero) : _mm256_unpackhi_epi8(main, zero);
    __m256i sums = _mm256_mullo_epi16(channels, _mm256_shuffle_epi8(weightMain, spread));
    if (sides) {
        const __m256i pairs = kLow ? _mm256_unpacklo_epi8(across, down) : _mm256_unpackhi_epi8(across, down);
        sums = _mm256_add_epi16(sums, _mm256_maddubs_epi16(pairs, _mm256_shuffle_epi8(weightSides, spread)));
    }
    return _mm256_srli_epi16(sums, 8);
}

// The premultiplied blend of the colour sums of one byte unpacking over the destination's
// pixels it holds: each channel kept by 255 - coverage, >> 8, plus the colour.
template <bool kLow>
__attribute__((target("avx2"))) inline __m256i KeepAndAdd(__m256i dest, __m256i sums, __m256i keep,
                                                          __m256i spread)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i channels = kLow ? _mm256_unpacklo_epi8(dest, zero) : _mm256_unpackhi_epi8(dest, zero);
    return _mm256_add_epi16(
        sums, _mm256_srli_epi16(_mm256_mullo_epi16(channels, _mm256_shuffle_epi8(keep, spread)), 8));
}

// Eight pixels' results, where `draw` (the pixels' 32-bit lanes) is set; the others keep
// the destination's pixel.
__attribute__((target("avx2"))) inline void WriteEight(uint32_t* out, __m256i result, __m256i draw,
                                                       __m256i dest, bool all)
{
    result = _mm256_or_si256(result, _mm256_set1_epi32(int(0xFF000000u)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        all ? result : _mm256_blendv_epi8(dest, result, draw));
}

// Sixteen pixels of a piece from their main texels, the neighbours across and down, and the
// fractions of their samples, forced odd (16-bit lanes in LaneOrder). `kRight`/`kBelow`: the neighbour
// across lies to the right of the main texel (offsets at or above 0), the one down below it.
template <bool kRight, bool kBelow>
__attribute__((target("avx2"))) inline void NearSixteen(uint32_t* out, const uint32_t* main,
                                                        const uint32_t* across, const uint32_t* down,
                                                        __m256i fx, __m256i fy, const Spreads& spreads)
{
    // 0x10000 - an odd fraction, in 16 bits.
    const __m256i ix = _mm256_sub_epi16(_mm256_setzero_si256(), fx);
    const __m256i iy = _mm256_sub_epi16(_mm256_setzero_si256(), fy);
    const __m256i xMain = kRight ? ix : fx;
    const __m256i xSide = kRight ? fx : ix;
    const __m256i yMain = kBelow ? iy : fy;
    const __m256i ySide = kBelow ? fy : iy;
    const __m256i m0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(main));
    const __m256i m1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(main + 8));
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(across + 8));
    const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down));
    const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + 8));
    // Areas, then weights: the high halves of 16 x 16-bit products, as the filter forms them.
    const __m256i wm = _mm256_mulhi_epu16(_mm256_mulhi_epu16(xMain, yMain), Alphas(m0, m1));
    const __m256i wa = _mm256_mulhi_epu16(_mm256_mulhi_epu16(xSide, yMain), Alphas(a0, a1));
    const __m256i wd = _mm256_mulhi_epu16(_mm256_mulhi_epu16(xMain, ySide), Alphas(d0, d1));
    const __m256i coverage = _mm256_add_epi16(wm, _mm256_add_epi16(wa, wd));
    const __m256i draw = _mm256_cmpgt_epi16(coverage, _mm256_set1_epi16(8));
    if (_mm256_testz_si256(draw, draw)) {
        return;
    }
    const __m256i weightSides = _mm256_or_si256(wa, _mm256_slli_epi16(wd, 8));
    const bool sides = !_mm256_testz_si256(weightSides, weightSides);
    const __m256i low0 = ColourSums<true>(m0, a0, d0, wm, weightSides, spreads.firstLow, sides);
    const __m256i high0 = ColourSums<false>(m0, a0, d0, wm, weightSides, spreads.firstHigh, sides);
    const __m256i low1 = ColourSums<true>(m1, a1, d1, wm, weightSides, spreads.secondLow, sides);
    const __m256i high1 = ColourSums<false>(m1, a1, d1, wm, weightSides, spreads.secondHigh, sides);
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i opaque = _mm256_cmpgt_epi16(coverage, _mm256_set1_epi16(239));
    __m256i* pixels = reinterpret_cast<__m256i*>(out);
    if (_mm256_movemask_epi8(opaque) == -1) {
        _mm256_storeu_si256(pixels, _mm256_or_si256(_mm256_packus_epi16(low0, high0), top));
        _mm256_storeu_si256(pixels + 1, _mm256_or_si256(_mm256_packus_epi16(low1, high1), top));
        return;
    }
    // Opaque pixels keep none of the destination: their colour alone is written.
    const __m256i keep = _mm256_andnot_si256(opaque, _mm256_sub_epi16(_mm256_set1_epi16(255), coverage));
    const __m256i e0 = _mm256_loadu_si256(pixels);
    const __m256i e1 = _mm256_loadu_si256(pixels + 1);
    const bool all = _mm256_movemask_epi8(draw) == -1;
    WriteEight(out,
               _mm256_packus_epi16(KeepAndAdd<true>(e0, low0, keep, spreads.firstLow),
                                   KeepAndAdd<false>(e0, high0, keep, spreads.firstHigh)),
               _mm256_unpacklo_epi16(draw, draw), e0, all);
    WriteEight(out + 8,
               _mm256_packus_epi16(KeepAndAdd<true>(e1, low1, keep, spreads.secondLow),
                                   KeepAndAdd<false>(e1, high1, keep, spreads.secondHigh)),
               _mm256_unpackhi_epi16(draw, draw), e1, all);
}

// A piece sixteen pixels at a time.
template <bool kRight, bool kBelow>
__attribute__((target("avx2"))) void NearPiece888(uint32_t* pixels, const uint32_t* texels, uint32_t width,
                                                  const NearPiece& piece)
{
    const uint32_t* main = texels + piece.main;
    const uint32_t* across = main + (kRight ? 1 : -1);
    const uint32_t* down = kBelow ? main + width : main - width;
    // The filter's fractions are those of the sample less half a texel: the offset itself
    // where the main texel is the top-left tap, one texel more where it is the other one.
    const int fractionU = kRight ? piece.offsetU : 0x10000 + piece.offsetU;
    const int fractionV = kBelow ? piece.offsetV : 0x10000 + piece.offsetV;
    __m256i fu = _mm256_add_epi16(_mm256_set1_epi16(short(fractionU)),
                                  _mm256_mullo_epi16(LaneOrder(), _mm256_set1_epi16(short(piece.driftU))));
    __m256i fv = _mm256_add_epi16(_mm256_set1_epi16(short(fractionV)),
                                  _mm256_mullo_epi16(LaneOrder(), _mm256_set1_epi16(short(piece.driftV))));
    const __m256i stepU = _mm256_set1_epi16(short(16 * piece.driftU));
    const __m256i stepV = _mm256_set1_epi16(short(16 * piece.driftV));
    const Spreads spreads{Spread(0, 1), Spread(2, 3), Spread(4, 5), Spread(6, 7)};
    // A piece whose length is not a multiple of sixteen ends with a group that overlaps the
    // one before: it is worked out first, from the destination as it was, and written last,
    // so the pixels both groups cover get the same value from each.
    const int64_t whole = piece.count & ~int64_t(15);
    alignas(32) uint32_t last[16];
    const int64_t lastAt = piece.count - 16;
    const bool overlap = whole != piece.count && whole > 0;
    if (overlap) {
        std::memcpy(last, pixels + lastAt, sizeof(last));
        const __m256i shift = _mm256_set1_epi16(short(lastAt));
        NearSixteen<kRight, kBelow>(
            last, main + lastAt, across + lastAt, down + lastAt,
            Odd(_mm256_add_epi16(fu, _mm256_mullo_epi16(shift, _mm256_set1_epi16(short(piece.driftU))))),
            Odd(_mm256_add_epi16(fv, _mm256_mullo_epi16(shift, _mm256_set1_epi16(short(piece.driftV))))),
            spreads);
    }
    int64_t i = 0;
    if (piece.driftV == 0) {
        // Samples along a texture row: the fractions down stay as they are.
        const __m256i fy = Odd(fv);
        for (; i < whole; i += 16) {
            NearSixteen<kRight, kBelow>(pixels + i, main + i, across + i, down + i, Odd(fu), fy, spreads);
            fu = _mm256_add_epi16(fu, stepU);
        }
    } else {
        for (; i < whole; i += 16) {
            NearSixteen<kRight, kBelow>(pixels + i, main + i, across + i, down + i, Odd(fu), Odd(fv),
                                        spreads);
            fu = _mm256_add_epi16(fu, stepU);
            fv = _mm256_add_epi16(fv, stepV);
        }
    }
    if (overlap) {
        std::memcpy(pixels + lastAt, last, sizeof(last));
    } else if (whole != piece.count) {
        // Shorter than sixteen: copies of its texels and pixels (the taps past the piece read as
        // transparent and the pixels past it are dropped), so nothing outside it is touched.
        alignas(32) uint32_t m[16] = {};
        alignas(32) uint32_t a[16] = {};
        alignas(32) uint32_t d[16] = {};
        alignas(32) uint32_t out[16] = {};
        const size_t bytes = size_t(piece.count) * sizeof(uint32_t);
        std::memcpy(m, main, bytes);
        std::memcpy(a, across, bytes);
        std::memcpy(d, down, bytes);
        std::memcpy(out, pixels, bytes);
        NearSixteen<kRight, kBelow>(out, m, a, d, Odd(fu), Odd(fv), spreads);
        std::memcpy(pixels, out, bytes);
    }
}

void DrawNearPiece(uint32_t* pixels, const uint32_t* texels, uint32_t width, const NearPiece& piece)
{
    if (piece.offsetU >= 0) {
        piece.offsetV >= 0 ? NearPiece888<true, true>(pixels, texels, width, piece)
                           : NearPiece888<true, false>(pixels, texels, width, piece);
    } else {
        piece.offsetV >= 0 ? NearPiece888<false, true>(pixels, texels, width, piece)
                           : NearPiece888<false, false>(pixels, texels, width, piece);
    }
}

#else

constexpr bool kHasAvx2 = false;

void DrawNearPiece(uint32_t*, const uint32_t*, uint32_t, const NearPiece&)
{}

#endif

} // namespace

bool FindNearPieces(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t count, uint32_t width,
                    uint32_t texelCount, NearPiece (&pieces)[3], int& pieceCount)
{
    pieceCount = 0;
    if (count <= 0 || width == 0) {
        return false;
    }
    const int64_t u0 = int32_t(u);
    const int64_t v0 = int32_t(v);
    const int64_t stepU = int32_t(du);
    const int64_t stepV = int32_t(dv);
    const int64_t last = count - 1;
    if (u0 < 0 || v0 < 0 || u0 + last * stepU < 0 || u0 + last * stepU > 0x7FFFFFFF ||
        v0 + last * stepV < 0 || v0 + last * stepV > 0x7FFFFFFF) {
        return false;
    }
    // Offsets from the centres of the texels the first sample lies in; along the span they
    // change by the steps' misses of one texel across and none down.
    const int64_t column = u0 >> 16;
    const int64_t row = v0 >> 16;
    const int64_t offsetU = (u0 & 0xFFFF) - 0x8000;
    const int64_t offsetV = (v0 & 0xFFFF) - 0x8000;
    const int64_t driftU = stepU - 0x10000;
    const int64_t driftV = stepV;
    if (!Near(offsetU) || !Near(offsetU + last * driftU) || !Near(offsetV) ||
        !Near(offsetV + last * driftV)) {
        return false;
    }
    int64_t cuts[4] = {0, SignChange(offsetU, driftU, count), SignChange(offsetV, driftV, count), count};
    if (cuts[1] > cuts[2]) {
        std::swap(cuts[1], cuts[2]);
    }
    const int64_t first = row * int64_t(width) + column;
    for (int k = 0; k < 3; ++k) {
        const int64_t begin = cuts[k];
        const int64_t n = cuts[k + 1] - begin;
        if (n <= 0) {
            continue;
        }
        NearPiece& piece = pieces[pieceCount++];
        piece.begin = begin;
        piece.count = n;
        piece.offsetU = int32_t(offsetU + begin * driftU);
        piece.offsetV = int32_t(offsetV + begin * driftV);
        piece.driftU = int32_t(driftU);
        piece.driftV = int32_t(driftV);
        const int64_t main = first + begin;
        const int64_t across = piece.offsetU >= 0 ? 1 : -1;
        const int64_t down = piece.offsetV >= 0 ? int64_t(width) : -int64_t(width);
        const int64_t lowest = main + std::min<int64_t>({0, across, down});
        const int64_t highest = main + n - 1 + std::max<int64_t>({0, across, down});
        if (lowest < 0 || highest >= int64_t(texelCount)) {
            pieceCount = 0;
            return false;
        }
        piece.main = uint32_t(main);
    }
    return true;
}

bool NearRun888(uint32_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount, uint32_t u,
                uint32_t v, uint32_t du, uint32_t dv, int64_t count)
{
    // Without the vector form the filter runs of TexelRuns.h do these spans faster.
    if (!kHasAvx2) {
        return false;
    }
    NearPiece pieces[3];
    int pieceCount = 0;
    if (!FindNearPieces(u, v, du, dv, count, width, texelCount, pieces, pieceCount)) {
        return false;
    }
    for (int k = 0; k < pieceCount; ++k) {
        DrawNearPiece(pixels + pieces[k].begin, texels, width, pieces[k]);
    }
    return true;
}

} // namespace Kesto::TexelRuns
