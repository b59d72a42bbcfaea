// The demo command stream: its exact bits and the round trip of every command.
#include "engine/diag/DemoStream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto {
namespace {

// The written bits in stream order, '0' and '1'.
std::string Bits(const DemoStream& stream)
{
    // Bits come out of each byte lowest first, so numbers look mirrored in the expected strings:
    // 10, binary 1010, shows as 0101, and code 6 in five bits as 01100.
    const Buffer& buffer = stream.GetBuffer();
    std::string bits;
    for (int64_t i = 0; i < buffer.GetSizeInBits(); ++i)
        bits += ((buffer.GetData()[i / 8] >> (i % 8)) & 1) ? '1' : '0';
    return bits;
}

// The expected bits with spaces between fields for reading.
std::string Fields(const std::string& spaced)
{
    std::string bits;
    for (char c : spaced)
        if (c != ' ')
            bits += c;
    return bits;
}

// A stream to read back what writer wrote.
DemoStream Reopen(const DemoStream& writer)
{
    return DemoStream(writer.GetBytes());
}

// A 4-bit delta reaches 15 at most, so 40 is split as 15 + 15 + 10. A filler is a header with no
// payload: 4 bits of delta, 1 of form and 5 of code.
TEST(DemoStream, LongGapsAreBridgedByFillers)
{
    DemoStream stream;
    stream.WriteBare(40, DemoCode::Close);
    // Two fillers of 15 (delta 1111, long, code 11111), then delta 10 and the close command.
    EXPECT_EQ(Bits(stream), Fields("1111011111 1111011111 0101 0 01100"));
    EXPECT_EQ(stream.GetLastCommandUpdate(), 40);

    DemoStream reader = Reopen(stream);
    // ReadHeader answers false for a filler even though the update asked for is already past it. A
    // reader therefore has to look at the code and take the filler before it can reach the real
    // command.
    for (int filler = 0; filler < 2; ++filler) {
        EXPECT_FALSE(reader.ReadHeader(40));
        EXPECT_EQ(reader.GetCode(), int(DemoCode::Filler));
        reader.TakeCommand();
    }
    EXPECT_TRUE(reader.ReadHeader(40));
    EXPECT_FALSE(reader.IsShort());
    EXPECT_EQ(reader.GetCode(), int(DemoCode::Close));
}

// A fresh stream's last position is (0, 0), so x and y of each case are also the deltas. -32 would
// fit in six signed bits, yet it goes long: the short range is -31 to 31, and one axis outside it
// sends both in the long form.
TEST(DemoStream, MouseMovesAreShortBelow32PixelsOnBothAxes)
{
    struct Case
    {
        int x, y;
        std::string bits;
    };
    const Case cases[] = {
        // delta, short form, code 0, dx and dy in 6 bits.
        {31, -31, "0000 1 0 111110 100001"},
        {-31, 31, "0000 1 0 100001 111110"},
        {-5, 10, "0000 1 0 110111 010100"},
        // Long form, code 0, absolute x and y in 12 bits.
        {32, 0, "0000 0 00000 000001000000 000000000000"},
        {0, -32, "0000 0 00000 000000000000 000001111111"},
        {1023, 767, "0000 0 00000 111111111100 111111110100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        DemoStream stream;
        stream.WriteMousePosition(0, c.x, c.y);
        EXPECT_EQ(Bits(stream), Fields(c.bits));

        DemoStream reader = Reopen(stream);
        ASSERT_TRUE(reader.ReadHeader(0));
        if (reader.IsShort())
            reader.ReadMouseShort();
        else
            reader.ReadMouseLong();
        EXPECT_EQ(reader.GetLastMouseX(), c.x);
        EXPECT_EQ(reader.GetLastMouseY(), c.y);
    }
}

TEST(DemoStream, UnchangedMousePositionWritesNothing)
{
    DemoStream stream;
    stream.WriteMousePosition(3, 100, 200);
    const int64_t bits = stream.GetBuffer().GetSizeInBits();
    stream.WriteMousePosition(5, 100, 200);
    EXPECT_EQ(stream.GetBuffer().GetSizeInBits(), bits);
}

TEST(DemoStream, RightDoubleClickCodesMinusTwoInThreeBits)
{
    DemoStream stream;
    // -2 is 110 in three bits, shown lowest first as 011. Delta, form bit, one-bit code and press
    // bit bring the whole command to ten bits.
    stream.WriteMouseButton(0, true, -2);
    EXPECT_EQ(Bits(stream), Fields("0000 1 1 1 011"));

    DemoStream reader = Reopen(stream);
    ASSERT_TRUE(reader.ReadHeader(0));
    EXPECT_TRUE(reader.IsShort());
    EXPECT_EQ(reader.GetCode(), int(DemoShortCode::MouseButton));
    bool press = false;
    int code = 0;
    reader.ReadMouseButton(&press, &code);
    EXPECT_TRUE(press);
    EXPECT_EQ(code, -2);
}

// A session of every command, written at growing updates and read back as playback reads it:
// each command comes due exactly at its update, and the payloads come back unchanged.
TEST(DemoStream, EveryCommandRoundTrips)
{
    DemoStream writer;
    writer.WriteActivate(1, true);
    writer.WriteSize(2, true);
    // The code tells a press from a release, not a payload bit: the two keys read back below as
    // codes 3 and 4.
    writer.WriteKey(2, true, 0x41);
    writer.WriteKey(3, false, 0x41);
    writer.WriteChar(3, u'\u00e9');
    // This comes 17 updates after the last command, so a filler precedes it. The jump from (0, 0)
    // to (500, 400) needs the long form, while the move at update 21 is only -10 and +10 and goes
    // short.
    writer.WriteMousePosition(20, 500, 400);
    writer.WriteMouseButton(20, true, 1);
    writer.WriteMousePosition(21, 490, 410);
    writer.WriteMouseButton(21, false, 1);
    writer.WriteWheel(22, -3);
    writer.WriteBare(22, DemoCode::MouseEnter);
    writer.WriteBare(23, DemoCode::MouseLeave);
    writer.WriteBare(100, DemoCode::LoadingDone);
    writer.WriteDisplay(100, true, 0x13C);
    writer.WriteRegistryRead(101, {true, 4, {1, 2, 3, 4}});
    writer.WriteRegistryRead(101, {false, 0, {}});
    writer.WriteFlag(101, DemoCode::RegistryWrite, true);
    writer.WriteFlag(102, DemoCode::FileExists, false);
    writer.WriteFileRead(102, true, {9, 8, 7});
    writer.WriteFileRead(102, false, {});
    writer.WriteSyncBuffer(103, {'h', 'i'});
    writer.WriteHttp(104, 77, 3, "body");
    writer.WriteBare(105, DemoCode::Close);

    DemoStream r = Reopen(writer);
    // Steps over fillers, checks the header and takes the command, which leaves the reader at the
    // payload. The caller must then read exactly that payload, because the next header starts
    // right behind it. Codes are passed as plain numbers, so a renumbered enumerator fails the
    // test.
    auto next = [&](int update, bool isShort, int code) {
        SCOPED_TRACE("update " + std::to_string(update) + " code " + std::to_string(code));
        EXPECT_FALSE(r.IsExhausted());
        while (true) {
            const bool due = r.ReadHeader(update);
            if (!r.IsShort() && r.GetCode() == int(DemoCode::Filler)) {
                r.TakeCommand();
                continue;
            }
            EXPECT_TRUE(due);
            break;
        }
        EXPECT_EQ(r.IsShort(), isShort);
        EXPECT_EQ(r.GetCode(), code);
        r.TakeCommand();
    };
    next(1, false, 1);
    EXPECT_TRUE(r.ReadBit());
    next(2, false, 2);
    EXPECT_TRUE(r.ReadBoolByte());
    next(2, false, 3);
    EXPECT_EQ(r.ReadKey(), 0x41);
    next(3, false, 4);
    EXPECT_EQ(r.ReadKey(), 0x41);
    next(3, false, 5);
    EXPECT_EQ(r.ReadChar(), u'\u00e9');
    next(20, false, 0);
    r.ReadMouseLong();
    next(20, true, 1);
    bool press = false;
    int button = 0;
    r.ReadMouseButton(&press, &button);
    EXPECT_TRUE(press);
    EXPECT_EQ(button, 1);
    next(21, true, 0);
    // The short move holds only -10 and +10. It gives 490 and 410 because the long move read
    // earlier left (500, 400) as the last position.
    r.ReadMouseShort();
    EXPECT_EQ(r.GetLastMouseX(), 490);
    EXPECT_EQ(r.GetLastMouseY(), 410);
    next(21, true, 1);
    r.ReadMouseButton(&press, &button);
    EXPECT_FALSE(press);
    next(22, false, 21);
    EXPECT_EQ(r.ReadWheel(), -3);
    next(22, false, 7);
    next(23, false, 8);
    next(100, false, 9);
    next(100, false, 23);
    bool windowed = false;
    int refresh = 0;
    r.ReadDisplay(&windowed, &refresh);
    EXPECT_TRUE(windowed);
    // Only the low eight bits come back: 0x13C was written.
    EXPECT_EQ(refresh, 0x3C);
    next(101, false, 11);
    DemoRegistryValue value = r.ReadRegistryValue(100);
    EXPECT_TRUE(value.found);
    EXPECT_EQ(value.type, 4u);
    EXPECT_EQ(value.data, (std::vector<uint8_t>{1, 2, 3, 4}));
    next(101, false, 11);
    EXPECT_FALSE(r.ReadRegistryValue(100).found);
    next(101, false, 12);
    EXPECT_TRUE(r.ReadBit());
    next(102, false, 14);
    EXPECT_FALSE(r.ReadBit());
    next(102, false, 15);
    // The old content shows that a successful read replaces the vector and does not append to it.
    // The failed read further down must leave the vector as it was.
    std::vector<uint8_t> bytes = {1};
    EXPECT_TRUE(r.ReadFileRead(&bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8, 7}));
    next(102, false, 15);
    EXPECT_FALSE(r.ReadFileRead(&bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8, 7}));
    next(103, false, 18);
    EXPECT_EQ(r.ReadSyncBuffer(), (std::vector<uint8_t>{'h', 'i'}));
    next(104, false, 17);
    uint32_t id = 0;
    int result = 0;
    std::string body;
    r.ReadHttp(&id, &result, &body);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(body, "body");
    next(105, false, 6);
    EXPECT_TRUE(r.IsExhausted());
}

