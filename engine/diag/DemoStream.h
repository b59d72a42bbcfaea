#pragma once
// The command stream of a demo recording: every input event and every answer from outside the
// program, each stamped with the update after which it arrived, packed to the bit. A command is
// a header (a 4-bit update delta, a form bit, and a 5-bit long code or a 1-bit short code)
// followed by its payload. Gaps of more than 15 updates are bridged by filler commands.
//
// The writer and the reader share one object because playback and recording keep the same
// bookkeeping: the update of the last command and the last mouse position.
#include "engine/core/Buffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kesto {

// Codes of the long commands (form bit 0).
enum class DemoCode : int
{
    MouseMove = 0,
    Activate = 1,
    Size = 2,
    KeyDown = 3,
    KeyUp = 4,
    Char = 5,
    Close = 6,
    MouseEnter = 7,
    MouseLeave = 8,
    LoadingDone = 9,
    RegistryRead = 11,
    RegistryWrite = 12,
    FileExists = 14,
    ReadFile = 15,
    Http = 17,
    SyncBuffer = 18,
    Wheel = 21,
    Display = 23,
    Filler = 31,
};

// Codes of the short commands (form bit 1).
enum class DemoShortCode : int
{
    MouseMove = 0,
    MouseButton = 1,
};

struct DemoRegistryValue
{
    bool found = false;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

class DemoStream
{
public:
    // The smallest command (a filler, or any long header) takes 10 bits; fewer unread bits than
    // that are the zero padding of the last byte.
    static constexpr int kSmallestCommandBits = 10;

    DemoStream() = default;
    // A stream to play back, read from bit 0.
    explicit DemoStream(const std::vector<uint8_t>& bytes);

    Buffer& GetBuffer() { return mData; }
    const Buffer& GetBuffer() const { return mData; }
    // The bytes to store: the written bits rounded up to whole bytes.
    std::vector<uint8_t> GetBytes() const;

    int32_t GetLastCommandUpdate() const { return mLastCommandUpdate; }
    int32_t GetLastMouseX() const { return mLastMouseX; }
    int32_t GetLastMouseY() const { return mLastMouseY; }

    // ---- Recording: update is the application's update counter --------------------------------
    // The delta to update, with fillers for gaps above 15.
    void WriteTiming(int32_t update);
    // Timing, the form bit and the code; the caller writes the payload.
    void BeginLong(int32_t update, DemoCode code);
    void BeginShort(int32_t update, DemoShortCode code);
    // The position of a mouse message in logical coordinates: a short relative move when both
    // axes differ by less than 32, a long absolute one otherwise, nothing when it is unchanged.
    void WriteMousePosition(int32_t update, int32_t x, int32_t y);
    // A button message after its position: press or release and the coded click count
    // (1 left, 2 left double, -1 right, -2 right double, 3 middle).
    void WriteMouseButton(int32_t update, bool press, int code);
    void WriteKey(int32_t update, bool down, int key);
    void WriteChar(int32_t update, char16_t ch);
    // Wheel delta in notches (the system's delta / 120, rounded toward zero).
    void WriteWheel(int32_t update, int notches);
    void WriteActivate(int32_t update, bool active);
    void WriteSize(int32_t update, bool minimized);
    void WriteBare(int32_t update, DemoCode code);
    void WriteDisplay(int32_t update, bool windowed, int refreshRate);
    void WriteRegistryRead(int32_t update, const DemoRegistryValue& value);
    void WriteFlag(int32_t update, DemoCode code, bool flag);
    // Command 15: whether the file was read and, when it was, its bytes.
    void WriteFileRead(int32_t update, bool read, const std::vector<uint8_t>& bytes);
    void WriteSyncBuffer(int32_t update, const std::vector<uint8_t>& bytes);
    void WriteHttp(int32_t update, uint32_t transferId, int result, const std::string& body);

    // ---- Playback -----------------------------------------------------------------------
    // Reads the next header when one is pending; true when the command is due at update.
    bool ReadHeader(int32_t update);
    // True when no further command can be read (only padding is left).
    bool IsExhausted() const;
    bool IsHeaderPending() const { return mHeaderPending; }
    // The command just read is taken: the next ReadHeader reads a new header.
    void TakeCommand() { mHeaderPending = true; }
    bool IsShort() const { return mShort; }
    int GetCode() const { return mCode; }

    // Payload readers, in the order the writers above put the fields.
    // Long move: the absolute position; short move: the last position plus the delta.
    // Both set the last mouse position.
    void ReadMouseLong();
    void ReadMouseShort();
    // Press flag and coded click count.
    void ReadMouseButton(bool* press, int* code);
    int ReadKey();
    char16_t ReadChar();
    int ReadWheel();
    bool ReadBit();
    bool ReadBoolByte();
    void ReadDisplay(bool* windowed, int* refreshRate);
    // A recorded registry value; its data holds at most maxLength bytes (longer values are
    // cut to the caller's buffer).
    DemoRegistryValue ReadRegistryValue(uint32_t maxLength);
    // Command 15: false when the file was not read; otherwise bytes is replaced.
    bool ReadFileRead(std::vector<uint8_t>* bytes);
    std::vector<uint8_t> ReadSyncBuffer();
    void ReadHttp(uint32_t* transferId, int* result, std::string* body);

private:
    // A 32-bit length, then that many bytes; a length beyond the bits that remain is bounded
    // by them so a damaged stream cannot ask for gigabytes.
    std::vector<uint8_t> ReadSizedBytes();
    int64_t RemainingBits() const;

    Buffer mData;
    int32_t mLastCommandUpdate = 0;
    int32_t mLastMouseX = 0;
    int32_t mLastMouseY = 0;
    bool mHeaderPending = true;
    bool mShort = false;
    int mCode = 0;
};

} // namespace Kesto
