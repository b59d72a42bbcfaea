/*
 * Turns an image path or a block of bytes into ARGB pixels by dispatching to the format decoders,
 * and holds the pixel storage, byte sources and warning output they use. ImageLoader splits off
 * the extension, tries the matching readers, then calls itself for a separate alpha picture and
 * merges the two. Readers taking a path wrap an opened pak file in a source, readers taking memory
 * wrap the caller's bytes, and both end in the same decoder. The alpha settings are process-wide
 * atomics, which ImageLoader reads again on each call.
 */
#include "engine/graphics/ImageLib.h"

#include "engine/graphics/ImageLibSource.h"
#include "engine/pak/PakFile.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace ImageLib {

namespace {

std::atomic<bool> gAlphaImagesEnabled{true};
std::atomic<uint32_t> gAlphaColor{0xFFFFFF};

using Reader = ImagePtr (*)(const std::string&);

struct ReaderEntry
{
    // Includes the dot, because it is both compared with the path's extension and appended to the
    // base name.
    const char* extension;
    Reader reader;
};

// The order an extensionless path tries them in.
constexpr ReaderEntry kReaders[] = {
    {".tga", ReadTga}, {".jpg", ReadJpeg},     {".png", ReadPng},
    {".gif", ReadGif}, {".j2k", ReadJpeg2000}, {".jp2", ReadJpeg2000},
};

// Folds only ASCII a-z, so the result does not depend on the locale and bytes above 127 must match
// exactly.
bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Opens the file under the table's spelling, not the path's: "ball.PNG" is looked up as
// "ball.png". An extension outside the table, such as ".jpeg", gives null without touching a file.
ImagePtr ReadByExtension(const std::string& base, const std::string& extension)
{
    for (const ReaderEntry& entry : kReaders) {
        if (!extension.empty() && !EqualsNoCase(extension, entry.extension))
            continue;
        // Null covers both a missing and a refused file, so a search without extension goes on to
        // the next format after either.
        if (ImagePtr image = entry.reader(base + entry.extension))
            return image;
    }
    return nullptr;
}

template <typename Decoder> ImagePtr ReadFile(const std::string& path, Decoder decoder)
{
    // The source lives until the decoder returns, and its destructor then closes the file on
    // success and failure alike.
    std::unique_ptr<PakImageSource> source = PakImageSource::Open(path);
    if (!source)
        return nullptr;
    return decoder(*source, path);
}

} // namespace

bool Image::IsSizeAllowed(int width, int height)
{
    // The side limits come first and keep the product at 2^28 or less, so it cannot overflow even
    // a 32-bit size_t. 16384 x 4096 is exactly kMaxPixels and passes; 16384 x 4097 does not.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           size_t(width) * size_t(height) <= kMaxPixels;
}

bool Image::Allocate(int width, int height)
{
    if (!IsSizeAllowed(width, height))
        return false;
    // The trailing parentheses zero the pixels and the spare word. Running out of memory gives
    // null instead of an exception, and the old pixels and size stay in place because members
    // change only after this succeeds.
    std::unique_ptr<uint32_t[]> bits(new (std::nothrow) uint32_t[size_t(width) * size_t(height) + 1]());
    if (!bits)
        return false;
    mBits = std::move(bits);
    mWidth = width;
    mHeight = height;
    return true;
}

std::unique_ptr<uint32_t[]> Image::ReleaseBits()
{
    // The size is cleared along with the array so that PixelCount() is 0 once GetBits() is null.
    mWidth = 0;
    mHeight = 0;
    return std::move(mBits);
}

void SetAlphaImagesEnabled(bool enabled)
{
    gAlphaImagesEnabled.store(enabled);
}

bool AreAlphaImagesEnabled()
{
    return gAlphaImagesEnabled.load();
}

// The top byte of rgb must be zero: ImageLoader ORs the value in beneath the alpha without masking
// it.
void SetAlphaColor(uint32_t rgb)
{
    gAlphaColor.store(rgb);
}

uint32_t GetAlphaColor()
{
    return gAlphaColor.load();
}

ImagePtr ImageLoader(const std::string& path, bool alphaImage)
{
    size_t slash = path.find_last_of("\\/");
    size_t directoryEnd = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    std::string base = path;
    std::string extension;
    // A dot inside a directory name is no extension: "gfx.v2\ball" keeps its whole path as base
    // and tries every reader.
    if (dot != std::string::npos && dot >= directoryEnd) {
        base = path.substr(0, dot);
        extension = path.substr(dot);
    }

    ImagePtr color = ReadByExtension(base, extension);
    // The nested calls below pass false and return here, so the alpha picture's own alpha file is
    // not searched for. A null colour image does not end the search when alpha is wanted.
    if (!alphaImage || !AreAlphaImagesEnabled())
        return color;

    // gfx\ball.png has its alpha in gfx\_ball.png; failing that, in gfx\ball.png_ (which only
    // an extensionless path can find: gfx\ball_ tries every extension).
    ImagePtr alpha = ImageLoader(path.substr(0, directoryEnd) + "_" + path.substr(directoryEnd), false);
    if (!alpha)
        alpha = ImageLoader(path + "_", false);
    if (!alpha)
        return color;

    if (color) {
        // An alpha image of another size is dropped without a warning, and the colour image keeps
        // the alpha it was decoded with.
        if (color->mWidth == alpha->mWidth && color->mHeight == alpha->mHeight) {
            uint32_t* target = color->GetBits();
            const uint32_t* source = alpha->GetBits();
            // Colour 0xFF102030 with alpha pixel 0xFF808080 becomes 0x80102030: the blue byte 0x80
            // replaces the old alpha.
            for (size_t i = 0, count = color->PixelCount(); i < count; ++i)
                target[i] = (target[i] & 0x00FFFFFF) | ((source[i] & 0xFF) << 24);
        }
        return color;
    }

    uint32_t fill = GetAlphaColor();
    uint32_t* bits = alpha->GetBits();
    // Reuses the alpha image's own array: with fill 0xFFFFFF, a pixel whose blue is 0x40 becomes
    // 0x40FFFFFF.
    for (size_t i = 0, count = alpha->PixelCount(); i < count; ++i)
        bits[i] = ((bits[i] & 0xFF) << 24) | fill;
    return alpha;
}

