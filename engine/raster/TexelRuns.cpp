/*
 * Writes runs of 32-bit texels into rows of 16- or 32-bit pixels, in forms that blend by alpha,
 * overwrite, tint, or sample bilinearly on the way. Each exported run function turns its
 * destination format and flags into template arguments, so no per-pixel loop has to test them.
 * Where SSE2 is compiled in, the chosen template takes whole groups of pixels in vectors, widest
 * first, and hands its index on to the next narrower stage, ending with single pixels. All stages
 * must agree to the bit, because one run can pass through several of them. Runs keep no state
 * between calls; the one shared variable is the switch behind Enabled and SetEnabled, which the
 * run functions do not read.
 */
#include "engine/raster/TexelRuns.h"

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace Kesto::TexelRuns {

namespace {

// Atomic so that one thread may set it while another reads it. The run functions below do not
// consult it, so a caller has to ask Enabled() before choosing them.
std::atomic<bool> gEnabled{true};

using RasterDest::Argb8888;
using RasterDest::Rgb555;
using RasterDest::Rgb565;
using RasterDest::Rgb888;

// Finishes a run from index `from`, which is where the vector loop stopped; nothing happens when
// `from` has already reached `count`. Indices are relative to the start of the run, so callers
// pass the unmoved base pointers together with their `i`.
template <class Dest, bool kFiltered>
void BlendTail(typename Dest::Pixel* pixels, const uint32_t* texels, int64_t from, int64_t count)
{
    for (int64_t i = from; i < count; ++i) {
        BlendTexel<Dest, kFiltered>(pixels + i, texels[i]);
    }
}

// The same hand-over as BlendTail, for runs that write every pixel.
template <class Dest, bool kFiltered>
void OpaqueTail(typename Dest::Pixel* pixels, const uint32_t* texels, int64_t from, int64_t count)
{
    for (int64_t i = from; i < count; ++i) {
        OpaqueTexel<Dest, kFiltered>(pixels + i, texels[i]);
    }
}

// The tinted point members' stages for one texel read alone: the colour channels scaled by
// the tint's, the alpha (the texel's, or 255 without blending) by the tint's alpha; a texel
// alpha of 8 or less skips the pixel, a scaled alpha of 240 or more writes it opaque.
template <class Dest, bool kBlend>
void TintTail(typename Dest::Pixel* pixels, const uint32_t* texels, int64_t from, int64_t count,
              const Tint& tint)
{
    for (int64_t i = from; i < count; ++i) {
        TintTexel<Dest, kBlend>(pixels + i, texels[i], tint);
    }
}

#if defined(__SSE2__)

// Each mask lane must be all ones or all zeros, as the compare instructions leave it; a partly set
// lane would mix bits of both values. The first operand of andnot is the one inverted, so `no`
// shows through where the mask is clear.
__m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The weight of each of four texels (0x000000AA lanes): its alpha, or its alpha less one
// (never below 0) when filtered.
template <bool kFiltered> __m128i Weights32(__m128i texels)
{
    const __m128i alpha = _mm_srli_epi32(texels, 24);
    if constexpr (kFiltered) {
        // The compare gives -1 in lanes with alpha above 0, so adding it subtracts one there: 200
        // becomes 199, while 0 stays 0 and cannot wrap.
        return _mm_add_epi32(alpha, _mm_cmpgt_epi32(alpha, _mm_setzero_si128()));
    } else {
        return alpha;
    }
}

// Four 32-bit weights spread over the channel lanes of two pixels each: lanes of pixels 0, 1
// in `low`, of pixels 2, 3 in `high`.
void SpreadWeights(__m128i weights, __m128i& low, __m128i& high)
{
    // A weight of 0x000000C8 becomes 0x00C800C8, and unpacking the register with itself doubles
    // that again, giving one copy for each of the pixel's four channels. The lane order is that of
    // unpacklo_epi8 and unpackhi_epi8 on the texels, so the two can be multiplied directly.
    const __m128i pairs = _mm_or_si128(weights, _mm_slli_epi32(weights, 16));
    low = _mm_unpacklo_epi32(pairs, pairs);
    high = _mm_unpackhi_epi32(pairs, pairs);
}

// Each channel times its weight, >> 8, in 16-bit lanes.
__m128i Scale(__m128i channels, __m128i weights)
{
    // Only the low 16 bits of the product survive, so channel times weight must stay below 65536.
    // A channel of 255 allows weights up to 256 (65280). For example 200 * 128 = 25600, and >> 8
    // gives 100.
    return _mm_srli_epi16(_mm_mullo_epi16(channels, weights), 8);
}

// Each channel of four texels times its weight (0x000000WW lanes), >> 8.
__m128i Premultiply(__m128i texels, __m128i weights)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i low;
    __m128i high;
    SpreadWeights(weights, low, high);
    // The unpacking and packing orders cancel out, so the texels come back in place. The alpha
    // byte is scaled by the weight as well and means nothing afterwards, so callers set it to 255
    // themselves.
    return _mm_packus_epi16(Scale(_mm_unpacklo_epi8(texels, zero), low),
                            Scale(_mm_unpackhi_epi8(texels, zero), high));
}

// Argb8888::Composite of four texels (straight colours, weights As of 9..255 in 32-bit lanes)
// over four pixels with alpha, lane by lane. The quotients are taken in single precision:
// numerators stay below 2^17 and divisors at or below 256, so the float quotient never
// reaches the next whole number when the true one falls short of it, and truncation gives
// the integer division's result.
__m128i CompositeOver(__m128i texels, __m128i pixels, __m128i weights)
{
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i whole = _mm_set1_epi32(256);
    const __m128i destAlpha = _mm_srli_epi32(pixels, 24);
    // With As 128 over a destination alpha of 128, h is 128 and l is 256 - (128 * 128 >> 8) = 192.
    // A source channel of 255 over 0 then gives sc = 127, and 127 * 256 / 192 truncates to 169. A
    // destination alpha of 255 makes l exactly 256 for these weights, which is why the opaque case
    // elsewhere can replace the division by a shift.
    const __m128i h = _mm_sub_epi32(whole, weights);
    // 16-bit products are enough: every factor pair here stays below 65536.
    const __m128i l =
        _mm_sub_epi32(whole, _mm_srli_epi32(_mm_mullo_epi16(_mm_sub_epi32(whole, destAlpha), h), 8));
    const __m128 divisor = _mm_cvtepi32_ps(l);
    auto channel = [&](int shift) {
        const __m128i sc =
            _mm_srli_epi32(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(texels, shift), byte), weights), 8);
        const __m128i dc =
            _mm_srli_epi32(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(pixels, shift), byte), destAlpha), 8);
        const __m128i sum = _mm_add_epi32(_mm_mullo_epi16(dc, h), _mm_slli_epi32(sc, 8));
        const __m128i quotient = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sum), divisor));
        return _mm_slli_epi32(_mm_and_si128(quotient, byte), shift);
    };
    // The combined coverage l can reach 256, which does not fit a byte, so the stored alpha is l -
    // 1: 192 is stored as 191, and 256 as 255.
    const __m128i alpha = _mm_slli_epi32(_mm_sub_epi32(l, _mm_set1_epi32(1)), 24);
    return _mm_or_si128(_mm_or_si128(alpha, channel(16)), _mm_or_si128(channel(8), channel(0)));
}

// The same four-pixel steps eight pixels at a time where the processor has AVX2. Every
// operation works within 128-bit halves, so each half computes what BlendRun32 does.
const bool kRunsHasAvx2 = __builtin_cpu_supports("avx2");

