#include "engine/graphics/BlendRows.h"

#include "engine/graphics/PixelBlend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KESTO_WIDE_ROWS 1
#endif

namespace Kesto::BlendRows {

using namespace PixelBlend;

void OverOpaqueScalar(uint32_t* dst, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i) {
        dst[i] = BlendOpaque(dst[i], src[i], src[i] >> 24);
    }
}

void CopyOrOverOpaqueScalar(uint32_t* dst, const uint32_t* src, int count)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t a = src[i] >> 24;
        if (a == 255) {
            dst[i] = src[i];
        } else if (a != 0) {
            dst[i] = BlendOpaque(dst[i], src[i], a);
        }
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

#if defined(KESTO_WIDE_ROWS)

namespace {

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
bool gWide = kHasAvx2;

// The eight-pixel form of MixHalf below: four pixels (two per 128-bit lane) in 16-bit lanes,
// blue shifting each product before the sum, red and green summing first.
__attribute__((target("avx2"))) inline __m256i MixHalfWide(__m256i d, __m256i s, __m256i w)
{
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    const __m256i x = _mm256_mullo_epi16(d, inverse);
    const __m256i y = _mm256_mullo_epi16(s, w);
    const __m256i sumFirst = _mm256_srli_epi16(_mm256_add_epi16(x, y), 8);
    const __m256i shiftFirst = _mm256_add_epi16(_mm256_srli_epi16(x, 8), _mm256_srli_epi16(y, 8));
    const __m256i blue = _mm256_set_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    return _mm256_blendv_epi8(sumFirst, shiftFirst, blue);
}

__attribute__((target("avx2"))) inline __m256i SpreadAlphaWide(__m256i half)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(half, 0xFF), 0xFF);
}

// OverOpaque's loop eight pixels at a time; returns how many pixels it did.
__attribute__((target("avx2"))) int OverOpaqueWide(uint32_t* dst, const uint32_t* src, int count)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
        const __m256i low = MixHalfWide(_mm256_unpacklo_epi8(d, zero), sLow, SpreadAlphaWide(sLow));
        const __m256i high = MixHalfWide(_mm256_unpackhi_epi8(d, zero), sHigh, SpreadAlphaWide(sHigh));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_or_si256(_mm256_packus_epi16(low, high), alphaMask));
    }
    return i;
}

// CopyOrOverOpaque's loop eight pixels at a time; returns how many pixels it did. Groups of
// eight transparent pixels are skipped and groups of eight opaque ones stored as they are, so
// whole runs cost a load and a test per group; mixed groups blend and then keep the copied and
// the untouched lanes.
__attribute__((target("avx2"))) int CopyOrOverOpaqueWide(uint32_t* dst, const uint32_t* src, int count)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (_mm256_testz_si256(s, alphaMask)) {
            continue;
        }
        const __m256i alphas = _mm256_and_si256(s, alphaMask);
        const __m256i opaque = _mm256_cmpeq_epi32(alphas, alphaMask);
        if (_mm256_movemask_epi8(opaque) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
        const __m256i low = MixHalfWide(_mm256_unpacklo_epi8(d, zero), sLow, SpreadAlphaWide(sLow));
        const __m256i high = MixHalfWide(_mm256_unpackhi_epi8(d, zero), sHigh, SpreadAlphaWide(sHigh));
        __m256i out = _mm256_or_si256(_mm256_packus_epi16(low, high), alphaMask);
        out = _mm256_blendv_epi8(out, s, opaque);
        out = _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi32(alphas, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    return i;
}

// Fill's loop eight pixels at a time over opaque groups; a group with any other alpha takes
// the per-pixel weights. Returns how many pixels it did.
__attribute__((target("avx2"))) int FillWide(uint32_t* dst, int count, uint32_t color)
{
    const uint16_t* table = AlphaWeightTable();
    const uint32_t ca = color >> 24;
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(color)), zero);
    // Over an opaque pixel the alpha stays 255 and the weight is the colour's alpha; the
    // colour's part of every sum is the same, so it is worked out once.
    const __m256i weight = _mm256_set1_epi16(short(LookUpAlphaWeight(table, ca, 255).weight));
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), weight);
    const __m256i colorPart = _mm256_mullo_epi16(c, weight);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, alphaMask), alphaMask)) != -1) {
            FillScalar(dst + i, 8, color);
            continue;
        }
        const __m256i low = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), inverse), colorPart), 8);
        const __m256i high = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), inverse), colorPart), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_or_si256(_mm256_packus_epi16(low, high), alphaMask));
    }
    return i;
}

