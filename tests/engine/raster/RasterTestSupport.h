/*
 * Builds the inputs of a converter call and turns its output into something a test can compare.
 * Vertex and Color make the records, Texture owns the texels and lends them out through Info, and
 * Draw hands them to the converter of one slot, which writes into a guarded surface. Coverage then
 * reduces such a surface to text.
 */
#pragma once

#include "engine/raster/TriRasterTable.h"
#include "engine/raster/TriRasterTypes.h"
#include "tests/engine/raster/GuardedSurface.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace RasterTest {

using Kesto::TriConstColor;
using Kesto::TriTextureInfo;
using Kesto::TriVertexFixed;

inline int32_t ToFixed(double value)
{
    // Truncation is toward zero for either sign, so -0.3 becomes -19660. The product must fit in
    // 32 bits, so values stay below 32768 in size.
    return int32_t(std::trunc(value * 65536.0));
}

// A fixed-point vertex from pixel and texel coordinates.
inline TriVertexFixed Vertex(double x, double y, double u = 0.0, double v = 0.0, uint32_t color = 0)
{
    TriVertexFixed vertex;
    vertex.x = ToFixed(x);
    vertex.y = ToFixed(y);
    vertex.u = ToFixed(u);
    vertex.v = ToFixed(v);
    // Each byte of the ARGB colour lands in bits 16 to 23, a 16.16 value with no fraction: alpha
    // 0x80 becomes 0x800000, or 128.0.
    vertex.alpha = int32_t((color >> 8) & 0xFF0000u);
    vertex.red = int32_t(color & 0xFF0000u);
    vertex.green = int32_t((color & 0xFF00u) << 8);
    vertex.blue = int32_t((color & 0xFFu) << 16);
    return vertex;
}

// Texels and the record the converters read.
struct Texture
{
    int width;
    int height;
    std::vector<uint32_t> texels;

    Texture(int w, int h, uint32_t fill = 0xFFFFFFFFu)
        : width(w), height(h), texels(size_t(w) * size_t(h), fill)
    {}

    uint32_t& At(int x, int y) { return texels[size_t(y) * size_t(width) + size_t(x)]; }

    TriTextureInfo Info() const
    {
        TriTextureInfo info;
        // The record borrows this pointer, so the Texture must outlive it and its texels must not
        // be resized meanwhile.
        info.texels = texels.data();
        info.width = width;
        info.height = height;
        info.texelCount = uint32_t(width * height);
        return info;
    }
};

inline TriConstColor Color(int a, int r, int g, int b)
{
    return TriConstColor{a, r, g, b};
}

// Opaque white as a constant colour.
inline const TriConstColor kWhite = Color(255, 255, 255, 255);

// Runs the converter the table holds for `slot` on one triangle.
template <typename Pixel>
void Draw(int slot, const TriVertexFixed& a, const TriVertexFixed& b, const TriVertexFixed& c,
          GuardedSurface<Pixel>& surface, const Texture* texture = nullptr, TriConstColor color = {})
{
    const TriVertexFixed vertices[3] = {a, b, c};
    const TriTextureInfo info = texture != nullptr ? texture->Info() : TriTextureInfo{};
    Kesto::TriConverterForSlot(slot)(vertices, surface.Bits(), uint32_t(surface.Pitch()), &info, &color);
}

// The surface as rows of '#' (pixel differs from `background`) and '.'.
template <typename Pixel>
std::vector<std::string> Coverage(const GuardedSurface<Pixel>& surface, Pixel background)
{
    std::vector<std::string> rows;
    for (int y = 0; y < surface.Height(); ++y) {
        std::string row;
        for (int x = 0; x < surface.Width(); ++x) {
            // A pixel drawn in exactly the background's value shows as '.', so choose a background
            // the draw cannot produce.
            row += surface.At(x, y) != background ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace RasterTest
