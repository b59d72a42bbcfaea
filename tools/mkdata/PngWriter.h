#pragma once

// Pictures as the generator keeps them before writing: straight (not premultiplied) RGBA.

#include <cstdint>
#include <string>
#include <vector>

namespace Mkdata {

struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels; // row after row

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    Rgba& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgba& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// An 8-bit RGBA PNG (RGB when every pixel is opaque) with no time or text chunks, so the same
// picture always gives the same bytes.
std::vector<uint8_t> EncodePng(const Picture& picture);

// Reads a PNG written by EncodePng (or any 8-bit PNG) back; false when it cannot.
bool DecodePng(const std::vector<uint8_t>& bytes, Picture& picture);

} // namespace Mkdata
