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

} // namespace ImageLib