// Over's loop eight pixels at a time; returns how many pixels it did.
__attribute__((target("avx2"))) int OverWide(uint32_t* dst, const uint32_t* src, int count)
{
    const uint16_t* table = AlphaWeightTable();
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (_mm256_testz_si256(s, alphaMask)) {
            continue; // eight transparent source pixels leave the destination as it is
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i sLow = _mm256_unpacklo_epi8(s, zero), sHigh = _mm256_unpackhi_epi8(s, zero);
        const __m256i dLow = _mm256_unpacklo_epi8(d, zero), dHigh = _mm256_unpackhi_epi8(d, zero);
        const __m256i dAlphas = _mm256_and_si256(d, alphaMask);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(dAlphas, alphaMask)) == -1) {
            // Over an opaque pixel the alpha stays 255 and the weight is the source alpha.
            const __m256i low = MixHalfWide(dLow, sLow, SpreadAlphaWide(sLow));
            const __m256i high = MixHalfWide(dHigh, sHigh, SpreadAlphaWide(sHigh));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                                _mm256_or_si256(_mm256_packus_epi16(low, high), alphaMask));
            continue;
        }
        // Each weight (never above 255) in its pixel's alpha byte, spread as the pixels are.
        alignas(32) uint32_t weights[8];
        alignas(32) uint32_t alphas[8];
        for (int k = 0; k < 8; ++k) {
            // Coverage 0 looks up weight 0 and the destination's own alpha: the pixel stays.
            const AlphaWeight aw = LookUpAlphaWeight(table, src[i + k] >> 24, dst[i + k] >> 24);
            weights[k] = aw.weight << 24;
            alphas[k] = aw.alpha << 24;
        }
        const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights));
        const __m256i low = MixHalfWide(dLow, sLow, SpreadAlphaWide(_mm256_unpacklo_epi8(w, zero)));
        const __m256i high = MixHalfWide(dHigh, sHigh, SpreadAlphaWide(_mm256_unpackhi_epi8(w, zero)));
        const __m256i alpha = _mm256_load_si256(reinterpret_cast<const __m256i*>(alphas));
        const __m256i rgb = _mm256_andnot_si256(alphaMask, _mm256_packus_epi16(low, high));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(rgb, alpha));
    }
    return i;
}

// Filtered's loop four pixels at a time; returns how many pixels it did. The 128-bit halves
// hold pixels 0 and 2, and 1 and 3, as the in-half packing leaves them.
__attribute__((target("avx2"))) int FilteredWide(uint32_t* dst, const float* sums, int count)
{
    const __m256i channelMask = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i c256 = _mm256_set1_epi16(256);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m256i first = _mm256_srli_epi32(_mm256_cvttps_epi32(_mm256_loadu_ps(sums + 4 * j)), 16);
        const __m256i second = _mm256_srli_epi32(_mm256_cvttps_epi32(_mm256_loadu_ps(sums + 4 * j + 8)), 16);
        const __m256i source = _mm256_packs_epi32(first, second);
        const __m256i a = SpreadAlphaWide(source);
        if (_mm256_testz_si256(a, a)) {
            continue; // four pixels of alpha 0 stay
        }
        const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + j));
        const __m256i d = _mm256_cvtepu8_epi16(_mm_shuffle_epi32(packed, 0xD8));
        const __m256i da = SpreadAlphaWide(d);
        // da + ((255 - da) * a) / 255, the division by 255 done exactly as (x + 1 + (x >> 8)) >> 8.
        const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(c255, da), a);
        const __m256i quotient =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)), 8);
        const __m256i alpha = _mm256_add_epi16(da, quotient);
        const __m256i rgb =
            _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(source, a), 8),
                             _mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(c256, a)), 8));
        __m256i blended = _mm256_blendv_epi8(alpha, rgb, channelMask);
        // Alpha 0 leaves the pixel.
        blended = _mm256_blendv_epi8(blended, d, _mm256_cmpeq_epi16(a, zero));
        const __m256i bytes = _mm256_packus_epi16(blended, blended);
        const __m128i out =
            _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), out);
    }
    return j;
}

