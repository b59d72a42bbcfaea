/*
 * Turns numbers, text and raw bytes into a stream of bits and back. Writers end in WriteByte or
 * WriteBits, which make room through ExtendTo before setting bits; readers end in ReadByte or
 * ReadBits and move a separate position. The stream holds no type marks, so values must be read in
 * the order and widths they were written.
 */
#include "engine/core/Buffer.h"

#include <algorithm>

namespace Kesto {

namespace {
constexpr size_t kMaxStringLength = 32767;
}

void Buffer::ExtendTo(int64_t endBit)
{
    // Rounds up to whole bytes: an end bit of 11 needs 2. New bytes must be zero because later
    // writes only OR their bits in.
    const size_t bytesNeeded = size_t((endBit + 7) / 8);
    if (mData.size() < bytesNeeded) {
        mData.resize(bytesNeeded, 0);
    }
    mSize = std::max(mSize, endBit);
}

void Buffer::WriteByte(uint8_t value)
{
    // Writes land at the write position (always the end of the written bits), OR-ed into a
    // partly filled last byte.
    const int64_t position = mWritePosition;
    ExtendTo(position + 8);
    const size_t index = size_t(position / 8);
    const int shift = int(position % 8);
    if (shift == 0) {
        mData[index] = value;
    } else {
        // At bit 3, 0xA5 puts 0x28 in the first byte and its top three bits, 5, in the next.
        mData[index] |= uint8_t(value << shift);
        mData[index + 1] |= uint8_t(value >> (8 - shift));
    }
    mWritePosition = position + 8;
}

void Buffer::WriteBits(uint32_t value, int count)
{
    if (count <= 0) {
        return;
    }
    ExtendTo(mWritePosition + count);
    for (int i = 0; i < count; ++i) {
        // Shifting a 32-bit value by 32 or more is undefined, so further bits stay 0.
        if (i < 32 && ((value >> i) & 1u) != 0) {
            mData[size_t(mWritePosition / 8)] |= uint8_t(1u << (mWritePosition % 8));
        }
        ++mWritePosition;
    }
}

void Buffer::WriteBool(bool flag)
{
    WriteByte(flag ? 1 : 0);
}

void Buffer::WriteShort(uint16_t value)
{
    WriteByte(uint8_t(value));
    WriteByte(uint8_t(value >> 8));
}

void Buffer::WriteLong(uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        WriteByte(uint8_t(value >> (8 * i)));
    }
}

void Buffer::WriteString(const std::string& text)
{
    // A reader takes the length as signed 16 bits; a longer length would make it read the
    // following data as text, so the text is cut where the length still reads back.
    const size_t length = std::min(text.size(), kMaxStringLength);
    WriteShort(uint16_t(length));
    WriteBytes(text.data(), length);
}

void Buffer::WriteBytes(const void* bytes, size_t count)
{
    const auto* source = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        WriteByte(source[i]);
    }
}

uint8_t Buffer::ReadByte()
{
    const int64_t position = mReadPosition;
    // (position + 7) / 8 is the last byte needed: byte 1 for position 8, but byte 2 for position
    // 9.
    if (size_t((position + 7) / 8) >= mData.size()) {
        return 0;
    }
    const size_t index = size_t(position / 8);
    const int shift = int(position % 8);
    uint8_t value = mData[index];
    if (shift != 0) {
        value = uint8_t((mData[index] >> shift) | (mData[index + 1] << (8 - shift)));
    }
    mReadPosition = position + 8;
    return value;
}

uint32_t Buffer::ReadBits(int count, bool signExtend)
{
    uint32_t result = 0;
    bool lastBit = false;
    for (int i = 0; i < count; ++i) {
        const size_t index = size_t(mReadPosition / 8);
        if (index >= mData.size()) {
            break;
        }
        lastBit = ((mData[index] >> (mReadPosition % 8)) & 1u) != 0;
        if (lastBit && i < 32) {
            result |= 1u << i;
        }
        ++mReadPosition;
    }
    // Three bits 101 read as 5 become 0xFFFFFFFD, which is -3. A shift by 32 would be undefined.
    if (signExtend && lastBit && count < 32) {
        result |= ~0u << count;
    }
    return result;
}

bool Buffer::ReadBool()
{
    return ReadByte() != 0;
}

uint16_t Buffer::ReadShort()
{
    // Two statements fix the order of the reads; within one expression it would be unspecified.
    const uint16_t low = ReadByte();
    const uint16_t high = ReadByte();
    return uint16_t(low | (high << 8));
}

uint32_t Buffer::ReadLong()
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= uint32_t(ReadByte()) << (8 * i);
    }
    return value;
}

std::string Buffer::ReadString()
{
    const int length = int16_t(ReadShort());
    if (length <= 0) {
        return std::string();
    }
    std::string text(size_t(length), '\0');
    // If the data ends early, the text keeps its full length, with zero bytes at the end.
    ReadBytes(text.data(), text.size());
    return text;
}

void Buffer::ReadBytes(void* destination, size_t count)
{
    auto* target = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < count; ++i) {
        target[i] = ReadByte();
    }
}

void Buffer::Clear()
{
    mData.clear();
    mSize = 0;
    mReadPosition = 0;
    mWritePosition = 0;
}

// A buffer already read from needs RewindRead or Clear first to read the new data from its start.
void Buffer::SetData(const void* bytes, size_t count)
{
    const auto* source = static_cast<const uint8_t*>(bytes);
    mData.assign(source, source + count);
    mSize = int64_t(count) * 8;
}

} // namespace Kesto
