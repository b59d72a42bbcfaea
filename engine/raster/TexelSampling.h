#pragma once

#include <cstdint>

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
inline Filtered Bilinear(const uint32_t* texels, uint32_t width, uint32_t count, uint32_t u, uint32_t v)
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

} // namespace Kesto::TexelSampling
