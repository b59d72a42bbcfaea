/*
 * Checks a bit stream that appends at a write position and consumes from a separate read position,
 * so one Buffer can be filled and then read back. Values are packed from the lowest bit of each
 * byte upwards without any type marks, which means reads must repeat the order and widths of the
 * writes. Some tests compare the packed bytes through the Bytes helper, others read the values
 * back. The rest pin down what happens at the end of the data, after SetData and Clear, and on
 * copies.
 */
#include "engine/core/Buffer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto {
namespace {

// Includes the last byte even when only some of its bits were written. A null data pointer becomes
// an empty vector, so new and cleared buffers can be compared too.
std::vector<uint8_t> Bytes(const Buffer& b)
{
    const uint8_t* data = b.GetData();
    return data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + b.GetDataLength());
}

TEST(Buffer, NewBufferIsEmpty)
{
    Buffer b;
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetDataLength(), 0u);
    EXPECT_TRUE(b.AtEnd());
    EXPECT_EQ(b.ReadByte(), 0);
    // Sign extension needs a bit to copy; with none read the result is plain 0.
    EXPECT_EQ(b.ReadBits(7, true), 0u);
    EXPECT_EQ(b.ReadLong(), 0u);
    EXPECT_EQ(b.ReadString(), "");
    EXPECT_EQ(b.GetReadPosition(), 0);
}

TEST(Buffer, WritesLeastSignificantBitFirst)
{
    struct Case
    {
        std::string name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*write)(Buffer&);
        std::vector<uint8_t> expected;
        int64_t sizeInBits;
    };
    const std::vector<Case> cases = {
        {"bits then a byte straddling the boundary",
         [](Buffer& b) {
             // 5 fills bits 0 to 2 and the low five bits of 0xFF fill the rest, giving 0xF8 | 5 =
             // 0xFD. The other three bits land in the next byte as 0x07.
             b.WriteBits(5, 3);
             b.WriteByte(0xFF);
         },
         {0xFD, 0x07},
         11},
        {"short is little-endian", [](Buffer& b) { b.WriteShort(0x1234); }, {0x34, 0x12}, 16},
        {"long is little-endian", [](Buffer& b) { b.WriteLong(0x01020304); }, {0x04, 0x03, 0x02, 0x01}, 32},
        {"bool is a whole byte", [](Buffer& b) { b.WriteBool(true); }, {0x01}, 8},
        {"bool after one bit spans two bytes",
         [](Buffer& b) {
             // The bool is the byte 0x01 moved up by one bit: 0x02 | 1 = 0x03, with its top bit, a
             // zero, in the second byte.
             b.WriteBits(1, 1);
             b.WriteBool(true);
         },
         {0x03, 0x00},
         9},
        {"empty string is two zero bytes", [](Buffer& b) { b.WriteString(""); }, {0x00, 0x00}, 16},
        {"string is a length then the bytes",
         [](Buffer& b) { b.WriteString("Hi"); },
         {0x02, 0x00, 'H', 'i'},
         32},
        {"only the low bits of a value are written",
         [](Buffer& b) {
             // Only the 2 of 0xFFFFFFF2 fits in four bits. The four zeros after it complete the
             // byte, so the result is 0x02 and not 0xF2.
             b.WriteBits(0xFFFFFFF2, 4);
             b.WriteBits(0, 4);
         },
         {0x02},
         8},
        {"32 bits at an odd offset",
         [](Buffer& b) {
             // The value moves up by one hex digit, 0xA1B2C3D40, and is then stored lowest byte
             // first.
             b.WriteBits(0, 4);
             b.WriteBits(0xA1B2C3D4, 32);
         },
         {0x40, 0x3D, 0x2C, 0x1B, 0x0A},
         36},
        {"bytes at an odd offset",
         [](Buffer& b) {
             // Taken together the two bytes are 0x0180; moved up by one bit with the leading 1
             // below, they become 0x0301.
             b.WriteBits(1, 1);
             const uint8_t bytes[] = {0x80, 0x01};
             b.WriteBytes(bytes, 2);
         },
         {0x01, 0x03, 0x00},
         17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b;
        c.write(b);
        EXPECT_EQ(Bytes(b), c.expected);
        // The size counts bits and is not rounded up to whole bytes: the first case has 11 bits in
        // two bytes.
        EXPECT_EQ(b.GetSizeInBits(), c.sizeInBits);
        EXPECT_EQ(b.GetWritePosition(), c.sizeInBits);
    }
}

