#pragma once

// Read access to the picture of a blit's source image, whether it is held as ARGB pixels or
// in palette form, so the blit loops can be written once for both.

#include <cstddef>
#include <cstdint>

namespace Kesto {

class Image;
class MemoryImage;

struct DirectSourceRow
{
    const uint32_t* pixels;
    uint32_t operator[](int i) const { return pixels[i]; }
};

struct PaletteSourceRow
{
    const uint8_t* indices;
    const uint32_t* palette;
    uint32_t operator[](int i) const { return palette[indices[i]]; }
};

struct DirectSourceRows
{
    const uint32_t* pixels;
    int stride;
    DirectSourceRow Row(int y) const { return {pixels + ptrdiff_t(y) * stride}; }
    const uint32_t* RowPointer(int y) const { return pixels + ptrdiff_t(y) * stride; }
};

struct PaletteSourceRows
{
    const uint8_t* indices;
    const uint32_t* palette;
    int stride;
    PaletteSourceRow Row(int y) const { return {indices + ptrdiff_t(y) * stride, palette}; }
};

// The source's picture: palette form when it has one (it is not converted), else its ARGB
// pixels (built on demand).
struct SourcePixels
{
    MemoryImage* image = nullptr;
    const uint32_t* pixels = nullptr;
    const uint32_t* palette = nullptr;
    const uint8_t* indices = nullptr;
    int width = 0;
    int height = 0;

    // False when the source is not a memory image or its picture cannot be had.
    bool Load(Image* source);

    // Calls fn with DirectSourceRows or PaletteSourceRows.
    template <typename Fn> void Visit(Fn&& fn) const
    {
        if (palette != nullptr) {
            fn(PaletteSourceRows{indices, palette, width});
        } else {
            fn(DirectSourceRows{pixels, width});
        }
    }
};

} // namespace Kesto