// Picks byte by byte on the top bit of each mask byte, so it agrees with Select for full-lane
// masks. Like every function marked for AVX2 here, it may only be reached behind a kRunsHasAvx2
// test, since the instructions fault on a processor without them.
__attribute__((target("avx2"))) inline __m256i SelectWide(__m256i mask, __m256i yes, __m256i no)
{
    return _mm256_blendv_epi8(no, yes, mask);
}

__attribute__((target("avx2"))) inline __m256i ScaleWide(__m256i channels, __m256i weights)
{
    return _mm256_srli_epi16(_mm256_mullo_epi16(channels, weights), 8);
}

__attribute__((target("avx2"))) inline void SpreadWeightsWide(__m256i weights, __m256i& low, __m256i& high)
{
    // Because unpacking stays within each 128-bit half, `low` holds pixels 0, 1, 4, 5 and `high`
    // holds 2, 3, 6, 7. The byte unpacking of the texels splits them the same way, so weights and
    // channels still line up.
    const __m256i pairs = _mm256_or_si256(weights, _mm256_slli_epi32(weights, 16));
    low = _mm256_unpacklo_epi32(pairs, pairs);
    high = _mm256_unpackhi_epi32(pairs, pairs);
}

__attribute__((target("avx2"))) inline __m256i PremultiplyWide(__m256i texels, __m256i weights)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i low;
    __m256i high;
    SpreadWeightsWide(weights, low, high);
    return _mm256_packus_epi16(ScaleWide(_mm256_unpacklo_epi8(texels, zero), low),
                               ScaleWide(_mm256_unpackhi_epi8(texels, zero), high));
}

// One channel of CompositeOver for eight pixels, picked by kShift (16 red, 8 green, 0 blue) and
// returned in its own byte position, ready to be OR-ed with the others. The caller computes h, the
// destination alpha and the divisor once and shares them between the three channels.
template <int kShift>
__attribute__((target("avx2"))) inline __m256i CompositeChannelWide(__m256i texels, __m256i pixels,
                                                                    __m256i weights, __m256i destAlpha,
                                                                    __m256i h, __m256 divisor)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i sc = _mm256_srli_epi32(
        _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(texels, kShift), byte), weights), 8);
    const __m256i dc = _mm256_srli_epi32(
        _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(pixels, kShift), byte), destAlpha), 8);
    // sc is brought up by 8 bits to match dc * h, which carries the factor of 256 from h. Both
    // parts stay below 65536, so their sum fits the 32-bit lane and converts to float exactly.
    const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi16(dc, h), _mm256_slli_epi32(sc, 8));
    const __m256i quotient = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(sum), divisor));
    return _mm256_slli_epi32(_mm256_and_si256(quotient, byte), kShift);
}

// Must stay the same arithmetic as CompositeOver, since a run's first pixels come through here and
// its last ones through the narrower code. Lanes the caller is going to skip are computed too, and
// their results are dropped by its select.
__attribute__((target("avx2"))) inline __m256i CompositeOverWide(__m256i texels, __m256i pixels,
                                                                 __m256i weights)
{
    const __m256i whole = _mm256_set1_epi32(256);
    const __m256i destAlpha = _mm256_srli_epi32(pixels, 24);
    const __m256i h = _mm256_sub_epi32(whole, weights);
    const __m256i l = _mm256_sub_epi32(
        whole, _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_sub_epi32(whole, destAlpha), h), 8));
    const __m256 divisor = _mm256_cvtepi32_ps(l);
    const __m256i alpha = _mm256_slli_epi32(_mm256_sub_epi32(l, _mm256_set1_epi32(1)), 24);
    return _mm256_or_si256(
        _mm256_or_si256(alpha, CompositeChannelWide<16>(texels, pixels, weights, destAlpha, h, divisor)),
        _mm256_or_si256(CompositeChannelWide<8>(texels, pixels, weights, destAlpha, h, divisor),
                        CompositeChannelWide<0>(texels, pixels, weights, destAlpha, h, divisor)));
}

// Eight colours weighed over a destination taken as opaque: the weighted colour plus the
// destination weighed by 255 - w (by 256 - w after its own alpha of 255 over an ARGB
// destination). `low` and `high` get the weighted colour's 16-bit halves.
template <bool kArgb>
__attribute__((target("avx2"))) inline __m256i BlendOverOpaqueWide(__m256i colour, __m256i d, __m256i w,
                                                                   __m256i& low, __m256i& high)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full16 = _mm256_set1_epi16(255);
    __m256i wl;
    __m256i wh;
    SpreadWeightsWide(w, wl, wh);
    low = ScaleWide(_mm256_unpacklo_epi8(colour, zero), wl);
    high = ScaleWide(_mm256_unpackhi_epi8(colour, zero), wh);
    __m256i dl = _mm256_unpacklo_epi8(d, zero);
    __m256i dh = _mm256_unpackhi_epi8(d, zero);
    __m256i keepL;
    __m256i keepH;
    if constexpr (kArgb) {
        const __m256i whole16 = _mm256_set1_epi16(256);
        // Scaling by 255 first lowers every nonzero channel by one, as the composite does for a
        // destination alpha of 255. A destination of 200 under a weight of 100 gives 199, then 199
        // * 156 >> 8 = 121; a source of 180 adds 70, making 191. The full composite gives the
        // same: (199 * 156 + 70 * 256) / 256 truncates to 191.
        dl = ScaleWide(dl, full16);
        dh = ScaleWide(dh, full16);
        keepL = _mm256_sub_epi16(whole16, wl);
        keepH = _mm256_sub_epi16(whole16, wh);
    } else {
        // Without a destination alpha the two weights add up to 255 rather than 256. A white texel
        // of weight 128 over white gives 127 + (255 * 127 >> 8) = 127 + 126 = 253.
        keepL = _mm256_sub_epi16(full16, wl);
        keepH = _mm256_sub_epi16(full16, wh);
    }
    // Source and destination shares cannot add up to more than 255, so the unsigned packing never
    // has to clamp.
    return _mm256_packus_epi16(_mm256_add_epi16(low, ScaleWide(dl, keepL)),
                               _mm256_add_epi16(high, ScaleWide(dh, keepH)));
}

