#pragma once

// Small image files built in memory for the reader tests: PNG and JPEG through the libraries'
// encoders, GIF and TGA byte by byte, so each case shows exactly what it tests.

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <map>
#include <png.h>
#include <random>
#include <string>
#include <vector>

namespace ImageFixtures {

using Bytes = std::vector<uint8_t>;

// A fixture that cannot be built is a broken test, not a result: stop at once. (No gtest here,
// so the benchmark can build the same files.)
[[noreturn]] inline void FixtureBroken(const char* what)
{
    std::fprintf(stderr, "image fixture cannot be built: %s\n", what);
    std::abort();
}

// ---- PNG ---------------------------------------------------------------------------------

struct PngSpec
{
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes rows;                     // packed rows as the file stores them, top first
    std::vector<png_color> palette; // palette images
    Bytes transparency;             // tRNS alpha per palette entry
    int filters = 0;                // PNG_FILTER_* flags the writer may use; 0: libpng's choice
    size_t chunkSize = 0;           // image data bytes per IDAT chunk at most; 0: libpng's
};

inline void AppendPngData(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void FlushPng(png_structp)
{}

inline Bytes MakePng(const PngSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        FixtureBroken("libpng could not write it");
    }
    png_set_write_fn(png, &out, AppendPngData, FlushPng);
    if (spec.filters != 0)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, spec.filters);
    if (spec.chunkSize != 0)
        png_set_compression_buffer_size(png, spec.chunkSize);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    png_write_info(png, info);
    size_t rowBytes = spec.rows.size() / size_t(spec.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.rows.data() + size_t(y) * rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Rewrites the size in a PNG's header chunk (and its CRC), so a tiny file claims a huge image.
inline void PatchPngSize(Bytes& png, uint32_t width, uint32_t height)
{
    // Signature (8), chunk length (4), "IHDR" (4), then width and height big-endian.
    for (int i = 0; i < 4; ++i) {
        png[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
        png[20 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
    }
    uint32_t crc = Crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
}

// ---- JPEG --------------------------------------------------------------------------------

// components 1 (grey), 3 (RGB) or 4 (CMYK, written with an Adobe marker as encoders do).
inline Bytes MakeJpeg(int width, int height, int components, const Bytes& samples, int quality = 100)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(samples.data() + size_t(info.next_scanline) * size_t(width * components));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// Rewrites the frame size of a JPEG's first SOF marker.
inline void PatchJpegSize(Bytes& jpeg, int width, int height)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            return;
        }
    }
    FixtureBroken("no frame header in the JPEG");
}

// ---- GIF ---------------------------------------------------------------------------------

struct GifSpec
{
    int width = 1;
    int height = 1;
    std::vector<uint32_t> globalTable; // RGB; size a power of two from 2 to 256, or empty
    std::vector<uint32_t> localTable;
    bool interlaced = false;
    Bytes indexes; // width * height in file order (interlace pass order when interlaced)
    int minimumCodeSize = 8;
    bool flatCodes = false; // codes of one width (EncodeLzwFlat) instead of real LZW
    Bytes beforeImage;      // raw blocks between the screen descriptor and the image descriptor
};

inline void PutWord(Bytes& out, int value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline int TableBits(size_t size)
{
    int bits = 0;
    while ((size_t(2) << bits) < size)
        ++bits;
    return bits;
}

inline void PutTable(Bytes& out, const std::vector<uint32_t>& table)
{
    for (uint32_t color : table) {
        out.push_back(uint8_t(color >> 16));
        out.push_back(uint8_t(color >> 8));
        out.push_back(uint8_t(color));
    }
}

// LZW codes that never grow the code width: a clear code every (2^s - 2) codes keeps the
// table from reaching the next power of two, which is legal and easy to write by hand.
inline Bytes EncodeLzwFlat(const Bytes& indexes, int codeSize)
{
    const int clear = 1 << codeSize;
    const int width = codeSize + 1;
    Bytes data;
    uint32_t bits = 0;
    int bitCount = 0;
    auto put = [&](int code) {
        bits |= uint32_t(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            data.push_back(uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    put(clear);
    int sinceClear = 0;
    for (uint8_t index : indexes) {
        if (sinceClear == clear - 2) {
            put(clear);
            sinceClear = 0;
        }
        put(index);
        ++sinceClear;
    }
    put(clear + 1);
    if (bitCount > 0)
        data.push_back(uint8_t(bits));
    return data;
}

// Real LZW as encoders write it: the table grows, the code width follows it, a run of one
// index produces codes that name the entry being made, and a clear code starts afresh before
// the table fills.
inline Bytes EncodeLzw(const Bytes& indexes, int codeSize)
{
    const int clear = 1 << codeSize;
    int width = codeSize + 1;
    int next = clear + 2;
    std::map<std::pair<int, int>, int> table;
    Bytes data;
    uint32_t bits = 0;
    int bitCount = 0;
    auto put = [&](int code) {
        bits |= uint32_t(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            data.push_back(uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    put(clear);
    int current = -1;
    for (uint8_t index : indexes) {
        if (current < 0) {
            current = index;
            continue;
        }
        auto found = table.find({current, index});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        put(current);
        table[{current, index}] = next++;
        // The reader learns each entry one code later, so it widens one code later too.
        if (next - 1 == (1 << width) && width < 12)
            ++width;
        if (next >= 4094) {
            put(clear);
            table.clear();
            next = clear + 2;
            width = codeSize + 1;
        }
        current = index;
    }
    if (current >= 0)
        put(current);
    put(clear + 1);
    if (bitCount > 0)
        data.push_back(uint8_t(bits));
    return data;
}

// Data sub-blocks of at most blockSize bytes, then the empty one.
inline void PutSubBlocks(Bytes& out, const Bytes& data, size_t blockSize = 255)
{
    for (size_t at = 0; at < data.size(); at += blockSize) {
        size_t length = std::min(blockSize, data.size() - at);
        out.push_back(uint8_t(length));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + length));
    }
    out.push_back(0);
}

inline Bytes GraphicControl(int transparentIndex)
{
    return {'!', 0xF9, 4, uint8_t(transparentIndex >= 0 ? 1 : 0), 0, 0, uint8_t(transparentIndex & 0xFF), 0};
}

inline Bytes MakeGif(const GifSpec& spec)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(out, spec.width);
    PutWord(out, spec.height);
    out.push_back(spec.globalTable.empty() ? 0 : uint8_t(0x80 | TableBits(spec.globalTable.size())));
    out.push_back(0);
    out.push_back(0);
    PutTable(out, spec.globalTable);
    out.insert(out.end(), spec.beforeImage.begin(), spec.beforeImage.end());
    out.push_back(',');
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, spec.width);
    PutWord(out, spec.height);
    uint8_t flags = spec.interlaced ? 0x40 : 0;
    if (!spec.localTable.empty())
        flags |= uint8_t(0x80 | TableBits(spec.localTable.size()));
    out.push_back(flags);
    PutTable(out, spec.localTable);
    // A bad code size is written as it is; the codes themselves then use 8 bits.
    int codeSize = spec.minimumCodeSize >= 1 && spec.minimumCodeSize <= 11 ? spec.minimumCodeSize : 8;
    out.push_back(uint8_t(spec.minimumCodeSize));
    PutSubBlocks(out,
                 spec.flatCodes ? EncodeLzwFlat(spec.indexes, codeSize) : EncodeLzw(spec.indexes, codeSize));
    out.push_back(';');
    return out;
}

// ---- TGA ---------------------------------------------------------------------------------

struct TgaSpec
{
    int width = 2;
    int height = 2;
    int imageType = 2;
    int depth = 32;
    int descriptor = 0x28;
    Bytes id;
    int colorMapLength = 0;       // 24-bit entries
    std::vector<uint32_t> pixels; // ARGB words
};

inline Bytes MakeTga(const TgaSpec& spec)
{
    Bytes out;
    out.push_back(uint8_t(spec.id.size()));
    out.push_back(spec.colorMapLength > 0 ? 1 : 0);
    out.push_back(uint8_t(spec.imageType));
    PutWord(out, 0);
    PutWord(out, spec.colorMapLength);
    out.push_back(spec.colorMapLength > 0 ? 24 : 0);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, spec.width);
    PutWord(out, spec.height);
    out.push_back(uint8_t(spec.depth));
    out.push_back(uint8_t(spec.descriptor));
    out.insert(out.end(), spec.id.begin(), spec.id.end());
    for (int i = 0; i < spec.colorMapLength * 3; ++i)
        out.push_back(uint8_t(0xC0 + i));
    for (uint32_t pixel : spec.pixels) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(uint8_t(pixel >> shift));
    }
    return out;
}

// ---- Files ---------------------------------------------------------------------------------

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A scratch folder that is the current folder while it lives.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::random_device seed;
        mPath = std::filesystem::temp_directory_path() /
                ("kesto-images-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(mPath);
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(mPath);
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
    std::filesystem::path mPrevious;
};

} // namespace ImageFixtures