// The filtered blend of four pixels in 16-bit lanes (blue, green, red, alpha each): source
// channels s over destination channels d.
__attribute__((target("avx2"))) inline __m256i FilteredMixWide(__m256i s, __m256i d)
{
    const __m256i channelMask = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i a = SpreadAlphaWide(s);
    const __m256i da = SpreadAlphaWide(d);
    // da + ((255 - da) * a) / 255, the division by 255 done exactly as (x + 1 + (x >> 8)) >> 8.
    const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), da), a);
    const __m256i quotient = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(x, _mm256_set1_epi16(1)), _mm256_srli_epi16(x, 8)), 8);
    const __m256i alpha = _mm256_add_epi16(da, quotient);
    const __m256i rgb = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(s, a), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(256), a)), 8));
    const __m256i blended = _mm256_blendv_epi8(alpha, rgb, channelMask);
    // Alpha 0 leaves the pixel.
    return _mm256_blendv_epi8(blended, d, _mm256_cmpeq_epi16(a, _mm256_setzero_si256()));
}

// FilteredPixels' loop eight pixels at a time; returns how many pixels it did. Eight clear
// source pixels leave the destination as it is.
__attribute__((target("avx2"))) int FilteredPixelsWide(uint32_t* dst, const uint32_t* src, int count)
{
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j));
        if (_mm256_testz_si256(s, alphaMask)) {
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask)) == -1) {
            // Opaque pixels: the alpha is 255 and each channel c becomes (c * 255) >> 8, which is
            // c - 1 but for 0; the destination does not show through.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j),
                                _mm256_or_si256(_mm256_subs_epu8(s, _mm256_set1_epi8(1)), alphaMask));
            continue;
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + j));
        const __m256i low = FilteredMixWide(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
        const __m256i high = FilteredMixWide(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + j), _mm256_packus_epi16(low, high));
    }
    return j;
}

} // namespace

#endif

namespace {

// Opaque fills store whole vectors only: masked stores are slow on some processors (on some
// they take a dozen cycles or more each), so a row's ragged ends are covered by full stores
// that overlap the middle ones. Every lane holds the same pixel and a row's bytes are a whole
// number of pixels, so a store anywhere in the row at a multiple of the pixel size from its
// start writes the right bytes. Rows shorter than one vector take two stores of the largest
// size that fits, one from each end; the choice is made once per rectangle, not per row. The
// middle goes four stores to a loop turn: one store a turn is held back by the loop itself on
// some processors (twice the time on an AMD EPYC).
// unit is the pixel size in bytes (2 or 4); bytes is the row's length, a multiple of it.

template <typename Word> inline void StoreWord(uint8_t* at, Word value)
{
    std::memcpy(at, &value, sizeof(Word));
}

// The rows shorter than 16 bytes, from two stores of 8, 4 or 2 bytes; pattern holds at least
// eight bytes of the repeating pixel.
inline void SolidShortRows(uint8_t* p, size_t pitch, size_t bytes, int height, uint64_t pattern)
{
    if (bytes >= 8) {
        for (int y = 0; y < height; ++y, p += pitch) {
            StoreWord(p, pattern);
            StoreWord(p + bytes - 8, pattern);
        }
    } else if (bytes >= 4) {
        for (int y = 0; y < height; ++y, p += pitch) {
            StoreWord(p, uint32_t(pattern));
            StoreWord(p + bytes - 4, uint32_t(pattern));
        }
    } else if (bytes >= 2) {
        for (int y = 0; y < height; ++y, p += pitch) {
            StoreWord(p, uint16_t(pattern));
        }
    }
}

} // namespace

#if defined(KESTO_WIDE_ROWS)

