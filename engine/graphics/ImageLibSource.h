#pragma once

// What the image readers share: the byte source they decode from (a pak-aware file or bytes
// in memory) and the one warning line a reader writes when it refuses a file.

#include "engine/core/StringUtils.h"
#include "engine/graphics/ImageLib.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct PakFile;

namespace ImageLib {

// Sequential bytes with a seek from the start.
class ImageSource
{
public:
    virtual ~ImageSource() = default;
    // Reads up to size bytes; the count read (0 at the end).
    virtual size_t Read(void* destination, size_t size) = 0;
    // Moves to offset from the start; false when that is not possible.
    virtual bool Seek(long offset) = 0;
    virtual long Tell() = 0;
    // The whole length in bytes, or -1 when it cannot be had; the position is kept.
    virtual long Size() = 0;
};

// A file opened with PakOpen(path, "rb"), closed with PakClose when the source goes.
class PakImageSource : public ImageSource
{
public:
    // Null when the file is found nowhere.
    static std::unique_ptr<PakImageSource> Open(const std::string& path);
    ~PakImageSource() override;
    PakImageSource(const PakImageSource&) = delete;
    PakImageSource& operator=(const PakImageSource&) = delete;

    size_t Read(void* destination, size_t size) override;
    bool Seek(long offset) override;
    long Tell() override;
    long Size() override;

private:
    explicit PakImageSource(PakFile* file) : mFile(file) {}
    PakFile* mFile;
};

// Bytes in memory, not copied: they must outlive the source.
class MemoryImageSource : public ImageSource
{
public:
    MemoryImageSource(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    size_t Read(void* destination, size_t size) override;
    bool Seek(long offset) override;
    long Tell() override { return long(mPosition); }
    long Size() override { return long(mSize); }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
};

// Writes "WARNING: image "<name>": <message>" as one line on stderr.
void WarnImage(const std::string& name, const char* format, ...) KESTO_PRINTF_FORMAT(2, 3);

// What a JPEG-2000 file of `length` bytes announces in its image and tile size segment, checked
// before the codec reads its header: "" when the file can hold it, else the reason it is refused
// (sizes beyond the readers' limits, more tiles than the file has bytes for, or far more pixels
// than its bytes can describe). The source starts at the file's first byte (jp2: a JP2 file, else
// a bare code stream); it is left anywhere.
std::string CheckJpeg2000Header(ImageSource& source, long length, bool jp2);
// A tile needs at least its start-of-tile segment and start-of-data marker.
inline constexpr uint64_t kJ2kBytesPerTile = 14;
// Pixels a file may announce per byte it holds, beyond the first kJ2kFreePixels: far more than
// any picture compresses to, yet a file under 1 KB decodes into less than 64 MB.
inline constexpr uint64_t kJ2kPixelsPerByte = 2048;
inline constexpr uint64_t kJ2kFreePixels = uint64_t(1) << 16;

// Whether a file of `bytes` bytes can describe a picture of width x height: a compressed stream
// only expands so far per byte (kJ2kPixelsPerByte beyond the first kJ2kFreePixels, far more
// than any LZW or JPEG stream reaches), so a small file announcing a huge picture is refused
// before its memory is taken. An unknown length (-1) fits anything.
inline bool PixelsFitBytes(int width, int height, long bytes)
{
    return bytes < 0 ||
           uint64_t(width) * uint64_t(height) <= kJ2kFreePixels + kJ2kPixelsPerByte * uint64_t(bytes);
}

// The decoders behind ReadX/DecodeX.
ImagePtr DecodeTgaFrom(ImageSource& source, const std::string& name);
ImagePtr DecodeJpegFrom(ImageSource& source, const std::string& name);
ImagePtr DecodePngFrom(ImageSource& source, const std::string& name);
ImagePtr DecodeGifFrom(ImageSource& source, const std::string& name);
ImagePtr DecodeJpeg2000From(ImageSource& source, const std::string& name);

} // namespace ImageLib
