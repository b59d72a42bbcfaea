#pragma once

#include "engine/core/ColorRgba.h"
#include "engine/core/Rect.h"
#include "engine/graphics/TriVertex.h"

#include <cstdint>

namespace Kesto {

// What the rasteriser reads of a texture image: its size, its ARGB texels and the two
// transparency flags the image keeps up to date. The image classes fill it in (after
// refreshing the flags) so the rasteriser needs nothing else of them.
struct RasterTexture
{
    int width = 0;
    int height = 0;
    const uint32_t* pixels = nullptr; // width * height words 0xAARRGGBB, row-major
    bool hasTransparency = false;     // some alpha is 0
    bool hasAlpha = false;            // some alpha lies strictly between 0 and 255
};

// Destination format codes.
enum RasterFormat : int
{
    kRasterFormat888 = 0x888,
    kRasterFormat565 = 0x565,
    kRasterFormat555 = 0x555,
    kRasterFormat8888 = 0x8888,
};

// Draws a triangle strip into a pixel buffer: triangles (0,1,2), (1,3,2), (2,3,4)...,
// each clipped to `clip` and scan-converted by the converter the table holds for the
// destination format and the features in use. Draws nothing while the table is empty. With
// `written`, only the pixels inside it are written, each exactly as the strip clipped to
// `clip` alone writes it (a drawing painted in parts equals it painted at once).
void DrawTriangleStrip(const TriVertex* vertices, int vertexCount, const RasterTexture* texture,
                       const ColorRgba& color, int drawMode, const IntRect& clip, void* bits, int pitch,
                       int formatCode, bool linearFilter, bool vertexColors, const IntRect* written = nullptr);

// Fills the converter table once; before that, software triangles draw nothing.
void InitTriRasterTable();

} // namespace Kesto
