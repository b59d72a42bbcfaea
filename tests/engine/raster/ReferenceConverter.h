/*
 * Computes the pixels a triangle should leave in a buffer, for comparison with what a converter
 * wrote. ConvertTriangle sorts the corners, steps the long edge with its six attributes from row
 * to row, and steps the attributes across each span. For each pixel, Shade or ShadeVertexColor
 * turns the attributes into a Source, and the Write overload for the pixel type skips, overwrites
 * or blends. The order of the shifts and where they truncate are part of the result, so regrouping
 * the arithmetic changes pixels.
 */
#pragma once

#include "engine/raster/TriRasterTypes.h"

#include <algorithm>
#include <cstdint>
#include <functional>

// A plain, slow rendering of the scan conversion rules, channel by channel, for
// agreement tests against the table's members: no packed arithmetic, no templates, no span
// clamping.
namespace RasterReference {

using Kesto::TriConstColor;
using Kesto::TriTextureInfo;
using Kesto::TriVertexFixed;

inline int64_t Ceil(int64_t x)
{
    // Both ends of a row or span range go through this, giving half-open ranges: an edge at
    // exactly 1.0 gives 1, so that pixel is in when the edge is the left or top one and out when
    // it is the right or bottom one. 1.0 plus one unit gives 2.
    return (x + 0xFFFF) >> 16;
}
inline int64_t Mul16(int64_t a, int64_t b)
{
    return (a * b) >> 16;
}
inline int64_t Slope(int64_t n, int64_t d)
{
    // The reciprocal is truncated before the multiplication, so this is not the exact quotient:
    // 3.0 over 3.0 gives 0xFFFF, not 0x10000. A direct division would move edges and attributes.
    // The product can exceed 64 bits, and d must not be zero.
    return int64_t((__int128(n) * ((int64_t(1) << 48) / d)) >> 32);
}

inline uint32_t Channel(uint32_t color, int index) // 0 blue, 1 green, 2 red, 3 alpha
{
    return (color >> (8 * index)) & 0xFF;
}

struct Source
{
    bool skip = false;
    bool hasAlpha = false;
    uint32_t c[3] = {0, 0, 0}; // blue, green, red
    uint32_t alpha = 0;
    // Untextured members: the interpolated 16.16 channels (blue, green, red), which the
    // blend onto a destination with alpha reads with their fractions.
    bool interpolated = false;
    uint32_t raw[3] = {0, 0, 0};
};

// The destination formats, by table group.
enum class Format
{
    Argb,
    Rgb888,
    Rgb565,
    Rgb555
};

inline Format FormatOfGroup(unsigned group)
{
    switch (group) {
    case Kesto::kTriGroup888:
        return Format::Rgb888;
    case Kesto::kTriGroup565:
        return Format::Rgb565;
    case Kesto::kTriGroup555:
        return Format::Rgb555;
    default:
        return Format::Argb;
    }
}

// The pixel stage of an untextured member. Attributes in order u, v, alpha, red, green, blue.
inline Source ShadeVertexColor(const int64_t* q)
{
    auto clamped = [&](int i) { return uint32_t(std::clamp(int32_t(uint32_t(q[i])), 0, 0xFFFFFF)); };
    Source s;
    const uint32_t a = clamped(2);
    // The limit is tested with the fraction: exactly 8.0 is skipped, while one unit more is drawn
    // with As 8.
    if (a <= 0x80000u) {
        s.skip = true;
        return s;
    }
    // Above 240.0 opaque; 240.0 itself still blends, with As 240.
    s.hasAlpha = a <= 0xF00000u;
    // Without this flag the writes would treat As 240 as opaque, the rule for textured pixels.
    s.interpolated = true;
    s.alpha = a >> 16;
    for (int i = 0; i < 3; ++i) {
        s.raw[i] = clamped(5 - i);
        s.c[i] = s.raw[i] >> 16;
    }
    return s;
}

// Attributes in order u, v, alpha, red, green, blue.
inline Source Shade(unsigned features, const TriTextureInfo& t, const TriConstColor& k, const int64_t* q)
{
    const bool bilinear = (features & Kesto::kTriBilinear) != 0;
    const bool tint = (features & Kesto::kTriTint) != 0;
    const bool vertexColors = (features & Kesto::kTriVertexColors) != 0;
    const bool blend = (features & Kesto::kTriBlend) != 0;
    const uint32_t u = uint32_t(q[0]);
    const uint32_t v = uint32_t(q[1]);
    auto clamped = [&](int i) { return uint32_t(std::clamp(int32_t(uint32_t(q[i])), 0, 0xFFFFFF)); };
    // Modulators, alpha first then blue, green, red.
    uint32_t m[4] = {255, 255, 255, 255};
    const uint32_t kc[4] = {uint32_t(k.alpha), uint32_t(k.blue), uint32_t(k.green), uint32_t(k.red)};
    const uint32_t vc[4] = {vertexColors ? clamped(2) : 0, vertexColors ? clamped(5) : 0,
                            vertexColors ? clamped(4) : 0, vertexColors ? clamped(3) : 0};
    for (int i = 0; i < 4; ++i) {
        if (vertexColors && tint) {
            // An 8-bit constant times a 16.16 channel still fits in 32 bits. Full white times full
            // white gives (255 * 0xFF0000) >> 24 = 254, not 255.
            m[i] = (kc[i] * vc[i]) >> 24;
        } else if (vertexColors) {
            m[i] = vc[i] >> 16;
        } else if (tint) {
            m[i] = kc[i];
        }
    }
    const bool modulated = tint || vertexColors;

    Source s;
    // A tint or vertex colours bring in the alpha path even without the blend feature; a resulting
    // alpha of 240 or more is then written opaque after all.
    s.hasAlpha = blend || modulated;
    if (!bilinear) {
        const uint32_t index = uint32_t(t.width) * (v >> 16) + (u >> 16);
        // The only bounds check is on the combined index, so a u past the right edge reads from
        // the next row. Beyond the last texel the value is 0, and a negative coordinate wraps to a
        // large unsigned one.
        const uint32_t texel = index < t.texelCount ? t.texels[index] : 0;
        const uint32_t at = Channel(texel, 3);
        if (blend && at <= 8) {
            s.skip = true;
            return s;
        }
        for (int i = 0; i < 3; ++i) {
            s.c[i] = modulated ? (Channel(texel, i) * m[i + 1]) >> 8 : Channel(texel, i);
        }
        const uint32_t alpha = blend ? at : 255;
        s.alpha = modulated ? (m[0] * alpha) >> 8 : alpha;
        return s;
    }
    // Moving by half a texel makes the integer part name the upper left tap and the fraction the
    // distance from its centre: u = 1.5 gives texel 1 and fraction 0.
    const uint32_t su = u - 0x8000u;
    const uint32_t sv = v - 0x8000u;
    const uint32_t iu = su & 0xFFFF0000u;
    const uint32_t iv = sv & 0xFFFF0000u;
    // Fractions are made odd, from 1 to 0xFFFF, so neither a fraction nor its complement reaches
    // 0x10000 and the products below fit in 32 bits.
    const uint32_t fx = ((su - iu) & 0xFFFE) + 1;
    const uint32_t fy = ((sv - iv) & 0xFFFE) + 1;
    // The shifts are signed so that a sample left of or above the first centre gives -1. In row -1
    // the upper taps in general wrap out of range and read 0, while adding the width brings the
    // lower taps back to row 0.
    const uint32_t index = uint32_t(t.width) * uint32_t(int32_t(iv) >> 16) + uint32_t(int32_t(iu) >> 16);
    const uint32_t taps[4] = {index, index + 1, index + uint32_t(t.width), index + uint32_t(t.width) + 1};
    const uint32_t areas[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16, (fx * (0x10000 - fy)) >> 16,
                               ((0x10000 - fx) * fy) >> 16, (fx * fy) >> 16};
    uint32_t sums[3] = {0, 0, 0};
    uint32_t coverage = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t texel = taps[i] < t.texelCount ? t.texels[taps[i]] : 0;
        // Weighting by alpha here makes the colour sums premultiplied. On the centre of an opaque
        // white texel the first area is 65534 and the others 0, so coverage is 254 and each
        // channel 253.
        const uint32_t w = (areas[i] * Channel(texel, 3)) >> 16;
        coverage += w;
        for (int c = 0; c < 3; ++c) {
            sums[c] += Channel(texel, c) * w;
        }
    }
    if (blend && coverage <= 8) {
        s.skip = true;
        return s;
    }
    for (int i = 0; i < 3; ++i) {
        const uint32_t p = sums[i] >> 8;
        // The colour already carries its coverage, so the modulating alpha must scale it too, to
        // keep it in step with s.alpha.
        s.c[i] = modulated ? (((p * m[i + 1]) >> 8) * m[0]) >> 8 : p;
    }
    const uint32_t alpha = blend ? coverage : 255;
    s.alpha = modulated ? (m[0] * alpha) >> 8 : alpha;
    return s;
}