// Returns how many pixels it did (a multiple of eight).
template <bool kArgb, bool kFiltered>
__attribute__((target("avx2"))) int64_t BlendRun32Wide(uint32_t* pixels, const uint32_t* texels,
                                                       int64_t count)
{
    // Each group takes the cheapest route that is right for all eight pixels: left alone, stored
    // outright, composited with division, or blended with shifts. The thresholds are 8 and 239
    // because the compares are strict, so a weight of 9 is drawn and one of 240 is opaque.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i skipAtOrBelow = _mm256_set1_epi32(8);
    const __m256i opaqueAbove = _mm256_set1_epi32(239);
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i));
        __m256i w = _mm256_srli_epi32(t, 24);
        if constexpr (kFiltered) {
            // The thresholds see the lowered weight. A filtered texel with alpha 9 has weight 8
            // and is skipped, and one with alpha 240 has weight 239 and is still blended.
            w = _mm256_add_epi32(w, _mm256_cmpgt_epi32(w, zero));
        }
        const __m256i draw = _mm256_cmpgt_epi32(w, skipAtOrBelow);
        if (_mm256_movemask_epi8(draw) == 0) {
            continue;
        }
        const __m256i opaque = _mm256_cmpgt_epi32(w, opaqueAbove);
        __m256i* out = reinterpret_cast<__m256i*>(pixels + i);
        // A fully opaque group replaces its pixels without reading them. Filtered texels cannot
        // use this route, since even an opaque one has its colour scaled: with alpha 255 the
        // weight is 254, and a channel of 255 becomes 255 * 254 >> 8 = 253.
        if (!kFiltered && _mm256_movemask_epi8(opaque) == -1) {
            _mm256_storeu_si256(out, _mm256_or_si256(t, top));
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        if constexpr (kArgb) {
            const __m256i destOpaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(d, 24), _mm256_set1_epi32(255));
            // The test finds lanes that are drawn, not opaque, and over a pixel whose alpha is not
            // 255. A single such lane sends all eight through the composite. That leaves the other
            // lanes right: opaque and skipped ones are selected separately, and over an alpha of
            // 255 the composite gives what the short blend would.
            if (_mm256_movemask_epi8(_mm256_andnot_si256(destOpaque, _mm256_andnot_si256(opaque, draw))) !=
                0) {
                const __m256i solid = _mm256_or_si256(kFiltered ? PremultiplyWide(t, w) : t, top);
                _mm256_storeu_si256(
                    out, SelectWide(draw, SelectWide(opaque, solid, CompositeOverWide(t, d, w)), d));
                continue;
            }
        }
        __m256i pl;
        __m256i ph;
        const __m256i blended = BlendOverOpaqueWide<kArgb>(t, d, w, pl, ph);
        // `pl` and `ph` were filled by the call above, which must therefore come first; packed
        // without any destination share they are the opaque filtered colour.
        const __m256i solid = kFiltered ? _mm256_packus_epi16(pl, ph) : t;
        // The alpha byte that falls out of the blend is not a usable alpha, so it is overwritten
        // with 255. This comes before the select against `draw`, so that skipped pixels keep their
        // own top byte.
        const __m256i result = _mm256_or_si256(SelectWide(opaque, solid, blended), top);
        _mm256_storeu_si256(out, SelectWide(draw, result, d));
    }
    return i;
}

// Four pixels over a 32-bit destination. `kArgb` composites over the destination's own alpha
// (vector form only where that alpha is 255, as after any opaque background); otherwise the
// destination is opaque by format.
template <bool kArgb, bool kFiltered> void BlendRun32(uint32_t* pixels, const uint32_t* texels, int64_t count)
{
    using Dest = std::conditional_t<kArgb, Argb8888, Rgb888>;
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32(int(0xFF000000u));
    const __m128i skipAtOrBelow = _mm_set1_epi32(8);
    const __m128i opaqueAbove = _mm_set1_epi32(239);
    const __m128i full16 = _mm_set1_epi16(255);
    const __m128i whole16 = _mm_set1_epi16(256);
    // The wide form stops at a multiple of eight, so after it this loop finds at most one more
    // group of four and the tail at most three pixels. Without AVX2 the loop starts at 0 and does
    // the bulk itself.
    int64_t i = kRunsHasAvx2 ? BlendRun32Wide<kArgb, kFiltered>(pixels, texels, count) : 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
        const __m128i w = Weights32<kFiltered>(t);
        const __m128i draw = _mm_cmpgt_epi32(w, skipAtOrBelow);
        const int drawBits = _mm_movemask_epi8(draw);
        if (drawBits == 0) {
            continue;
        }
        const __m128i opaque = _mm_cmpgt_epi32(w, opaqueAbove);
        const int opaqueBits = _mm_movemask_epi8(opaque);
        __m128i* out = reinterpret_cast<__m128i*>(pixels + i);
        // 0xFFFF means that all sixteen mask bytes, and so all four pixels, are opaque.
        if (!kFiltered && opaqueBits == 0xFFFF) {
            _mm_storeu_si128(out, _mm_or_si128(t, top));
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        if constexpr (kArgb) {
            // Blended pixels over a destination not fully opaque take the whole composite.
            const __m128i destOpaque = _mm_cmpeq_epi32(_mm_srli_epi32(d, 24), _mm_set1_epi32(255));
            // Same test as in the wide form: drawn, not opaque, and over an alpha other than 255.
            // Opaque lanes do not count, since they replace the pixel whatever its alpha is.
            if (_mm_movemask_epi8(_mm_andnot_si128(destOpaque, _mm_andnot_si128(opaque, draw))) != 0) {
                const __m128i solid = _mm_or_si128(kFiltered ? Premultiply(t, w) : t, top);
                _mm_storeu_si128(out, Select(draw, Select(opaque, solid, CompositeOver(t, d, w)), d));
                continue;
            }
        }
        __m128i wl;
        __m128i wh;
        SpreadWeights(w, wl, wh);
        const __m128i pl = Scale(_mm_unpacklo_epi8(t, zero), wl);
        const __m128i ph = Scale(_mm_unpackhi_epi8(t, zero), wh);
        __m128i dl = _mm_unpacklo_epi8(d, zero);
        __m128i dh = _mm_unpackhi_epi8(d, zero);
        __m128i keepL;
        __m128i keepH;
        if constexpr (kArgb) {
            // The destination weighed by its alpha (255) first, then by 256 - As.
            dl = Scale(dl, full16);
            dh = Scale(dh, full16);
            keepL = _mm_sub_epi16(whole16, wl);
            keepH = _mm_sub_epi16(whole16, wh);
        } else {
            keepL = _mm_sub_epi16(full16, wl);
            keepH = _mm_sub_epi16(full16, wh);
        }
        const __m128i blended =
            _mm_packus_epi16(_mm_add_epi16(pl, Scale(dl, keepL)), _mm_add_epi16(ph, Scale(dh, keepH)));
        const __m128i solid = kFiltered ? _mm_packus_epi16(pl, ph) : t;
        const __m128i result = _mm_or_si128(Select(opaque, solid, blended), top);
        // The store covers all four pixels and writes skipped ones back with the value read above,
        // so no one else may be changing this stretch of the row during the call.
        _mm_storeu_si128(out, Select(draw, result, d));
    }
    BlendTail<Dest, kFiltered>(pixels, texels, i, count);
}

