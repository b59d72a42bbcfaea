#pragma once

#include <cstdint>

// The pixel writes of each destination format. A scan converter hands a write the source
// colour packed as 0x00RRGGBB (channels 0..255) and, for blends, the source alpha As (0..240):
// straight colours are still to be multiplied by As, premultiplied ones already are.
// All arithmetic is unsigned and truncating; the packed forms equal the per-channel ones
// because no channel product reaches 65536 and no channel sum passes 255.
namespace Kesto::RasterDest {

// 32-bit pixels whose top byte carries no alpha (format code 0x888). The destination counts
// as opaque: it is never read for alpha, and every written pixel gets 0xFF on top.
struct Rgb888
{
    using Pixel = uint32_t;

    static void WriteOpaque(Pixel* p, uint32_t s) { *p = 0xFF000000u | s; }

    static void BlendStraight(Pixel* p, uint32_t s, uint32_t as)
    {
        const uint32_t d = *p;
        const uint32_t keep = 255 - as;
        const uint32_t rb = ((((s & 0x00FF00FFu) * as) >> 8) & 0x00FF00FFu) +
                            ((((d & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu);
        const uint32_t g = ((((s & 0x0000FF00u) * as) >> 8) & 0x0000FF00u) +
                           ((((d & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u);
        *p = 0xFF000000u | rb | g;
    }

    static void BlendPremultiplied(Pixel* p, uint32_t s, uint32_t as)
    {
        const uint32_t d = *p;
        const uint32_t keep = 255 - as;
        const uint32_t rb = s + ((((d & 0x00FF00FFu) * keep) >> 8) & 0x00FF00FFu);
        const uint32_t g = (((d & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u;
        *p = 0xFF000000u | (rb + g);
    }
};

// 32-bit ARGB pixels whose alpha is coverage (memory images, format code 0x8888 and any
// code the other groups do not claim). A blend composites over the destination's own alpha
// and stores a straight colour again.
struct Argb8888
{
    using Pixel = uint32_t;

    static void WriteOpaque(Pixel* p, uint32_t s) { *p = 0xFF000000u | s; }

    static void BlendStraight(Pixel* p, uint32_t s, uint32_t as)
    {
        Composite(p, (((s >> 16) & 0xFF) * as) >> 8, (((s >> 8) & 0xFF) * as) >> 8, ((s & 0xFF) * as) >> 8,
                  as);
    }

    static void BlendPremultiplied(Pixel* p, uint32_t s, uint32_t as)
    {
        Composite(p, (s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF, as);
    }

    // The untextured blend takes its source terms from the interpolated 16.16 channels
    // themselves, and not alike: blue from the whole part, green with eight bits of its
    // fraction, red with all sixteen (each product within 32 bits while a channel is below
    // 256.0).
    static void BlendInterpolated(Pixel* p, uint32_t red, uint32_t green, uint32_t blue, uint32_t as)
    {
        Composite(p, ((red * as) >> 24) & 0xFF, (((green >> 8) * as) >> 16) & 0xFF,
                  (((blue >> 16) * as) >> 8) & 0xFF, as);
    }

    // The destination, weighted by its own alpha, covered by the source terms (already
    // weighted by As); the sum is divided by the combined coverage so the stored colour is
    // straight again, and that coverage minus one is the new alpha.
    static void Composite(Pixel* p, uint32_t sr, uint32_t sg, uint32_t sb, uint32_t as)
    {
        const uint32_t d = *p;
        const uint32_t ad = d >> 24;
        const uint32_t h = 256 - as;
        const uint32_t l = 256 - (((256 - ad) * h) >> 8); // combined coverage, 1..256
        if (l == 0) {
            // Nothing over nothing (As and the destination alpha both 0): no colour to
            // divide out, and nothing changes.
            return;
        }
        auto channel = [&](int shift, uint32_t sc) {
            const uint32_t dc = (((d >> shift) & 0xFF) * ad) >> 8;
            return (((dc * h + sc * 256) / l) & 0xFF) << shift;
        };
        *p = ((l - 1) << 24) | channel(16, sr) | channel(8, sg) | channel(0, sb);
    }
};

// 16-bit pixels, red in bits 11-15, green 5-10, blue 0-4 (format code 0x565). A colour
// becomes fields by dropping low bits, never rounding. A blend scales the destination inside
// its own fields by k = (255 - As) >> 3 in 32nds, two fields to a product, and adds the
// source's fields; no field sum passes its width (a premultiplied channel never exceeds As),
// so the packed terms add whole.
struct Rgb565
{
    using Pixel = uint16_t;

    static uint32_t Pack(uint32_t s)
    {
        return ((s >> 8) & 0xF800u) | ((s >> 5) & 0x07E0u) | ((s >> 3) & 0x001Fu);
    }

    static uint32_t KeepDestination(uint32_t d, uint32_t as)
    {
        const uint32_t k = (255 - as) >> 3;
        return ((((d & 0xF81Fu) * k) >> 5) & 0xF81Fu) | ((((d & 0x07E0u) * k) >> 5) & 0x07E0u);
    }

    static void WriteOpaque(Pixel* p, uint32_t s) { *p = Pixel(Pack(s)); }

    static void BlendStraight(Pixel* p, uint32_t s, uint32_t as)
    {
        // Red and blue scaled by As together, then cut to their fields; green alone.
        const uint32_t e = (((s & 0x00FF00FFu) * as) >> 8) & 0x00FF00FFu;
        const uint32_t source =
            ((e >> 8) & 0xF800u) | ((e >> 3) & 0x001Fu) | ((((s & 0xFF00u) * as) >> 13) & 0x07E0u);
        *p = Pixel(KeepDestination(*p, as) + source);
    }

    static void BlendPremultiplied(Pixel* p, uint32_t s, uint32_t as)
    {
        *p = Pixel(KeepDestination(*p, as) + Pack(s));
    }
};

// 16-bit pixels, red in bits 10-14, green 5-9, blue 0-4, bit 15 spare (format code 0x555).
// As 565 with five bits of green; bit 15 is never read and every written pixel has it 0.
struct Rgb555
{
    using Pixel = uint16_t;

    static uint32_t Pack(uint32_t s)
    {
        return ((s >> 9) & 0x7C00u) | ((s >> 6) & 0x03E0u) | ((s >> 3) & 0x001Fu);
    }

    static uint32_t KeepDestination(uint32_t d, uint32_t as)
    {
        const uint32_t k = (255 - as) >> 3;
        return ((((d & 0x7C1Fu) * k) >> 5) & 0x7C1Fu) | ((((d & 0x03E0u) * k) >> 5) & 0x03E0u);
    }

    static void WriteOpaque(Pixel* p, uint32_t s) { *p = Pixel(Pack(s)); }

    static void BlendStraight(Pixel* p, uint32_t s, uint32_t as)
    {
        const uint32_t e = (((s & 0x00FF00FFu) * as) >> 8) & 0x00FF00FFu;
        const uint32_t source =
            ((e >> 9) & 0x7C00u) | ((e >> 3) & 0x001Fu) | ((((s & 0xFF00u) * as) >> 14) & 0x03E0u);
        *p = Pixel(KeepDestination(*p, as) + source);
    }

    static void BlendPremultiplied(Pixel* p, uint32_t s, uint32_t as)
    {
        *p = Pixel(KeepDestination(*p, as) + Pack(s));
    }
};

} // namespace Kesto::RasterDest
