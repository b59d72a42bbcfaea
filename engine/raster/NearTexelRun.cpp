#include "engine/raster/NearTexelRun.h"

#include "engine/raster/DestinationFormats.h"
#include "engine/raster/TexelRuns.h"
#include "engine/raster/TexelSampling.h"

#include <algorithm>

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

// The pixel stages of one sample, as the converters run them one by one.
void BlendOne(uint32_t* pixel, const uint32_t* texels, uint32_t width, uint32_t texelCount, uint32_t u,
              uint32_t v)
{
    BlendFiltered<RasterDest::Rgb888>(pixel, TexelSampling::Bilinear(texels, width, texelCount, u, v));
}

#if defined(__SSE2__)

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// Eight samples' fractions as the filter forms them from a fraction of 0..0xFFFF: forced odd,
// in the low halves of 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i OddFractions(__m256i fractions)
{
    return _mm256_or_si256(_mm256_and_si256(fractions, _mm256_set1_epi32(0xFFFE)), _mm256_set1_epi32(1));
}

// A piece eight pixels at a time. `kRight`/`kBelow`: the neighbour across lies to the right of
// the main texel (offsets at or above 0) and the one down below it. Returns how many pixels
// it drew (a multiple of eight).
template <bool kRight, bool kBelow>
__attribute__((target("avx2"))) int64_t NearPiece888(uint32_t* pixels, const uint32_t* texels, uint32_t width,
                                                     const NearPiece& piece)
{
    const uint32_t* main = texels + piece.main;
    const ptrdiff_t across = kRight ? 1 : -1;
    const ptrdiff_t down = kBelow ? ptrdiff_t(width) : -ptrdiff_t(width);
    // The filter's fractions are those of the sample less half a texel: the offset itself
    // where the main texel is the top-left tap, one texel more where it is the other one.
    const int32_t fractionU = kRight ? piece.offsetU : 0x10000 + piece.offsetU;
    const int32_t fractionV = kBelow ? piece.offsetV : 0x10000 + piece.offsetV;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i fu = _mm256_add_epi32(_mm256_set1_epi32(fractionU),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(piece.driftU)));
    __m256i fv = _mm256_add_epi32(_mm256_set1_epi32(fractionV),
                                  _mm256_mullo_epi32(lanes, _mm256_set1_epi32(piece.driftV)));
    const __m256i stepU = _mm256_set1_epi32(8 * piece.driftU);
    const __m256i stepV = _mm256_set1_epi32(8 * piece.driftV);
    const __m256i whole = _mm256_set1_epi32(0x10000);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    // Each pixel's low 16-bit word spread over its four channel lanes, for the pixels the
    // low and the high byte unpacking hold.
    const __m256i spreadLow = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0,
                                               1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i spreadHigh = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9,
                                                8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    int64_t i = 0;
    for (; i + 8 <= piece.count; i += 8) {
        const __m256i fx = OddFractions(fu);
        const __m256i fy = OddFractions(fv);
        fu = _mm256_add_epi32(fu, stepU);
        fv = _mm256_add_epi32(fv, stepV);
        const __m256i ix = _mm256_sub_epi32(whole, fx);
        const __m256i iy = _mm256_sub_epi32(whole, fy);
        const __m256i xMain = kRight ? ix : fx;
        const __m256i xSide = kRight ? fx : ix;
        const __m256i yMain = kBelow ? iy : fy;
        const __m256i ySide = kBelow ? fy : iy;

        const __m256i tm = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(main + i));
        const __m256i ta = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(main + i + across));
        const __m256i td = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(main + i + down));
        // Areas, then weights, as the high halves of 16 x 16-bit products (the 32-bit lanes'
        // high words are 0 and stay so).
        const __m256i wm = _mm256_mulhi_epu16(_mm256_mulhi_epu16(xMain, yMain), _mm256_srli_epi32(tm, 24));
        const __m256i wa = _mm256_mulhi_epu16(_mm256_mulhi_epu16(xSide, yMain), _mm256_srli_epi32(ta, 24));
        const __m256i wd = _mm256_mulhi_epu16(_mm256_mulhi_epu16(xMain, ySide), _mm256_srli_epi32(td, 24));
        const __m256i coverage = _mm256_add_epi32(wm, _mm256_add_epi32(wa, wd));
        const __m256i draw = _mm256_cmpgt_epi32(coverage, _mm256_set1_epi32(8));
        if (_mm256_testz_si256(draw, draw)) {
            continue;
        }
        // The main texel's channels times its weight in 16-bit lanes; the neighbours' (weights
        // of 15 or less) added pairwise from interleaved bytes.
        const __m256i weightMain = _mm256_or_si256(wm, _mm256_slli_epi32(wm, 16));
        __m256i low =
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(tm, zero), _mm256_unpacklo_epi32(weightMain, weightMain));
        __m256i high =
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(tm, zero), _mm256_unpackhi_epi32(weightMain, weightMain));
        const __m256i weightSides = _mm256_or_si256(wa, _mm256_slli_epi32(wd, 8));
        if (!_mm256_testz_si256(weightSides, weightSides)) {
            low = _mm256_add_epi16(low, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(ta, td),
                                                             _mm256_shuffle_epi8(weightSides, spreadLow)));
            high = _mm256_add_epi16(high, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(ta, td),
                                                               _mm256_shuffle_epi8(weightSides, spreadHigh)));
        }
        low = _mm256_srli_epi16(low, 8);
        high = _mm256_srli_epi16(high, 8);
        const __m256i opaque = _mm256_cmpgt_epi32(coverage, _mm256_set1_epi32(239));
        __m256i* out = reinterpret_cast<__m256i*>(pixels + i);
        const __m256i solid = _mm256_or_si256(_mm256_packus_epi16(low, high), top);
        if (_mm256_movemask_epi8(opaque) == -1) {
            _mm256_storeu_si256(out, solid);
            continue;
        }
        // The destination kept by 255 - coverage, the colour added: the premultiplied blend.
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i keep = _mm256_sub_epi32(_mm256_set1_epi32(255), coverage);
        const __m256i keepLow = _mm256_shuffle_epi8(keep, spreadLow);
        const __m256i keepHigh = _mm256_shuffle_epi8(keep, spreadHigh);
        const __m256i keptLow =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keepLow), 8);
        const __m256i keptHigh =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keepHigh), 8);
        const __m256i blended = _mm256_or_si256(
            _mm256_packus_epi16(_mm256_add_epi16(low, keptLow), _mm256_add_epi16(high, keptHigh)), top);
        _mm256_storeu_si256(out, _mm256_blendv_epi8(d, _mm256_blendv_epi8(blended, solid, opaque), draw));
    }
    return i;
}