// TintTail eight pixels at a time where the processor has AVX2; returns how many pixels it did
// (a multiple of eight). The scaled colours and alphas are the tail's to the bit: each channel
// product (below 65536) is taken in a 16-bit lane and shifted down. The blend is BlendRun32's
// with the scaled alpha as weight, which may fall to 0..8 here: over an ARGB pixel such a
// weight takes the whole composite (its combined coverage is not 256), and a pixel whose
// coverage comes out 0 (nothing over nothing) stays.
template <bool kArgb, bool kBlend>
__attribute__((target("avx2"))) int64_t TintRun32Wide(uint32_t* pixels, const uint32_t* texels, int64_t count,
                                                      const Tint& tint)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i skipAtOrBelow = _mm256_set1_epi32(8);
    const __m256i opaqueAbove = _mm256_set1_epi32(239);
    // set_epi16 lists the highest lane first, so each group of four reads alpha, red, green, blue
    // and matches the bytes of a texel from the top down. The alpha factor is 0 because the tinted
    // alpha is carried separately in `w`, and the alpha byte is filled in by `top`.
    const __m256i scale16 = _mm256_set_epi16(0, short(tint.r), short(tint.g), short(tint.b), 0, short(tint.r),
                                             short(tint.g), short(tint.b), 0, short(tint.r), short(tint.g),
                                             short(tint.b), 0, short(tint.r), short(tint.g), short(tint.b));
    const __m256i tintAlpha = _mm256_set1_epi32(int(tint.a));
    // Without blending the texel's alpha counts as 255, so one weight serves the whole run: a tint
    // alpha of 256 gives 255, which is opaque, and 128 gives 127, which blends.
    const __m256i fixedAlpha = _mm256_set1_epi32(int((tint.a * 255) >> 8));
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i));
        const __m256i texelAlpha = _mm256_srli_epi32(t, 24);
        __m256i draw = _mm256_set1_epi32(-1);
        __m256i w = fixedAlpha;
        if constexpr (kBlend) {
            // The skip test looks at the texel's own alpha, before the tint. A faint tint can
            // therefore still bring a drawn texel's weight down to 0: an alpha of 9 with a tint
            // alpha of 20 gives 180 >> 8 = 0.
            draw = _mm256_cmpgt_epi32(texelAlpha, skipAtOrBelow);
            if (_mm256_movemask_epi8(draw) == 0) {
                continue;
            }
            w = _mm256_srli_epi32(_mm256_mullo_epi16(texelAlpha, tintAlpha), 8);
        }
        const __m256i colour = _mm256_packus_epi16(ScaleWide(_mm256_unpacklo_epi8(t, zero), scale16),
                                                   ScaleWide(_mm256_unpackhi_epi8(t, zero), scale16));
        const __m256i solid = _mm256_or_si256(colour, top);
        const __m256i opaque = _mm256_cmpgt_epi32(w, opaqueAbove);
        __m256i* out = reinterpret_cast<__m256i*>(pixels + i);
        // No drawn lane needs blending. The row is read only if some lanes are skipped and have to
        // keep their pixels.
        if (_mm256_movemask_epi8(_mm256_andnot_si256(opaque, draw)) == 0) {
            if (_mm256_movemask_epi8(draw) == -1) {
                _mm256_storeu_si256(out, solid);
            } else {
                _mm256_storeu_si256(out, SelectWide(draw, solid, _mm256_loadu_si256(out)));
            }
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        if constexpr (kArgb) {
            const __m256i destAlpha = _mm256_srli_epi32(d, 24);
            const __m256i destOpaque = _mm256_cmpeq_epi32(destAlpha, _mm256_set1_epi32(255));
            const __m256i weightless = _mm256_cmpeq_epi32(w, zero);
            // The shift-only blend needs a combined coverage of 256, which takes a destination
            // alpha of 255 and a weight above 0. With weight 0, h is 256 and the coverage comes
            // out as 255 instead, so those lanes have to divide.
            const __m256i simple = _mm256_andnot_si256(weightless, destOpaque);
            if (_mm256_movemask_epi8(_mm256_andnot_si256(simple, _mm256_andnot_si256(opaque, draw))) != 0) {
                // Nothing over nothing has no colour to divide out: such a pixel stays.
                const __m256i empty = _mm256_and_si256(weightless, _mm256_cmpeq_epi32(destAlpha, zero));
                // With weight and destination alpha both 0, the product 256 * 256 wraps to 0 in
                // its 16-bit lane, and the composite would yield alpha 255 with black. Taking
                // these lanes out of the mask keeps the empty pixel as it was. A weightless texel
                // over any other alpha is written: alpha 200 becomes 199.
                const __m256i written = _mm256_andnot_si256(empty, draw);
                _mm256_storeu_si256(
                    out, SelectWide(written, SelectWide(opaque, solid, CompositeOverWide(colour, d, w)), d));
                continue;
            }
        }
        __m256i pl;
        __m256i ph;
        const __m256i blended = BlendOverOpaqueWide<kArgb>(colour, d, w, pl, ph);
        // Opaque lanes take the tinted colour unscaled by `w`, so a weight of 240 writes the same
        // pixel as one of 255.
        const __m256i result = _mm256_or_si256(SelectWide(opaque, colour, blended), top);
        _mm256_storeu_si256(out, SelectWide(draw, result, d));
    }
    return i;
}

// There is no four-pixel stage here. With AVX2 the tail gets at most seven pixels; without it, i
// is 0 and the tail does the whole run.
template <bool kArgb, bool kBlend>
void TintRun32(uint32_t* pixels, const uint32_t* texels, int64_t count, const Tint& tint)
{
    using Dest = std::conditional_t<kArgb, Argb8888, Rgb888>;
    const int64_t i = kRunsHasAvx2 ? TintRun32Wide<kArgb, kBlend>(pixels, texels, count, tint) : 0;
    TintTail<Dest, kBlend>(pixels, texels, i, count, tint);
}

// Writes every pixel whatever the texel's alpha, so the thresholds of the blending runs do not
// apply: an unfiltered texel with alpha 0 still puts down its colour. A filtered one has weight 0
// there and comes out black. The row is never read, and the top byte ends up as 255.
template <bool kFiltered> void OpaqueRun32Sse2(uint32_t* pixels, const uint32_t* texels, int64_t count)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32(int(0xFF000000u));
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
        __m128i result = t;
        if constexpr (kFiltered) {
            __m128i wl;
            __m128i wh;
            SpreadWeights(Weights32<true>(t), wl, wh);
            result = _mm_packus_epi16(Scale(_mm_unpacklo_epi8(t, zero), wl),
                                      Scale(_mm_unpackhi_epi8(t, zero), wh));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_or_si128(result, top));
    }
    OpaqueTail<Rgb888, kFiltered>(pixels, texels, i, count);
}

// Eight texels as planes of 16-bit lanes.
struct Planes
{
    // Lanes hold 0..255 when loaded from texels, so the signed 16-bit compares used on them order
    // them correctly.
    __m128i r;
    __m128i g;
    __m128i b;
    __m128i a;
};

// Reads eight consecutive texels, which must all exist. The signed saturation of packs_epi32 does
// not touch values masked to a byte, and the planes keep the texels' order.
Planes LoadPlanes(const uint32_t* texels)
{
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 4));
    const __m128i byte = _mm_set1_epi32(0xFF);
    auto plane = [&](int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(t0, shift), byte),
                               _mm_and_si128(_mm_srli_epi32(t1, shift), byte));
    };
    return {plane(16), plane(8), plane(0), plane(24)};
}

// The 16-bit formats: red, green and blue field widths and where each field starts.
template <int kGreenBits> struct Fields
{
    // Blue takes the low 5 bits and green starts at bit 5, so red starts at 11 with six green bits
    // and at 10 with five.
    static constexpr int kRedShift = 5 + kGreenBits;
    static constexpr int kGreenMask = (1 << kGreenBits) - 1;

    // Drops the low bits of each channel and puts the rest in place. With six green bits, 200,
    // 100, 50 become fields of 25, 25 and 6, which pack to 0xCB26. Inputs must not exceed 255, or
    // a field would spill into its neighbour.
    static __m128i Pack(__m128i r, __m128i g, __m128i b)
    {
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), kRedShift),
                                         _mm_slli_epi16(_mm_srli_epi16(g, 8 - kGreenBits), 5)),
                            _mm_srli_epi16(b, 3));
    }

    // Each of the destination's fields times k (32nds), >> 5, packed again.
    static __m128i Keep(__m128i d, __m128i k)
    {
        const __m128i five = _mm_set1_epi16(31);
        const __m128i r = _mm_and_si128(_mm_srli_epi16(d, kRedShift), five);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(d, 5), _mm_set1_epi16(short(kGreenMask)));
        const __m128i b = _mm_and_si128(d, five);
        // Each field is scaled on its own as a small number, so rounding loss cannot leak between
        // fields. With k = 15 a full field of 31 keeps 31 * 15 >> 5 = 14.
        auto scale = [&](__m128i field) { return _mm_srli_epi16(_mm_mullo_epi16(field, k), 5); };
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(scale(r), kRedShift), _mm_slli_epi16(scale(g), 5)),
                            scale(b));
    }
};

