#pragma once

// Writing archives: used by the pak tool and by tests that need archives of their own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kesto {

struct PakWriterEntry
{
    std::string name;      // path inside the archive, '\' as separator, at most 255 bytes
    uint64_t fileTime = 0; // Windows file time
    std::vector<uint8_t> data;
};

// The encoded archive holding ENTRIES in the order given. Null, with a reason in ERROR, when a
// name is too long or the archive would not fit the format's signed 32-bit offsets.
std::optional<std::vector<uint8_t>> BuildPakArchive(const std::vector<PakWriterEntry>& entries,
                                                    std::string* error = nullptr);

// Encodes raw bytes in place with the archive's key byte (for hand-made archives in tests).
void PakEncodeInPlace(std::vector<uint8_t>& bytes);

// Writes BYTES to the file at SYSTEMPATH; false when it cannot be written completely.
bool WritePakBytes(const std::string& systemPath, const std::vector<uint8_t>& bytes);

} // namespace Kesto
