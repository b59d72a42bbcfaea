#pragma once

// Image files: the readers that turn PNG, JPEG, GIF, TGA and JPEG-2000 files into ARGB pixels,
// the loader that picks a reader by extension and merges a separate alpha image, and the PNG
// and JPEG writers.
//
// The readers open their files through the pak-aware file functions, so images come from the
// archives and the plain file system alike. A file that is missing gives null quietly; a file
// that is there but malformed, too large or inconsistent gives null and one "WARNING: " line on
// stderr naming the file. Several threads may decode different files at the same time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ImageLib {

// Largest image any reader accepts: a side of at most kMaxSide and at most kMaxPixels pixels.
inline constexpr int kMaxSide = 16384;
inline constexpr size_t kMaxPixels = size_t(1) << 26;

// A decoded picture: width x height words 0xAARRGGBB, row-major, top row first. A new image is
// 0 x 0 with no pixels. The pixel array holds one spare word after the last pixel, so an image
// that keeps a guard word there can take the array over as it is (ReleaseBits).
class Image
{
public:
    Image() = default;
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // True for a size the readers accept: both sides 1..kMaxSide, at most kMaxPixels pixels.
    static bool IsSizeAllowed(int width, int height);

    // Sets the size and a zeroed pixel array (width * height words and the spare word); false
    // (nothing changed) for a refused size.
    bool Allocate(int width, int height);

    // Hands the pixel array over (width * height words, then the spare word); the image is
    // 0 x 0 with no pixels afterwards. Null when it has none.
    std::unique_ptr<uint32_t[]> ReleaseBits();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t* GetBits() { return mBits.get(); }
    const uint32_t* GetBits() const { return mBits.get(); }
    size_t PixelCount() const { return size_t(mWidth) * size_t(mHeight); }

    int mWidth = 0;
    int mHeight = 0;

private:
    std::unique_ptr<uint32_t[]> mBits;
};

using ImagePtr = std::unique_ptr<Image>;

// Picks the readers by the path's extension (".tga", ".jpg", ".png", ".gif", ".j2k", ".jp2",
// compared without case; a path without extension tries them all in that order and takes the
// first that decodes). With alphaImage set and alpha images enabled, a separate alpha image
// ("_" before the file name, or "_" after the whole path) gives the colour image its alpha
// from its blue channel; an alpha image alone becomes the alpha colour with that alpha.
ImagePtr ImageLoader(const std::string& path, bool alphaImage);

// Process-wide loader settings. Written before the loading threads start or on the main thread.
void SetAlphaImagesEnabled(bool enabled);
bool AreAlphaImagesEnabled();
// The RGB an alpha image without a colour image is filled with (0xFFFFFF by default).
void SetAlphaColor(uint32_t rgb);
uint32_t GetAlphaColor();

// The readers: the whole path, read through the pak-aware file functions.
ImagePtr ReadTga(const std::string& path);
ImagePtr ReadJpeg(const std::string& path);
ImagePtr ReadPng(const std::string& path);
ImagePtr ReadGif(const std::string& path);
// ".j2k" code streams and ".jp2" files; always null when built without OpenJPEG.
ImagePtr ReadJpeg2000(const std::string& path);

// The same readers over bytes in memory; name is only used in warnings.
ImagePtr DecodeTga(const uint8_t* data, size_t size, const std::string& name);
ImagePtr DecodeJpeg(const uint8_t* data, size_t size, const std::string& name);
ImagePtr DecodePng(const uint8_t* data, size_t size, const std::string& name);
ImagePtr DecodeGif(const uint8_t* data, size_t size, const std::string& name);
ImagePtr DecodeJpeg2000(const uint8_t* data, size_t size, const std::string& name);

// The JPEG-2000 codec is linked in (OpenJPEG) rather than loaded by name: loading reports
// whether it is there and freeing does nothing.
bool LoadJpeg2000Codec();
bool FreeJpeg2000Codec();
bool HasJpeg2000Codec();

// Writers, straight to the file system. PNG: 8-bit RGBA. JPEG: RGB at quality 80 (alpha
// dropped). False when the file cannot be written or the image has no pixels.
// compressionLevel: zlib's 0 (none) to 9 (smallest); -1 is zlib's default.
bool WritePng(const std::string& path, const Image& image, int compressionLevel = -1);
bool WriteJpeg(const std::string& path, const Image& image);

} // namespace ImageLib