template <class Dest, int kGreenBits, bool kFiltered>
void BlendRun16(uint16_t* pixels, const uint32_t* texels, int64_t count)
{
    using F = Fields<kGreenBits>;
    const __m128i skipAtOrBelow = _mm_set1_epi16(8);
    const __m128i opaqueAbove = _mm_set1_epi16(239);
    const __m128i full = _mm_set1_epi16(255);
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const Planes t = LoadPlanes(texels + i);
        __m128i w = t.a;
        if constexpr (kFiltered) {
            w = _mm_add_epi16(w, _mm_cmpgt_epi16(w, _mm_setzero_si128()));
        }
        const __m128i draw = _mm_cmpgt_epi16(w, skipAtOrBelow);
        if (_mm_movemask_epi8(draw) == 0) {
            continue;
        }
        const __m128i opaque = _mm_cmpgt_epi16(w, opaqueAbove);
        __m128i* out = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i pr = Scale(t.r, w);
        const __m128i pg = Scale(t.g, w);
        const __m128i pb = Scale(t.b, w);
        const __m128i source = F::Pack(pr, pg, pb);
        // An opaque unfiltered texel must not be dimmed by its alpha, so it is packed from the raw
        // channels; a filtered one uses the weighted colour in both cases.
        const __m128i solid = kFiltered ? source : F::Pack(t.r, t.g, t.b);
        if (_mm_movemask_epi8(opaque) == 0xFFFF) {
            _mm_storeu_si128(out, solid);
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        // Reduces the destination's share to 0..31: a weight of 128 leaves 127, and >> 3 makes it
        // 15.
        const __m128i k = _mm_srli_epi16(_mm_sub_epi16(full, w), 3);
        // A plain add is enough, since no field can carry into the next. At weight 128 a full red
        // field keeps 14 and a full source adds 127 >> 3 = 15, giving 29 out of 31.
        const __m128i blended = _mm_add_epi16(F::Keep(d, k), source);
        _mm_storeu_si128(out, Select(draw, Select(opaque, solid, blended), d));
    }
    BlendTail<Dest, kFiltered>(pixels, texels, i, count);
}

// Every pixel is replaced without a look at the row or at the alpha thresholds. Alpha matters only
// when filtered, where it scales the colour before packing.
template <class Dest, int kGreenBits, bool kFiltered>
void OpaqueRun16(uint16_t* pixels, const uint32_t* texels, int64_t count)
{
    using F = Fields<kGreenBits>;
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const Planes t = LoadPlanes(texels + i);
        __m128i result;
        if constexpr (kFiltered) {
            const __m128i w = _mm_add_epi16(t.a, _mm_cmpgt_epi16(t.a, _mm_setzero_si128()));
            result = F::Pack(Scale(t.r, w), Scale(t.g, w), Scale(t.b, w));
        } else {
            result = F::Pack(t.r, t.g, t.b);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), result);
    }
    OpaqueTail<Dest, kFiltered>(pixels, texels, i, count);
}

// Eight 32-bit lanes' low halves as eight 16-bit lanes (any value of 0..0xFFFF).
__m128i Pack16(__m128i low, __m128i high)
{
    // packs_epi32 saturates as signed, so a plain 0xC000 would be clamped to 0x7FFF. Shifting up
    // and arithmetically back down turns it into -16384, which fits and packs to the same 16 bits,
    // 0xC000.
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(low, 16), 16),
                           _mm_srai_epi32(_mm_slli_epi32(high, 16), 16));
}

// The filter's weights from fractions of 0..0xFFFF, as TexelSampling::Bilinear forms them:
// forced odd, and the areas as the high halves of 16 x 16-bit products.
__m128i Odd(__m128i fractions)
{
    return _mm_or_si128(fractions, _mm_set1_epi16(1));
}

// Eight filtered samples on consecutive taps: the premultiplied colour planes and the
// coverage, exactly as TexelSampling::Bilinear gives them pixel by pixel.
struct FilteredPlanes
{
    // The colours are already scaled by coverage, so the writer adds them as they are and scales
    // only the destination.
    __m128i r;
    __m128i g;
    __m128i b;
    __m128i coverage;
};

// Pixel n uses texels n and n + 1 of the row at `taps` and of the row `width` further on, so the
// run must advance exactly one texel per pixel. Nine texels are read from each row, and the caller
// must make sure that they all lie within the texture.
FilteredPlanes FilterEight(const uint32_t* taps, uint32_t width, __m128i fx, __m128i fy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ix = _mm_sub_epi16(zero, fx); // 0x10000 - fx, never 0 as fx is odd
    const __m128i iy = _mm_sub_epi16(zero, fy);
    const Planes t00 = LoadPlanes(taps);
    const Planes t10 = LoadPlanes(taps + 1);
    const Planes t01 = LoadPlanes(taps + width);
    const Planes t11 = LoadPlanes(taps + width + 1);
    // Each tap's area share is multiplied by its alpha, keeping the high half each time. With both
    // fractions at 0x8001 each area is about 16384, and an alpha of 255 gives a weight of 63. Four
    // opaque taps thus make a coverage of 252, not 255, which still passes the opaque threshold of
    // 240.
    const __m128i w00 = _mm_mulhi_epu16(_mm_mulhi_epu16(ix, iy), t00.a);
    const __m128i w10 = _mm_mulhi_epu16(_mm_mulhi_epu16(fx, iy), t10.a);
    const __m128i w01 = _mm_mulhi_epu16(_mm_mulhi_epu16(ix, fy), t01.a);
    const __m128i w11 = _mm_mulhi_epu16(_mm_mulhi_epu16(fx, fy), t11.a);
    auto sum = [&](__m128i c00, __m128i c10, __m128i c01, __m128i c11) {
        const __m128i top = _mm_add_epi16(_mm_mullo_epi16(c00, w00), _mm_mullo_epi16(c10, w10));
        const __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(c01, w01), _mm_mullo_epi16(c11, w11));
        // The four weights add up to at most 255, so the sum of channel times weight is at most
        // 65025 and fits an unsigned 16-bit lane.
        return _mm_srli_epi16(_mm_add_epi16(top, bottom), 8);
    };
    return {sum(t00.r, t10.r, t01.r, t11.r), sum(t00.g, t10.g, t01.g, t11.g), sum(t00.b, t10.b, t01.b, t11.b),
            _mm_add_epi16(_mm_add_epi16(w00, w10), _mm_add_epi16(w01, w11))};
}

