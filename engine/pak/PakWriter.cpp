/*
 * Builds an archive in memory, encodes it and writes it to disk. The layout is magic and version,
 * one directory record per entry, an end flag, then the entries' data in the same order. No
 * offsets are stored, so a reader must sum the sizes before a file.
 */
#include "engine/pak/PakWriter.h"

#include "engine/pak/PakFormat.h"

#include <cstdio>
#include <limits>

namespace Kesto {

namespace {

// Low byte first whatever the host's byte order: 0x11223344 goes out as 44 33 22 11.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

} // namespace

std::optional<std::vector<uint8_t>> BuildPakArchive(const std::vector<PakWriterEntry>& entries,
                                                    std::string* error)
{
    auto fail = [error](std::string reason) -> std::optional<std::vector<uint8_t>> {
        if (error != nullptr)
            *error = std::move(reason);
        return std::nullopt;
    };
    constexpr uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    uint64_t total = 9; // header and end marker
    for (const PakWriterEntry& entry : entries) {
        if (entry.name.size() > kPakMaxNameLength)
            return fail("name longer than 255 bytes: " + entry.name);
        // Flag and name length take 2 bytes, size and file time 12, so a 5-byte name with 10 bytes
        // of data adds 29.
        total += 2 + entry.name.size() + 12 + entry.data.size();
        if (total > limit)
            return fail("archive larger than 2 GiB");
    }

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(total));
    Put32(out, kPakMagic);
    Put32(out, kPakVersion);
    for (const PakWriterEntry& entry : entries) {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(entry.name.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        Put32(out, static_cast<uint32_t>(entry.data.size()));
        Put32(out, static_cast<uint32_t>(entry.fileTime));
        Put32(out, static_cast<uint32_t>(entry.fileTime >> 32));
    }
    out.push_back(kPakEndFlag);
    for (const PakWriterEntry& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    // Encoding comes last, so one pass covers header, directory and data alike.
    PakEncodeInPlace(out);
    return out;
}

void PakEncodeInPlace(std::vector<uint8_t>& bytes)
{
    for (uint8_t& byte : bytes)
        byte ^= kPakKeyByte;
}

bool WritePakBytes(const std::string& systemPath, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(systemPath.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes and can fail, so it runs first, even after a short write.
    return std::fclose(file) == 0 && written;
}

} // namespace Kesto
