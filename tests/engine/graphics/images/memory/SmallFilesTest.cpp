// Every image reader on inputs under 1 KB that announce large pictures (the files the fuzzers
// found, and their kin): none takes more than 64 MB. Once a 29-byte GIF of 9747 x 5177 cleared
// 192 MB before reading any data, a 627-byte JPEG of 8192 x 8192 with no image data took 453 MB,
// and a 228-byte JPEG-2000 file of 63,744 layers took 300 MB and seconds. The meter counts every heap byte of
// the process, libjpeg's pools included.
#include "AllocationMeter.h"
#include "engine/graphics/ImageLib.h"
#include "tests/engine/graphics/images/ImageFixtures.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ImageFixtures::Bytes;

namespace {

using Decoder = ImageLib::ImagePtr (*)(const uint8_t*, size_t, const std::string&);

constexpr int64_t kMaxAdded = int64_t(64) << 20;

void PutLittle16(Bytes& out, int value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutBig16(Bytes& out, int value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// A GIF of the given size whose data is `dataBytes` bytes of LZW codes (clear codes and zeros),
// with a global colour table of `tableEntries` (0: none) and a graphic control block when asked.
Bytes Gif(int width, int height, int tableEntries, bool control, size_t dataBytes, bool interlaced = false)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLittle16(out, width);
    PutLittle16(out, height);
    int bits = 0;
    while (tableEntries > 0 && (2 << bits) < tableEntries)
        ++bits;
    out.insert(out.end(), {uint8_t(tableEntries > 0 ? 0x80 | bits : 0), 0, 0});
    if (tableEntries > 0)
        for (int i = 0; i < (2 << bits) * 3; ++i)
            out.push_back(uint8_t(i));
    if (control)
        out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, 0, 0});
    out.push_back(',');
    PutLittle16(out, 0);
    PutLittle16(out, 0);
    PutLittle16(out, width);
    PutLittle16(out, height);
    out.push_back(interlaced ? 0x40 : 0);
    out.push_back(2); // LZW minimum code size
    while (dataBytes > 0) {
        const size_t block = std::min<size_t>(dataBytes, 255);
        out.push_back(uint8_t(block));
        for (size_t i = 0; i < block; ++i)
            out.push_back(0x44); // 3-bit codes: 4 (clear), 0, ...
        dataBytes -= block;
    }
    out.push_back(0);
    out.push_back(';');
    return out;
}

