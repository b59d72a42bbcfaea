#include "engine/graphics/PngDirectReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>
#include <zlib.h>

#ifdef KESTO_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace ImageLib {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Ancillary chunks at least this long go to libpng, which refuses very long ones.
constexpr uint32_t kLongAncillaryChunk = 1u << 20;

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool IsChunkType(const uint8_t* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

bool IsLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The chunk's checksum covers its type and data. A fuzzer cannot guess checksums: in its build
// every chunk passes, as it does for libpng, so its inputs reach the decoding.
bool ChecksumMatches([[maybe_unused]] const uint8_t* type, [[maybe_unused]] uint32_t length)
{
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    return true;
#else
    const uLong crc = crc32_z(crc32(0, nullptr, 0), type, size_t(length) + 4);
    return crc == BigEndian32(type + 4 + length);
#endif
}

uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c)
{
    const int p = int(a) + int(b) - int(c);
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Undoes the row's filter in place; prior is the row above, already unfiltered (zeros above
// the top row). False for a filter type PNG does not have.
template <int kBytesPerPixel>
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t rowBytes)
{
    constexpr size_t bpp = kBytesPerPixel;
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < rowBytes; ++i)
            row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = uint8_t(row[i] + prior[i]);
        return true;
    case 3:
        for (size_t i = 0; i < bpp; ++i)
            row[i] = uint8_t(row[i] + (prior[i] >> 1));
        for (size_t i = bpp; i < rowBytes; ++i)
            row[i] = uint8_t(row[i] + ((unsigned(row[i - bpp]) + prior[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < bpp; ++i)
            row[i] = uint8_t(row[i] + prior[i]);
        for (size_t i = bpp; i < rowBytes; ++i)
            row[i] = uint8_t(row[i] + Paeth(row[i - bpp], prior[i], prior[i - bpp]));
        return true;
    default:
        return false;
    }
}

void RgbaToArgb(const uint8_t* row, uint32_t* out, size_t width)
{
    for (size_t x = 0; x < width; ++x, row += 4)
        out[x] = uint32_t(row[3]) << 24 | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
}

void RgbToArgb(const uint8_t* row, uint32_t* out, size_t width)
{
    for (size_t x = 0; x < width; ++x, row += 3)
        out[x] = 0xFF000000u | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
}

template <int kBytesPerPixel>
bool UnfilterRows(uint8_t* filtered, size_t rowBytes, int width, int height, uint32_t* out)
{
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* prior = zeros.data();
    for (int y = 0; y < height; ++y) {
        uint8_t* row = filtered + size_t(y) * (rowBytes + 1);
        if (!Unfilter<kBytesPerPixel>(row[0], row + 1, prior, rowBytes))
            return false;
        if constexpr (kBytesPerPixel == 4)
            RgbaToArgb(row + 1, out + size_t(y) * size_t(width), size_t(width));
        else
            RgbToArgb(row + 1, out + size_t(y) * size_t(width), size_t(width));
        prior = row + 1;
    }
    return true;
}

// Inflates the whole zlib stream into exactly size bytes; false unless the stream ends, its
// checksum matches and it fills the buffer with nothing left over. libdeflate, where the build
// has it, inflates whole buffers about twice as fast as zlib. The fuzzing build takes zlib
// without its checksum test.
#if defined(KESTO_HAVE_LIBDEFLATE) && !defined(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
bool InflateExactly(const uint8_t* compressed, size_t compressedSize, uint8_t* out, size_t size)
{
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr)
        return false;
    size_t read = 0;
    size_t written = 0;
    const libdeflate_result result =
        libdeflate_zlib_decompress_ex(decompressor, compressed, compressedSize, out, size, &read, &written);
    libdeflate_free_decompressor(decompressor);
    return result == LIBDEFLATE_SUCCESS && read == compressedSize && written == size;
}
#else
bool InflateExactly(const uint8_t* compressed, size_t compressedSize, uint8_t* out, size_t size)
{
    if (compressedSize > std::numeric_limits<uInt>::max() || size > std::numeric_limits<uInt>::max())
        return false;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    inflateValidate(&stream, 0);
#endif
    stream.next_in = const_cast<Bytef*>(compressed);
    stream.avail_in = uInt(compressedSize);
    stream.next_out = out;
    stream.avail_out = uInt(size);
    const int result = inflate(&stream, Z_FINISH);
    const bool exact = result == Z_STREAM_END && stream.avail_out == 0 && stream.avail_in == 0;
    inflateEnd(&stream);
    return exact;
}
#endif

} // namespace

