/*
 * Writes a complete demo file from a recording that is still open. The header, marker block and
 * update count go first, then the whole bytes of the command stream, and last a bit tail that
 * continues its unfinished byte. Filler commands in the tail carry the stream from its last
 * command to the current update. Integers are written low byte first.
 */
#include "engine/diag/DemoCrashWriter.h"

#include "platform/crash/CrashSystem.h"

namespace Kesto {
namespace {

// As the stream writes them: a 4-bit delta, a form bit and a 5-bit long code.
constexpr int kDeltaBits = 4;
constexpr int32_t kMaxDelta = 15;
constexpr int kLongCodeBits = 5;
constexpr uint32_t kFillerCode = 31;
// A reader takes a string's length as signed 16 bits.
constexpr size_t kMaxStringLength = 32767;

void PutLong(Platform::CrashFileWriter& file, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file.WriteByte(uint8_t(value >> (8 * i)));
}

void PutShort(Platform::CrashFileWriter& file, uint16_t value)
{
    file.WriteByte(uint8_t(value));
    file.WriteByte(uint8_t(value >> 8));
}

// Appends bits least significant first after the stream's last whole byte.
class BitTail
{
public:
    // The bits of partial from partialBits upward must be 0, since Write only sets bits and never
    // clears them.
    BitTail(Platform::CrashFileWriter& file, uint8_t partial, int partialBits)
        : mFile(file), mByte(partial), mBits(partialBits)
    {}
    void Write(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            // With 5 bits already held, a 4-bit value puts three bits in this byte and its highest
            // bit in bit 0 of the next.
            if ((value >> i) & 1u)
                mByte = uint8_t(mByte | (1u << mBits));
            if (++mBits == 8) {
                mFile.WriteByte(mByte);
                mByte = 0;
                mBits = 0;
            }
        }
    }
    void Finish()
    {
        // Stores the last incomplete byte, its unused high bits 0.
        if (mBits > 0)
            mFile.WriteByte(mByte);
    }

private:
    Platform::CrashFileWriter& mFile;
    uint8_t mByte;
    int mBits;
};

} // namespace

bool WriteDemoFileAtCrash(const char* path, const DemoCrashEnd& end)
{
    // The recorder makes the folder when it starts; it may have gone since.
    Platform::MakeParentFolders(path);
    Platform::CrashFileWriter file(path);
    if (!file.IsOpen())
        return false;
    PutLong(file, DemoFile::kMagic);
    PutLong(file, DemoFile::kVersion);
    PutLong(file, end.seed);
    // The length field has 16 bits, so a longer text is cut to 65535 bytes and the field matches
    // what follows.
    const size_t textLength = end.productVersionLength < 0xFFFF ? end.productVersionLength : 0xFFFF;
    PutShort(file, uint16_t(textLength));
    file.Write(end.productVersion, textLength);

    // The length precedes the block, so it is summed beforehand: 4 for the count, then 6 plus the
    // name for each marker. One marker "abc" gives 13. Names must be cut here exactly as in the
    // writing loop.
    uint32_t blockLength = 4;
    for (size_t i = 0; i < end.markerCount; ++i) {
        size_t name = end.markers[i].name.size();
        blockLength += uint32_t(2 + (name < kMaxStringLength ? name : kMaxStringLength) + 4);
    }
    PutLong(file, blockLength);
    PutLong(file, uint32_t(end.markerCount));
    for (size_t i = 0; i < end.markerCount; ++i) {
        const DemoMarker& marker = end.markers[i];
        const size_t name = marker.name.size() < kMaxStringLength ? marker.name.size() : kMaxStringLength;
        PutShort(file, uint16_t(name));
        file.Write(marker.name.data(), name);
        PutLong(file, uint32_t(marker.update));
    }
    PutLong(file, uint32_t(end.updateCount));

    const int64_t wholeBytes = end.streamBits / 8;
    const int partialBits = int(end.streamBits % 8);
    if (end.stream && wholeBytes > 0)
        file.Write(end.stream, size_t(wholeBytes));
    // A stream of 13 bits has one whole byte and 5 bits over, kept by the mask 0x1F.
    const uint8_t partial =
        end.stream && partialBits > 0 ? uint8_t(end.stream[wholeBytes] & ((1u << partialBits) - 1)) : 0;
    BitTail tail(file, partial, partialBits);
    int32_t last = end.lastCommandUpdate;
    // A delta holds at most 15, so a longer gap is split. From update 5 to 40 the loop writes two
    // fillers of 15, reaching 35, and the last command carries 5.
    while (end.updateCount - last > kMaxDelta) {
        tail.Write(uint32_t(kMaxDelta), kDeltaBits);
        tail.Write(0, 1);
        tail.Write(kFillerCode, kLongCodeBits);
        last += kMaxDelta;
    }
    // Written even when the gap is 0, so the tail has at least one filler.
    tail.Write(uint32_t(end.updateCount > last ? end.updateCount - last : 0), kDeltaBits);
    tail.Write(0, 1);
    tail.Write(kFillerCode, kLongCodeBits);
    tail.Finish();
    return file.Close();
}

} // namespace Kesto
