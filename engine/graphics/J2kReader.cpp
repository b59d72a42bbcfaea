// JPEG-2000 code streams (".j2k") and JP2 files (".jp2") through OpenJPEG, read through two
// stream callbacks over the image source. Grey, grey + alpha, RGB and RGBA images of any
// precision become 8-bit ARGB; components of other layouts (sub-sampled, YUV) are refused.
#include "engine/graphics/ImageLibSource.h"

#ifdef KESTO_HAVE_OPENJPEG

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <openjpeg.h>

namespace ImageLib {

namespace {

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T size, void* user)
{
    size_t count = static_cast<ImageSource*>(user)->Read(buffer, size);
    return count == 0 ? OPJ_SIZE_T(-1) : count;
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user)
{
    auto* source = static_cast<ImageSource*>(user);
    long position = source->Tell();
    if (position < 0 || !source->Seek(long(position + count)))
        return -1;
    return count;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user)
{
    return static_cast<ImageSource*>(user)->Seek(long(offset)) ? OPJ_TRUE : OPJ_FALSE;
}

void CollectError(const char* message, void* user)
{
    auto* text = static_cast<std::string*>(user);
    if (text->empty() && message != nullptr) {
        *text = message;
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
            text->pop_back();
    }
}

void IgnoreMessage(const char*, void*)
{}

struct Codec
{
    ~Codec()
    {
        if (image)
            opj_image_destroy(image);
        if (codec)
            opj_destroy_codec(codec);
        if (stream)
            opj_stream_destroy(stream);
    }
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
};

// A sample of any precision to 8 bits.
uint32_t To8Bits(OPJ_INT32 value, const opj_image_comp_t& component)
{
    int64_t sample = value;
    if (component.sgnd)
        sample += int64_t(1) << (component.prec - 1);
    int64_t maximum = (int64_t(1) << component.prec) - 1;
    sample = sample < 0 ? 0 : sample > maximum ? maximum : sample;
    return uint32_t((sample * 255 + maximum / 2) / maximum);
}

uint32_t BigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Reads exactly size bytes at the source's position; false when they are not all there.
bool ReadExactly(ImageSource& source, uint8_t* out, size_t size)
{
    return source.Read(out, size) == size;
}

// Finds the code stream of a JP2 file: the contents of its top-level "jp2c" box. The source is
// left at its start; false when there is none.
bool SeekJp2CodeStream(ImageSource& source, long length)
{
    long at = 0;
    // A real file has a handful of boxes before its code stream.
    for (int box = 0; box < 256 && at < length; ++box) {
        uint8_t header[16];
        if (!source.Seek(at) || !ReadExactly(source, header, 8))
            return false;
        uint64_t boxLength = BigEndian(header, 4);
        long contents = at + 8;
        if (boxLength == 1) {
            if (!ReadExactly(source, header + 8, 8))
                return false;
            boxLength = uint64_t(BigEndian(header + 8, 4)) << 32 | BigEndian(header + 12, 4);
            contents += 8;
        }
        if (std::memcmp(header + 4, "jp2c", 4) == 0)
            return source.Seek(contents);
        if (boxLength == 0 || boxLength < uint64_t(contents - at) || boxLength > uint64_t(length - at))
            return false;
        at += long(boxLength);
    }
    return false;
}

} // namespace