PngDataFigures MeasurePngData(const uint8_t* data, size_t size)
{
    PngDataFigures figures;
    if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0)
        return figures;
    const uint8_t* header = data + 16;
    if (BigEndian32(data + 8) != 13 || !IsChunkType(data + 12, "IHDR"))
        return figures;
    const uint64_t width = BigEndian32(header);
    const uint64_t height = BigEndian32(header + 4);
    const uint8_t bitDepth = header[8];
    int channels = 0;
    switch (header[9]) {
    case 0: // grey
    case 3: // palette
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return figures;
    }
    figures.width = width;
    figures.height = height;
    const uint64_t bitsPerPixel = uint64_t(channels) * bitDepth;
    const uint64_t packed = (width * height * bitsPerPixel + 7) / 8;
    const uint64_t rowBytes = (width * bitsPerPixel + 7) / 8;
    // Adam7 passes have rows of their own: only the packed pixels are certain.
    figures.needed = header[12] == 0 ? height * (rowBytes + 1) : packed;
    // Every image data chunk counts as far as the file holds it.
    const uint8_t* const end = data + size;
    const uint8_t* chunk = data + 8 + 25;
    while (end - chunk >= 8) {
        const uint64_t length = BigEndian32(chunk);
        const uint64_t present = std::min<uint64_t>(length, uint64_t(end - chunk) - 8);
        if (IsChunkType(chunk + 4, "IDAT"))
            figures.compressed += present;
        if (IsChunkType(chunk + 4, "IEND") || length > uint64_t(end - chunk) - 8)
            break;
        chunk += std::min<uint64_t>(length + 12, uint64_t(end - chunk));
    }
    return figures;
}

bool PngDataTooShort(const PngDataFigures& figures)
{
    // A little room for the zlib and block headers.
    return figures.needed > figures.compressed * kMaxDeflateRatio + 1024;
}

ImagePtr DecodeDirectPng(const uint8_t* data, size_t size)
{
    if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0)
        return nullptr;
    const uint8_t* const end = data + size;
    const uint8_t* chunk = data + 8;
    if (BigEndian32(chunk) != 13 || !IsChunkType(chunk + 4, "IHDR") || !ChecksumMatches(chunk + 4, 13))
        return nullptr;
    const uint8_t* header = chunk + 8;
    const uint32_t width = BigEndian32(header);
    const uint32_t height = BigEndian32(header + 4);
    const uint8_t bitDepth = header[8];
    const uint8_t colorType = header[9];
    if (bitDepth != 8 || (colorType != 2 && colorType != 6) || header[10] != 0 || header[11] != 0 ||
        header[12] != 0)
        return nullptr;
    if (width > uint32_t(kMaxSide) || height > uint32_t(kMaxSide) ||
        !Image::IsSizeAllowed(int(width), int(height)))
        return nullptr;
    const int bytesPerPixel = colorType == 6 ? 4 : 3;
    const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    const size_t filteredSize = size_t(height) * (rowBytes + 1);
    // The longest image data chunk libpng takes: the filtered rows and deflate's overhead for
    // data it cannot compress.
    const size_t rowFactor = std::min(rowBytes + 1, size_t(32566));
    const size_t longestIdat =
        std::min(filteredSize + 6 + 5 * (filteredSize / rowFactor + 1), size_t(0x7FFFFFFF));

    // The image data, in place when it is one chunk, gathered when it is several in a row.
    const uint8_t* imageData = nullptr;
    size_t imageDataSize = 0;
    std::vector<uint8_t> gathered;
    int idatRuns = 0;
    bool inIdatRun = false;
    bool ended = false;
    chunk += 25;
    while (!ended) {
        if (end - chunk < 12)
            return nullptr;
        const uint32_t length = BigEndian32(chunk);
        const uint8_t* type = chunk + 4;
        if (length > 0x7FFFFFFFu || size_t(end - chunk) - 12 < length)
            return nullptr;
        for (int i = 0; i < 4; ++i)
            if (!IsLetter(type[i]))
                return nullptr;
        const bool ancillary = (type[0] & 0x20) != 0;
        const bool idat = IsChunkType(type, "IDAT");
        if (idat) {
            if (!inIdatRun && ++idatRuns > 1)
                return nullptr;
            if (length > longestIdat || !ChecksumMatches(type, length))
                return nullptr;
            if (imageData == nullptr && gathered.empty()) {
                imageData = type + 4;
                imageDataSize = length;
            } else {
                if (gathered.empty())
                    gathered.assign(imageData, imageData + imageDataSize);
                gathered.insert(gathered.end(), type + 4, type + 4 + length);
            }
        } else if (IsChunkType(type, "IEND")) {
            if (length != 0 || idatRuns == 0 || !ChecksumMatches(type, 0))
                return nullptr;
            ended = true;
        } else if (!ancillary || IsChunkType(type, "tRNS") || length >= kLongAncillaryChunk) {
            // Palettes, transparency and unknown critical chunks change or stop the decoding.
            return nullptr;
        }
        inIdatRun = idat;
        chunk += size_t(length) + 12;
    }
    if (!gathered.empty()) {
        imageData = gathered.data();
        imageDataSize = gathered.size();
    }

    // Data that cannot inflate to the rows is refused before their memory is taken.
    if (PngDataTooShort({width, height, filteredSize, imageDataSize}))
        return nullptr;
    std::unique_ptr<uint8_t[]> filtered = std::make_unique_for_overwrite<uint8_t[]>(filteredSize);
    if (!InflateExactly(imageData, imageDataSize, filtered.get(), filteredSize))
        return nullptr;
    auto image = std::make_unique<Image>();
    if (!image->Allocate(int(width), int(height)))
        return nullptr;
    const bool unfiltered =
        bytesPerPixel == 4
            ? UnfilterRows<4>(filtered.get(), rowBytes, int(width), int(height), image->GetBits())
            : UnfilterRows<3>(filtered.get(), rowBytes, int(width), int(height), image->GetBits());
    if (!unfiltered)
        return nullptr;
    return image;
}

} // namespace ImageLib
