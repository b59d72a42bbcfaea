#pragma once

#include "engine/raster/DestinationFormats.h"
#include "engine/raster/TexelSampling.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

// Texel runs: the shortcut the textured scan converters take where a span's samples land on
// consecutive texels of one texture row, as they do for an image drawn unscaled and unturned
// at a whole-pixel place. Each pixel of such a span reads its texel alone (a point sample
// because it lies inside it, a filtered one because it lies within kCentreSlack of its
// centre), so the span needs no per-pixel coordinates: the texels are read in a row and
// written by the same arithmetic as the per-pixel stages, for the commonest members with
// vector code. The span's pixels and the rasteriser's coverage stay exactly as they were;
// only how the texel under each pixel is found changes.
namespace Kesto::TexelRuns {

// Whether converters take the shortcut (on unless a test turned it off to compare).
bool Enabled();
void SetEnabled(bool enabled);

// Whether `count` samples from (u, v), stepping (du, dv) per pixel (all 16.16 texel
// coordinates as the converters carry them), read the texels first .. first + count - 1 of
// the array, each alone, with every index inside the array. The offset of each sample from
// its texel's centre changes linearly along the span, so checking the two ends covers it.
template <bool kFiltered>
inline bool FindRun(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t count, uint32_t width,
                    uint32_t texelCount, uint32_t& first)
{
    constexpr int64_t kLow = kFiltered ? -TexelSampling::kCentreSlack : -0x8000;
    constexpr int64_t kHigh = kFiltered ? TexelSampling::kCentreSlack : 0x7FFF;
    const int64_t u0 = int32_t(u);
    const int64_t v0 = int32_t(v);
    // How far each step misses one texel across and none down.
    const int64_t driftU = int64_t(int32_t(du)) - 0x10000;
    const int64_t driftV = int32_t(dv);
    if (count <= 0 || u0 < 0 || v0 < 0 || driftU < -0x10000 || driftU > 0x10000 || driftV < -0x10000 ||
        driftV > 0x10000) {
        return false;
    }
    const int64_t last = count - 1;
    const int64_t offsetU = (u0 & 0xFFFF) - 0x8000;
    const int64_t offsetV = (v0 & 0xFFFF) - 0x8000;
    auto within = [](int64_t offset) { return offset >= kLow && offset <= kHigh; };
    if (!within(offsetU) || !within(offsetU + last * driftU) || !within(offsetV) ||
        !within(offsetV + last * driftV)) {
        return false;
    }
    // The last sample's coordinate must not have wrapped past the signed range.
    if (u0 + last * (0x10000 + driftU) > 0x7FFFFFFF) {
        return false;
    }
    const uint64_t start = uint64_t(v0 >> 16) * width + uint64_t(u0 >> 16);
    if (start + uint64_t(count) > texelCount) {
        return false;
    }
    first = uint32_t(start);
    return true;
}

// How many samples from `offset`, moving by `drift` each, stay within low..high: 0 when the
// first does not, at most `limit`.
inline int64_t StepsWithin(int64_t offset, int64_t drift, int64_t low, int64_t high, int64_t limit)
{
    if (offset < low || offset > high) {
        return 0;
    }
    if (drift > 0) {
        return std::min(limit, (high - offset) / drift + 1);
    }
    if (drift < 0) {
        return std::min(limit, (offset - low) / -drift + 1);
    }
    return limit;
}

// How many samples from u0 stepping 0x10000 + driftU keep u within the signed range: at
// least one when u0 is.
inline int64_t StepsBeforeWrap(int64_t u0, int64_t driftU, int64_t limit)
{
    const int64_t step = 0x10000 + driftU;
    return step <= 0 ? limit : std::min(limit, (0x7FFFFFFF - u0) / step + 1);
}

// The longest start of a span of `count` samples that FindRun accepts (0 when not even its
// first sample reads its texel alone), with the index of its first texel.
template <bool kFiltered>
inline int64_t RunLength(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t count, uint32_t width,
                         uint32_t texelCount, uint32_t& first)
{
    constexpr int64_t kLow = kFiltered ? -TexelSampling::kCentreSlack : -0x8000;
    constexpr int64_t kHigh = kFiltered ? TexelSampling::kCentreSlack : 0x7FFF;
    const int64_t u0 = int32_t(u);
    const int64_t v0 = int32_t(v);
    const int64_t driftU = int64_t(int32_t(du)) - 0x10000;
    const int64_t driftV = int32_t(dv);
    if (count <= 0 || u0 < 0 || v0 < 0) {
        return 0;
    }
    int64_t n = StepsWithin((u0 & 0xFFFF) - 0x8000, driftU, kLow, kHigh, count);
    n = StepsWithin((v0 & 0xFFFF) - 0x8000, driftV, kLow, kHigh, n);
    n = StepsBeforeWrap(u0, driftU, n);
    const uint64_t start = uint64_t(v0 >> 16) * width + uint64_t(u0 >> 16);
    n = start < texelCount ? std::min<int64_t>(n, int64_t(texelCount - start)) : 0;
    return n > 0 && FindRun<kFiltered>(u, v, du, dv, n, width, texelCount, first) ? n : 0;
}

// A filtered span whose four taps move one texel across per pixel and stay on the same two
// texture rows: where the first pixel's taps start, the first sample's fractions and how
// they change per pixel.
struct FilterRun
{
    uint32_t first = 0;     // index of the first pixel's top-left tap
    uint32_t fractionU = 0; // of u - 1/2 texel, 0..0xFFFF
    uint32_t fractionV = 0;
    int32_t driftU = 0; // per pixel
    int32_t driftV = 0;
    uint32_t u = 0; // the span's own coordinates and steps, for pixels done one by one
    uint32_t v = 0;
    uint32_t du = 0;
    uint32_t dv = 0;
};

// Whether `count` filtered samples from (u, v), stepping (du, dv), keep their taps on
// consecutive texels of two rows, every tap inside the array. Unlike FindRun, the samples
// may lie anywhere within their texels: the filter's weights are worked out per pixel.
inline bool FindFilterRun(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t count, uint32_t width,
                          uint32_t texelCount, FilterRun& run)
{
    const int64_t su = int64_t(int32_t(u)) - 0x8000;
    const int64_t sv = int64_t(int32_t(v)) - 0x8000;
    const int64_t driftU = int64_t(int32_t(du)) - 0x10000;
    const int64_t driftV = int32_t(dv);
    if (count <= 0 || su < 0 || sv < 0 || driftU < -0x10000 || driftU > 0x10000 || driftV < -0x10000 ||
        driftV > 0x10000) {
        return false;
    }
    const int64_t last = count - 1;
    const int64_t fu = su & 0xFFFF;
    const int64_t fv = sv & 0xFFFF;
    auto within = [](int64_t fraction) { return fraction >= 0 && fraction <= 0xFFFF; };
    if (!within(fu + last * driftU) || !within(fv + last * driftV)) {
        return false;
    }
    if (int64_t(int32_t(u)) + last * (0x10000 + driftU) > 0x7FFFFFFF) {
        return false;
    }
    const uint64_t first = uint64_t(sv >> 16) * width + uint64_t(su >> 16);
    // The last pixel's bottom-right tap is first + last + width + 1.
    if (first + uint64_t(last) + uint64_t(width) + 2 > texelCount) {
        return false;
    }
    run = {uint32_t(first), uint32_t(fu), uint32_t(fv), int32_t(driftU), int32_t(driftV), u, v, du, dv};
    return true;
}

// The longest start of a span of `count` samples that FindFilterRun accepts (0 when none).
inline int64_t FilterRunLength(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, int64_t count,
                               uint32_t width, uint32_t texelCount, FilterRun& run)
{
    const int64_t su = int64_t(int32_t(u)) - 0x8000;
    const int64_t sv = int64_t(int32_t(v)) - 0x8000;
    const int64_t driftU = int64_t(int32_t(du)) - 0x10000;
    const int64_t driftV = int32_t(dv);
    if (count <= 0 || su < 0 || sv < 0) {
        return 0;
    }
    int64_t n = StepsWithin(su & 0xFFFF, driftU, 0, 0xFFFF, count);
    n = StepsWithin(sv & 0xFFFF, driftV, 0, 0xFFFF, n);
    n = StepsBeforeWrap(int32_t(u), driftU, n);
    // The last pixel's bottom-right tap, first + n - 1 + width + 1, must lie in the array.
    const uint64_t first = uint64_t(sv >> 16) * width + uint64_t(su >> 16);
    const uint64_t reach = first + uint64_t(width) + 1;
    n = reach < texelCount ? std::min<int64_t>(n, int64_t(texelCount - reach)) : 0;
    return n > 0 && FindFilterRun(u, v, du, dv, n, width, texelCount, run) ? n : 0;
}

// The pixel stages of the untinted filtered blend for one sample.
template <class Dest> inline void BlendFiltered(typename Dest::Pixel* pixel, const TexelSampling::Filtered& f)
{
    if (f.coverage <= 8) {
        return;
    }
    if (f.coverage >= 240) {
        Dest::WriteOpaque(pixel, f.color);
    } else {
        Dest::BlendPremultiplied(pixel, f.color, f.coverage);
    }
}

// The pixel stages of the untinted members for one texel read alone: a filtered member
// weighs the texel by its alpha less one and blends premultiplied, a point member by its
// alpha and blends straight (the same sums in every format); either skips an alpha of 8 or
// less and writes one of 240 or more opaque.
template <class Dest, bool kFiltered> inline void BlendTexel(typename Dest::Pixel* pixel, uint32_t texel)
{
    if constexpr (kFiltered) {
        BlendFiltered<Dest>(pixel, TexelSampling::AtCentre(texel));
    } else {
        const uint32_t alpha = texel >> 24;
        if (alpha <= 8) {
            return;
        }
        if (alpha >= 240) {
            Dest::WriteOpaque(pixel, texel & 0x00FFFFFFu);
        } else {
            Dest::BlendStraight(pixel, texel & 0x00FFFFFFu, alpha);
        }
    }
}

template <class Dest, bool kFiltered> inline void OpaqueTexel(typename Dest::Pixel* pixel, uint32_t texel)
{
    Dest::WriteOpaque(pixel, kFiltered ? TexelSampling::AtCentre(texel).color : texel & 0x00FFFFFFu);
}

// A constant colour the tinted members scale each texel by, channels 0..255.
struct Tint
{
    uint32_t r = 255;
    uint32_t g = 255;
    uint32_t b = 255;
    uint32_t a = 255;
};

// The pixel stages of a tinted point member for one texel read alone: each colour channel
// scaled by the tint's (c x t >> 8), the alpha (the texel's, 255 without blending) by the
// tint's alpha; with blending a texel alpha of 8 or less skips the pixel. A scaled alpha of 240
// or more writes the pixel opaque, any other blends it straight.
template <class Dest, bool kBlend>
inline void TintTexel(typename Dest::Pixel* pixel, uint32_t texel, const Tint& tint)
{
    const uint32_t texelAlpha = texel >> 24;
    if constexpr (kBlend) {
        if (texelAlpha <= 8) {
            return;
        }
    }
    const uint32_t colour = TexelSampling::Modulate(texel, tint.r, tint.g, tint.b);
    const uint32_t alpha = (tint.a * (kBlend ? texelAlpha : 255)) >> 8;
    if (alpha >= 240) {
        Dest::WriteOpaque(pixel, colour);
    } else {
        Dest::BlendStraight(pixel, colour, alpha);
    }
}

// The vector forms, one per destination format; each writes exactly what the loops of
// BlendTexel/OpaqueTexel above would.
void BlendRun888(uint32_t* pixels, const uint32_t* texels, int64_t count, bool filtered);
void BlendRun8888(uint32_t* pixels, const uint32_t* texels, int64_t count, bool filtered);
void BlendRun565(uint16_t* pixels, const uint32_t* texels, int64_t count, bool filtered);
void BlendRun555(uint16_t* pixels, const uint32_t* texels, int64_t count, bool filtered);
void OpaqueRun32(uint32_t* pixels, const uint32_t* texels, int64_t count, bool filtered);
// TintTexel over runs of 32-bit pixels, with or without blending.
void TintRun888(uint32_t* pixels, const uint32_t* texels, int64_t count, const Tint& tint, bool blend);
void TintRun8888(uint32_t* pixels, const uint32_t* texels, int64_t count, const Tint& tint, bool blend);
void OpaqueRun565(uint16_t* pixels, const uint32_t* texels, int64_t count, bool filtered);
void OpaqueRun555(uint16_t* pixels, const uint32_t* texels, int64_t count, bool filtered);

// The filtered spans of FindFilterRun, blended; `texels` is the whole texel array.
void FilterRun888(uint32_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                  const FilterRun& run, int64_t count);
void FilterRun8888(uint32_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                   const FilterRun& run, int64_t count);
void FilterRun565(uint16_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                  const FilterRun& run, int64_t count);
void FilterRun555(uint16_t* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                  const FilterRun& run, int64_t count);

// False for a destination format without a vector form.
template <class Dest>
bool FilterRunFor(typename Dest::Pixel* pixels, const uint32_t* texels, uint32_t width, uint32_t texelCount,
                  const FilterRun& run, int64_t count)
{
    if constexpr (std::is_same_v<Dest, RasterDest::Rgb888>) {
        FilterRun888(pixels, texels, width, texelCount, run, count);
    } else if constexpr (std::is_same_v<Dest, RasterDest::Argb8888>) {
        FilterRun8888(pixels, texels, width, texelCount, run, count);
    } else if constexpr (std::is_same_v<Dest, RasterDest::Rgb565>) {
        FilterRun565(pixels, texels, width, texelCount, run, count);
    } else if constexpr (std::is_same_v<Dest, RasterDest::Rgb555>) {
        FilterRun555(pixels, texels, width, texelCount, run, count);
    } else {
        return false;
    }
    return true;
}

template <class Dest, bool kFiltered>
void BlendRun(typename Dest::Pixel* pixels, const uint32_t* texels, int64_t count)
{
    if constexpr (std::is_same_v<Dest, RasterDest::Rgb888>) {
        BlendRun888(pixels, texels, count, kFiltered);
    } else if constexpr (std::is_same_v<Dest, RasterDest::Argb8888>) {
        BlendRun8888(pixels, texels, count, kFiltered);
    } else if constexpr (std::is_same_v<Dest, RasterDest::Rgb565>) {
        BlendRun565(pixels, texels, count, kFiltered);
    } else if constexpr (std::is_same_v<Dest, RasterDest::Rgb555>) {
        BlendRun555(pixels, texels, count, kFiltered);
    } else {
        for (int64_t i = 0; i < count; ++i) {
            BlendTexel<Dest, kFiltered>(pixels + i, texels[i]);
        }
    }
}

template <class Dest, bool kFiltered>
void OpaqueRun(typename Dest::Pixel* pixels, const uint32_t* texels, int64_t count)
{
    if constexpr (std::is_same_v<Dest, RasterDest::Rgb888> || std::is_same_v<Dest, RasterDest::Argb8888>) {
        OpaqueRun32(pixels, texels, count, kFiltered);
    } else if constexpr (std::is_same_v<Dest, RasterDest::Rgb565>) {
        OpaqueRun565(pixels, texels, count, kFiltered);
    } else if constexpr (std::is_same_v<Dest, RasterDest::Rgb555>) {
        OpaqueRun555(pixels, texels, count, kFiltered);
    } else {
        for (int64_t i = 0; i < count; ++i) {
            OpaqueTexel<Dest, kFiltered>(pixels + i, texels[i]);
        }
    }
}

} // namespace Kesto::TexelRuns
