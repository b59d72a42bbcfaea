#pragma once

#include <cstdint>

namespace Kesto {

// One vertex of a triangle handed to a scan converter, in 16.16 fixed point (the real value
// times 65536). x and y are always set; the four channels (each 0..255 shifted left by 16)
// only when vertex colours are on; u and v (texel coordinates, already scaled by the
// texture's width and height) only when the triangle is textured.
struct TriVertexFixed
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t alpha = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t u = 0;
    int32_t v = 0;
};

// The texture a textured converter samples. Converters read only texels, width and
// texelCount; the other fields travel with the record.
struct TriTextureInfo
{
    const uint32_t* texels = nullptr; // 0xAARRGGBB, row after row, `width` per row
    int32_t widthShift = 16;          // 16 - floor(log2(width))
    int32_t lastColumn = 0;           // (width - 1) << 16
    int32_t lastRow = 0;              // (height - 1) << 16
    int32_t width = 0;
    uint32_t texelCount = 0; // width * height; an index at or past it reads 0
    int32_t height = 0;
};

// The draw call's constants: its colour, each channel 0..255, read only by tinting
// converters; and the pixels every converter may write, columns [writeLeft, writeRight) of
// rows [writeTop, writeBottom). Spans are cut to those after each pixel's samples are worked
// out, so a triangle cut this way writes exactly the pixels the whole triangle writes there.
struct TriConstColor
{
    int32_t alpha = 255;
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;
    int32_t writeLeft = INT32_MIN;
    int32_t writeTop = INT32_MIN;
    int32_t writeRight = INT32_MAX;
    int32_t writeBottom = INT32_MAX;
};

// Fills one triangle (three records) into the destination. `pitch` is the byte distance
// between rows; the converter clips nothing, the caller has.
using TriScanConverter = void (*)(const TriVertexFixed* vertices, void* bits, uint32_t pitch,
                                  const TriTextureInfo* texture, const TriConstColor* color);

// Feature bits of a converter: the low five bits of its slot in the converter table.
inline constexpr unsigned kTriBilinear = 1;
inline constexpr unsigned kTriTint = 2;
inline constexpr unsigned kTriVertexColors = 4;
inline constexpr unsigned kTriBlend = 8;
inline constexpr unsigned kTriTextured = 16;

// The slot groups of the converter table, by destination format.
inline constexpr unsigned kTriGroupArgb = 0x00; // 32-bit with alpha of its own (0x8888, any unknown code)
inline constexpr unsigned kTriGroup888 = 0x20;  // 32-bit, top byte not kept
inline constexpr unsigned kTriGroup565 = 0x40;
inline constexpr unsigned kTriGroup555 = 0x60;

} // namespace Kesto