std::string CheckJpeg2000Header(ImageSource& source, long length, bool jp2)
{
    // OpenJPEG builds its tile records and component arrays from these numbers while it reads
    // the header: a file of a few bytes announcing millions of tiles or pixels would make it
    // allocate and clear hundreds of megabytes before anything says the data is missing.
    if (jp2 && !SeekJp2CodeStream(source, length))
        return "JPEG-2000 file holds no code stream";
    // SOC, then the SIZ segment: Lsiz Rsiz Xsiz Ysiz XOsiz YOsiz XTsiz YTsiz XTOsiz YTOsiz Csiz.
    uint8_t siz[4 + 40];
    if (!ReadExactly(source, siz, sizeof siz) || BigEndian(siz, 2) != 0xFF4F ||
        BigEndian(siz + 2, 2) != 0xFF51)
        return "JPEG-2000 code stream has no image and tile size segment";
    const uint8_t* fields = siz + 8;
    const uint64_t xEnd = BigEndian(fields, 4), yEnd = BigEndian(fields + 4, 4);
    const uint64_t xOrigin = BigEndian(fields + 8, 4), yOrigin = BigEndian(fields + 12, 4);
    const uint64_t tileWidth = BigEndian(fields + 16, 4), tileHeight = BigEndian(fields + 20, 4);
    const uint64_t tileX = BigEndian(fields + 24, 4), tileY = BigEndian(fields + 28, 4);
    const uint32_t components = BigEndian(fields + 32, 2);
    if (xOrigin >= xEnd || yOrigin >= yEnd || tileWidth == 0 || tileHeight == 0 || tileX > xOrigin ||
        tileY > yOrigin)
        return "JPEG-2000 image and tile sizes are inconsistent";
    const uint64_t width = xEnd - xOrigin, height = yEnd - yOrigin;
    char text[160];
    if (width > uint64_t(kMaxSide) || height > uint64_t(kMaxSide) ||
        !Image::IsSizeAllowed(int(width), int(height))) {
        std::snprintf(text, sizeof text, "JPEG-2000 size %llu x %llu is refused", (unsigned long long)width,
                      (unsigned long long)height);
        return text;
    }
    if (components < 1 || components > 4) {
        std::snprintf(text, sizeof text, "JPEG-2000 image has %u components", components);
        return text;
    }
    // Every tile has at least one tile part: its start-of-tile and start-of-data markers.
    const uint64_t tiles =
        ((xEnd - tileX + tileWidth - 1) / tileWidth) * ((yEnd - tileY + tileHeight - 1) / tileHeight);
    if (tiles * kJ2kBytesPerTile > uint64_t(length)) {
        std::snprintf(text, sizeof text, "JPEG-2000 file of %ld bytes announces %llu tiles", length,
                      (unsigned long long)tiles);
        return text;
    }
    if (width * height > kJ2kFreePixels && width * height > uint64_t(length) * kJ2kPixelsPerByte) {
        std::snprintf(text, sizeof text, "JPEG-2000 file of %ld bytes announces %llu x %llu pixels", length,
                      (unsigned long long)width, (unsigned long long)height);
        return text;
    }
    // The coding style (COD) among the main header's segments, up to the first tile: every quality
    // layer of every resolution of every component is a packet of at least one byte, so a few
    // hundred bytes announcing hundreds of layers over twenty resolutions cannot be whole, and
    // OpenJPEG would spend seconds and hundreds of megabytes on their records.
    long at = source.Tell() - long(sizeof siz) + 4 + long(BigEndian(siz + 4, 2));
    for (int segment = 0; segment < 64 && at >= 0 && at + 4 <= length; ++segment) {
        uint8_t head[4];
        if (!source.Seek(at) || !ReadExactly(source, head, sizeof head))
            break;
        const uint32_t marker = BigEndian(head, 2);
        const uint32_t size = BigEndian(head + 2, 2);
        if (marker == 0xFF90 || (marker & 0xFF00) != 0xFF00 || size < 2)
            break;
        uint8_t style[6];
        if (marker == 0xFF52 && size >= 2 + sizeof style && ReadExactly(source, style, sizeof style)) {
            // Scod, then SGcod: progression order, layers (16 bits), colour transform; then the
            // first of SPcod: the decomposition levels.
            const uint64_t layers = BigEndian(style + 2, 2);
            const uint64_t levels = style[5];
            if (levels > 32 || layers * (levels + 1) * components > uint64_t(length)) {
                std::snprintf(text, sizeof text,
                              "JPEG-2000 file of %ld bytes announces %llu layers of %llu resolutions", length,
                              (unsigned long long)layers, (unsigned long long)(levels + 1));
                return text;
            }
            break;
        }
        at += 2 + long(size);
    }
    return "";
}

bool HasJpeg2000Codec()
{
    return true;
}

