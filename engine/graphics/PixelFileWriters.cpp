/*
 * Copies a caller's pixel words into a temporary Image and hands that to the PNG or JPEG writer,
 * which is not called if the copy fails.
 */
#include "engine/graphics/PixelFileWriters.h"

#include "engine/graphics/ImageLib.h"

#include <cstring>

namespace ImageLib {
namespace {

bool CopyInto(Image& image, int width, int height, const uint32_t* argb)
{
    if (argb == nullptr || !image.Allocate(width, height))
        return false;
    // The length comes from the image alone, so argb must hold at least PixelCount() words.
    std::memcpy(image.GetBits(), argb, image.PixelCount() * sizeof(uint32_t));
    return true;
}

} // namespace

bool WritePngPixels(const std::string& path, int width, int height, const uint32_t* argb,
                    int compressionLevel)
{
    Image image;
    return CopyInto(image, width, height, argb) && WritePng(path, image, compressionLevel);
}

bool WriteJpegPixels(const std::string& path, int width, int height, const uint32_t* argb)
{
    Image image;
    return CopyInto(image, width, height, argb) && WriteJpeg(path, image);
}

} // namespace ImageLib