TEST(Buffer, ReadByteAtTheEndReturnsZeroAndStays)
{
    Buffer b;
    b.WriteBits(5, 3);
    b.WriteByte(0xFF);
    EXPECT_EQ(b.GetDataLength(), 2u);
    EXPECT_EQ(b.ReadBits(3, false), 5u);
    EXPECT_EQ(b.ReadByte(), 0xFF);
    EXPECT_EQ(b.GetReadPosition(), 11);
    // AtEnd goes by the 11 bits written, while ReadBits can still take the five unused bits of the
    // second byte. ReadByte needs eight, so it gives 0 and does not move.
    EXPECT_TRUE(b.AtEnd());
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.GetReadPosition(), 11);
    // The bits left in the last byte are zeros.
    EXPECT_EQ(b.ReadBits(5, false), 0u);
    EXPECT_EQ(b.GetReadPosition(), 16);
}

TEST(Buffer, ReadByteNeedsBothBytesOfAStraddle)
{
    Buffer b;
    const uint8_t one = 0xAB;
    b.SetData(&one, 1);
    // Moves the next byte to bits 1 to 8. Bit 8 does not exist, and ReadByte takes a whole byte or
    // nothing.
    b.ReadBits(1, false);
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.GetReadPosition(), 1);
    // ReadBits still takes what is there.
    EXPECT_EQ(b.ReadBits(8, false), 0xABu >> 1);
    // Seven bits were left, so a request for eight returned 0x55 and moved by only seven.
    EXPECT_EQ(b.GetReadPosition(), 8);
}

TEST(Buffer, ReadBitsSignExtension)
{
    struct Case
    {
        uint32_t written;
        int count;
        bool signExtend;
        uint32_t expected;
    };
    // The last bit read is copied into all the bits above the count: 0x8000 in 16 bits becomes
    // 0xFFFF8000, while 0x7FFF has a clear top bit and stays as it is.
    const Case cases[] = {
        {5, 3, true, 0xFFFFFFFDu},            // bits 1, 0, 1: -3
        {1, 3, true, 1u},                     // bits 1, 0, 0
        {5, 3, false, 5u},                    //
        {1, 1, true, 0xFFFFFFFFu},            // a single 1 bit is -1
        {0x7FFF, 16, true, 0x7FFFu},          //
        {0x8000, 16, true, 0xFFFF8000u},      //
        {0x80000000u, 32, true, 0x80000000u}, // 32 bits are never extended
        {0xFFFFFFFFu, 32, false, 0xFFFFFFFFu},
        {0, 0, true, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " in " << c.count << (c.signExtend ? " signed" : ""));
        Buffer b;
        b.WriteBits(c.written, c.count);
        EXPECT_EQ(b.ReadBits(c.count, c.signExtend), c.expected);
        EXPECT_TRUE(b.AtEnd());
    }
}

TEST(Buffer, ReadBitsStopsEarlyAtTheEndOfTheData)
{
    Buffer b;
    const uint8_t one = 0xFF;
    b.SetData(&one, 1);
    // Only eight of the twelve bits exist. They stay at the low end of the result, and the
    // position moves by eight.
    EXPECT_EQ(b.ReadBits(12, false), 0xFFu);
    EXPECT_EQ(b.GetReadPosition(), 8);
    b.RewindRead();
    // The last bit read was 1: bits from 12 up are set, the unread ones stay 0.
    EXPECT_EQ(b.ReadBits(12, true), 0xFFFFF0FFu);
}