// The 32-bit writes, channel by channel.
inline void Write32(uint32_t& d, const Source& s, bool premultiplied, bool withAlpha)
{
    if (s.skip) {
        return;
    }
    if (!s.hasAlpha || (s.alpha >= 240 && !s.interpolated)) {
        d = 0xFF000000u | (s.c[2] << 16) | (s.c[1] << 8) | s.c[0];
        return;
    }
    const uint32_t as = s.alpha;
    if (!withAlpha) {
        uint32_t out = 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            // The weights add up to 255 while the shift divides by 256, so white at 128 over white
            // gives 127 + 126 = 253.
            const uint32_t source = premultiplied ? s.c[i] : (s.c[i] * as) >> 8;
            out |= (source + ((Channel(d, i) * (255 - as)) >> 8)) << (8 * i);
        }
        d = out;
        return;
    }
    const uint32_t ad = Channel(d, 3);
    const uint32_t h = 256 - as;
    // One more than the resulting alpha, and the divisor that takes the premultiplied sum back to
    // plain colour. White at 128 over alpha 0 gives l = 128, alpha 127 and channels 127 * 256 /
    // 128 = 254.
    const uint32_t l = 256 - (((256 - ad) * h) >> 8);
    // Happens when source and destination alpha are both 0; the pixel stays as it is and the
    // division below is avoided.
    if (l == 0) {
        return;
    }
    uint32_t terms[3];
    for (int i = 0; i < 3; ++i) {
        terms[i] = premultiplied ? s.c[i] : (s.c[i] * as) >> 8;
    }
    if (s.interpolated) {
        // The three channels keep different amounts of fraction: blue none, green 8 bits, red all
        // 16. With raw 0x1FF00 and As 200, blue gives 0 but green and red give 1.
        terms[0] = (((s.raw[0] >> 16) * as) >> 8) & 0xFF;
        terms[1] = (((s.raw[1] >> 8) * as) >> 16) & 0xFF;
        terms[2] = ((s.raw[2] * as) >> 24) & 0xFF;
    }
    uint32_t out = (l - 1) << 24;
    for (int i = 0; i < 3; ++i) {
        const uint32_t dc = (Channel(d, i) * ad) >> 8;
        out |= (((dc * h + terms[i] * 256) / l) & 0xFF) << (8 * i);
    }
    d = out;
}