TEST(DemoStream, CommandIsNotDueBeforeItsUpdate)
{
    DemoStream writer;
    writer.WriteKey(7, true, 0x20);
    DemoStream reader = Reopen(writer);
    // The first call consumes the header's bits; the calls for 6 and 7 only compare its update
    // with the one asked for. Reading a header anew would take payload bits for it.
    EXPECT_FALSE(reader.ReadHeader(5));
    // The header stays read until the command is taken.
    EXPECT_FALSE(reader.IsHeaderPending());
    EXPECT_FALSE(reader.ReadHeader(6));
    EXPECT_TRUE(reader.ReadHeader(7));
}

TEST(DemoStream, PaddingOfTheLastByteIsNoCommand)
{
    DemoStream writer;
    // 6 + 4 bits of a short button command: the file pads it to 16 bits with zeros, which would
    // otherwise read as a long mouse move to (0, 0).
    writer.WriteMouseButton(0, true, 1);
    DemoStream reader = Reopen(writer);
    EXPECT_EQ(reader.GetBuffer().GetSizeInBits(), 16);
    ASSERT_TRUE(reader.ReadHeader(0));
    bool press = false;
    int code = 0;
    reader.ReadMouseButton(&press, &code);
    // Six zero bits are left. Their form bit would mean a long command, whose header alone takes
    // ten bits.
    reader.TakeCommand();
    EXPECT_TRUE(reader.IsExhausted());
}

