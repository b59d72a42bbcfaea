// The readers over bytes in memory: exact pixels for every PNG layout, JPEG colour models,
// the GIF block and LZW rules, the TGA headers, and refusals with one warning line each.
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/ImageLibSource.h"
#include "engine/graphics/PngDirectReader.h"
#include "tests/engine/graphics/images/ImageFixtures.h"

#include <algorithm>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

using namespace ImageFixtures;
using ImageLib::ImagePtr;

namespace {

using Decoder = ImagePtr (*)(const uint8_t*, size_t, const std::string&);

// What a reader gave back together with what it printed, so a test can check that a good file is
// silent and a refused one warns once.
struct Decoded
{
    ImagePtr image;
    std::string log;
};

Decoded Decode(Decoder decoder, const Bytes& bytes, const std::string& name = "test.img")
{
    testing::internal::CaptureStderr();
    Decoded result;
    // For an empty vector data() may be null, so the "empty" cases can hand the reader a null
    // pointer with size 0.
    result.image = decoder(bytes.data(), bytes.size(), name);
    result.log = testing::internal::GetCapturedStderr();
    return result;
}

// The left side is taken by value and returned, so the operands stay unchanged and a longer sum
// goes on appending to its temporary.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int CountLines(const std::string& text)
{
    // Counts newlines, so a last line without one is not counted; a warning has to end its line to
    // be seen here.
    return int(std::count(text.begin(), text.end(), '\n'));
}

std::vector<uint32_t> DecodedPixels(const ImageLib::Image& image)
{
    return std::vector<uint32_t>(image.GetBits(), image.GetBits() + image.PixelCount());
}

// A refusal is null with exactly one warning line that names the file.
void ExpectRefused(const Decoded& decoded, const std::string& name, const std::string& reason)
{
    // EXPECT throughout, so one bad refusal reports each thing that is wrong with it: image, line
    // count, name and reason.
    EXPECT_EQ(decoded.image, nullptr);
    EXPECT_EQ(CountLines(decoded.log), 1) << decoded.log;
    EXPECT_THAT(decoded.log, testing::StartsWith("WARNING: "));
    EXPECT_THAT(decoded.log, testing::HasSubstr("\"" + name + "\""));
    EXPECT_THAT(decoded.log, testing::HasSubstr(reason));
}

// ---- PNG -------------------------------------------------------------------------------------

PngSpec Png(int width, int height, int colorType, int bitDepth, bool interlaced, Bytes rows)
{
    // Palette, transparency, filters and chunk size keep their PngSpec defaults; callers that need
    // them set them on the returned spec.
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.interlaced = interlaced;
    spec.rows = std::move(rows);
    return spec;
}

struct PngCase
{
    const char* name;
    PngSpec spec;
    std::vector<uint32_t> expected;
};

std::vector<PngCase> PngCases()
{
    std::vector<PngCase> cases;
    {
        PngSpec grey = Png(3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0x00, 0x80, 0xFF});
        cases.push_back({"grey8", grey, {0xFF000000, 0xFF808080, 0xFFFFFFFF}});
    }
    {
        // 0x1B is 00 01 10 11 in bits, the four 2-bit greys in order. Expanding to 8 bits
        // multiplies by 0x55, so they become 00, 55, AA and FF.
        PngSpec grey2 = Png(4, 1, PNG_COLOR_TYPE_GRAY, 2, false, {0x1B});
        cases.push_back({"grey2 expanded", grey2, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}});
    }
    {
        // The transparency list is shorter than the palette: entries 0 and 1 take alpha 0x00 and
        // 0x80, and entry 2, which has none, is opaque. Entry 0 keeps its red although its alpha
        // is 0.
        PngSpec palette = Png(3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {0, 1, 2});
        palette.palette = {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}};
        palette.transparency = {0x00, 0x80};
        cases.push_back({"palette with transparency", palette, {0x00FF0000, 0x8000FF00, 0xFF0000FF}});
    }
    {
        // The high byte of each big-endian sample is kept: 0x1234 gives 0x12 and 0xABCD gives
        // 0xAB. 0xFF00 must give 0xFF, where rounding to the nearest 8-bit value would give 0xFE.
        PngSpec rgba16 =
            Png(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x80, 0x01});
        cases.push_back({"16-bit RGBA reduced to 8", rgba16, {0x8012ABFF}});
    }
    {
        PngSpec grey16 = Png(2, 1, PNG_COLOR_TYPE_GRAY, 16, false, {0x7F, 0x80, 0xFF, 0xFF});
        cases.push_back({"16-bit grey", grey16, {0xFF7F7F7F, 0xFFFFFFFF}});
    }
    {
        PngSpec greyAlpha = Png(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {0x40, 0x80});
        cases.push_back({"grey with alpha", greyAlpha, {0x80404040}});
    }
    {
        // Every Adam7 pass has pixels at 9 x 9; each pixel is distinct.
        PngSpec interlaced = Png(9, 9, PNG_COLOR_TYPE_RGB, 8, true, {});
        std::vector<uint32_t> expected;
        // The rows are handed over in plain top-down order and png_write_image spreads them over
        // the passes, so the expected pixels are built in the same loop. The largest values, 160,
        // 160 and 80, do not wrap.
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 9; ++x) {
                uint8_t r = uint8_t(x * 20), g = uint8_t(y * 20), b = uint8_t(x * 9 + y);
                interlaced.rows.insert(interlaced.rows.end(), {r, g, b});
                expected.push_back(0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b);
            }
        }
        cases.push_back({"interlaced RGB", interlaced, expected});
    }
    return cases;
}

TEST(ImageLibPng, DecodesEveryLayoutToExactArgb)
{
    for (const PngCase& c : PngCases()) {
        SCOPED_TRACE(c.name);
        Bytes png = MakePng(c.spec);
        Decoded decoded = Decode(ImageLib::DecodePng, png);
        ASSERT_NE(decoded.image, nullptr) << decoded.log;
        EXPECT_EQ(decoded.log, "");
        EXPECT_EQ(decoded.image->mWidth, c.spec.width);
        EXPECT_EQ(decoded.image->mHeight, c.spec.height);
        EXPECT_EQ(DecodedPixels(*decoded.image), c.expected);
    }
}