namespace {

__attribute__((target("avx2"))) void SolidBytesWide(uint8_t* p, size_t pitch, size_t bytes, int height,
                                                    uint32_t pattern, size_t unit)
{
    const __m256i value = _mm256_set1_epi32(int(pattern));
    const __m128i half = _mm256_castsi256_si128(value);
    if (bytes >= 32) {
        // The middle stores start at the row's first 32-byte boundary when the row starts on a
        // whole pixel (always, for surfaces); otherwise they follow the first store directly.
        const bool aligned = reinterpret_cast<uintptr_t>(p) % unit == 0;
        for (int y = 0; y < height; ++y, p += pitch) {
            uint8_t* const end = p + bytes;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), value);
            uint8_t* q = aligned ? p + (32 - (reinterpret_cast<uintptr_t>(p) & 31)) : p + 32;
            for (; q + 128 <= end; q += 128) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), value);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 32), value);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 64), value);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(q + 96), value);
            }
            for (; q + 32 <= end; q += 32) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), value);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), value);
        }
    } else if (bytes >= 16) {
        for (int y = 0; y < height; ++y, p += pitch) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), half);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + bytes - 16), half);
        }
    } else {
        SolidShortRows(p, pitch, bytes, height, uint64_t(pattern) * 0x100000001ull);
    }
}

} // namespace

#endif

namespace {

// The same with 16-byte stores, which every x86-64 processor has; elsewhere a plain loop of
// whole pixels.
void SolidBytes(uint8_t* p, size_t pitch, size_t bytes, int height, uint32_t pattern, size_t unit)
{
#if defined(__SSE2__)
    const __m128i value = _mm_set1_epi32(int(pattern));
    if (bytes >= 16) {
        const bool aligned = reinterpret_cast<uintptr_t>(p) % unit == 0;
        for (int y = 0; y < height; ++y, p += pitch) {
            uint8_t* const end = p + bytes;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
            uint8_t* q = aligned ? p + (16 - (reinterpret_cast<uintptr_t>(p) & 15)) : p + 16;
            for (; q + 64 <= end; q += 64) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q), value);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16), value);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 32), value);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 48), value);
            }
            for (; q + 16 <= end; q += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q), value);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), value);
        }
        return;
    }
    SolidShortRows(p, pitch, bytes, height, uint64_t(pattern) * 0x100000001ull);
#else
    for (int y = 0; y < height; ++y, p += pitch) {
        for (size_t i = 0; i < bytes; i += unit) {
            std::memcpy(p + i, &pattern, unit);
        }
    }
#endif
}

void SolidAnyBytes(uint8_t* p, size_t pitch, size_t bytes, int height, uint32_t pattern, size_t unit)
{
    if (bytes == 0 || height <= 0) {
        return;
    }
#if defined(KESTO_WIDE_ROWS)
    if (gWide) {
        SolidBytesWide(p, pitch, bytes, height, pattern, unit);
        return;
    }
#endif
    SolidBytes(p, pitch, bytes, height, pattern, unit);
}

} // namespace

void SolidRect(uint32_t* dst, size_t stride, int width, int height, uint32_t color)
{
    if (width <= 0) {
        return;
    }
    SolidAnyBytes(reinterpret_cast<uint8_t*>(dst), stride * 4, size_t(width) * 4, height, color, 4);
}

void SolidRect16(uint16_t* dst, size_t stride, int width, int height, uint16_t color)
{
    if (width <= 0) {
        return;
    }
    SolidAnyBytes(reinterpret_cast<uint8_t*>(dst), stride * 2, size_t(width) * 2, height,
                  uint32_t(color) * 0x10001u, 2);
}

void FilteredScalar(uint32_t* dst, const float* sums, int count)
{
    for (int j = 0; j < count; ++j) {
        const float* cell = sums + 4 * j;
        auto channel = [&](int c) { return std::min<uint32_t>(uint32_t(cell[c]) >> 16, 255); };
        const uint32_t a = channel(3);
        if (a == 0) {
            continue;
        }
        const uint32_t d = dst[j];
        const uint32_t da = d >> 24;
        const uint32_t alpha = da + ((255 - da) * a) / 255;
        auto mix = [&](int c) {
            const uint32_t dc = (d >> (8 * c)) & 0xFF;
            return (((channel(c) * a) >> 8) + ((dc * (256 - a)) >> 8)) & 0xFF;
        };
        dst[j] = (alpha << 24) | (mix(2) << 16) | (mix(1) << 8) | mix(0);
    }
}

