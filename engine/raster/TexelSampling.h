#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How the textured scan converters read texels. An address is one index into the whole
// texel array (no clamping or wrapping per axis: a u past the last column reads the next
// row), and any index at or past the texel count reads 0, transparent black.
namespace Kesto::TexelSampling {

// The texel under a 16.16 texel coordinate.
inline uint32_t Point(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u, uint32_t v)
{
    const uint32_t index = width * (v >> 16) + (u >> 16);
    return index < count ? texels[index] : 0;
}

struct Filtered
{
    uint32_t color;    // 0x00RRGGBB, premultiplied by the coverage
    uint32_t coverage; // 0..254
};

// Bilinear filter over the four texels around (u, v), texel centres at half-texel positions.
// Each texel is weighted by its area and its own alpha, so transparent texels add nothing
// and the colour comes out premultiplied by the summed coverage.
inline Filtered BilinearScalar(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u, uint32_t v)
{
    const uint32_t su = u - 0x8000u;
    const uint32_t sv = v - 0x8000u;
    // Fractions forced odd, 1..0xFFFF, so no weight is ever a full 0x10000.
    const uint32_t fx = (su & 0xFFFEu) + 1;
    const uint32_t fy = (sv & 0xFFFEu) + 1;
    const uint32_t index = width * uint32_t(int32_t(sv) >> 16) + uint32_t(int32_t(su) >> 16);

    uint32_t t00;
    uint32_t t10;
    uint32_t t01;
    uint32_t t11;
    if (index < count && count - index > width + 1) {
        const uint32_t* t = texels + index;
        t00 = t[0];
        t10 = t[1];
        t01 = t[width];
        t11 = t[width + 1];
    } else {
        // Near or past the ends of the array each tap is tested on its own (wrapping sums).
        auto tap = [&](uint32_t i) { return i < count ? texels[i] : 0u; };
        t00 = tap(index);
        t10 = tap(index + 1);
        t01 = tap(index + width);
        t11 = tap(index + width + 1);
    }

    const uint32_t ix = 0x10000u - fx;
    const uint32_t iy = 0x10000u - fy;
    const uint32_t w00 = (((ix * iy) >> 16) * (t00 >> 24)) >> 16;
    const uint32_t w10 = (((fx * iy) >> 16) * (t10 >> 24)) >> 16;
    const uint32_t w01 = (((ix * fy) >> 16) * (t01 >> 24)) >> 16;
    const uint32_t w11 = (((fx * fy) >> 16) * (t11 >> 24)) >> 16;

    // Red and blue ride together: each weighted channel sum stays below 65536.
    const uint32_t rb = (t00 & 0x00FF00FFu) * w00 + (t10 & 0x00FF00FFu) * w10 + (t01 & 0x00FF00FFu) * w01 +
                        (t11 & 0x00FF00FFu) * w11;
    const uint32_t g = (t00 & 0x0000FF00u) * w00 + (t10 & 0x0000FF00u) * w10 + (t01 & 0x0000FF00u) * w01 +
                       (t11 & 0x0000FF00u) * w11;
    return {((rb >> 8) & 0x00FF00FFu) | ((g >> 8) & 0x0000FF00u), w00 + w10 + w01 + w11};
}

#if defined(__SSE2__)
// The same filter with the four taps' channels in 16-bit lanes. Every intermediate fits 16
// bits unsigned (a weighted channel is at most 255 x 254, a sum of four at most 255 x 255),
// so the lanes give exactly the scalar result; a test holds the two together.
// Lanes 0..2: the blue, green and red sums of channel x weight; lane 3: the coverage.
inline __m128i BilinearSumsSse2(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u,
                                uint32_t v)
{
    const uint32_t su = u - 0x8000u;
    const uint32_t sv = v - 0x8000u;
    const uint32_t fx = (su & 0xFFFEu) + 1;
    const uint32_t fy = (sv & 0xFFFEu) + 1;
    const uint32_t index = width * uint32_t(int32_t(sv) >> 16) + uint32_t(int32_t(su) >> 16);

    __m128i top;    // t00, t10
    __m128i bottom; // t01, t11
    if (index < count && count - index > width + 1) {
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + index));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + index + width));
    } else {
        auto tap = [&](uint32_t i) { return i < count ? int(texels[i]) : 0; };
        top = _mm_set_epi32(0, 0, tap(index + 1), tap(index));
        bottom = _mm_set_epi32(0, 0, tap(index + width + 1), tap(index + width));
    }
    const __m128i zero = _mm_setzero_si128();
    top = _mm_unpacklo_epi8(top, zero); // b g r a of t00, then of t10
    bottom = _mm_unpacklo_epi8(bottom, zero);

    // Area weights: high halves of the 16 x 16-bit products, lanes [w00 w10 w01 w11].
    const int ix = int(0x10000u - fx);
    const int iy = int(0x10000u - fy);
    const __m128i areas =
        _mm_mulhi_epu16(_mm_setr_epi16(short(ix), short(fx), short(ix), short(fx), 0, 0, 0, 0),
                        _mm_setr_epi16(short(iy), short(iy), short(fy), short(fy), 0, 0, 0, 0));
    // Each tap's area spread over its four channel lanes.
    const __m128i areaTop =
        _mm_unpacklo_epi64(_mm_shufflelo_epi16(areas, 0x00), _mm_shufflelo_epi16(areas, 0x55));
    const __m128i areaBottom =
        _mm_unpacklo_epi64(_mm_shufflelo_epi16(areas, 0xAA), _mm_shufflelo_epi16(areas, 0xFF));
    // Each tap's alpha spread over its lanes.
    const __m128i alphaTop = _mm_shufflehi_epi16(_mm_shufflelo_epi16(top, 0xFF), 0xFF);
    const __m128i alphaBottom = _mm_shufflehi_epi16(_mm_shufflelo_epi16(bottom, 0xFF), 0xFF);
    const __m128i weightTop = _mm_mulhi_epu16(areaTop, alphaTop);
    const __m128i weightBottom = _mm_mulhi_epu16(areaBottom, alphaBottom);

    // The alpha lane carries 1, so its weighted sum is the coverage.
    const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i ones = _mm_setr_epi16(0, 0, 0, 1, 0, 0, 0, 1);
    top = _mm_or_si128(_mm_andnot_si128(alphaLanes, top), ones);
    bottom = _mm_or_si128(_mm_andnot_si128(alphaLanes, bottom), ones);
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, weightTop), _mm_mullo_epi16(bottom, weightBottom));
    return _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
}