// The 16-bit writes, field by field: `greenBits` is 6 for 565 and 5 for 555.
inline void Write16(uint16_t& d, const Source& s, bool premultiplied, int greenBits)
{
    if (s.skip) {
        return;
    }
    const int shifts[3] = {0, 5, 5 + greenBits}; // blue, green, red field positions
    const int widths[3] = {5, greenBits, 5};
    uint32_t out = 0;
    if (!s.hasAlpha || (s.alpha >= 240 && !s.interpolated)) {
        for (int i = 0; i < 3; ++i) {
            out |= (s.c[i] >> (8 - widths[i])) << shifts[i];
        }
        d = uint16_t(out);
        return;
    }
    const uint32_t as = s.alpha;
    // The destination weight has 5 bits, 0 to 31 over 32, so even As 0 darkens: a field of 31
    // becomes (31 * 31) >> 5 = 30.
    const uint32_t k = (255 - as) >> 3;
    for (int i = 0; i < 3; ++i) {
        const uint32_t field = (uint32_t(d) >> shifts[i]) & ((1u << widths[i]) - 1);
        const uint32_t source = premultiplied ? s.c[i] : (s.c[i] * as) >> 8;
        out |= (((field * k) >> 5) + (source >> (8 - widths[i]))) << shifts[i];
    }
    d = uint16_t(out);
}

inline void Write(uint32_t& d, const Source& s, bool premultiplied, Format format)
{
    Write32(d, s, premultiplied, format == Format::Argb);
}

inline void Write(uint16_t& d, const Source& s, bool premultiplied, Format format)
{
    Write16(d, s, premultiplied, format == Format::Rgb565 ? 6 : 5);
}

