#pragma once
// The plain 44-byte PCM RIFF/WAVE layout: "RIFF", length, "WAVE", a 16-byte "fmt " chunk (PCM,
// channels, rate, byte rate, block align, bits), then "data", its length and the data.

#include "platform/sound/MusicBackend.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kesto::Platform {

inline constexpr size_t kWaveHeaderSize = 44;

// The header for dataLength bytes of data in the format.
std::vector<uint8_t> MakeWaveHeader(const SampleFormat& format, uint32_t dataLength);

// Checks a whole file in exactly that layout: the marks, PCM with 1 or 2 channels of 8 or 16
// bits, the byte rate and block align that follow from them, a RIFF length of data + 36 and
// data that ends inside the file and holds whole frames. False for anything else.
bool ParseWaveFile(const std::vector<uint8_t>& bytes, SampleFormat* format, size_t* dataLength);

} // namespace Kesto::Platform