// Writes eight filtered samples: skipped at a coverage of 8 or less, opaque at 240 or more,
// blended premultiplied between. False (nothing written) where the vector form does not
// apply, for the caller to do those pixels one by one.
template <class Dest> bool WriteFiltered(typename Dest::Pixel* pixels, const FilteredPlanes& p)
{
    const __m128i draw = _mm_cmpgt_epi16(p.coverage, _mm_set1_epi16(8));
    if (_mm_movemask_epi8(draw) == 0) {
        // True means the group is dealt with, and skipping all eight pixels counts as that.
        return true;
    }
    const __m128i opaque = _mm_cmpgt_epi16(p.coverage, _mm_set1_epi16(239));
    __m128i* out = reinterpret_cast<__m128i*>(pixels);
    if constexpr (std::is_same_v<Dest, Rgb565> || std::is_same_v<Dest, Rgb555>) {
        using F = Fields<std::is_same_v<Dest, Rgb565> ? 6 : 5>;
        const __m128i source = F::Pack(p.r, p.g, p.b);
        const __m128i d = _mm_loadu_si128(out);
        const __m128i k = _mm_srli_epi16(_mm_sub_epi16(_mm_set1_epi16(255), p.coverage), 3);
        const __m128i blended = _mm_add_epi16(F::Keep(d, k), source);
        _mm_storeu_si128(out, Select(draw, Select(opaque, source, blended), d));
        return true;
    } else {
        const __m128i d0 = _mm_loadu_si128(out);
        const __m128i d1 = _mm_loadu_si128(out + 1);
        const Planes d = LoadPlanes(reinterpret_cast<const uint32_t*>(pixels));
        __m128i keep;
        if constexpr (std::is_same_v<Dest, Argb8888>) {
            // The vector form covers blends onto pixels of alpha 255 (see BlendRun32).
            const __m128i blendedLanes = _mm_andnot_si128(opaque, draw);
            // This decision comes before the stores, so on false the row is untouched and the
            // caller can blend the same pixels again from their original values.
            if (_mm_movemask_epi8(
                    _mm_andnot_si128(_mm_cmpeq_epi16(d.a, _mm_set1_epi16(255)), blendedLanes)) != 0) {
                return false;
            }
            keep = _mm_sub_epi16(_mm_set1_epi16(256), p.coverage);
        } else {
            keep = _mm_sub_epi16(_mm_set1_epi16(255), p.coverage);
        }
        auto channel = [&](__m128i source, __m128i dest) {
            if constexpr (std::is_same_v<Dest, Argb8888>) {
                dest = Scale(dest, _mm_set1_epi16(255));
            }
            return Select(opaque, source, _mm_add_epi16(source, Scale(dest, keep)));
        };
        const __m128i r = channel(p.r, d.r);
        const __m128i g = channel(p.g, d.g);
        const __m128i b = channel(p.b, d.b);
        // Builds the pixel in two 16-bit halves that the interleaving below joins. Red 0x56, green
        // 0x12 and blue 0x34 give 0x1234 and 0xFF56, and so the pixel 0xFF561234.
        const __m128i gb = _mm_or_si128(_mm_slli_epi16(g, 8), b);
        const __m128i ar = _mm_or_si128(r, _mm_set1_epi16(short(0xFF00)));
        // Unpacking the mask with itself widens each 16-bit lane to the 32 bits of its pixel.
        // Skipped pixels come from the raw load `d0`, which keeps their top byte; the planes have
        // lost it.
        _mm_storeu_si128(out, Select(_mm_unpacklo_epi16(draw, draw), _mm_unpacklo_epi16(gb, ar), d0));
        _mm_storeu_si128(out + 1, Select(_mm_unpackhi_epi16(draw, draw), _mm_unpackhi_epi16(gb, ar), d1));
        return true;
    }
}

// FilterEight's work sixteen pixels at a time where the processor has AVX2. The 16-bit lanes
// hold the pixels in the order the in-half packing leaves them: 0-3 and 8-11 in the low
// half, 4-7 and 12-15 in the high one. Every operation works lane by lane, so each lane gets
// what FilterEight gives its pixel.
template <int kShift> __attribute__((target("avx2"))) inline __m256i PlaneWide(__m256i t0, __m256i t1)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    return _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(t0, kShift), byte),
                              _mm256_and_si256(_mm256_srli_epi32(t1, kShift), byte));
}

// The four taps' channels weighed and summed, >> 8.
__attribute__((target("avx2"))) inline __m256i TapSumWide(__m256i c00, __m256i c10, __m256i c01, __m256i c11,
                                                          __m256i w00, __m256i w10, __m256i w01, __m256i w11)
{
    const __m256i top = _mm256_add_epi16(_mm256_mullo_epi16(c00, w00), _mm256_mullo_epi16(c10, w10));
    const __m256i bottom = _mm256_add_epi16(_mm256_mullo_epi16(c01, w01), _mm256_mullo_epi16(c11, w11));
    return _mm256_srli_epi16(_mm256_add_epi16(top, bottom), 8);
}

// A filtered channel over the destination's: opaque lanes take the source, others add the
// destination kept by `keep` (weighed by its alpha of 255 first where the format has alpha).
template <bool kArgb>
__attribute__((target("avx2"))) inline __m256i FilteredChannelWide(__m256i source, __m256i dest, __m256i keep,
                                                                   __m256i opaque)
{
    if constexpr (kArgb) {
        dest = ScaleWide(dest, _mm256_set1_epi16(255));
    }
    return SelectWide(opaque, source, _mm256_add_epi16(source, ScaleWide(dest, keep)));
}

// Sixteen texels in the split lane order described above. As a result of FilterSixteen, `a` holds
// the coverage and the other planes hold colours already scaled by it.
struct PlanesWide
{
    __m256i r;
    __m256i g;
    __m256i b;
    __m256i a;
};

__attribute__((target("avx2"))) inline PlanesWide LoadPlanesWide(const uint32_t* texels)
{
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + 8));
    return {PlaneWide<16>(t0, t1), PlaneWide<8>(t0, t1), PlaneWide<0>(t0, t1), PlaneWide<24>(t0, t1)};
}

// The fractions of sixteen pixels from `at` moving by `drift` per pixel, in the lane order
// above, forced odd as the filter forces them. Only the low 16 bits matter: the run keeps
// every fraction within 0..0xFFFF.
__attribute__((target("avx2"))) inline __m256i FractionsWide(int32_t at, int32_t drift)
{
    const __m256i order = _mm256_setr_epi16(0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15);
    // Arithmetic modulo 65536 also serves a negative drift: from 1000 with a drift of -3, pixel 4
    // gets 988, which is then forced to 989.
    const __m256i f = _mm256_add_epi16(_mm256_set1_epi16(short(at)),
                                       _mm256_mullo_epi16(order, _mm256_set1_epi16(short(drift))));
    return _mm256_or_si256(_mm256_and_si256(f, _mm256_set1_epi16(short(0xFFFE))), _mm256_set1_epi16(1));
}

// Seventeen texels are read from each of the two rows, so the texture must reach that far past
// `taps` and past `taps + width`. The fractions have to come in the same split lane order as the
// planes, which FractionsWide sees to.
__attribute__((target("avx2"))) inline PlanesWide FilterSixteen(const uint32_t* taps, uint32_t width,
                                                                __m256i fx, __m256i fy)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ix = _mm256_sub_epi16(zero, fx);
    const __m256i iy = _mm256_sub_epi16(zero, fy);
    const PlanesWide t00 = LoadPlanesWide(taps);
    const PlanesWide t10 = LoadPlanesWide(taps + 1);
    const PlanesWide t01 = LoadPlanesWide(taps + width);
    const PlanesWide t11 = LoadPlanesWide(taps + width + 1);
    const __m256i w00 = _mm256_mulhi_epu16(_mm256_mulhi_epu16(ix, iy), t00.a);
    const __m256i w10 = _mm256_mulhi_epu16(_mm256_mulhi_epu16(fx, iy), t10.a);
    const __m256i w01 = _mm256_mulhi_epu16(_mm256_mulhi_epu16(ix, fy), t01.a);
    const __m256i w11 = _mm256_mulhi_epu16(_mm256_mulhi_epu16(fx, fy), t11.a);
    return {TapSumWide(t00.r, t10.r, t01.r, t11.r, w00, w10, w01, w11),
            TapSumWide(t00.g, t10.g, t01.g, t11.g, w00, w10, w01, w11),
            TapSumWide(t00.b, t10.b, t01.b, t11.b, w00, w10, w01, w11),
            _mm256_add_epi16(_mm256_add_epi16(w00, w10), _mm256_add_epi16(w01, w11))};
}