// Fills one triangle into pixels of the format, row by row, as the rules say: textured
// members by their features, untextured ones (which must have vertex colours) from the
// vertex colours, tinted once at the corners when the tint bit is set.
template <typename Pixel>
void ConvertTriangle(unsigned features, Format format, const TriVertexFixed* corners, Pixel* bits,
                     int rowPixels, const TriTextureInfo& texture, const TriConstColor& color)
{
    const bool textured = (features & Kesto::kTriTextured) != 0;
    TriVertexFixed vertices[3] = {corners[0], corners[1], corners[2]};
    if (!textured && (features & Kesto::kTriTint) != 0) {
        for (TriVertexFixed& v : vertices) {
            v.alpha = int32_t((uint32_t(v.alpha) * uint32_t(color.alpha)) >> 8);
            v.red = int32_t((uint32_t(v.red) * uint32_t(color.red)) >> 8);
            v.green = int32_t((uint32_t(v.green) * uint32_t(color.green)) >> 8);
            v.blue = int32_t((uint32_t(v.blue) * uint32_t(color.blue)) >> 8);
        }
    }
    const TriVertexFixed* p[3] = {&vertices[0], &vertices[1], &vertices[2]};
    std::stable_sort(p, p + 3, [](const TriVertexFixed* a, const TriVertexFixed* b) { return a->y < b->y; });
    const TriVertexFixed& top = *p[0];
    const TriVertexFixed& mid = *p[1];
    const TriVertexFixed& bot = *p[2];
    const int64_t firstRow = Ceil(top.y);
    const int64_t midRow = Ceil(mid.y);
    const int64_t endRow = Ceil(bot.y);
    // No row lies between top and bottom. Past this point bot.y is greater than top.y, so the long
    // edge's slopes never divide by zero.
    if (firstRow == endRow) {
        return;
    }
    auto attributes = [](const TriVertexFixed& v, int64_t* q) {
        q[0] = v.u;
        q[1] = v.v;
        q[2] = v.alpha;
        q[3] = v.red;
        q[4] = v.green;
        q[5] = v.blue;
    };
    int64_t qt[6];
    int64_t qm[6];
    int64_t qb[6];
    attributes(top, qt);
    attributes(mid, qm);
    attributes(bot, qb);
    const int64_t sx = Slope(int64_t(bot.x) - top.x, int64_t(bot.y) - top.y);
    int64_t sq[6];
    for (int i = 0; i < 6; ++i) {
        sq[i] = Slope(qb[i] - qt[i], int64_t(bot.y) - top.y);
    }
    const int64_t xc = top.x + Mul16(sx, int64_t(mid.y) - top.y);
    // The long edge passes through the middle corner, so the triangle has no width and the
    // gradients below would divide by zero.
    if (xc == mid.x) {
        return;
    }
    int32_t gq[6];
    for (int i = 0; i < 6; ++i) {
        // The change per pixel is the middle corner's attribute less the long edge's at the same
        // height, over their signed distance, so it holds whichever side the long edge is on.
        gq[i] = int32_t(uint32_t(Slope(qm[i] - Mul16(sq[i], int64_t(mid.y) - top.y) - qt[i], mid.x - xc)));
    }
    const int64_t p0 = (firstRow << 16) - top.y;
    int64_t xl = top.x + Mul16(sx, p0);
    int64_t ql[6];
    for (int i = 0; i < 6; ++i) {
        ql[i] = qt[i] + Mul16(sq[i], p0);
    }
    const bool longLeft = xc < mid.x;
    for (int64_t row = firstRow; row < endRow; ++row) {
        int64_t xs;
        if (row < midRow) {
            // Each short edge's slope is worked out only in rows that the edge crosses, so its
            // height is not zero. With a flat top midRow equals firstRow and this branch is never
            // taken.
            const int64_t ss = Slope(int64_t(mid.x) - top.x, int64_t(mid.y) - top.y);
            xs = top.x + Mul16(ss, p0) + ss * (row - firstRow);
        } else {
            const int64_t sb = Slope(int64_t(bot.x) - mid.x, int64_t(bot.y) - mid.y);
            xs = mid.x + Mul16(sb, (midRow << 16) - mid.y) + sb * (row - midRow);
        }
        const int64_t left = longLeft ? xl : xs;
        const int64_t right = longLeft ? xs : xl;
        const int64_t first = Ceil(left);
        const int64_t end = Ceil(right);
        if (end > first) {
            int64_t q[6];
            for (int i = 0; i < 6; ++i) {
                // Attributes are known on the long edge, so the offset runs from there even when
                // that edge is the right one and the offset is negative. Keeping 32 bits makes
                // them wrap at each step.
                q[i] = int64_t(uint32_t(ql[i] + Mul16(gq[i], (first << 16) - xl)));
            }
            for (int64_t x = first; x < end; ++x) {
                // Nothing is clipped here: the corners must lie within the buffer, and rowPixels
                // counts pixels, not bytes.
                Pixel& pixel = bits[row * rowPixels + x];
                const Source source = textured ? Shade(features, texture, color, q) : ShadeVertexColor(q);
                Write(pixel, source, textured && (features & Kesto::kTriBilinear) != 0, format);
                for (int i = 0; i < 6; ++i) {
                    q[i] = int64_t(uint32_t(q[i] + gq[i]));
                }
            }
        }
        xl += sx;
        for (int i = 0; i < 6; ++i) {
            ql[i] += sq[i];
        }
    }
}

} // namespace RasterReference
