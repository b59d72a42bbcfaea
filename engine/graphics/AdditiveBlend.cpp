#include "engine/graphics/AdditiveBlend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KESTO_WIDE_ROWS 1
#endif

namespace Kesto {

void AddRowScalar(uint32_t* dst, const uint32_t* src, int count, bool sourceHasAlpha, const uint8_t* clamp)
{
    for (int i = 0; i < count; ++i) {
        dst[i] = AddPixel(dst[i], src[i], sourceHasAlpha, clamp);
    }
}

void AddRow(uint32_t* dst, const uint32_t* src, int count, bool sourceHasAlpha, const uint8_t* clamp)
{
    int i = 0;
#if defined(__SSE2__)
    // min(d + k, 255) per byte is a saturating add.
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i alphas = _mm_and_si128(s, alphaMask);
        if (!sourceHasAlpha) {
            // The source alpha is not looked at.
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xFFFF) {
            continue; // four transparent pixels add nothing
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xFFFF) {
            // (c * 255) >> 8 is c - 1, or 0 for c = 0.
            s = _mm_subs_epu8(s, _mm_set1_epi8(1));
        } else {
            // (channel * alpha) >> 8 in 16-bit lanes, the alpha spread over each pixel's lanes.
            __m128i lo = _mm_unpacklo_epi8(s, zero);
            __m128i hi = _mm_unpackhi_epi8(s, zero);
            const __m128i alphaLo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
            const __m128i alphaHi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
            lo = _mm_srli_epi16(_mm_mullo_epi16(lo, alphaLo), 8);
            hi = _mm_srli_epi16(_mm_mullo_epi16(hi, alphaHi), 8);
            s = _mm_packus_epi16(lo, hi);
        }
        // The source's alpha bytes are cleared, so the destination alpha passes unchanged.
        const __m128i out = _mm_adds_epu8(d, _mm_andnot_si128(alphaMask, s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    AddRowScalar(dst + i, src + i, count - i, sourceHasAlpha, clamp);
}

#if defined(KESTO_WIDE_ROWS)

namespace {

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
bool gWide = kHasAvx2;

// AddRow's loop for a source with partial alpha over whole rows: groups of eight transparent
// pixels are skipped, groups of eight opaque ones take a subtraction, and every other group is
// weighted without further branching, as
// (c * 255) >> 8 is c - 1 (or 0) and (c * 0) >> 8 is 0, so opaque and transparent pixels inside
// a group need no path of their own. (c * a) >> 8 is the high half of (c << 8) * a.
__attribute__((target("avx2"))) inline int AddByGroupsWide(uint32_t* dst, const uint32_t* src, int count)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    // Each pixel's alpha byte into the low byte of both its 16-bit lanes, zero above.
    const __m256i spread = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1,
                                            3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    const __m256i highBytes = _mm256_set1_epi16(short(0xFF00));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (_mm256_testz_si256(s, alphaMask)) {
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        if (_mm256_testc_si256(s, alphaMask)) {
            // Eight opaque pixels: (c * 255) >> 8 is c - 1, or 0 for c = 0, and the alpha bytes
            // are cleared.
            const __m256i k = _mm256_subs_epu8(s, _mm256_set1_epi32(int(0xFF010101u)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_adds_epu8(d, k));
            continue;
        }
        // Each channel byte moved to the top of its 16-bit lane, so the high half of its
        // product with the alpha is (c * a) >> 8: green and alpha in place, blue and red
        // shifted up. The alpha's own product is cleared.
        const __m256i alpha = _mm256_shuffle_epi8(s, spread);
        const __m256i upper = _mm256_mulhi_epu16(_mm256_and_si256(s, highBytes), alpha);
        const __m256i lower = _mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), alpha);
        const __m256i k = _mm256_andnot_si256(alphaMask, _mm256_or_si256(_mm256_slli_epi16(upper, 8), lower));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_adds_epu8(d, k));
    }
    return i;
}

// AddByGroupsWide over the rows of a rectangle in one call, each row's last pixels short of a
// group added one by one.
__attribute__((target("avx2"))) void AddRectByGroupsWide(uint32_t* dst, size_t dstStride, const uint32_t* src,
                                                         size_t srcStride, int width, int height,
                                                         const uint8_t* clamp)
{
    for (int row = 0; row < height; ++row) {
        uint32_t* out = dst + size_t(row) * dstStride;
        const uint32_t* in = src + size_t(row) * srcStride;
        for (int i = AddByGroupsWide(out, in, width); i < width; ++i) {
            out[i] = AddPixel(out[i], in[i], true, clamp);
        }
    }
}

} // namespace

#endif

void AddRectByRuns(uint32_t* dst, size_t dstStride, const uint32_t* src, size_t srcStride,
                   const uint8_t* runs, int width, int height, const uint8_t* clamp)
{
#if defined(KESTO_WIDE_ROWS)
    if (gWide) {
        AddRectByGroupsWide(dst, dstStride, src, srcStride, width, height, clamp);
        return;
    }
#endif
    for (int row = 0; row < height; ++row) {
        AddRowByRuns(dst + size_t(row) * dstStride, src + size_t(row) * srcStride,
                     runs + size_t(row) * srcStride, width, clamp);
    }
}

void AddRowByRuns(uint32_t* dst, const uint32_t* src, const uint8_t* runs, int count, const uint8_t* clamp)
{
#if defined(KESTO_WIDE_ROWS)
    // Eight pixels at a time sort themselves into transparent, opaque and partial groups faster
    // than the run table can be walked, whose runs at soft edges are a pixel or two long.
    if (gWide) {
        const int i = AddByGroupsWide(dst, src, count);
        AddRowScalar(dst + i, src + i, count - i, true, clamp);
        return;
    }
#endif
    int x = 0;
    while (x < count) {
        const int run = runs[x] < count - x ? int(runs[x]) : count - x;
        const uint32_t alpha = src[x] >> 24;
        if (alpha == 255) {
            int i = 0;
#if defined(__SSE2__)
            // (c * 255) >> 8 is c - 1, or 0 for c = 0; the alpha bytes are cleared.
            const __m128i subtract = _mm_set1_epi32(0xFF010101);
            for (; i + 4 <= run; i += 4) {
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x + i));
                const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + i),
                                 _mm_adds_epu8(d, _mm_subs_epu8(s, subtract)));
            }
#endif
            AddRowScalar(dst + x + i, src + x + i, run - i, true, clamp);
        } else if (alpha != 0) {
            AddRow(dst + x, src + x, run, true, clamp);
        }
        x += run;
    }
}

bool EnableWideAddRows(bool enable)
{
#if defined(KESTO_WIDE_ROWS)
    const bool previous = gWide;
    gWide = enable && kHasAvx2;
    return previous;
#else
    (void)enable;
    return false;
#endif
}

} // namespace Kesto
