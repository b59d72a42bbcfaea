// Feeds the input to the GIF reader as a file's bytes: it must give an image or null, never
// crash or read out of bounds.
#include "engine/graphics/ImageLib.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageLib::ImagePtr image = ImageLib::DecodeGif(data, size, "fuzz");
    if (image) {
        // Touch the first and last pixel so a short allocation shows; touching them all would
        // make every large (but allowed) picture a time-out.
        volatile uint32_t first = image->GetBits()[0];
        volatile uint32_t last = image->GetBits()[image->PixelCount() - 1];
        (void)first;
        (void)last;
    }
    return 0;
}