// A JPEG header of the given size with one-code Huffman tables and a start of scan, but no image
// data, padded with a comment to `size` bytes. Progressive files start with a DC scan.
Bytes Jpeg(int width, int height, int components, bool progressive, size_t size)
{
    Bytes out = {0xFF, 0xD8};
    out.insert(out.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    out.insert(out.end(), 64, 1);
    out.insert(out.end(), {0xFF, uint8_t(progressive ? 0xC2 : 0xC0)});
    PutBig16(out, 8 + 3 * components);
    out.push_back(8);
    PutBig16(out, height);
    PutBig16(out, width);
    out.push_back(uint8_t(components));
    for (int c = 1; c <= components; ++c)
        out.insert(out.end(), {uint8_t(c), 0x11, 0x00});
    // DC table 0 and AC table 0, each a single code of one bit (difference 0, end of block).
    out.insert(out.end(), {0xFF, 0xC4, 0x00, 38, 0x00, 1});
    out.insert(out.end(), 15, 0);
    out.push_back(0x00);
    out.insert(out.end(), {0x10, 1});
    out.insert(out.end(), 15, 0);
    out.push_back(0x00);
    const size_t sos = 2 + 2 + 1 + 2 * size_t(components) + 3;
    const size_t pad = size - out.size() - sos - 4;
    out.insert(out.end(), {0xFF, 0xFE});
    PutBig16(out, int(pad + 2));
    out.insert(out.end(), pad, 'x');
    out.insert(out.end(), {0xFF, 0xDA});
    PutBig16(out, int(2 + 1 + 2 * components + 3));
    out.push_back(uint8_t(components));
    for (int c = 1; c <= components; ++c)
        out.insert(out.end(), {uint8_t(c), 0x00});
    out.insert(out.end(), {0x00, uint8_t(progressive ? 0x00 : 0x3F), 0x00});
    return out;
}

Bytes Tga(int width, int height)
{
    ImageFixtures::TgaSpec spec;
    spec.width = width;
    spec.height = height;
    return ImageFixtures::MakeTga(spec);
}

Bytes Png(uint32_t width, uint32_t height)
{
    ImageFixtures::PngSpec spec;
    spec.width = 1;
    spec.height = 1;
    spec.rows = Bytes(4, 0x80);
    Bytes png = ImageFixtures::MakePng(spec);
    ImageFixtures::PatchPngSize(png, width, height);
    return png;
}

Bytes Fixture(const char* name)
{
    return ImageFixtures::ReadFile(std::filesystem::path(KESTO_TEST_FIXTURES) / "images" / "j2k" / name);
}

Bytes J2k(uint32_t width, uint32_t height)
{
    Bytes bytes =
        ImageFixtures::ReadFile(std::filesystem::path(KESTO_TEST_FIXTURES) / "images" / "j2k" / "grey.j2k");
    const uint8_t start[] = {0xFF, 0x4F, 0xFF, 0x51};
    const size_t at =
        size_t(std::search(bytes.begin(), bytes.end(), std::begin(start), std::end(start)) - bytes.begin()) +
        8;
    const uint32_t values[] = {width, height, 0, 0, width, height, 0, 0};
    for (size_t i = 0; i < 8 && at + 32 <= bytes.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[at + i * 4 + size_t(b)] = uint8_t(values[i] >> (24 - 8 * b));
    bytes.resize(std::min<size_t>(bytes.size(), 1000));
    return bytes;
}

TEST(ImageLib, SmallFilesTakeLittleMemory)
{
    struct Case
    {
        const char* name;
        Decoder decoder;
        Bytes bytes;
        size_t size; // the file's size as found (0: any under 1 KB)
    };
    const std::vector<Case> cases = {
        {"GIF 9747 x 5177, 29 bytes", ImageLib::DecodeGif, Gif(9747, 5177, 0, false, 2), 29},
        {"GIF 9747 x 5177 with table and control block, 293 bytes", ImageLib::DecodeGif,
         Gif(9747, 5177, 64, true, 66), 293},
        {"GIF 16384 x 4096, interlaced", ImageLib::DecodeGif, Gif(16384, 4096, 4, false, 200, true), 0},
        {"GIF 8000 x 8000, 1000 bytes of data", ImageLib::DecodeGif, Gif(8000, 8000, 2, false, 950), 0},
        {"JPEG 8192 x 8192 baseline, no image data", ImageLib::DecodeJpeg, Jpeg(8192, 8192, 3, false, 627),
         627},
        {"JPEG 8192 x 8192 progressive, no image data", ImageLib::DecodeJpeg, Jpeg(8192, 8192, 3, true, 627),
         627},
        {"JPEG 4096 x 16384 grey progressive", ImageLib::DecodeJpeg, Jpeg(4096, 16384, 1, true, 300), 0},
        {"JPEG 6000 x 6000 grey baseline", ImageLib::DecodeJpeg, Jpeg(6000, 6000, 1, false, 1000), 0},
        {"PNG 8000 x 8000", ImageLib::DecodePng, Png(8000, 8000), 0},
        {"TGA 3326 x 16129", ImageLib::DecodeTga, Tga(3326, 16129), 0},
        {"JPEG-2000 8192 x 8192", ImageLib::DecodeJpeg2000, J2k(8192, 8192), 0},
        // Found by the fuzzer: 1 x 7 pixels in 63,488 or 63,744 quality layers of 23 resolutions.
        {"JPEG-2000 of many layers, 228 bytes", ImageLib::DecodeJpeg2000,
         Fixture("many-layers-228-bytes.j2k"), 228},
        {"JPEG-2000 of many layers, 222 bytes", ImageLib::DecodeJpeg2000,
         Fixture("many-layers-222-bytes.j2k"), 222},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.size) {
            ASSERT_EQ(c.bytes.size(), c.size);
        }
        ASSERT_LT(c.bytes.size(), 1024u);
        testing::internal::CaptureStderr();
        AllocationMeter::Reset();
        ImageLib::ImagePtr image = c.decoder(c.bytes.data(), c.bytes.size(), "small.img");
        const int64_t added = AllocationMeter::PeakAdded();
        image.reset();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_LE(added, kMaxAdded) << log;
    }
}

// A JPEG-2000 file too short for the packets its coding style announces is refused from its
// header, before OpenJPEG builds the records of every layer (which took seconds on 228 bytes).
TEST(ImageLib, AJpeg2000FileTooShortForItsLayersIsRefusedFromItsHeader)
{
    const Bytes bytes = Fixture("many-layers-228-bytes.j2k");
    testing::internal::CaptureStderr();
    ImageLib::ImagePtr image = ImageLib::DecodeJpeg2000(bytes.data(), bytes.size(), "layers.j2k");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(image, nullptr);
    EXPECT_NE(log.find("announces 63744 layers of 23 resolutions"), std::string::npos) << log;
}

// The meter sees an allocation of the size the reader's pixels take.
TEST(ImageLib, TheMeterCountsAPictureOfKnownSize)
{
    const Bytes gif = Gif(1024, 1024, 2, false, 900);
    AllocationMeter::Reset();
    ImageLib::ImagePtr image = ImageLib::DecodeGif(gif.data(), gif.size(), "known.gif");
    ASSERT_NE(image, nullptr);
    EXPECT_GE(AllocationMeter::PeakAdded(), int64_t(1024) * 1024 * 4);
}

} // namespace