ImagePtr DecodeJpeg2000From(ImageSource& source, const std::string& name)
{
    uint8_t magic[12] = {};
    size_t magicSize = source.Read(magic, sizeof magic);
    if (!source.Seek(0)) {
        WarnImage(name, "JPEG-2000 file cannot be rewound");
        return nullptr;
    }
    static const uint8_t kJp2Signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t kCodeStreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};
    OPJ_CODEC_FORMAT format;
    if (magicSize >= sizeof kJp2Signature && std::memcmp(magic, kJp2Signature, sizeof kJp2Signature) == 0) {
        format = OPJ_CODEC_JP2;
    } else if (magicSize >= sizeof kCodeStreamStart &&
               std::memcmp(magic, kCodeStreamStart, sizeof kCodeStreamStart) == 0) {
        format = OPJ_CODEC_J2K;
    } else {
        WarnImage(name, "not a JPEG-2000 file");
        return nullptr;
    }

    long length = source.Size();
    if (length >= 0) {
        const std::string refused = CheckJpeg2000Header(source, length, format == OPJ_CODEC_JP2);
        if (!source.Seek(0)) {
            WarnImage(name, "JPEG-2000 file cannot be rewound");
            return nullptr;
        }
        if (!refused.empty()) {
            WarnImage(name, "%s", refused.c_str());
            return nullptr;
        }
    }
    Codec codec;
    codec.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
    codec.codec = opj_create_decompress(format);
    if (codec.stream == nullptr || codec.codec == nullptr || length < 0) {
        WarnImage(name, "JPEG-2000 decoder could not start");
        return nullptr;
    }
    opj_stream_set_user_data(codec.stream, &source, nullptr);
    opj_stream_set_user_data_length(codec.stream, OPJ_UINT64(length));
    opj_stream_set_read_function(codec.stream, StreamRead);
    opj_stream_set_skip_function(codec.stream, StreamSkip);
    opj_stream_set_seek_function(codec.stream, StreamSeek);

    std::string error;
    opj_set_error_handler(codec.codec, CollectError, &error);
    opj_set_warning_handler(codec.codec, IgnoreMessage, nullptr);
    opj_set_info_handler(codec.codec, IgnoreMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.codec, &parameters) ||
        !opj_read_header(codec.stream, codec.codec, &codec.image) || codec.image == nullptr) {
        WarnImage(name, "JPEG-2000 header cannot be read: %s", error.c_str());
        return nullptr;
    }

    const opj_image_t& header = *codec.image;
    const int64_t width = int64_t(header.x1) - int64_t(header.x0);
    const int64_t height = int64_t(header.y1) - int64_t(header.y0);
    if (width <= 0 || height <= 0 ||
        !Image::IsSizeAllowed(int(std::min<int64_t>(width, kMaxSide + 1)),
                              int(std::min<int64_t>(height, kMaxSide + 1)))) {
        WarnImage(name, "JPEG-2000 size %lld x %lld is refused", static_cast<long long>(width),
                  static_cast<long long>(height));
        return nullptr;
    }
    const OPJ_UINT32 components = header.numcomps;
    if (components < 1 || components > 4) {
        WarnImage(name, "JPEG-2000 image has %u components", components);
        return nullptr;
    }

    if (!opj_decode(codec.codec, codec.stream, codec.image) ||
        !opj_end_decompress(codec.codec, codec.stream)) {
        WarnImage(name, "JPEG-2000 data cannot be decoded: %s", error.c_str());
        return nullptr;
    }

    const opj_image_t& decoded = *codec.image;
    for (OPJ_UINT32 i = 0; i < components; ++i) {
        const opj_image_comp_t& component = decoded.comps[i];
        if (component.data == nullptr || component.dx != 1 || component.dy != 1 ||
            int64_t(component.w) != width || int64_t(component.h) != height || component.prec < 1 ||
            component.prec > 31) {
            WarnImage(name, "JPEG-2000 component %u has a layout this reader does not take", i);
            return nullptr;
        }
    }
    if (decoded.color_space == OPJ_CLRSPC_SYCC || decoded.color_space == OPJ_CLRSPC_EYCC ||
        decoded.color_space == OPJ_CLRSPC_CMYK) {
        WarnImage(name, "JPEG-2000 colour space %d is not read", int(decoded.color_space));
        return nullptr;
    }

    auto image = std::make_unique<Image>();
    if (!image->Allocate(int(width), int(height))) {
        WarnImage(name, "no memory for %lld x %lld pixels", static_cast<long long>(width),
                  static_cast<long long>(height));
        return nullptr;
    }
    const bool grey = components <= 2;
    const bool hasAlpha = components == 2 || components == 4;
    uint32_t* bits = image->GetBits();
    for (size_t i = 0, count = image->PixelCount(); i < count; ++i) {
        uint32_t red = To8Bits(decoded.comps[0].data[i], decoded.comps[0]);
        uint32_t green = grey ? red : To8Bits(decoded.comps[1].data[i], decoded.comps[1]);
        uint32_t blue = grey ? red : To8Bits(decoded.comps[2].data[i], decoded.comps[2]);
        uint32_t alpha = 255;
        if (hasAlpha) {
            const opj_image_comp_t& alphaComponent = decoded.comps[components - 1];
            alpha = To8Bits(alphaComponent.data[i], alphaComponent);
        }
        bits[i] = (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
    return image;
}

} // namespace ImageLib

#else // built without OpenJPEG: no JPEG-2000 files

namespace ImageLib {

bool HasJpeg2000Codec()
{
    return false;
}

ImagePtr DecodeJpeg2000From(ImageSource&, const std::string&)
{
    return nullptr;
}

} // namespace ImageLib

#endif
