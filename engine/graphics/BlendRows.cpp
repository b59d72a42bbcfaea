#include "engine/graphics/BlendRows.h"

#include "engine/graphics/PixelBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kesto::BlendRows {

using namespace PixelBlend;

void OverOpaqueScalar(uint32_t* dst, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i) {
        dst[i] = BlendOpaque(dst[i], src[i], src[i] >> 24);
    }
}

void OverScalar(uint32_t* dst, const uint32_t* src, int count)
{
    const uint16_t* table = AlphaWeightTable();
    for (int i = 0; i < count; ++i) {
        dst[i] = BlendNormal(table, dst[i], src[i], src[i] >> 24);
    }
}

void FillScalar(uint32_t* dst, int count, uint32_t color)
{
    const uint16_t* table = AlphaWeightTable();
    for (int i = 0; i < count; ++i) {
        dst[i] = BlendFillPixel(table, dst[i], color, color >> 24);
    }
}

#if defined(__SSE2__)

namespace {

// Two pixels in 16-bit lanes (blue, green, red, alpha each). The source weighs w, the
// destination 256 - w. Blue shifts each product before the sum and red and green sum first:
// that is what the packed red-blue and green words of the scalar blend work out to.
inline __m128i MixHalf(__m128i d, __m128i s, __m128i w, bool sumFirstEverywhere)
{
    const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(256), w);
    const __m128i x = _mm_mullo_epi16(d, inverse);
    const __m128i y = _mm_mullo_epi16(s, w);
    const __m128i sumFirst = _mm_srli_epi16(_mm_add_epi16(x, y), 8);
    if (sumFirstEverywhere) {
        return sumFirst;
    }
    const __m128i shiftFirst = _mm_add_epi16(_mm_srli_epi16(x, 8), _mm_srli_epi16(y, 8));
    const __m128i blue = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    return _mm_or_si128(_mm_and_si128(blue, shiftFirst), _mm_andnot_si128(blue, sumFirst));
}

// Spreads each pixel's alpha over its four lanes.
inline __m128i SpreadAlpha(__m128i half)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(half, 0xFF), 0xFF);
}

// Four weights (and nothing else) as two halves of spread 16-bit lanes.
inline void SpreadWeights(const uint32_t w[4], __m128i& low, __m128i& high)
{
    low = _mm_set_epi16(short(w[1]), short(w[1]), short(w[1]), short(w[1]), short(w[0]), short(w[0]), short(w[0]),
                        short(w[0]));
    high = _mm_set_epi16(short(w[3]), short(w[3]), short(w[3]), short(w[3]), short(w[2]), short(w[2]), short(w[2]),
                         short(w[2]));
}

const __m128i kAlphaMask = _mm_set1_epi32(int(0xFF000000u));

inline bool AllOpaque(__m128i pixels)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, kAlphaMask), kAlphaMask)) == 0xFFFF;
}

} // namespace

void OverOpaque(uint32_t* dst, const uint32_t* src, int count)
{
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
        const __m128i low = MixHalf(_mm_unpacklo_epi8(d, zero), sLow, SpreadAlpha(sLow), false);
        const __m128i high = MixHalf(_mm_unpackhi_epi8(d, zero), sHigh, SpreadAlpha(sHigh), false);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(low, high), kAlphaMask));
    }
    OverOpaqueScalar(dst + i, src + i, count - i);
}

void Over(uint32_t* dst, const uint32_t* src, int count)
{
    const uint16_t* table = AlphaWeightTable();
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (AllOpaque(d)) {
            // Over an opaque pixel the alpha stays 255 and the weight is the source alpha.
            const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
            const __m128i low = MixHalf(_mm_unpacklo_epi8(d, zero), sLow, SpreadAlpha(sLow), false);
            const __m128i high = MixHalf(_mm_unpackhi_epi8(d, zero), sHigh, SpreadAlpha(sHigh), false);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(low, high), kAlphaMask));
            continue;
        }
        uint32_t weights[4];
        uint32_t alphas[4];
        for (int k = 0; k < 4; ++k) {
            // Coverage 0 looks up weight 0 and the destination's own alpha: the pixel stays.
            const AlphaWeight aw = LookUpAlphaWeight(table, src[i + k] >> 24, dst[i + k] >> 24);
            weights[k] = aw.weight;
            alphas[k] = aw.alpha << 24;
        }
        __m128i wLow, wHigh;
        SpreadWeights(weights, wLow, wHigh);
        const __m128i low = MixHalf(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), wLow, false);
        const __m128i high = MixHalf(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), wHigh, false);
        const __m128i alpha = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alphas));
        const __m128i rgb = _mm_andnot_si128(kAlphaMask, _mm_packus_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(rgb, alpha));
    }
    OverScalar(dst + i, src + i, count - i);
}

void Fill(uint32_t* dst, int count, uint32_t color)
{
    const uint16_t* table = AlphaWeightTable();
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_set1_epi32(int(color));
    const __m128i cLow = _mm_unpacklo_epi8(c, zero);
    const uint32_t ca = color >> 24;
    // Over an opaque pixel the alpha stays 255 and the weight is the colour's alpha.
    const __m128i opaqueWeight = _mm_set1_epi16(short(LookUpAlphaWeight(table, ca, 255).weight));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (AllOpaque(d)) {
            const __m128i low = MixHalf(_mm_unpacklo_epi8(d, zero), cLow, opaqueWeight, true);
            const __m128i high = MixHalf(_mm_unpackhi_epi8(d, zero), cLow, opaqueWeight, true);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(low, high), kAlphaMask));
            continue;
        }
        uint32_t weights[4];
        uint32_t alphas[4];
        for (int k = 0; k < 4; ++k) {
            const AlphaWeight aw = LookUpAlphaWeight(table, ca, dst[i + k] >> 24);
            weights[k] = aw.weight;
            alphas[k] = aw.alpha << 24;
        }
        __m128i wLow, wHigh;
        SpreadWeights(weights, wLow, wHigh);
        const __m128i low = MixHalf(_mm_unpacklo_epi8(d, zero), cLow, wLow, true);
        const __m128i high = MixHalf(_mm_unpackhi_epi8(d, zero), cLow, wHigh, true);
        const __m128i alpha = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alphas));
        const __m128i rgb = _mm_andnot_si128(kAlphaMask, _mm_packus_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(rgb, alpha));
    }
    FillScalar(dst + i, count - i, color);
}

#else

void OverOpaque(uint32_t* dst, const uint32_t* src, int count)
{
    OverOpaqueScalar(dst, src, count);
}

void Over(uint32_t* dst, const uint32_t* src, int count)
{
    OverScalar(dst, src, count);
}

void Fill(uint32_t* dst, int count, uint32_t color)
{
    FillScalar(dst, count, color);
}

#endif

} // namespace Kesto::BlendRows