// Every kind of value survives a round trip whatever bit offset it starts at.
TEST(Buffer, RoundTripAtEveryBitOffset)
{
    const std::string text = "Zavette \xE9t\xE9";
    const uint8_t raw[] = {0x00, 0xFF, 0x5A, 0xA5, 0x80};
    for (int offset = 0; offset < 8; ++offset) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        Buffer b;
        // Shifts everything that follows by offset bits; at offset 0 it writes nothing.
        b.WriteBits(0x55, offset);
        b.WriteByte(0xC3);
        b.WriteBits(0x1ABCDEF, 25);
        b.WriteBool(true);
        b.WriteBool(false);
        b.WriteBits(0, 1);
        b.WriteShort(0xBEEF);
        b.WriteBits(0x15, 5);
        b.WriteLong(0xDEADBEEF);
        b.WriteString(text);
        b.WriteBits(0xFFFFFFFF, 32);
        b.WriteBytes(raw, sizeof(raw));
        b.WriteString("");
        b.WriteBits(3, 2);

        // The terms follow the writes above, so a new write needs a term here and a read below.
        // Each string carries a 16-bit length, which is why the empty one adds 16. The sum is 297
        // + offset, or 38 bytes after rounding up.
        const int64_t bits =
            offset + 8 + 25 + 8 + 8 + 1 + 16 + 5 + 32 + (16 + 8 * int64_t(text.size())) + 32 + 8 * 5 + 16 + 2;
        EXPECT_EQ(b.GetSizeInBits(), bits);
        EXPECT_EQ(b.GetDataLength(), size_t((bits + 7) / 8));

        // WriteBits kept only the low bits of 0x55: at offset 3 the mask is 7 and the value 5.
        EXPECT_EQ(b.ReadBits(offset, false), 0x55u & ((1u << offset) - 1));
        EXPECT_EQ(b.ReadByte(), 0xC3);
        EXPECT_EQ(b.ReadBits(25, false), 0x1ABCDEFu);
        EXPECT_TRUE(b.ReadBool());
        EXPECT_FALSE(b.ReadBool());
        EXPECT_EQ(b.ReadBits(1, false), 0u);
        EXPECT_EQ(b.ReadShort(), 0xBEEF);
        // 0x15 is 10101 in five bits; its top bit is set, so the signed read fills everything
        // above with ones.
        EXPECT_EQ(b.ReadBits(5, true), 0xFFFFFFF5u);
        EXPECT_EQ(b.ReadLong(), 0xDEADBEEFu);
        EXPECT_EQ(b.ReadString(), text);
        EXPECT_EQ(b.ReadBits(32, true), 0xFFFFFFFFu);
        uint8_t back[sizeof(raw)] = {};
        b.ReadBytes(back, sizeof(back));
        EXPECT_EQ(std::vector<uint8_t>(back, back + sizeof(back)),
                  std::vector<uint8_t>(raw, raw + sizeof(raw)));
        EXPECT_EQ(b.ReadString(), "");
        EXPECT_FALSE(b.AtEnd());
        EXPECT_EQ(b.ReadBits(2, false), 3u);
        EXPECT_TRUE(b.AtEnd());

        // Rewinding moves only the read position, and the data can be read again from the start.
        b.RewindRead();
        EXPECT_EQ(b.GetReadPosition(), 0);
        b.ReadBits(offset, false);
        EXPECT_EQ(b.ReadByte(), 0xC3);
    }
}