TEST(ImageLibPng, RefusesDamagedAndOversizedFiles)
{
    PngSpec small = Png(2, 2, PNG_COLOR_TYPE_GRAY, 8, false, {1, 2, 3, 4});
    const Bytes good = MakePng(small);
    struct Case
    {
        const char* name;
        std::function<Bytes()> make;
        const char* reason;
    };
    // Cutting 20 bytes takes the 12-byte end chunk, the CRC of the image data and the last 4 bytes
    // of the data itself.
    const std::vector<Case> cases = {
        {"empty", [] { return Bytes{}; }, "PNG cannot be read"},
        {"signature only", [&] { return Bytes(good.begin(), good.begin() + 8); }, "Read Error"},
        {"cut in the data", [&] { return Bytes(good.begin(), good.end() - 20); }, "PNG cannot be read"},
        {"wider than 16384",
         [&] {
             // PatchPngSize also renews the header CRC, so the file is refused for its width, one
             // over the limit, and not for a checksum.
             Bytes b = good;
             PatchPngSize(b, 16385, 1);
             return b;
         },
         "PNG cannot be read"},
        {"more than 2^26 pixels",
         [&] {
             // Each side is within 16384, but 8192 x 8193 is 67117056 pixels against a limit of
             // 67108864, so only the area rule can refuse it.
             Bytes b = good;
             PatchPngSize(b, 8192, 8193);
             return b;
         },
         "refused"},
        {"damaged header CRC",
         [&] {
             // Byte 17 belongs to the width field. The CRC is deliberately left as it was, so it
             // no longer matches the header.
             Bytes b = good;
             b[17] ^= 0x40;
             return b;
         },
         "PNG cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(Decode(ImageLib::DecodePng, c.make(), "gfx\\bad.png"), "gfx\\bad.png", c.reason);
    }
}

// 8-bit RGB and RGBA, the layout of the game's own pictures, decoded through each row filter and
// image data split over many chunks; the pixels are the rows written.
TEST(ImageLibPng, RgbAndRgbaRowsComeBackExactlyThroughEveryFilter)
{
    struct Filter
    {
        const char* name;
        int flags;
    };
    const Filter filters[] = {
        {"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
        {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS},
    };
    // A fixed seed makes the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const int colorType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : 4;
        PngSpec spec = Png(37, 23, colorType, 8, false, {});
        spec.rows.resize(size_t(37 * 23 * channels));
        // Random bytes reach every branch of the filters; the flat band in the middle gives
        // deflate long matches.
        for (size_t i = 0; i < spec.rows.size(); ++i)
            spec.rows[i] = i / size_t(37 * channels) % 7 == 3 ? uint8_t(i % 5) : uint8_t(random());
        std::vector<uint32_t> expected;
        for (size_t i = 0; i < spec.rows.size(); i += size_t(channels)) {
            const uint8_t* p = &spec.rows[i];
            const uint32_t alpha = channels == 4 ? p[3] : 0xFF;
            expected.push_back(alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
        for (const Filter& filter : filters) {
            // 0 leaves the chunk size to libpng; 61 breaks the data into dozens of IDAT chunks,
            // since the noise rows barely compress. The chunk borders then fall at arbitrary
            // places in the rows and in the deflate codes.
            for (const size_t chunkSize : {size_t(0), size_t(61)}) {
                SCOPED_TRACE(std::string(filter.name) + (channels == 4 ? " RGBA" : " RGB") +
                             (chunkSize ? " in small chunks" : ""));
                spec.filters = filter.flags;
                spec.chunkSize = chunkSize;
                const Bytes png = MakePng(spec);
                Decoded decoded = Decode(ImageLib::DecodePng, png);
                ASSERT_NE(decoded.image, nullptr) << decoded.log;
                EXPECT_EQ(decoded.log, "");
                EXPECT_EQ(decoded.image->mWidth, 37);
                EXPECT_EQ(decoded.image->mHeight, 23);
                EXPECT_EQ(DecodedPixels(*decoded.image), expected);
                // The direct reader takes these files itself.
                ImagePtr direct = ImageLib::DecodeDirectPng(png.data(), png.size());
                // DecodePng alone could not show this: libpng would decode a file the direct
                // reader turned down, and the pixels would be the same.
                ASSERT_NE(direct, nullptr);
                EXPECT_EQ(DecodedPixels(*direct), expected);
            }
        }
    }
}

// A PNG put together chunk by chunk: 8-bit RGB(A) of the given rows, each row led by its filter
// byte, the zlib stream given whole.
struct RawPng
{
    // Build writes width, height and colour type as they stand and does not compare them with the
    // chunks, so a case can make the header disagree with the data.
    uint32_t width = 2;
    uint32_t height = 2;
    uint8_t colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    std::vector<std::pair<std::string, Bytes>> chunks; // between the header and the end chunk
    bool end = true;
};

Bytes BigEndian(uint32_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

Bytes Chunk(const std::string& type, const Bytes& data)
{
    // The CRC covers the type and the data but not the length, and the length counts the data
    // alone. An empty chunk therefore takes 12 bytes.
    Bytes typeAndData(type.begin(), type.end());
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    return BigEndian(uint32_t(data.size())) + typeAndData +
           BigEndian(Crc32(typeAndData.data(), typeAndData.size()));
}

Bytes Build(const RawPng& png)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = BigEndian(png.width) + BigEndian(png.height);
    // The rest of the 13-byte header: bit depth 8, colour type, then compression, filter and
    // interlace methods, all 0. In the finished file the bit depth is byte 24 and the interlace
    // method byte 28, and the first chunk after the header starts at byte 33.
    header.insert(header.end(), {8, png.colorType, 0, 0, 0});
    out = out + Chunk("IHDR", header);
    for (const auto& [type, data] : png.chunks)
        out = out + Chunk(type, data);
    if (png.end)
        out = out + Chunk("IEND", {});
    return out;
}

Bytes Zlib(const Bytes& raw)
{
    // compressBound gives room for the worst case. compress then overwrites size with the length
    // really used, and the resize cuts off the unused tail, which would otherwise count as image
    // data.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    if (compress(out.data(), &size, raw.data(), uLong(raw.size())) != Z_OK)
        FixtureBroken("zlib could not compress");
    out.resize(size);
    return out;
}

// Files the direct reader must leave to libpng, each with libpng's answer: the pixels, or a
// refusal. The good file is 2 x 2 RGBA, its second row filtered with Up.
TEST(ImageLibPng, OddAndDamagedRgbaFilesGetLibpngsAnswer)
{
    // Each row is a filter byte and 8 sample bytes. The second row has filter 2 (Up), so its bytes
    // are added to those above: 10, 20, 30, 40 plus 1 each is 11, 21, 31, 41, the pixel
    // 0x290B151F.
    const Bytes rows = {0, 10, 20, 30, 40, 50, 60, 70, 80, 2, 1, 1, 1, 1, 2, 2, 2, 2};
    const std::vector<uint32_t> pixels = {0x280A141E, 0x50323C46, 0x290B151F, 0x52343E48};
    const Bytes image = Zlib(rows);
    struct Case
    {
        const char* name;
        std::function<Bytes()> make;
        std::vector<uint32_t> expected; // empty: refused
        bool direct = false;            // the direct reader takes it rather than libpng
    };
    // Returns a maker, run later in the loop, that starts from a fresh good file and applies one
    // change. The inner lambda copies the change and the image data, so cases do not affect each
    // other.
    auto with = [&](std::function<void(RawPng&)> change) {
        return [=] {
            RawPng png;
            png.chunks = {{"IDAT", image}};
            change(png);
            return Build(png);
        };
    };
    const std::vector<Case> cases = {
        {"good", with([](RawPng&) {}), pixels, true},
        {"image data in three chunks", with([&](RawPng& png) {
             // The contents of the IDAT chunks form one zlib stream. The first cut falls one byte
             // after its two-byte header, and the empty chunk in between must neither end the
             // stream nor count as an error.
             png.chunks = {{"IDAT", Bytes(image.begin(), image.begin() + 3)},
                           {"IDAT", {}},
                           {"IDAT", Bytes(image.begin() + 3, image.end())}};
         }),
         pixels, true},
        {"text chunks before and after the data", with([](RawPng& png) {
             // A lower-case first letter marks a chunk as ancillary, so readers may pass over one
             // they do not know, such as zzZz.
             png.chunks.insert(png.chunks.begin(), {"tEXt", {'a', 0, 'b'}});
             png.chunks.push_back({"zzZz", {1, 2, 3}});
         }),
         pixels, true},
        {"transparency key of an RGB image",
         [&] {
             // For RGB the tRNS chunk holds one colour as three 16-bit samples, here 1, 2, 3, and
             // pixels of that colour get alpha 0. The second row is filtered with Up: adding 0
             // repeats the key colour, and adding 3 to 4, 5, 6 gives 7, 8, 9, which stays opaque.
             RawPng png;
             png.colorType = PNG_COLOR_TYPE_RGB;
             png.chunks = {{"tRNS", {0, 1, 0, 2, 0, 3}},
                           {"IDAT", Zlib({0, 1, 2, 3, 4, 5, 6, 2, 0, 0, 0, 3, 3, 3})}};
             return Build(png);
         },
         {0x00010203, 0xFF040506, 0x00010203, 0xFF070809}},
        {"one row too many", with([&](RawPng& png) { png.height = 1; }), {pixels[0], pixels[1]}},
        {"a filter type PNG does not have",
         with([&](RawPng& png) {
             // Byte 9 is the filter byte of the second row, after the 1 + 8 bytes of the first.
             // PNG defines filters 0 to 4, so 5 is the first invalid one.
             Bytes bad = rows;
             bad[9] = 5;
             png.chunks = {{"IDAT", Zlib(bad)}};
         }),
         {}},
        {"one row too few",
         with([&](RawPng& png) {
             // Nine bytes are exactly one row. The stream is complete and its checksum holds, but
             // the header still announces two rows.
             png.chunks = {{"IDAT", Zlib(Bytes(rows.begin(), rows.begin() + 9))}};
         }),
         {}},
        {"damaged image data checksum",
         [&] {
             // The end chunk takes the last 12 bytes, so the byte 13 from the end is the last one
             // of the image data's CRC.
             Bytes b = with([](RawPng&) {})();
             b[b.size() - 13] ^= 1;
             return b;
         },
         {}},
        {"damaged zlib checksum",
         with([&](RawPng& png) {
             // The last byte of the stream belongs to zlib's own checksum. Build computes the
             // chunk CRC over the damaged bytes, so that CRC matches and only zlib can notice.
             Bytes damaged = image;
             damaged.at(damaged.size() - 1) ^= 1;
             png.chunks = {{"IDAT", damaged}};
         }),
         {}},
        {"an unknown critical chunk before the data",
         with([](RawPng& png) {
             // An upper-case first letter marks a chunk as critical: a reader that does not know
             // it may not go on to the image.
             png.chunks.insert(png.chunks.begin(), {"ZZZZ", {}});
         }),
         {}},
        {"an unknown critical chunk after the data", with([](RawPng& png) {
             // The direct reader turns this file down too, but here libpng's answer is the
             // picture, because the unknown chunk comes after the image data.
             png.chunks.push_back({"ZZZZ", {}});
         }),
         pixels},
        {"no end chunk", with([](RawPng& png) { png.end = false; }), {}},
        {"a chunk length past the end",
         [&] {
             Bytes b = with([](RawPng&) {})();
             // Byte 33 is the top byte of the first IDAT length, which now claims more than two
             // thousand million bytes. The position holds because the signature takes 8 bytes and
             // the header chunk 25.
             b[33] = 0x7F;
             return b;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = c.make();
        // Checked apart from DecodePng, whose result does not tell which of the two readers
        // produced it.
        EXPECT_EQ(ImageLib::DecodeDirectPng(png.data(), png.size()) != nullptr, c.direct);
        Decoded decoded = Decode(ImageLib::DecodePng, png, "gfx\\odd.png");
        if (c.expected.empty()) {
            ExpectRefused(decoded, "gfx\\odd.png", "PNG cannot be read");
            continue;
        }
        ASSERT_NE(decoded.image, nullptr) << decoded.log;
        EXPECT_EQ(DecodedPixels(*decoded.image), c.expected);
    }
}

// Small files that announce huge pictures: each is refused from its header and the size of its
// image data, before the memory of its rows or pixels is taken. The bound is the reader's own
// check (deflate gives at most 1032 bytes per byte), so no file under 1 KB gets further than
// about 1 MB of rows.
TEST(ImageLibPng, SmallFilesAnnouncingHugePicturesAreRefusedBeforeTheirMemory)
{
    const Bytes zeros = Zlib(Bytes(100, 0));
    auto file = [&](uint32_t width, uint32_t height, uint8_t colorType, uint8_t bitDepth, uint8_t interlace,
                    Bytes imageData) {
        RawPng png;
        png.width = width;
        png.height = height;
        png.colorType = colorType;
        // A palette image needs its PLTE chunk before the data; six zero bytes are two black
        // entries.
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png.chunks.push_back({"PLTE", Bytes(6, 0)});
        png.chunks.push_back({"IDAT", std::move(imageData)});
        Bytes bytes = Build(png);
        // Overwrites bit depth and interlace method in the finished file. Build wrote 8 and 0
        // there, so a file that asks for those values keeps a matching header CRC, as the 1024 x
        // 1024 picture that must decode does.
        bytes[24] = bitDepth;
        bytes[28] = interlace;
        return bytes;
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
        uint64_t needed; // bytes of rows the header announces
    };
    // Except for the interlaced case, needed is height times the row bytes plus one filter byte:
    // 3000 pixels of 16-bit grey and alpha take 4 bytes each, so 12001 a row. The sizes all lie
    // within the side and area limits, so only the lack of data can refuse them.
    const Case cases[] = {
        {"4097 x 10499 RGBA", file(4097, 10499, PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, zeros), 10499ull * (4097 * 4 + 1)},
        {"4097 x 10499 RGB, no image data", file(4097, 10499, PNG_COLOR_TYPE_RGB, 8, 0, {}), 10499ull * (4097 * 3 + 1)},
        {"8192 x 8192 grey, 1 bit, interlaced", file(8192, 8192, PNG_COLOR_TYPE_GRAY, 1, 1, zeros), 8192ull * 8192 / 8},
        {"8000 x 8000 palette", file(8000, 8000, PNG_COLOR_TYPE_PALETTE, 8, 0, zeros), 8000ull * 8001},
        {"16-bit grey + alpha", file(3000, 3000, PNG_COLOR_TYPE_GRAY_ALPHA, 16, 0, zeros), 3000ull * 12001},
        {"image data chunk cut short",
         [&] {
             // Keeps the signature (8), the header chunk (25), the length and type of the data
             // chunk (8) and ten bytes of data, so the file ends inside the chunk.
             Bytes b = file(4097, 10499, PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, zeros);
             return Bytes(b.begin(), b.begin() + 8 + 25 + 8 + 10);
         }(),
         10499ull * (4097 * 4 + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Below 1024 bytes, data at 1032 to 1 yields about 1 MB of rows at most, while the
        // smallest case here needs 8 MB. The size check keeps a later case from growing past that
        // argument.
        ASSERT_LT(c.bytes.size(), 1024u);
        const ImageLib::PngDataFigures figures = ImageLib::MeasurePngData(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(figures.needed, c.needed);
        // The data counted must be what is present, even where a chunk's length field promises
        // more.
        EXPECT_LE(figures.compressed, c.bytes.size());
        EXPECT_TRUE(ImageLib::PngDataTooShort(figures));
        ExpectRefused(Decode(ImageLib::DecodePng, c.bytes, "big.png"), "big.png", "pixels need");
    }

    // What deflate really reaches stays inside the bound: a 1024 x 1024 picture of one colour,
    // compressed as tightly as zlib can, decodes.
    const Bytes rows(1024 * (1024 * 4 + 1), 0);
    uLongf packedSize = compressBound(uLong(rows.size()));
    Bytes packed(packedSize);
    // The input is 1024 rows of 4097 zero bytes, 4195328 in all, the most compressible data there
    // is. compress2 sets packedSize to the real length, which the resize then applies.
    ASSERT_EQ(compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_BEST_COMPRESSION), Z_OK);
    packed.resize(packedSize);
    const Bytes flat = file(1024, 1024, PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, packed);
    // The measure must not refuse a real file: even at deflate's best ratio the compressed bytes
    // account for the rows announced.
    EXPECT_FALSE(ImageLib::PngDataTooShort(ImageLib::MeasurePngData(flat.data(), flat.size())));
    const Decoded decoded = Decode(ImageLib::DecodePng, flat, "flat.png");
    ASSERT_NE(decoded.image, nullptr) << decoded.log;
    EXPECT_EQ(decoded.image->mWidth, 1024);
}

// ---- JPEG ------------------------------------------------------------------------------------

Bytes Uniform(int width, int height, std::vector<uint8_t> sample)
{
    // The sample is repeated once per pixel, so it must have as many bytes as the JPEG has
    // components.
    Bytes out;
    for (int i = 0; i < width * height; ++i)
        out.insert(out.end(), sample.begin(), sample.end());
    return out;
}

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance)
{
    // Compares the four channels one by one, alpha included. The difference of whole words would
    // let a small error in a high channel look huge and mix it with the lower ones.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = int((actual >> shift) & 0xFF);
        int e = int((expected >> shift) & 0xFF);
        EXPECT_LE(std::abs(a - e), tolerance) << std::hex << "0x" << actual << " vs 0x" << expected;
    }
}

TEST(ImageLibJpeg, DecodesGreyRgbAndCmykToOpaqueArgb)
{
    struct Case
    {
        const char* name;
        int components;
        std::vector<uint8_t> sample;
        uint32_t expected;
        int tolerance;
    };
    // Grey 0x80 is JPEG's mid level, which is coded as zero throughout, so it survives without
    // loss. In the CMYK sample full cyan means no cyan ink and so red 0xFF, magenta 0x80 gives
    // green 0x80, and yellow 0 is full ink, so blue is 0.
    const Case cases[] = {
        {"grey is exact", 1, {0x80}, 0xFF808080, 0},
        {"rgb", 3, {0x30, 0x60, 0xC0}, 0xFF3060C0, 2},
        // Adobe CMYK is stored inverted: full values are no ink.
        {"adobe cmyk", 4, {0xFF, 0x80, 0x00, 0xFF}, 0xFFFF8000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes jpeg = MakeJpeg(16, 8, c.components, Uniform(16, 8, c.sample));
        Decoded decoded = Decode(ImageLib::DecodeJpeg, jpeg);
        ASSERT_NE(decoded.image, nullptr) << decoded.log;
        EXPECT_EQ(decoded.log, "");
        ASSERT_EQ(decoded.image->mWidth, 16);
        ASSERT_EQ(decoded.image->mHeight, 8);
        for (uint32_t pixel : DecodedPixels(*decoded.image)) {
            ExpectNear(pixel, c.expected, c.tolerance);
            // ExpectNear with tolerance 0 already asks for equality; the ASSERT stops at the first
            // wrong pixel instead of reporting all 128.
            if (c.tolerance == 0) {
                ASSERT_EQ(pixel, c.expected);
            }
        }
    }
}

TEST(ImageLibJpeg, AFileThatEndsEarlyKeepsTheRowsItHolds)
{
    // A pattern between 0x40 and 0xBF gives each block detail to code, so the file is long enough
    // for half of it to hold the headers and the upper rows.
    Bytes samples;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            samples.push_back(uint8_t(0x40 + ((x * 7 + y * 13) & 0x7F)));
    Bytes jpeg = MakeJpeg(64, 64, 1, samples);
    Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));

    Decoded decoded = Decode(ImageLib::DecodeJpeg, cut, "cut.jpg");
    ASSERT_NE(decoded.image, nullptr);
    EXPECT_EQ(decoded.image->mWidth, 64);
    EXPECT_EQ(decoded.image->mHeight, 64);
    // Unlike a refusal, the single warning here comes with an image of the full size.
    EXPECT_EQ(CountLines(decoded.log), 1);
    EXPECT_THAT(decoded.log, testing::HasSubstr("WARNING: image \"cut.jpg\": JPEG ends early"));
    // The top row came from the file; every pixel is opaque grey.
    const uint32_t* bits = decoded.image->GetBits();
    // The first 64 samples are the top row. Multiplying by 0x010101 copies the grey into red,
    // green and blue, and the tolerance covers the lossy coding.
    for (int x = 0; x < 64; ++x)
        ExpectNear(bits[x], 0xFF000000u | uint32_t(samples[size_t(x)]) * 0x010101u, 3);
    // Rows the file no longer holds may have any grey, so only opacity and equal channels are
    // checked for the whole picture.
    for (uint32_t pixel : DecodedPixels(*decoded.image)) {
        ASSERT_EQ(pixel >> 24, 0xFFu);
        ASSERT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
    }
}

TEST(ImageLibJpeg, RefusesEmptyDamagedAndOversizedFiles)
{
    const Bytes good = MakeJpeg(8, 8, 1, Uniform(8, 8, {0x20}));
    struct Case
    {
        const char* name;
        std::function<Bytes()> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"empty", [] { return Bytes{}; }, "JPEG cannot be read"},
        {"not a jpeg", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}; }, "JPEG cannot be read"},
        {"wider than 16384",
         [&] {
             // The frame header stores 16-bit sizes, so 16385 fits in the file and it is the
             // reader's limit that refuses it.
             Bytes b = good;
             PatchJpegSize(b, 16385, 8);
             return b;
         },
         "refused"},
        {"more than 2^26 pixels",
         [&] {
             // 8193 x 8193 is 67125249 pixels, over the 67108864 allowed, while each side stays
             // within 16384.
             Bytes b = good;
             PatchJpegSize(b, 8193, 8193);
             return b;
         },
         "refused"},
        {"height 0",
         [&] {
             // The expected reason differs from the two size cases: height 0 counts as a file that
             // cannot be read, not as a size the reader refuses.
             Bytes b = good;
             PatchJpegSize(b, 8, 0);
             return b;
         },
         "JPEG cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(Decode(ImageLib::DecodeJpeg, c.make(), "bad.jpg"), "bad.jpg", c.reason);
    }
}

// ---- GIF -------------------------------------------------------------------------------------

std::vector<uint32_t> Ramp(int size)
{
    // Entry 0 is 0x100000 and not black, so no entry can be mistaken for a transparent 0. From
    // entry 239 on the sum needs a 25th bit; PutTable drops it and the OR in Opaque covers it, so
    // file and expectation agree.
    std::vector<uint32_t> table;
    for (int i = 0; i < size; ++i)
        table.push_back(uint32_t(0x010203 * i + 0x100000));
    return table;
}

uint32_t Opaque(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

TEST(ImageLibGif, TheTransparentIndexOfTheGraphicControlBlockGivesZero)
{
    GifSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.globalTable = Ramp(8);
    spec.indexes = {0, 1, 2, 3, 4, 5, 6, 7};
    spec.beforeImage = GraphicControl(5);
    Decoded decoded = Decode(ImageLib::DecodeGif, MakeGif(spec));
    ASSERT_NE(decoded.image, nullptr) << decoded.log;
    std::vector<uint32_t> expected;
    // The transparent pixel is 0 as a whole word, not its table colour 0x150A0F with alpha 0.
    for (int i = 0; i < 8; ++i)
        expected.push_back(i == 5 ? 0 : Opaque(spec.globalTable[size_t(i)]));
    EXPECT_EQ(DecodedPixels(*decoded.image), expected);
}

TEST(ImageLibGif, InterlacedRowsOfHeight20ComeInFourPasses)
{
    // The passes start at rows 0, 4, 2 and 1 with steps of 8, 8, 4 and 2: first 0, 8, 16, then 4,
    // 12, then 2 to 18 by fours, then the odd rows.
    const std::vector<int> order = {0, 8, 16, 4, 12, 2, 6, 10, 14, 18, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
    GifSpec spec;
    spec.width = 2;
    spec.height = 20;
    spec.interlaced = true;
    // Twenty rows need twenty indexes, and a GIF table has a power of two entries, so 32.
    spec.globalTable = Ramp(32);
    // The k-th row of the file is filled with index k.
    for (int k = 0; k < 20; ++k)
        spec.indexes.insert(spec.indexes.end(), {uint8_t(k), uint8_t(k)});
    Decoded decoded = Decode(ImageLib::DecodeGif, MakeGif(spec));
    ASSERT_NE(decoded.image, nullptr) << decoded.log;
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE("file row " + std::to_string(k));
        // File row k belongs in image row order[k]; the 2 is the width of the image in pixels.
        const uint32_t* row = decoded.image->GetBits() + order[size_t(k)] * 2;
        EXPECT_EQ(row[0], Opaque(spec.globalTable[size_t(k)]));
        EXPECT_EQ(row[1], row[0]);
    }
}

TEST(ImageLibGif, SmallInterlacedImagesPassOverEmptyPasses)
{
    // Heights 1 to 5: a pass that would start beyond the last row is skipped.
    const std::vector<std::vector<int>> orders = {
        {0}, {0, 1}, {0, 2, 1}, {0, 2, 1, 3}, {0, 4, 2, 1, 3},
    };
    // The width stays at its default of 1, so a pixel offset is also a row number. At height 2 the
    // passes starting at rows 4 and 2 are empty, and the second file row belongs to the last pass,
    // at row 1.
    for (size_t h = 1; h <= orders.size(); ++h) {
        SCOPED_TRACE("height " + std::to_string(h));
        GifSpec spec;
        spec.height = int(h);
        spec.interlaced = true;
        spec.globalTable = Ramp(8);
        for (size_t k = 0; k < h; ++k)
            spec.indexes.push_back(uint8_t(k + 1));
        Decoded decoded = Decode(ImageLib::DecodeGif, MakeGif(spec));
        ASSERT_NE(decoded.image, nullptr) << decoded.log;
        for (size_t k = 0; k < h; ++k)
            EXPECT_EQ(decoded.image->GetBits()[orders[h - 1][k]], Opaque(spec.globalTable[k + 1]));
    }
}

TEST(ImageLibGif, RealLzwStreamsDecodeExactly)
{
    struct Case
    {
        const char* name;
        int width, height, colors, codeSize;
        std::function<uint8_t(int, int)> index;
    };
    std::mt19937 random(7);
    // The noise is drawn once into an array because index() is called twice for each pixel, for
    // the file and for the expected colour, and must answer the same both times.
    std::vector<uint8_t> noise(96 * 80);
    for (uint8_t& n : noise)
        n = uint8_t(random());
    // EncodeLzw clears its table when the next code reaches 4094, that is after 3836 entries at
    // code size 8. The 7680 noise pixels go past that point, so the stream has a clear code in the
    // middle. The gradient's sum wraps at 256, the size of its table.
    const std::vector<Case> cases = {
        // Long runs: codes that name the entry being made, code widths up to 12 bits.
        {"one colour", 200, 100, 2, 2, [](int, int) { return uint8_t(1); }},
        {"gradient", 256, 40, 256, 8, [](int x, int y) { return uint8_t(x + y); }},
        // Noise fills the table: clear codes and full-width codes.
        {"noise", 96, 80, 256, 8, [&](int x, int y) { return noise[size_t(y * 96 + x)]; }},
        {"four colours", 33, 17, 4, 2, [](int x, int y) { return uint8_t((x / 3 + y) & 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        // The colours go into the local table and there is no global one, so the reader has to
        // take them from behind the image descriptor.
        spec.localTable = Ramp(c.colors);
        spec.minimumCodeSize = c.codeSize;
        std::vector<uint32_t> expected;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                spec.indexes.push_back(c.index(x, y));
                expected.push_back(Opaque(spec.localTable[c.index(x, y)]));
            }
        }
        Decoded decoded = Decode(ImageLib::DecodeGif, MakeGif(spec));
        ASSERT_NE(decoded.image, nullptr) << decoded.log;
        EXPECT_EQ(decoded.log, "");
        EXPECT_EQ(DecodedPixels(*decoded.image), expected);
    }
}

TEST(ImageLibGif, ExtensionsAndOddIndexesAreHandledSafely)
{
    Bytes multiBlockComment = {'!', 0xFE};
    // 600 bytes in blocks of 200 make three sub-blocks and the empty one, so the reader must
    // follow the chain to its end and not stop after the first block.
    PutSubBlocks(multiBlockComment, Bytes(600, 'c'), 200);
    Bytes netscape = {'!', 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    // The block has 2 data bytes where a graphic control has 4. Its flag byte announces a
    // transparent index, but the index itself is absent, so index 0 must stay opaque.
    Bytes shortControl = {'!', 0xF9, 2, 1, 0, 0};
    // Sub-blocks of 3 and 1 bytes and the empty one, then 0x00 and 0x42, which start no block; the
    // reader has to pass over them to reach the image descriptor.
    Bytes unknownLabel = {'!', 0x01, 3, 'a', 'b', 'c', 1, 'd', 0, 0x00, 0x42};

    struct Case
    {
        const char* name;
        std::vector<uint32_t> global;
        std::vector<uint32_t> local;
        Bytes before;
        std::vector<uint32_t> expected; // for indexes 0, 1, 2, 3
    };
    const auto t = Ramp(4);
    // An index without a table entry gives 0, so a GIF with no table at all still loads, fully
    // transparent and without a warning. Ramp(2) has the same first two colours as t, which is why
    // t serves for the expected values.
    const std::vector<Case> cases = {
        {"multi-block comment",
         t,
         {},
         multiBlockComment,
         {Opaque(t[0]), Opaque(t[1]), Opaque(t[2]), Opaque(t[3])}},
        {"looping block", t, {}, netscape, {Opaque(t[0]), Opaque(t[1]), Opaque(t[2]), Opaque(t[3])}},
        {"short graphic control names nothing",
         t,
         {},
         shortControl,
         {Opaque(t[0]), Opaque(t[1]), Opaque(t[2]), Opaque(t[3])}},
        {"unknown extension and stray bytes",
         t,
         {},
         unknownLabel,
         {Opaque(t[0]), Opaque(t[1]), Opaque(t[2]), Opaque(t[3])}},
        {"indexes beyond the table", Ramp(2), {}, {}, {Opaque(t[0]), Opaque(t[1]), 0, 0}},
        {"no colour table", {}, {}, {}, {0, 0, 0, 0}},
        {"local table wins",
         Ramp(4),
         {0x111111, 0x222222, 0x333333, 0x444444},
         {},
         {0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifSpec spec;
        spec.width = 4;
        spec.globalTable = c.global;
        spec.localTable = c.local;
        spec.beforeImage = c.before;
        spec.indexes = {0, 1, 2, 3};
        Decoded decoded = Decode(ImageLib::DecodeGif, MakeGif(spec));
        ASSERT_NE(decoded.image, nullptr) << decoded.log;
        EXPECT_EQ(decoded.log, "");
        EXPECT_EQ(DecodedPixels(*decoded.image), c.expected);
    }
}

TEST(ImageLibGif, DataThatStopsEarlyLeavesTheRestTransparent)
{
    GifSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.globalTable = Ramp(4);
    spec.indexes.assign(16, 3);
    // Flat codes keep the width at 3 bits for code size 2, so the cut can be worked out by hand:
    // two bytes hold five codes, clear (4), 3, 3, clear, 3, which makes three pixels of the
    // sixteen.
    spec.flatCodes = true;
    spec.minimumCodeSize = 2;
    Bytes gif = MakeGif(spec);
    // Header 13 + table 12 + descriptor 10 + code size 1: the first sub-block's length byte.
    const size_t lengthAt = 13 + 12 + 10 + 1;
    // The block must be longer than what is kept, or shortening it would cut nothing.
    ASSERT_GT(gif[lengthAt], 2);
    // Keep two bytes of codes: the clear code and the first few pixels.
    gif[lengthAt] = 2;
    // The zero goes right after the length byte and the two kept bytes, where the reader expects
    // the next length, so it ends the image data there.
    gif.insert(gif.begin() + long(lengthAt + 3), 0);
    Decoded decoded = Decode(ImageLib::DecodeGif, gif);
    ASSERT_NE(decoded.image, nullptr) << decoded.log;
    std::vector<uint32_t> pixels = DecodedPixels(*decoded.image);
    EXPECT_EQ(pixels[0], Opaque(spec.globalTable[3]));
    EXPECT_EQ(pixels[15], 0u);
}

TEST(ImageLibGif, RefusesWhatIsNoImage)
{
    GifSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.globalTable = Ramp(2);
    spec.indexes = {0, 1, 1, 0};
    const Bytes good = MakeGif(spec);
    // MakeGif writes the size as given. For 0 and 12 the codes themselves use 8 bits, for 9 they
    // really use 9; all three must be refused, since index codes in a GIF have at most 8 bits.
    auto withCodeSize = [&](int size) {
        GifSpec s = spec;
        s.minimumCodeSize = size;
        Bytes b = MakeGif(s);
        return b;
    };
    auto withSize = [&](int width, int height) {
        GifSpec s = spec;
        Bytes b = MakeGif(s);
        // Points at the width in the image descriptor, not at the one in the screen descriptor,
        // which keeps its valid 2 x 2. The 6 is the table of two colours.
        size_t at = 13 + 6 + 1 + 4; // header, table, ',' and left/top
        b[at] = uint8_t(width);
        b[at + 1] = uint8_t(width >> 8);
        b[at + 2] = uint8_t(height);
        b[at + 3] = uint8_t(height >> 8);
        return b;
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // The first 19 bytes are the header and the colour table, so the bytes added after them are
    // read as the next block. The comment announces 9 bytes and has one.
    const std::vector<Case> cases = {
        {"wrong signature", Bytes{'G', 'I', 'F', '9', '0', 'a', 1, 0}, "not a GIF"},
        {"trailer before any image", Bytes(good.begin(), good.begin() + 19) + Bytes{';'}, "no image"},
        {"cut inside the colour table", Bytes(good.begin(), good.begin() + 15), "colour table"},
        {"cut inside a comment", Bytes(good.begin(), good.begin() + 19) + Bytes{'!', 0xFE, 9, 'x'},
         "extension"},
        {"code size 0", withCodeSize(0), "code size 0"},
        {"code size 9", withCodeSize(9), "code size 9"},
        {"code size 12", withCodeSize(12), "code size 12"},
        {"width 0", withSize(0, 2), "refused"},
        {"height 0", withSize(2, 0), "refused"},
        {"wider than 16384", withSize(16385, 1), "refused"},
        {"more than 2^26 pixels", withSize(0xFFFF, 0xFFFF), "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(Decode(ImageLib::DecodeGif, c.bytes, "bad.gif"), "bad.gif", c.reason);
    }
}

// ---- TGA -------------------------------------------------------------------------------------

TEST(ImageLibTga, ReadsTopLeftArgbAfterTheIdFieldAndColourMap)
{
    // The alphas include 0x00 and 0x12, so a reader that forces pixels opaque, or clears the
    // colour of transparent ones, would be noticed.
    const std::vector<uint32_t> pixels = {0x80102030, 0xFF405060, 0x00708090, 0x12345678};
    struct Case
    {
        const char* name;
        Bytes id;
        int colorMapLength;
    };
    // The ID field and the colour map, 3 bytes an entry, lie between the 18-byte header and the
    // pixels and must be skipped. With both, the pixels start at 18 + 1 + 6 = 25.
    const Case cases[] = {
        {"plain", {}, 0},
        {"with an ID field", {'h', 'e', 'l', 'l', 'o'}, 0},
        {"with a colour map", {}, 3},
        {"with both", {'x'}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgaSpec spec;
        spec.id = c.id;
        spec.colorMapLength = c.colorMapLength;
        spec.pixels = pixels;
        Decoded decoded = Decode(ImageLib::DecodeTga, MakeTga(spec));
        ASSERT_NE(decoded.image, nullptr) << decoded.log;
        EXPECT_EQ(decoded.log, "");
        EXPECT_EQ(decoded.image->mWidth, 2);
        EXPECT_EQ(decoded.image->mHeight, 2);
        EXPECT_EQ(DecodedPixels(*decoded.image), pixels);
    }
}

TEST(ImageLibTga, RefusesOtherLayoutsAndShortFiles)
{
    // Starts from a valid 2 x 2 file with four pixels and changes one thing; called with no change
    // it gives the good file that the cut cases shorten.
    auto make = [](std::function<void(TgaSpec&)> change) {
        TgaSpec spec;
        spec.pixels = {1, 2, 3, 4};
        change(spec);
        return MakeTga(spec);
    };
    const Bytes good = make([](TgaSpec&) {});
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // Where a layout is refused, the reason must contain the offending value. Descriptor 0x08 has
    // the 8 alpha bits of the default 0x28 but lacks the 0x20 bit for a top-left origin.
    const std::vector<Case> cases = {
        {"24 bits", make([](TgaSpec& s) { s.depth = 24; }), "24 bits"},
        {"bottom-left origin", make([](TgaSpec& s) { s.descriptor = 0x08; }), "0x08"},
        {"run-length coded", make([](TgaSpec& s) { s.imageType = 10; }), "image type 10"},
        {"width 0", make([](TgaSpec& s) { s.width = 0; }), "refused"},
        {"height 0", make([](TgaSpec& s) { s.height = 0; }), "refused"},
        {"wider than 16384", make([](TgaSpec& s) { s.width = 16385; }), "refused"},
        {"more than 2^26 pixels", make([](TgaSpec& s) { s.width = s.height = 0xFFFF; }), "refused"},
        {"header cut short", Bytes(good.begin(), good.begin() + 17), "header"},
        {"one pixel short", Bytes(good.begin(), good.end() - 1), "too short"},
        {"colour map past the end", make([](TgaSpec& s) {
             s.colorMapLength = 0xFFFF;
             s.pixels.clear();
         }),
         "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(Decode(ImageLib::DecodeTga, c.bytes, "bad.tga"), "bad.tga", c.reason);
    }
}

// Small files that announce huge pictures: each is refused from its header and its length,
// before the memory of its pixels is taken or a read of that size is asked for. Once, an
// 18-byte header of 3326 x 16129 pixels took 214 MB and ten seconds before the read came up
// short.
TEST(ImageLibTga, SmallFilesAnnouncingHugePicturesAreRefusedBeforeTheirMemory)
{
    // Remembers the largest read asked for.
    class CountingSource : public ImageLib::MemoryImageSource
    {
    public:
        using MemoryImageSource::MemoryImageSource;
        // Notes the size asked for before reading, so a request beyond the end of the data counts
        // in full even though it comes up short.
        size_t Read(void* destination, size_t size) override
        {
            largest = std::max(largest, size);
            return MemoryImageSource::Read(destination, size);
        }
        size_t largest = 0;
    };
    // The pixel count is given apart from width and height, so a header can announce far more than
    // the file holds.
    auto make = [](int width, int height, Bytes id, int colorMapLength, size_t pixels) {
        TgaSpec spec;
        spec.width = width;
        spec.height = height;
        spec.id = std::move(id);
        spec.colorMapLength = colorMapLength;
        spec.pixels.assign(pixels, 0xFF102030);
        return MakeTga(spec);
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    // The sizes keep within the side and area limits, 16384 x 4096 being exactly 2^26 pixels, so
    // it is the length of the file that refuses them. The last case lacks only 4 of its 34 bytes,
    // which shows that the comparison is exact.
    const Case cases[] = {
        {"3326 x 16129, the header alone", Bytes{0x00, 0x54, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                                                 0x00, 0x00, 0x00, 0xFE, 0x0C, 0x01, 0x3F, 0x20, 0x28}},
        {"16384 x 4096 with 100 pixels", make(16384, 4096, {}, 0, 100)},
        {"8192 x 8192 behind an ID field and a colour map", make(8192, 8192, Bytes(200, 'x'), 100, 0)},
        {"2 x 2 one pixel short", make(2, 2, {}, 0, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1024u);
        CountingSource source(c.bytes.data(), c.bytes.size());
        testing::internal::CaptureStderr();
        const ImageLib::ImagePtr image = ImageLib::DecodeTgaFrom(source, "big.tga");
        const std::string log = testing::internal::GetCapturedStderr();
        // Only the log goes through ExpectRefused, with a null image in its place; the image
        // really returned is checked on the next line.
        ExpectRefused({nullptr, log}, "big.tga", "too short");
        EXPECT_EQ(image, nullptr);
        // No single read may ask for more than the whole file. A reader that trusted the header
        // would ask for about 214 MB in the first case.
        EXPECT_LE(source.largest, c.bytes.size());
    }
}

TEST(ImageLibImage, SizeLimitsAreInclusive)
{
    struct Case
    {
        int width, height;
        bool allowed;
    };
    // Both limits are tried at the last allowed value and one step beyond: 16384 x 4096 and 8192 x
    // 8192 are exactly 2^26 pixels, and one more row or column is too much.
    const Case cases[] = {
        {1, 1, true},       {16384, 1, true},  {1, 16384, true},     {16384, 4096, true},
        {8192, 8192, true}, {0, 1, false},     {1, 0, false},        {-1, 5, false},
        {16385, 1, false},  {1, 16385, false}, {16384, 4097, false}, {8193, 8192, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageLib::Image::IsSizeAllowed(c.width, c.height), c.allowed)
            << c.width << " x " << c.height;
    }
    ImageLib::Image image;
    // A refused size must leave the image without an array, and the same object can still be
    // allocated afterwards.
    EXPECT_FALSE(image.Allocate(0, 3));
    EXPECT_EQ(image.GetBits(), nullptr);
    ASSERT_TRUE(image.Allocate(3, 2));
    // Allocation clears the pixels, so whatever a reader does not write stays transparent, as the
    // GIF that stops early relies on.
    EXPECT_EQ(DecodedPixels(image), std::vector<uint32_t>(6, 0));
}

TEST(ImageLibImage, ReleaseBitsHandsOverTheArrayWithItsSpareWord)
{
    ImageLib::Image image;
    EXPECT_EQ(image.ReleaseBits(), nullptr);
    ASSERT_TRUE(image.Allocate(3, 2));
    image.GetBits()[5] = 0xFF123456;
    // The address is kept to show that the array itself changes hands and is not copied.
    const uint32_t* array = image.GetBits();
    std::unique_ptr<uint32_t[]> taken = image.ReleaseBits();
    // From here on the unique_ptr owns the array and frees it. The image must then report no bits
    // and zero sizes, so nothing can walk the array through it.
    ASSERT_EQ(taken.get(), array);
    EXPECT_EQ(taken[5], 0xFF123456u);
    taken[6] = 0x4BEEFADE; // the spare word is there to be written
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.PixelCount(), 0u);
}

} // namespace