void FilteredPixelsScalar(uint32_t* dst, const uint32_t* src, int count)
{
    for (int j = 0; j < count; ++j) {
        const uint32_t s = src[j];
        const uint32_t a = s >> 24;
        if (a == 0) {
            continue;
        }
        const uint32_t d = dst[j];
        const uint32_t da = d >> 24;
        const uint32_t alpha = da + ((255 - da) * a) / 255;
        auto mix = [&](int c) {
            const uint32_t sc = (s >> (8 * c)) & 0xFF;
            const uint32_t dc = (d >> (8 * c)) & 0xFF;
            return (((sc * a) >> 8) + ((dc * (256 - a)) >> 8)) & 0xFF;
        };
        dst[j] = (alpha << 24) | (mix(2) << 16) | (mix(1) << 8) | mix(0);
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
    low = _mm_set_epi16(short(w[1]), short(w[1]), short(w[1]), short(w[1]), short(w[0]), short(w[0]),
                        short(w[0]), short(w[0]));
    high = _mm_set_epi16(short(w[3]), short(w[3]), short(w[3]), short(w[3]), short(w[2]), short(w[2]),
                         short(w[2]), short(w[2]));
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
#if defined(KESTO_WIDE_ROWS)
    if (gWide) {
        i = OverOpaqueWide(dst, src, count);
    }
#endif
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
        const __m128i low = MixHalf(_mm_unpacklo_epi8(d, zero), sLow, SpreadAlpha(sLow), false);
        const __m128i high = MixHalf(_mm_unpackhi_epi8(d, zero), sHigh, SpreadAlpha(sHigh), false);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_or_si128(_mm_packus_epi16(low, high), kAlphaMask));
    }
    OverOpaqueScalar(dst + i, src + i, count - i);
}

void CopyOrOverOpaque(uint32_t* dst, const uint32_t* src, int count)
{
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
#if defined(KESTO_WIDE_ROWS)
    if (gWide) {
        i = CopyOrOverOpaqueWide(dst, src, count);
    }
#endif
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i alphas = _mm_and_si128(s, kAlphaMask);
        const __m128i clear = _mm_cmpeq_epi32(alphas, zero);
        if (_mm_movemask_epi8(clear) == 0xFFFF) {
            continue;
        }
        const __m128i opaque = _mm_cmpeq_epi32(alphas, kAlphaMask);
        if (_mm_movemask_epi8(opaque) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
        const __m128i low = MixHalf(_mm_unpacklo_epi8(d, zero), sLow, SpreadAlpha(sLow), false);
        const __m128i high = MixHalf(_mm_unpackhi_epi8(d, zero), sHigh, SpreadAlpha(sHigh), false);
        __m128i out = _mm_or_si128(_mm_packus_epi16(low, high), kAlphaMask);
        out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
        out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
    CopyOrOverOpaqueScalar(dst + i, src + i, count - i);
}

void Over(uint32_t* dst, const uint32_t* src, int count)
{
    const uint16_t* table = AlphaWeightTable();
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
#if defined(KESTO_WIDE_ROWS)
    if (gWide) {
        i = OverWide(dst, src, count);
    }
#endif
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, kAlphaMask), zero)) == 0xFFFF) {
            continue; // four transparent source pixels leave the destination as it is
        }
        if (AllOpaque(d)) {
            // Over an opaque pixel the alpha stays 255 and the weight is the source alpha.
            const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
            const __m128i low = MixHalf(_mm_unpacklo_epi8(d, zero), sLow, SpreadAlpha(sLow), false);
            const __m128i high = MixHalf(_mm_unpackhi_epi8(d, zero), sHigh, SpreadAlpha(sHigh), false);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_or_si128(_mm_packus_epi16(low, high), kAlphaMask));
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
#if defined(KESTO_WIDE_ROWS)
    if (gWide) {
        i = FillWide(dst, count, color);
    }