TEST(DemoStream, RecordedLengthsAreBoundedByTheData)
{
    struct Case
    {
        const char* name;
        uint32_t length;
        size_t bytesPresent;
        uint32_t maxLength;
        size_t expected;
    };
    // The result is the smallest of the recorded length, the bytes left and the caller's limit.
    // The length counts as signed: 0xFFFFFFFF is -1 and gives no bytes.
    const Case cases[] = {
        {"huge length, few bytes", 0x7FFFFFFF, 3, 1000, 3},
        {"negative length", 0xFFFFFFFF, 3, 1000, 0},
        {"value longer than the caller's buffer", 10, 10, 4, 4},
        {"exact fit", 4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoStream writer;
        // Writing the payload field by field lets the length disagree with the bytes that follow:
        // found bit, type, length, data. The padding of the last byte is under eight bits and so
        // adds no byte to the count.
        writer.BeginLong(0, DemoCode::RegistryRead);
        writer.GetBuffer().WriteBits(1, 1);
        writer.GetBuffer().WriteLong(1);
        writer.GetBuffer().WriteLong(c.length);
        for (size_t i = 0; i < c.bytesPresent; ++i)
            writer.GetBuffer().WriteByte(uint8_t(i + 1));
        DemoStream reader = Reopen(writer);
        ASSERT_TRUE(reader.ReadHeader(0));
        const DemoRegistryValue value = reader.ReadRegistryValue(c.maxLength);
        EXPECT_TRUE(value.found);
        EXPECT_EQ(value.data.size(), c.expected);
    }
}

} // namespace
} // namespace Kesto
