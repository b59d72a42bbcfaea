// Feeds the input to the JPEG reader as a file's bytes: it must give an image or null, never
// crash or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "engine/graphics/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageLib::ImagePtr image = ImageLib::DecodeJpeg(data, size, "fuzz");
    if (image) {
        // Touch every pixel so a short allocation shows.
        volatile uint32_t sum = 0;
        for (size_t i = 0; i < image->PixelCount(); ++i)
            sum = sum + image->GetBits()[i];
    }
    return 0;
}