#endif
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        if (AllOpaque(d)) {
            const __m128i low = MixHalf(_mm_unpacklo_epi8(d, zero), cLow, opaqueWeight, true);
            const __m128i high = MixHalf(_mm_unpackhi_epi8(d, zero), cLow, opaqueWeight, true);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_or_si128(_mm_packus_epi16(low, high), kAlphaMask));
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

void Filtered(uint32_t* dst, const float* sums, int count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i channelMask = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c256 = _mm_set1_epi16(256);
    const __m128i one = _mm_set1_epi16(1);
    int j = 0;
#if defined(KESTO_WIDE_ROWS)
    if (gWide) {
        j = FilteredWide(dst, sums, count);
    }
#endif
    for (; j + 2 <= count; j += 2) {
        // Top 16 bits of each sum; they never exceed 255.
        const __m128i first = _mm_srli_epi32(_mm_cvttps_epi32(_mm_loadu_ps(sums + 4 * j)), 16);
        const __m128i second = _mm_srli_epi32(_mm_cvttps_epi32(_mm_loadu_ps(sums + 4 * j + 4)), 16);
        const __m128i source = _mm_packs_epi32(first, second);
        const __m128i a = SpreadAlpha(source);
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + j)), zero);
        const __m128i da = SpreadAlpha(d);
        // da + ((255 - da) * a) / 255, the division by 255 done exactly as (x + 1 + (x >> 8)) >> 8.
        const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(c255, da), a);
        const __m128i quotient =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        const __m128i alpha = _mm_add_epi16(da, quotient);
        const __m128i rgb = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(source, a), 8),
                                          _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(c256, a)), 8));
        __m128i blended = _mm_or_si128(_mm_and_si128(channelMask, rgb), _mm_andnot_si128(channelMask, alpha));
        // Alpha 0 leaves the pixel.
        const __m128i keep = _mm_cmpeq_epi16(a, zero);
        blended = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, blended));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + j), _mm_packus_epi16(blended, blended));
    }
    FilteredScalar(dst + j, sums + 4 * j, count - j);
}

void FilteredPixels(uint32_t* dst, const uint32_t* src, int count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i channelMask = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i c256 = _mm_set1_epi16(256);
    const __m128i one = _mm_set1_epi16(1);
    int j = 0;
#if defined(KESTO_WIDE_ROWS)
    if (gWide) {
        j = FilteredPixelsWide(dst, src, count);
    }
#endif
    for (; j + 2 <= count; j += 2) {
        const __m128i source =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + j)), zero);
        const __m128i a = SpreadAlpha(source);
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + j)), zero);
        const __m128i da = SpreadAlpha(d);
        const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(c255, da), a);
        const __m128i quotient =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        const __m128i alpha = _mm_add_epi16(da, quotient);
        const __m128i rgb = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(source, a), 8),
                                          _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(c256, a)), 8));
        __m128i blended = _mm_or_si128(_mm_and_si128(channelMask, rgb), _mm_andnot_si128(channelMask, alpha));
        const __m128i keep = _mm_cmpeq_epi16(a, zero);
        blended = _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, blended));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + j), _mm_packus_epi16(blended, blended));
    }
    FilteredPixelsScalar(dst + j, src + j, count - j);
}

#else

void Filtered(uint32_t* dst, const float* sums, int count)
{
    FilteredScalar(dst, sums, count);
}

void FilteredPixels(uint32_t* dst, const uint32_t* src, int count)
{
    FilteredPixelsScalar(dst, src, count);
}

void OverOpaque(uint32_t* dst, const uint32_t* src, int count)
{
    OverOpaqueScalar(dst, src, count);
}

void Over(uint32_t* dst, const uint32_t* src, int count)
{
    OverScalar(dst, src, count);
}

void CopyOrOverOpaque(uint32_t* dst, const uint32_t* src, int count)
{
    CopyOrOverOpaqueScalar(dst, src, count);
}

void Fill(uint32_t* dst, int count, uint32_t color)
{
    FillScalar(dst, count, color);
}

#endif

bool EnableWideRows(bool enable)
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

} // namespace Kesto::BlendRows