inline Filtered BilinearSse2(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u, uint32_t v)
{
    const __m128i sums = BilinearSumsSse2(texels, width, count, u, v);
    const __m128i channels = _mm_packus_epi16(_mm_srli_epi16(sums, 8), _mm_setzero_si128());
    return {uint32_t(_mm_cvtsi128_si32(channels)) & 0x00FFFFFFu, uint32_t(_mm_extract_epi16(sums, 3))};
}

// The filtered colour with each channel modulated, ((P x M) >> 8) x Ma >> 8, in the lanes.
inline Filtered BilinearModulatedSse2(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u,
                                      uint32_t v, uint32_t mr, uint32_t mg, uint32_t mb, uint32_t ma)
{
    const __m128i sums = BilinearSumsSse2(texels, width, count, u, v);
    const __m128i modulators = _mm_setr_epi16(short(mb), short(mg), short(mr), 0, 0, 0, 0, 0);
    __m128i channels = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(sums, 8), modulators), 8);
    channels = _mm_srli_epi16(_mm_mullo_epi16(channels, _mm_set1_epi16(short(ma))), 8);
    channels = _mm_packus_epi16(channels, _mm_setzero_si128());
    return {uint32_t(_mm_cvtsi128_si32(channels)) & 0x00FFFFFFu, uint32_t(_mm_extract_epi16(sums, 3))};
}
#endif

// How far, in 1/65536 of a texel along each axis, a filtered sample may lie from a texel's
// centre and still read that texel alone: every other tap's weight is then 0 and the texel's
// own weight is its alpha less one (the four areas lose a unit to their forced-odd fractions).
// With a slack s the neighbours' areas stay below s + 1 and the main area above
// 65536 - 2 (s + 1); s = 96 keeps both well inside what 8-bit alphas can tell apart.
inline constexpr int32_t kCentreSlack = 96;

// What Bilinear() gives for a sample within kCentreSlack of a texel's centre.
inline Filtered AtCentre(uint32_t texel)
{
    const uint32_t alpha = texel >> 24;
    const uint32_t weight = alpha != 0 ? alpha - 1 : 0;
    const uint32_t rb = (((texel & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    const uint32_t g = (((texel & 0x0000FF00u) * weight) >> 8) & 0x0000FF00u;
    return {rb | g, weight};
}

inline Filtered Bilinear(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u, uint32_t v)
{
#if defined(__SSE2__)
    return BilinearSse2(texels, width, count, u, v);
#else
    return BilinearScalar(texels, width, count, u, v);
#endif
}

// Each channel of a packed 0x00RRGGBB colour times its modulator (0..255), >> 8.
inline uint32_t Modulate(uint32_t c, uint32_t mr, uint32_t mg, uint32_t mb)
{
    return (((((c >> 16) & 0xFF) * mr) >> 8) << 16) | (((((c >> 8) & 0xFF) * mg) >> 8) << 8) |
           (((c & 0xFF) * mb) >> 8);
}

// A filtered colour modulated as BilinearModulated() modulates it.
inline uint32_t ModulateFiltered(uint32_t color, uint32_t mr, uint32_t mg, uint32_t mb, uint32_t ma)
{
    return Modulate(Modulate(color, mr, mg, mb), ma, ma, ma);
}

// The filtered colour modulated by a colour and then by an alpha, channel by channel:
// ((P x Mc) >> 8) x Ma >> 8, still premultiplied; the coverage is the filter's own.
inline Filtered BilinearModulated(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u,
                                  uint32_t v, uint32_t mr, uint32_t mg, uint32_t mb, uint32_t ma)
{
#if defined(__SSE2__)
    return BilinearModulatedSse2(texels, width, count, u, v, mr, mg, mb, ma);
#else
    const Filtered f = BilinearScalar(texels, width, count, u, v);
    return {ModulateFiltered(f.color, mr, mg, mb, ma), f.coverage};
#endif
}

} // namespace Kesto::TexelSampling
