#pragma once

#include <cstdint>

namespace Kesto {

// One vertex of the triangle paths: position in destination pixels, texture coordinates
// 0..1 across the whole texture image, and a packed 0xAARRGGBB colour.
struct TriVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0;
};

static_assert(sizeof(TriVertex) == 20, "five 32-bit fields");

} // namespace Kesto
