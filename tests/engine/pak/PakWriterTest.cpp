/*
 * Checks the bytes that BuildPakArchive produces, the name length it accepts and the decoding that
 * reading depends on. Archives are built in memory and decoded with PakDecodeCopy, so no files are
 * involved. That function is itself compared with a plain byte-by-byte XOR.
 */
#include "engine/pak/PakWriter.h"

#include "engine/pak/PakFormat.h"

#include <gtest/gtest.h>
#include <string>

using namespace Kesto;

namespace {

TEST(PakWriter, StoresEveryByteEncoded)
{
    auto bytes = BuildPakArchive({{"a\\b.txt", 0x0102030405060708ull, {'h', 'i'}}});
    ASSERT_TRUE(bytes.has_value());
    std::vector<uint8_t> decoded(bytes->size());
    PakDecodeCopy(decoded.data(), bytes->data(), bytes->size());
    // The name a\b.txt has 7 bytes, hence the 7 before it. Size and file time are stored lowest
    // byte first, and the data follows the end marker.
    const std::vector<uint8_t> expected = {0xC0, 0x4A, 0xC0, 0xBA, 0,   0,   0,   0,        // magic, version
                                           0,    7,    'a',  '\\', 'b', '.', 't', 'x', 't', // flags, name
                                           2,    0,    0,    0,    8,   7,   6,   5,   4,
                                           3,    2,    1,    // size, file time
                                           0x80, 'h',  'i'}; // end marker, data
    EXPECT_EQ(decoded, expected);
    EXPECT_NE(*bytes, expected);
}

TEST(PakWriter, RefusesNamesTheFormatCannotHold)
{
    std::string error;
    // The length is stored in one byte, so 255 is the largest that fits; 256 would wrap to 0.
    EXPECT_TRUE(BuildPakArchive({{std::string(255, 'n'), 0, {}}}, &error).has_value());
    EXPECT_FALSE(BuildPakArchive({{std::string(256, 'n'), 0, {}}}, &error).has_value());
    EXPECT_NE(error.find("255"), std::string::npos);
}

TEST(PakWriter, DecodeCopyMatchesBytewiseXorAtEveryLength)
{
    std::vector<uint8_t> source(100);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t length = 0; length <= source.size(); ++length) {
        // Odd starts make the source unaligned, and the output begins at offset 1. At length 100
        // only start 0 fits.
        for (size_t start : {0u, 1u, 3u}) {
            if (start + length > source.size())
                continue;
            // The extra byte at either end reveals writes outside the requested range.
            std::vector<uint8_t> out(length + 2, 0xEE);
            PakDecodeCopy(out.data() + 1, source.data() + start, length);
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ(out[i + 1], source[start + i] ^ kPakKeyByte) << length << " " << i;
            ASSERT_EQ(out.front(), 0xEE);
            ASSERT_EQ(out.back(), 0xEE);
        }
    }
}

} // namespace