TEST(Buffer, ReadStringLengths)
{
    struct Case
    {
        std::string name;
        std::vector<uint8_t> data;
        std::string expected;
    };
    // The length is a signed 16-bit value, so 0xFFFF is -1. When just the byte 0x05 is there, the
    // missing high byte counts as zero and five zero characters follow. Expected strings with
    // zeros need an explicit size, since a plain literal would end at the first one.
    const std::vector<Case> cases = {
        {"negative length gives the empty string", {0xFF, 0xFF, 'a'}, ""},
        {"zero length", {0x00, 0x00, 'a'}, ""},
        {"length past the end fills with zeros", {0x03, 0x00, 'a'}, std::string("a\0\0", 3)},
        {"length cut short", {0x05}, std::string("\0\0\0\0\0", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b;
        b.SetData(c.data.data(), c.data.size());
        EXPECT_EQ(b.ReadString(), c.expected);
    }
}

TEST(Buffer, OverlongStringIsCutSoTheStreamStaysReadable)
{
    const std::string longText(40000, 'x');
    Buffer b;
    b.WriteString(longText);
    b.WriteLong(0x12345678);
    // 32767 is the largest signed 16-bit length; 40000 would read back as -25536 and give an empty
    // string. The long after it is found only if the stored length matches the bytes written.
    EXPECT_EQ(b.ReadString(), std::string(32767, 'x'));
    EXPECT_EQ(b.ReadLong(), 0x12345678u);
    EXPECT_TRUE(b.AtEnd());

    Buffer exact;
    exact.WriteString(std::string(32767, 'y'));
    EXPECT_EQ(exact.ReadString(), std::string(32767, 'y'));
}

TEST(Buffer, SetDataKeepsPositionsAndClearResets)
{
    Buffer b;
    const uint8_t first[] = {1, 2, 3, 4};
    b.SetData(first, sizeof(first));
    EXPECT_EQ(b.GetDataLength(), 4u);
    EXPECT_EQ(b.ReadShort(), 0x0201);

    const uint8_t second[] = {9, 8, 7, 6, 5, 4};
    b.SetData(second, sizeof(second));
    // The read position carries over from the first data, so the next read skips 9 and 8 and takes
    // 7, 6, 5, 4, lowest byte first.
    EXPECT_EQ(b.GetReadPosition(), 16);
    EXPECT_EQ(b.ReadLong(), 0x04050607u);
    EXPECT_TRUE(b.AtEnd());
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>(second, second + sizeof(second)));

    b.Clear();
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetDataLength(), 0u);
    EXPECT_EQ(b.GetReadPosition(), 0);
    EXPECT_EQ(b.GetWritePosition(), 0);
    EXPECT_TRUE(b.AtEnd());
    // Lands at bit 0, because Clear has reset the write position as well.
    b.WriteByte(0x42);
    EXPECT_EQ(Bytes(b), std::vector<uint8_t>{0x42});
}

// Writing after SetData is not a supported use, but it must stay inside the data.
TEST(Buffer, WritingAfterSetDataStaysInBounds)
{
    Buffer b;
    b.WriteBits(0, 13);
    const uint8_t one = 0xAA;
    // Leaves the write position at bit 13, already past the eight bits of the new data. The
    // contents are not checked afterwards, only the position and that the storage covers all 63
    // bits.
    b.SetData(&one, 1);
    b.WriteByte(0xFF);
    b.WriteBits(0x3FF, 10);
    b.WriteLong(1);
    EXPECT_EQ(b.GetWritePosition(), 13 + 8 + 10 + 32);
    EXPECT_GE(b.GetDataLength(), size_t((13 + 8 + 10 + 32 + 7) / 8));
}

TEST(Buffer, CopiesAreIndependent)
{
    Buffer a;
    a.WriteLong(7);
    // The copy takes over the write position too, so its next byte is the fifth, while the
    // original keeps its four.
    Buffer b = a;
    b.WriteByte(1);
    EXPECT_EQ(a.GetDataLength(), 4u);
    EXPECT_EQ(b.GetDataLength(), 5u);
    EXPECT_EQ(b.ReadLong(), 7u);
}

} // namespace
} // namespace Kesto
