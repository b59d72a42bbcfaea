// Uncompressed 32-bit TGA files with a top-left origin and 8 alpha bits, the only kind the
// game's data uses. The pixels follow the header, the ID field and the colour map; their bytes
// blue, green, red, alpha are the little-endian ARGB word.
#include "engine/graphics/ImageLibSource.h"

#include <bit>
#include <cstring>

namespace ImageLib {

namespace {

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTrueColorType = 2;
constexpr uint8_t kTopLeftWithAlpha = 0x28;

int Word(const uint8_t* bytes)
{
    return bytes[0] | (bytes[1] << 8);
}

} // namespace

ImagePtr DecodeTgaFrom(ImageSource& source, const std::string& name)
{
    uint8_t header[kHeaderSize];
    if (source.Read(header, kHeaderSize) != kHeaderSize) {
        WarnImage(name, "TGA header is cut short");
        return nullptr;
    }
    const int idLength = header[0];
    const int colorMapType = header[1];
    const int imageType = header[2];
    const int colorMapLength = Word(header + 5);
    const int colorMapEntryBits = header[7];
    const int width = Word(header + 12);
    const int height = Word(header + 14);
    const int pixelDepth = header[16];
    const int descriptor = header[17];

    if (pixelDepth != 32 || descriptor != kTopLeftWithAlpha) {
        WarnImage(name,
                  "TGA of %d bits with descriptor 0x%02X; only 32 bits, top-left origin, 8 alpha bits "
                  "(0x28) are read",
                  pixelDepth, descriptor);
        return nullptr;
    }
    if (imageType != kTrueColorType) {
        WarnImage(name, "TGA image type %d; only uncompressed true colour (2) is read", imageType);
        return nullptr;
    }
    if (!Image::IsSizeAllowed(width, height)) {
        WarnImage(name, "TGA size %d x %d is refused", width, height);
        return nullptr;
    }

    // Skip the ID field and any colour map (a true-colour file has no use for it).
    long skip = idLength;
    if (colorMapType != 0)
        skip += long(colorMapLength) * ((colorMapEntryBits + 7) / 8);
    long pixelStart = source.Tell() + skip;
    if (skip > 0 && !source.Seek(pixelStart)) {
        WarnImage(name, "TGA ends inside its ID field or colour map");
        return nullptr;
    }

    // The pixels are stored whole: a file shorter than they need is refused before their memory
    // is taken (an 18-byte header can announce 200 MB).
    const size_t needed = size_t(width) * size_t(height) * 4;
    const long length = source.Size();
    if (length >= 0 && (length < pixelStart || size_t(length - pixelStart) < needed)) {
        WarnImage(name, "TGA is too short for its %d x %d pixels", width, height);
        return nullptr;
    }

    auto image = std::make_unique<Image>();
    if (!image->Allocate(width, height)) {
        WarnImage(name, "no memory for %d x %d pixels", width, height);
        return nullptr;
    }
    size_t bytes = image->PixelCount() * 4;
    uint8_t* target = reinterpret_cast<uint8_t*>(image->GetBits());
    if (source.Read(target, bytes) != bytes) {
        WarnImage(name, "TGA is too short for its %d x %d pixels", width, height);
        return nullptr;
    }
    // The file is little-endian; so is every target we build for, but say it once.
    static_assert(std::endian::native == std::endian::little, "TGA words are read as little-endian");
    return image;
}

} // namespace ImageLib