ImagePtr ReadTga(const std::string& path)
{
    return ReadFile(path, DecodeTgaFrom);
}

ImagePtr ReadJpeg(const std::string& path)
{
    return ReadFile(path, DecodeJpegFrom);
}

ImagePtr ReadPng(const std::string& path)
{
    return ReadFile(path, DecodePngFrom);
}

ImagePtr ReadGif(const std::string& path)
{
    return ReadFile(path, DecodeGifFrom);
}

ImagePtr ReadJpeg2000(const std::string& path)
{
    if (!HasJpeg2000Codec())
        return nullptr;
    return ReadFile(path, DecodeJpeg2000From);
}

ImagePtr DecodeTga(const uint8_t* data, size_t size, const std::string& name)
{
    MemoryImageSource source(data, size);
    return DecodeTgaFrom(source, name);
}

ImagePtr DecodeJpeg(const uint8_t* data, size_t size, const std::string& name)
{
    MemoryImageSource source(data, size);
    return DecodeJpegFrom(source, name);
}

ImagePtr DecodePng(const uint8_t* data, size_t size, const std::string& name)
{
    MemoryImageSource source(data, size);
    return DecodePngFrom(source, name);
}

ImagePtr DecodeGif(const uint8_t* data, size_t size, const std::string& name)
{
    MemoryImageSource source(data, size);
    return DecodeGifFrom(source, name);
}

ImagePtr DecodeJpeg2000(const uint8_t* data, size_t size, const std::string& name)
{
    if (!HasJpeg2000Codec())
        return nullptr;
    MemoryImageSource source(data, size);
    return DecodeJpeg2000From(source, name);
}

bool LoadJpeg2000Codec()
{
    return HasJpeg2000Codec();
}

bool FreeJpeg2000Codec()
{
    return true;
}

// ---- Sources and warnings ------------------------------------------------------------------

std::unique_ptr<PakImageSource> PakImageSource::Open(const std::string& path)
{
    PakFile* file = PakOpen(path, "rb");
    if (file == nullptr)
        return nullptr;
    // The constructor is private, which std::make_unique cannot reach. Open is its only caller, so
    // mFile is not null for the source's whole life.
    return std::unique_ptr<PakImageSource>(new PakImageSource(file));
}

PakImageSource::~PakImageSource()
{
    PakClose(mFile);
}

size_t PakImageSource::Read(void* destination, size_t size)
{
    return PakRead(destination, 1, size, mFile);
}

bool PakImageSource::Seek(long offset)
{
    return PakSeek(mFile, offset, SEEK_SET) == 0;
}

long PakImageSource::Tell()
{
    return PakTell(mFile);
}

// Measures by seeking to the end and back. If the old position cannot be restored the result is
// -1, even though the length was found, since the caller relies on reading on from there.
long PakImageSource::Size()
{
    long position = PakTell(mFile);
    if (position < 0 || PakSeek(mFile, 0, SEEK_END) != 0)
        return -1;
    long size = PakTell(mFile);
    if (PakSeek(mFile, position, SEEK_SET) != 0)
        return -1;
    return size;
}

size_t MemoryImageSource::Read(void* destination, size_t size)
{
    // mPosition never exceeds mSize, so the subtraction cannot wrap. With 10 bytes and position 8,
    // a request for 4 copies 2.
    size_t count = std::min(size, mSize - mPosition);
    // Skipping an empty copy keeps a null data pointer of an empty source away from memcpy.
    if (count > 0)
        std::memcpy(destination, mData + mPosition, count);
    mPosition += count;
    return count;
}

bool MemoryImageSource::Seek(long offset)
{
    // Seeking exactly to the end is allowed and makes the next Read return 0; a refused offset
    // leaves the position as it was.
    if (offset < 0 || size_t(offset) > mSize)
        return false;
    mPosition = size_t(offset);
    return true;
}

void WarnImage(const std::string& name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The message is formatted first so that the whole line goes out in one call, and the name is
    // passed as an argument, so a percent sign in a path is printed literally.
    std::string message = Kesto::FormatStringV(format, args);
    va_end(args);
    std::fprintf(stderr, "WARNING: image \"%s\": %s\n", name.c_str(), message.c_str());
}

} // namespace ImageLib
