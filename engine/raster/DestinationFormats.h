#pragma once

#include <cstdint>

// The pixel writes of each destination format. A scan converter hands a write the source
// colour packed as 0x00RRGGBB (channels 0..255) and, for blends, the source alpha As (0..239):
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
        const uint32_t g =
            ((((s & 0x0000FF00u) * as) >> 8) & 0x0000FF00u) + ((((d & 0x0000FF00u) * keep) >> 8) & 0x0000FF00u);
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

    static void BlendStraight(Pixel* p, uint32_t s, uint32_t as) { Composite<true>(p, s, as); }
    static void BlendPremultiplied(Pixel* p, uint32_t s, uint32_t as) { Composite<false>(p, s, as); }

    template <bool kStraight> static void Composite(Pixel* p, uint32_t s, uint32_t as)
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
        uint32_t out = (l - 1) << 24;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const uint32_t dc = (((d >> shift) & 0xFF) * ad) >> 8;
            uint32_t sc = (s >> shift) & 0xFF;
            if constexpr (kStraight) {
                sc = (sc * as) >> 8;
            }
            out |= (((dc * h + sc * 256) / l) & 0xFF) << shift;
        }
        *p = out;
    }
};

} // namespace Kesto::RasterDest
