/*
 * Writes and reads the header of PCM sound files. MakeWaveHeader lays the fields down in order
 * through the Put helpers, and ParseWaveFile reads them back at fixed offsets through the Get
 * helpers, so a field moved in one must move in the other. Values are built and read byte by byte,
 * low byte first, whatever the machine's own order.
 */
#include "platform/sound/WaveFile.h"

#include <cstring>

namespace Kesto::Platform {
namespace {

// 44100 is 0xAC44 and goes out as 44 AC; bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutMark(std::vector<uint8_t>& out, const char* mark)
{
    out.insert(out.end(), mark, mark + 4);
}

uint32_t Get16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

uint32_t Get32(const uint8_t* p)
{
    return Get16(p) | (Get16(p + 2) << 16);
}

} // namespace

std::vector<uint8_t> MakeWaveHeader(const SampleFormat& format, uint32_t dataLength)
{
    const uint32_t blockAlign = uint32_t(format.bits * format.channels / 8);
    std::vector<uint8_t> out;
    out.reserve(kWaveHeaderSize);
    PutMark(out, "RIFF");
    // The RIFF length leaves out its own mark and length field: 44 - 8 = 36, plus the data.
    Put32(out, dataLength + 36);
    PutMark(out, "WAVE");
    PutMark(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, uint32_t(format.channels));
    Put32(out, uint32_t(format.frequency));
    Put32(out, uint32_t(format.frequency) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, uint32_t(format.bits));
    PutMark(out, "data");
    Put32(out, dataLength);
    return out;
}

bool ParseWaveFile(const std::vector<uint8_t>& bytes, SampleFormat* format, size_t* dataLength)
{
    if (bytes.size() < kWaveHeaderSize)
        return false;
    const uint8_t* p = bytes.data();
    if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0 ||
        std::memcmp(p + 12, "fmt ", 4) != 0 || std::memcmp(p + 36, "data", 4) != 0 || Get32(p + 16) != 16 ||
        Get16(p + 20) != 1)
        return false;
    const uint32_t channels = Get16(p + 22);
    const uint32_t frequency = Get32(p + 24);
    const uint32_t byteRate = Get32(p + 28);
    const uint32_t blockAlign = Get16(p + 32);
    const uint32_t bits = Get16(p + 34);
    const uint32_t length = Get32(p + 40);
    // The rate limit also keeps frequency * blockAlign inside 32 bits: at most 1000000 * 4.
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || frequency == 0 ||
        frequency > 1000000 || blockAlign != channels * bits / 8 || byteRate != frequency * blockAlign)
        return false;
    // The 64-bit sum cannot wrap for a length near 2^32, and the size check at the top keeps the
    // subtraction from going below zero.
    if (Get32(p + 4) != uint64_t(length) + 36 || length > bytes.size() - kWaveHeaderSize ||
        length % blockAlign != 0)
        return false;
    // The outputs are written only after every check has passed.
    format->frequency = int(frequency);
    format->channels = int(channels);
    format->bits = int(bits);
    *dataLength = length;
    return true;
}

} // namespace Kesto::Platform