// WriteFiltered for sixteen samples (colour planes and the coverage in the `a` plane).
template <class Dest>
__attribute__((target("avx2"))) inline bool WriteFilteredWide(typename Dest::Pixel* pixels,
                                                              const PlanesWide& p)
{
    const __m256i draw = _mm256_cmpgt_epi16(p.a, _mm256_set1_epi16(8));
    if (_mm256_movemask_epi8(draw) == 0) {
        return true;
    }
    const __m256i opaque = _mm256_cmpgt_epi16(p.a, _mm256_set1_epi16(239));
    __m256i* out = reinterpret_cast<__m256i*>(pixels);
    if constexpr (std::is_same_v<Dest, Rgb565> || std::is_same_v<Dest, Rgb555>) {
        constexpr int kGreenBits = std::is_same_v<Dest, Rgb565> ? 6 : 5;
        constexpr int kRedShift = 5 + kGreenBits;
        const __m256i source =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(p.r, 3), kRedShift),
                                            _mm256_slli_epi16(_mm256_srli_epi16(p.g, 8 - kGreenBits), 5)),
                            _mm256_srli_epi16(p.b, 3));
        // The destination's pixels in the lane order of the planes (the swap of the middle
        // quarters is its own inverse).
        const __m256i d = _mm256_permute4x64_epi64(_mm256_loadu_si256(out), 0xD8);
        // The arithmetic from here on is that of Fields::Keep, with the destination's share in
        // 32nds taken from the coverage.
        const __m256i k = _mm256_srli_epi16(_mm256_sub_epi16(_mm256_set1_epi16(255), p.a), 3);
        const __m256i five = _mm256_set1_epi16(31);
        const __m256i r = _mm256_and_si256(_mm256_srli_epi16(d, kRedShift), five);
        const __m256i g =
            _mm256_and_si256(_mm256_srli_epi16(d, 5), _mm256_set1_epi16(short((1 << kGreenBits) - 1)));
        const __m256i b = _mm256_and_si256(d, five);
        const __m256i sr = _mm256_srli_epi16(_mm256_mullo_epi16(r, k), 5);
        const __m256i sg = _mm256_srli_epi16(_mm256_mullo_epi16(g, k), 5);
        const __m256i sb = _mm256_srli_epi16(_mm256_mullo_epi16(b, k), 5);
        const __m256i kept =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(sr, kRedShift), _mm256_slli_epi16(sg, 5)), sb);
        const __m256i blended = _mm256_add_epi16(kept, source);
        const __m256i result = SelectWide(draw, SelectWide(opaque, source, blended), d);
        // Puts the pixels back in row order. Without it pixels 4-7 and 8-11 would trade places.
        _mm256_storeu_si256(out, _mm256_permute4x64_epi64(result, 0xD8));
        return true;
    } else {
        const __m256i d0 = _mm256_loadu_si256(out);
        const __m256i d1 = _mm256_loadu_si256(out + 1);
        const PlanesWide d = LoadPlanesWide(reinterpret_cast<const uint32_t*>(pixels));
        __m256i keep;
        if constexpr (std::is_same_v<Dest, Argb8888>) {
            const __m256i blendedLanes = _mm256_andnot_si256(opaque, draw);
            if (_mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi16(d.a, _mm256_set1_epi16(255)),
                                                         blendedLanes)) != 0) {
                // Nothing has been stored yet, so the caller can redo all sixteen pixels one by
                // one.
                return false;
            }
            keep = _mm256_sub_epi16(_mm256_set1_epi16(256), p.a);
        } else {
            keep = _mm256_sub_epi16(_mm256_set1_epi16(255), p.a);
        }
        constexpr bool kArgb = std::is_same_v<Dest, Argb8888>;
        const __m256i r = FilteredChannelWide<kArgb>(p.r, d.r, keep, opaque);
        const __m256i g = FilteredChannelWide<kArgb>(p.g, d.g, keep, opaque);
        const __m256i b = FilteredChannelWide<kArgb>(p.b, d.b, keep, opaque);
        const __m256i gb = _mm256_or_si256(_mm256_slli_epi16(g, 8), b);
        const __m256i ar = _mm256_or_si256(r, _mm256_set1_epi16(short(0xFF00)));
        // Interleaving within halves puts pixels 0-7, then 8-15, back in order.
        _mm256_storeu_si256(out,
                            SelectWide(_mm256_unpacklo_epi16(draw, draw), _mm256_unpacklo_epi16(gb, ar), d0));
        _mm256_storeu_si256(out + 1,
                            SelectWide(_mm256_unpackhi_epi16(draw, draw), _mm256_unpackhi_epi16(gb, ar), d1));
        return true;
    }
}

// The filtered run sixteen pixels at a time; returns how many pixels it did (a multiple of 16).
template <class Dest>
__attribute__((target("avx2"))) int64_t FilterRunWide(typename Dest::Pixel* pixels, const uint32_t* texels,
                                                      uint32_t width, uint32_t texelCount,
                                                      const FilterRun& run, int64_t count)
{
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        // Taps and fractions are worked out afresh from the start of the run for each group, so no
        // error builds up along it. Tap i is `run.first + i`, which holds only while no fraction
        // crosses into the next texel.
        const PlanesWide p =
            FilterSixteen(texels + run.first + i, width,
                          FractionsWide(int32_t(run.fractionU) + int32_t(i) * run.driftU, run.driftU),
                          FractionsWide(int32_t(run.fractionV) + int32_t(i) * run.driftV, run.driftV));
        if (!WriteFilteredWide<Dest>(pixels + i, p)) {
            // Resamples from the full coordinates rather than from `p`, since BlendFiltered takes
            // one sample at a time and handles every destination alpha. The products are unsigned,
            // so the coordinates wrap modulo 2^32 as they would by repeated adding.
            for (int64_t k = i; k < i + 16; ++k) {
                BlendFiltered<Dest>(pixels + k, TexelSampling::Bilinear(texels, width, texelCount,
                                                                        run.u + uint32_t(k) * run.du,
                                                                        run.v + uint32_t(k) * run.dv));
            }
        }
    }
    return i;
}

