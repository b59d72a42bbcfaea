#pragma once

// The blend arithmetic shared by the memory image's drawing code. Pixels are 0xAARRGGBB;
// red and blue are worked together under 0x00FF00FF and green under 0xFF00.

#include <cstdint>

namespace Kesto::PixelBlend {

// For a source coverage `sa` (1..255) over a destination alpha `da`, the resulting alpha
// A = da + ((255 - da) * sa) / 255 and the source weight w = sa * 255 / A. Entry
// sa * 256 + da holds A | w << 8 (entries for sa = 0 hold da and weight 0).
const uint16_t* AlphaWeightTable();

struct AlphaWeight
{
    uint32_t alpha;
    uint32_t weight;
};

inline AlphaWeight LookUpAlphaWeight(const uint16_t* table, uint32_t sa, uint32_t da)
{
    const uint32_t entry = table[(sa << 8) | da];
    return {entry & 0xFF, entry >> 8};
}

// Source weighted a, destination 256 - a, each product shifted before the sum; opaque result.
inline uint32_t BlendOpaque(uint32_t d, uint32_t s, uint32_t a)
{
    const uint32_t rb = (((d & 0x00FF00FF) * (256 - a)) >> 8) + (((s & 0x00FF00FF) * a) >> 8);
    const uint32_t g = (((d & 0xFF00) * (256 - a)) >> 8) + (((s & 0xFF00) * a) >> 8);
    return 0xFF000000 | (rb & 0x00FF00FF) | (g & 0xFF00);
}

// As BlendOpaque with the weight w of a resulting alpha A.
inline uint32_t BlendWithAlpha(uint32_t d, uint32_t s, uint32_t w, uint32_t alpha)
{
    const uint32_t rb = (((d & 0x00FF00FF) * (256 - w)) >> 8) + (((s & 0x00FF00FF) * w) >> 8);
    const uint32_t g = (((d & 0xFF00) * (256 - w)) >> 8) + (((s & 0xFF00) * w) >> 8);
    return (alpha << 24) | (rb & 0x00FF00FF) | (g & 0xFF00);
}

// The fill blend: each channel (c * w + d * (256 - w)) >> 8, the sum taken before the shift
// (it never exceeds 16 bits, so red and blue share one multiplication).
inline uint32_t BlendFill(uint32_t d, uint32_t c, uint32_t w, uint32_t alpha)
{
    const uint32_t rb = (((c & 0x00FF00FF) * w + (d & 0x00FF00FF) * (256 - w)) >> 8) & 0x00FF00FF;
    const uint32_t g = (((c & 0xFF00) * w + (d & 0xFF00) * (256 - w)) >> 8) & 0xFF00;
    return (alpha << 24) | rb | g;
}

// The general normal blend of a source pixel of coverage `cover` (its alpha, possibly scaled
// by a colour), exact for every destination alpha. Returns d when cover is 0.
inline uint32_t BlendNormal(const uint16_t* table, uint32_t d, uint32_t s, uint32_t cover)
{
    if (cover == 0) {
        return d;
    }
    const AlphaWeight aw = LookUpAlphaWeight(table, cover, d >> 24);
    return BlendWithAlpha(d, s, aw.weight, aw.alpha);
}

// The fill blend of colour c with weight `cover` over d; d unchanged when cover is 0.
inline uint32_t BlendFillPixel(const uint16_t* table, uint32_t d, uint32_t c, uint32_t cover)
{
    if (cover == 0) {
        return d;
    }
    const AlphaWeight aw = LookUpAlphaWeight(table, cover, d >> 24);
    return BlendFill(d, c, aw.weight, aw.alpha);
}

} // namespace Kesto::PixelBlend
