/*
 * Packs input events and outside answers into a bit stream and unpacks them again in the same
 * order. Each writer puts a header through BeginLong or BeginShort and then its payload; on
 * playback ReadHeader decodes the header, the matching reader takes the payload, and TakeCommand
 * opens the way to the next header. Nothing in the stream marks where a payload ends, so a reader
 * that takes a different number of bits than its writer put shifts everything after it. Timing and
 * short mouse moves are relative, so the last update and position must develop alike on both
 * sides.
 */
#include "engine/diag/DemoStream.h"

#include <algorithm>
#include <cstdlib>

namespace Kesto {

namespace {
constexpr int kStreamDeltaBits = 4;
// The largest value that kStreamDeltaBits can hold; the two change together. The widths of a long
// header, 4 + 1 + 5, also make up the 10 bits of kSmallestCommandBits.
constexpr int kStreamMaxDelta = 15;
constexpr int kStreamLongCodeBits = 5;
constexpr int kPositionBits = 12;
constexpr int kShortMoveBits = 6;
// Six signed bits span -32 to 31, so a distance below 32 fits in either direction.
constexpr int kShortMoveLimit = 32;
constexpr int kButtonBits = 3;
} // namespace

DemoStream::DemoStream(const std::vector<uint8_t>& bytes)
{
    mData.SetData(bytes.data(), bytes.size());
}

std::vector<uint8_t> DemoStream::GetBytes() const
{
    // An empty stream may have no storage at all, and a null pointer must not go into the range
    // below.
    const uint8_t* data = mData.GetData();
    if (data == nullptr)
        return {};
    return std::vector<uint8_t>(data, data + mData.GetDataLength());
}

// ---- Recording ------------------------------------------------------------------------------

void DemoStream::WriteTiming(int32_t update)
{
    // From update 0 to 40 this writes two fillers of 15 and leaves a delta of 10 for the real
    // command. A gap of exactly 15 needs no filler. A filler is a complete command without
    // payload, so the reader needs no special case for its bits.
    while (update - mLastCommandUpdate > kStreamMaxDelta) {
        mData.WriteBits(kStreamMaxDelta, kStreamDeltaBits);
        mData.WriteBits(0, 1);
        mData.WriteBits(uint32_t(DemoCode::Filler), kStreamLongCodeBits);
        mLastCommandUpdate += kStreamMaxDelta;
    }
    // The update counter only grows, so the delta is never negative; a counter that went back
    // (a new recording on an old stream) still writes a delta of 0 rather than garbage.
    mData.WriteBits(uint32_t(std::max(0, update - mLastCommandUpdate)), kStreamDeltaBits);
    mLastCommandUpdate = update;
}

void DemoStream::BeginLong(int32_t update, DemoCode code)
{
    WriteTiming(update);
    mData.WriteBits(0, 1);
    mData.WriteBits(uint32_t(code), kStreamLongCodeBits);
}

void DemoStream::BeginShort(int32_t update, DemoShortCode code)
{
    WriteTiming(update);
    mData.WriteBits(1, 1);
    mData.WriteBits(uint32_t(code), 1);
}

void DemoStream::WriteMousePosition(int32_t update, int32_t x, int32_t y)
{
    // The distance is taken from the last recorded position, not from the last message, so it
    // matches what the reader adds up.
    const int32_t dx = x - mLastMouseX;
    const int32_t dy = y - mLastMouseY;
    if (dx == 0 && dy == 0)
        return;
    if (std::abs(dx) < kShortMoveLimit && std::abs(dy) < kShortMoveLimit) {
        // A short move takes 18 bits, 6 of header and 12 of payload, against 34 for a long one.
        // Going from (100, 100) to (110, 95) stores 10 and -5, the latter as the six bits 111011.
        BeginShort(update, DemoShortCode::MouseMove);
        mData.WriteBits(uint32_t(dx), kShortMoveBits);
        mData.WriteBits(uint32_t(dy), kShortMoveBits);
    } else {
        BeginLong(update, DemoCode::MouseMove);
        mData.WriteBits(uint32_t(x), kPositionBits);
        mData.WriteBits(uint32_t(y), kPositionBits);
    }
    mLastMouseX = x;
    mLastMouseY = y;
}

void DemoStream::WriteMouseButton(int32_t update, bool press, int code)
{
    BeginShort(update, DemoShortCode::MouseButton);
    mData.WriteBits(press ? 1 : 0, 1);
    // Three bits hold the negative codes in two's complement: -1 is 111 and -2 is 110.
    // ReadMouseButton asks for a signed field to get them back.
    mData.WriteBits(uint32_t(code), kButtonBits);
}

void DemoStream::WriteKey(int32_t update, bool down, int key)
{
    BeginLong(update, down ? DemoCode::KeyDown : DemoCode::KeyUp);
    mData.WriteBits(uint32_t(key), 8);
}

void DemoStream::WriteChar(int32_t update, char16_t ch)
{
    // The wide flag is always set: every character is stored in 16 bits.
    BeginLong(update, DemoCode::Char);
    mData.WriteBits(1, 1);
    mData.WriteBits(uint32_t(ch), 16);
}

void DemoStream::WriteWheel(int32_t update, int notches)
{
    BeginLong(update, DemoCode::Wheel);
    mData.WriteBits(uint32_t(notches), 8);
}

void DemoStream::WriteActivate(int32_t update, bool active)
{
    WriteFlag(update, DemoCode::Activate, active);
}

void DemoStream::WriteSize(int32_t update, bool minimized)
{
    BeginLong(update, DemoCode::Size);
    // Written with WriteBool, so it pairs with ReadBoolByte; the flags of WriteFlag pair with
    // ReadBit.
    mData.WriteBool(minimized);
}

void DemoStream::WriteBare(int32_t update, DemoCode code)
{
    BeginLong(update, code);
}

void DemoStream::WriteDisplay(int32_t update, bool windowed, int refreshRate)
{
    BeginLong(update, DemoCode::Display);
    mData.WriteBool(windowed);
    mData.WriteByte(uint8_t(refreshRate));
}

void DemoStream::WriteRegistryRead(int32_t update, const DemoRegistryValue& value)
{
    BeginLong(update, DemoCode::RegistryRead);
    mData.WriteBits(value.found ? 1 : 0, 1);
    // A missing value ends after its flag; ReadRegistryValue stops at the same place.
    if (!value.found)
        return;
    mData.WriteLong(value.type);
    mData.WriteLong(uint32_t(value.data.size()));
    mData.WriteBytes(value.data.data(), value.data.size());
}

void DemoStream::WriteFlag(int32_t update, DemoCode code, bool flag)
{
    BeginLong(update, code);
    mData.WriteBits(flag ? 1 : 0, 1);
}

void DemoStream::WriteFileRead(int32_t update, bool read, const std::vector<uint8_t>& bytes)
{
    BeginLong(update, DemoCode::ReadFile);
    // The flag keeps a file that was read but is empty, stored as 1 and a length of 0, apart from
    // one that was not read.
    mData.WriteBits(read ? 1 : 0, 1);
    if (!read)
        return;
    mData.WriteLong(uint32_t(bytes.size()));
    mData.WriteBytes(bytes.data(), bytes.size());
}

void DemoStream::WriteSyncBuffer(int32_t update, const std::vector<uint8_t>& bytes)
{
    BeginLong(update, DemoCode::SyncBuffer);
    mData.WriteLong(uint32_t(bytes.size()));
    mData.WriteBytes(bytes.data(), bytes.size());
}

void DemoStream::WriteHttp(int32_t update, uint32_t transferId, int result, const std::string& body)
{
    BeginLong(update, DemoCode::Http);
    mData.WriteLong(transferId);
    mData.WriteByte(uint8_t(result));
    mData.WriteString(body);
}

// ---- Playback -------------------------------------------------------------------------------

int64_t DemoStream::RemainingBits() const
{
    return std::max<int64_t>(0, mData.GetSizeInBits() - mData.GetReadPosition());
}

bool DemoStream::IsExhausted() const
{
    // A header that was read but not taken still has a command to deliver, so the stream is not
    // exhausted then, however few bits remain.
    return mHeaderPending && RemainingBits() < kSmallestCommandBits;
}

bool DemoStream::ReadHeader(int32_t update)
{
    // The header is decoded once and kept until TakeCommand, so this can be called again for every
    // update. After a command at 100, a delta of 5 gives false for 101 to 104 and true for 105.
    // The test is for equality, so an update that is skipped is not caught up. Fillers come out as
    // ordinary commands and must be taken too.
    if (mHeaderPending) {
        mLastCommandUpdate += int32_t(mData.ReadBits(kStreamDeltaBits, false));
        mShort = mData.ReadBits(1, false) != 0;
        // Short and long codes share the values 0 and 1, so mCode has a meaning just together with
        // mShort.
        mCode = int(mData.ReadBits(mShort ? 1 : kStreamLongCodeBits, false));
        mHeaderPending = false;
    }
    return update == mLastCommandUpdate;
}

void DemoStream::ReadMouseLong()
{
    mLastMouseX = int32_t(mData.ReadBits(kPositionBits, true));
    mLastMouseY = int32_t(mData.ReadBits(kPositionBits, true));
}

void DemoStream::ReadMouseShort()
{
    mLastMouseX += int32_t(mData.ReadBits(kShortMoveBits, true));
    mLastMouseY += int32_t(mData.ReadBits(kShortMoveBits, true));
}

void DemoStream::ReadMouseButton(bool* press, int* code)
{
    *press = mData.ReadBits(1, false) != 0;
    *code = int32_t(mData.ReadBits(kButtonBits, true));
}

int DemoStream::ReadKey()
{
    return int(mData.ReadBits(8, false));
}

char16_t DemoStream::ReadChar()
{
    // Both widths are understood, although WriteChar stores 16 bits each time.
    const bool wide = mData.ReadBits(1, false) != 0;
    return char16_t(mData.ReadBits(wide ? 16 : 8, false));
}

int DemoStream::ReadWheel()
{
    return int32_t(mData.ReadBits(8, true));
}

bool DemoStream::ReadBit()
{
    return mData.ReadBits(1, false) != 0;
}

bool DemoStream::ReadBoolByte()
{
    return mData.ReadBool();
}

void DemoStream::ReadDisplay(bool* windowed, int* refreshRate)
{
    *windowed = mData.ReadBool();
    *refreshRate = mData.ReadByte();
}

std::vector<uint8_t> DemoStream::ReadSizedBytes()
{
    const int64_t length = int32_t(mData.ReadLong());
    const int64_t available = RemainingBits() / 8;
    // With 80 bits left, a stored length of 1000 gives 10 bytes, and a negative one gives none.
    std::vector<uint8_t> bytes(size_t(std::clamp<int64_t>(length, 0, available)));
    mData.ReadBytes(bytes.data(), bytes.size());
    return bytes;
}

DemoRegistryValue DemoStream::ReadRegistryValue(uint32_t maxLength)
{
    DemoRegistryValue value;
    value.found = ReadBit();
    if (!value.found)
        return value;
    value.type = mData.ReadLong();
    // All stored bytes are read before the cut to maxLength; stopping early would leave the rest
    // to be taken for the next header.
    value.data = ReadSizedBytes();
    if (value.data.size() > maxLength)
        value.data.resize(maxLength);
    return value;
}

bool DemoStream::ReadFileRead(std::vector<uint8_t>* bytes)
{
    // When the file was not read, bytes keeps its earlier content.
    if (!ReadBit())
        return false;
    *bytes = ReadSizedBytes();
    return true;
}

std::vector<uint8_t> DemoStream::ReadSyncBuffer()
{
    return ReadSizedBytes();
}

void DemoStream::ReadHttp(uint32_t* transferId, int* result, std::string* body)
{
    *transferId = mData.ReadLong();
    *result = mData.ReadByte();
    *body = mData.ReadString();
}

} // namespace Kesto