// Goes from sixteen pixels to eight to single ones, each stage resuming at the `i` the last one
// left. The vector stages rely on the tap index and fractions in `run`, while the single pixels
// use its coordinates, so both descriptions must stand for the same path through the texture.
template <class Dest>
void FilterRunSse2(typename Dest::Pixel* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                   const FilterRun& run, int64_t count)
{
    int64_t i = kRunsHasAvx2 ? FilterRunWide<Dest>(pixels, texels, width, texelCount, run, count) : 0;
    for (; i + 8 <= count; i += 8) {
        auto fractions = [&](uint32_t fraction, int32_t drift) {
            // The fraction of the group's first pixel; the lanes then add 0 to 7 drifts to it.
            // Working in 32 bits lets the drift be negative.
            const int32_t at = int32_t(fraction) + int32_t(i) * drift;
            const __m128i low =
                _mm_add_epi32(_mm_set1_epi32(at), _mm_setr_epi32(0, drift, 2 * drift, 3 * drift));
            const __m128i high = _mm_add_epi32(low, _mm_set1_epi32(4 * drift));
            return Odd(_mm_and_si128(Pack16(low, high), _mm_set1_epi16(short(0xFFFE))));
        };
        const FilteredPlanes p =
            FilterEight(texels + run.first + i, width, fractions(run.fractionU, run.driftU),
                        fractions(run.fractionV, run.driftV));
        if (!WriteFiltered<Dest>(pixels + i, p)) {
            for (int64_t k = i; k < i + 8; ++k) {
                BlendFiltered<Dest>(pixels + k, TexelSampling::Bilinear(texels, width, texelCount,
                                                                        run.u + uint32_t(k) * run.du,
                                                                        run.v + uint32_t(k) * run.dv));
            }
        }
    }
    // At most seven pixels are left here. Sampling them singly also avoids the group's reads
    // beyond the last tap that is needed.
    for (; i < count; ++i) {
        BlendFiltered<Dest>(pixels + i,
                            TexelSampling::Bilinear(texels, width, texelCount, run.u + uint32_t(i) * run.du,
                                                    run.v + uint32_t(i) * run.dv));
    }
}

#else

// Without SSE2 the run is one tail starting at pixel 0, under the same template signature, so the
// callers below need no conditions of their own.
template <bool kArgb, bool kFiltered> void BlendRun32(uint32_t* pixels, const uint32_t* texels, int64_t count)
{
    BlendTail<std::conditional_t<kArgb, Argb8888, Rgb888>, kFiltered>(pixels, texels, 0, count);
}

template <bool kArgb, bool kBlend>
void TintRun32(uint32_t* pixels, const uint32_t* texels, int64_t count, const Tint& tint)
{
    TintTail<std::conditional_t<kArgb, Argb8888, Rgb888>, kBlend>(pixels, texels, 0, count, tint);
}

template <bool kFiltered> void OpaqueRun32Sse2(uint32_t* pixels, const uint32_t* texels, int64_t count)
{
    OpaqueTail<Rgb888, kFiltered>(pixels, texels, 0, count);
}

// The green bit count is only needed by the vector packing, so it goes unnamed here, but it must
// stay in the parameter list to match the calls.
template <class Dest, int, bool kFiltered>
void BlendRun16(uint16_t* pixels, const uint32_t* texels, int64_t count)
{
    BlendTail<Dest, kFiltered>(pixels, texels, 0, count);
}

template <class Dest, int, bool kFiltered>
void OpaqueRun16(uint16_t* pixels, const uint32_t* texels, int64_t count)
{
    OpaqueTail<Dest, kFiltered>(pixels, texels, 0, count);
}

#endif

} // namespace

bool Enabled()
{
    // Relaxed order is enough because the flag guards no other data; a thread may see a change
    // slightly late but reads either true or false.
    return gEnabled.load(std::memory_order_relaxed);
}

void SetEnabled(bool enabled)
{
    gEnabled.store(enabled, std::memory_order_relaxed);
}

// Takes the destination as opaque, so its top byte is not used in blending and is set to 255 in
// every pixel drawn.
void BlendRun888(uint32_t* pixels, const uint32_t* texels, int64_t count, bool filtered)
{
    filtered ? BlendRun32<false, true>(pixels, texels, count)
             : BlendRun32<false, false>(pixels, texels, count);
}

// Unlike BlendRun888 this honours the destination's alpha, and a blended pixel gets the combined
// alpha of both.
void BlendRun8888(uint32_t* pixels, const uint32_t* texels, int64_t count, bool filtered)
{
    filtered ? BlendRun32<true, true>(pixels, texels, count) : BlendRun32<true, false>(pixels, texels, count);
}

// The green width passed as a number must match the format type, since the vector loop packs by
// the number and the tail by the type.
void BlendRun565(uint16_t* pixels, const uint32_t* texels, int64_t count, bool filtered)
{
    filtered ? BlendRun16<Rgb565, 6, true>(pixels, texels, count)
             : BlendRun16<Rgb565, 6, false>(pixels, texels, count);
}

void BlendRun555(uint16_t* pixels, const uint32_t* texels, int64_t count, bool filtered)
{
    filtered ? BlendRun16<Rgb555, 5, true>(pixels, texels, count)
             : BlendRun16<Rgb555, 5, false>(pixels, texels, count);
}

// With `blend` false the texels' alpha is ignored and no pixel is skipped; the tint's own alpha
// can still make the run translucent.
void TintRun888(uint32_t* pixels, const uint32_t* texels, int64_t count, const Tint& tint, bool blend)
{
    blend ? TintRun32<false, true>(pixels, texels, count, tint)
          : TintRun32<false, false>(pixels, texels, count, tint);
}

void TintRun8888(uint32_t* pixels, const uint32_t* texels, int64_t count, const Tint& tint, bool blend)
{
    blend ? TintRun32<true, true>(pixels, texels, count, tint)
          : TintRun32<true, false>(pixels, texels, count, tint);
}

// Serves 32-bit rows without asking whether they have alpha, since every pixel is written with a
// top byte of 255 either way.
void OpaqueRun32(uint32_t* pixels, const uint32_t* texels, int64_t count, bool filtered)
{
    filtered ? OpaqueRun32Sse2<true>(pixels, texels, count) : OpaqueRun32Sse2<false>(pixels, texels, count);
}

void OpaqueRun565(uint16_t* pixels, const uint32_t* texels, int64_t count, bool filtered)
{
    filtered ? OpaqueRun16<Rgb565, 6, true>(pixels, texels, count)
             : OpaqueRun16<Rgb565, 6, false>(pixels, texels, count);
}

void OpaqueRun555(uint16_t* pixels, const uint32_t* texels, int64_t count, bool filtered)
{
    filtered ? OpaqueRun16<Rgb555, 5, true>(pixels, texels, count)
             : OpaqueRun16<Rgb555, 5, false>(pixels, texels, count);
}

// The filter runs take the texture itself instead of ready texels. `width` is the distance in
// texels from a tap to the one below it, and `texelCount` is used only where pixels are sampled
// singly; the vector stages do not check against it.
void FilterRun888(uint32_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                  const FilterRun& run, int64_t count)
{
    FilterRunSse2<Rgb888>(pixels, texels, width, texelCount, run, count);
}

// Groups that blend onto pixels with an alpha other than 255 are done singly, so a run over a
// partly transparent row gives the same kind of result but costs more.
void FilterRun8888(uint32_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                   const FilterRun& run, int64_t count)
{
    FilterRunSse2<Argb8888>(pixels, texels, width, texelCount, run, count);
}

// The 16-bit formats have no alpha to get in the way, so their groups are always written in vector
// form.
void FilterRun565(uint16_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                  const FilterRun& run, int64_t count)
{
    FilterRunSse2<Rgb565>(pixels, texels, width, texelCount, run, count);
}

void FilterRun555(uint16_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                  const FilterRun& run, int64_t count)
{
    FilterRunSse2<Rgb555>(pixels, texels, width, texelCount, run, count);
}

} // namespace Kesto::TexelRuns
