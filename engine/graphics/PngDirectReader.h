#pragma once

// The PNG layout the game's own pictures use, read without libpng: 8-bit RGB or RGBA, not
// interlaced, from the whole file in memory. The image data is inflated in one call into one
// buffer and the rows are unfiltered and turned into 0xAARRGGBB words in one pass, which is
// several times cheaper than libpng's row-at-a-time inflate.
//
// It takes only files it is sure of. Anything else (another layout, a palette or transparency
// chunk, an unknown critical chunk, a bad checksum, too little or too much image data, a file
// without its end chunk) gives null, and the caller hands the same bytes to libpng, which gives
// the exact answer: pixels, warnings or refusal.

#include "engine/graphics/ImageLib.h"

#include <cstddef>
#include <cstdint>

namespace ImageLib {

ImagePtr DecodeDirectPng(const uint8_t* data, size_t size);

// Deflate turns a byte into at most this many (runs of 258 bytes at two bits each).
inline constexpr uint64_t kMaxDeflateRatio = 1032;

// The bytes of image data a PNG file must inflate to for the size its header announces (at
// least the packed pixels, plus a filter byte per row when it is not interlaced), and the
// compressed bytes its image data chunks hold. Both 0 when the file has no readable header.
struct PngDataFigures
{
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t needed = 0;
    uint64_t compressed = 0;
};
PngDataFigures MeasurePngData(const uint8_t* data, size_t size);
// True when the image data cannot possibly inflate to what the header announces: such a file
// is refused before any pixel memory is taken.
bool PngDataTooShort(const PngDataFigures& figures);

} // namespace ImageLib