int64_t NearPieceWide(uint32_t* pixels, const uint32_t* texels, uint32_t width, const NearPiece& piece)
{
    if (!kHasAvx2) {
        return 0;
    }
    if (piece.offsetU >= 0) {
        return piece.offsetV >= 0 ? NearPiece888<true, true>(pixels, texels, width, piece)
                                  : NearPiece888<true, false>(pixels, texels, width, piece);
    }
    return piece.offsetV >= 0 ? NearPiece888<false, true>(pixels, texels, width, piece)
                              : NearPiece888<false, false>(pixels, texels, width, piece);
}

#else

int64_t NearPieceWide(uint32_t*, const uint32_t*, uint32_t, const NearPiece&)
{
    return 0;
}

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
    NearPiece pieces[3];
    int pieceCount = 0;
    if (!FindNearPieces(u, v, du, dv, count, width, texelCount, pieces, pieceCount)) {
        return false;
    }
    for (int k = 0; k < pieceCount; ++k) {
        const NearPiece& piece = pieces[k];
        int64_t i = NearPieceWide(pixels + piece.begin, texels, width, piece);
        for (i += piece.begin; i < piece.begin + piece.count; ++i) {
            BlendOne(pixels + i, texels, width, texelCount, u + uint32_t(i) * du, v + uint32_t(i) * dv);
        }
    }
    return true;
}

} // namespace Kesto::TexelRuns
