#pragma once
// The image-list dump: a freshly emptied "_dump" folder below the application-data folder with
// "imagelist.html", a page listing every memory image with its size, its memory use by kind,
// its flags and its name, and beside it each image as "img%04d.png" and a 64 x 64 thumbnail
// "thumb%04d.jpg". Images are listed largest first.
#include "engine/diag/DiagImageWriter.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace Kesto {

// What the dump knows of one memory image.
struct DumpImageInfo
{
    int width = 0;
    int height = 0;
    bool hasBits = false;
    bool hasPalette = false;
    // A display-surface image that has its surface.
    bool hasSurface = false;
    bool hasTexture = false;
    int64_t textureBytes = 0;
    int textureFormat = 0;
    bool hasNativeData = false;
    bool hasRunLengthAlpha = false;
    bool hasRunLengthAdditive = false;
    bool isVolatile = false;
    bool forced = false;
    bool hasAlpha = false;
    bool hasTrans = false;
    std::string name;
};

// The memory figures of one image, in bytes.
struct ImageMemoryFigures
{
    int64_t bits = 0;
    int64_t palettized = 0;
    int64_t surface = 0;
    int64_t texture = 0;
    int64_t nativeAlpha = 0;
    int64_t runLengthAlpha = 0;
    int64_t runLengthAdditive = 0;

    int64_t Total() const
    {
        return bits + palettized + surface + texture + nativeAlpha + runLengthAlpha + runLengthAdditive;
    }
};

ImageMemoryFigures ComputeImageFigures(const DumpImageInfo& image);

// "A8R8G8B8", "A4R4G4B4", "R5G6B5", "Palette8" for the codes 1, 2, 4, 8; "" otherwise.
const char* TextureFormatName(int code);

// The 64 x 64 thumbnail of a width x height picture: sampled, not filtered.
std::vector<uint32_t> MakeThumbnail(const uint32_t* pixels, int width, int height);

// Reads image index's ARGB pixels (width x height words) into pixels; false when they cannot
// be had.
using DumpPixelReader = std::function<bool(size_t index, std::vector<uint32_t>& pixels)>;

struct ImageDumpWriters
{
    DiagImageWriter png;
    DiagImageWriter jpeg;
};

// Rebuilds appDataFolder + "_dump" for the images (in the order the image set gives them).
// now is the time shown in the page's title. False, after one "WARNING: " line, when the folder
// cannot be made.
bool WriteImageDump(const std::string& appDataFolder, const std::vector<DumpImageInfo>& images,
                    const DumpPixelReader& readPixels, const ImageDumpWriters& writers, std::time_t now);

// The page's time text: the local time as "Wed Jan 02 02:03:55 1980".
std::string DumpTimeText(std::time_t now);

} // namespace Kesto
