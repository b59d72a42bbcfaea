#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kesto {

// A growable byte buffer written and read at bit positions. Stream bit n is the bit of value
// 2^(n mod 8) in byte n / 8; every value goes least significant bit first, so multi-byte values
// are little-endian and a value that starts inside a byte fills that byte's high bits first.
// Reads past the end give 0 bits and never fail.
class Buffer
{
public:
    Buffer() = default;
    virtual ~Buffer() = default;

    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
    Buffer(Buffer&&) = default;
    Buffer& operator=(Buffer&&) = default;

    void WriteByte(uint8_t value);
    // The count low bits of value (count at most 32).
    void WriteBits(uint32_t value, int count);
    // A whole byte, 1 or 0.
    void WriteBool(bool flag);
    void WriteShort(uint16_t value);
    void WriteLong(uint32_t value);
    // A 16-bit length, then the bytes. Only the first 32767 bytes of a longer text are written,
    // the most a reader takes back.
    void WriteString(const std::string& text);
    void WriteBytes(const void* bytes, size_t count);

    // The next 8 bits; 0 without moving when they are not all in the data.
    uint8_t ReadByte();
    // The next count bits (at most 32); stops early at the end of the data. With signExtend
    // set, a last bit of 1 is copied up to bit 31 (never for count 32).
    uint32_t ReadBits(int count, bool signExtend);
    bool ReadBool();
    uint16_t ReadShort();
    uint32_t ReadLong();
    // A 16-bit length taken as signed, then that many bytes; 0 or less gives "".
    std::string ReadString();
    void ReadBytes(void* destination, size_t count);

    void Clear();
    // Replaces the data with a copy of count bytes; the positions stay as they were.
    void SetData(const void* bytes, size_t count);
    void RewindRead() { mReadPosition = 0; }
    // Puts the read position back to a position taken earlier with GetReadPosition.
    void SetReadPosition(int64_t bit) { mReadPosition = bit < 0 ? 0 : bit; }

    // The first byte, or null while the data is empty.
    const uint8_t* GetData() const { return mData.empty() ? nullptr : mData.data(); }
    uint8_t* GetData() { return mData.empty() ? nullptr : mData.data(); }
    // The number of bytes that hold the written bits.
    size_t GetDataLength() const { return size_t((mSize + 7) / 8); }
    bool AtEnd() const { return mReadPosition >= mSize; }

    // Bit positions, for the recorder and for tests.
    int64_t GetReadPosition() const { return mReadPosition; }
    int64_t GetWritePosition() const { return mWritePosition; }
    int64_t GetSizeInBits() const { return mSize; }

private:
    // Makes room for the bits up to endBit, zero-filled, and raises the size to it.
    void ExtendTo(int64_t endBit);

    // Bit counts and positions are 64-bit so buffers of whole files cannot overflow them.
    std::vector<uint8_t> mData;
    int64_t mSize = 0;
    int64_t mReadPosition = 0;
    int64_t mWritePosition = 0;
};

} // namespace Kesto
