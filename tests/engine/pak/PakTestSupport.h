#pragma once

// Shared by the archive tests: a scratch folder that is the current folder while it lives,
// and small helpers that write archives and plain files into it.

#include "engine/pak/PakFile.h"
#include "engine/pak/PakWriter.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("kesto-pak-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline Kesto::PakWriterEntry Entry(const std::string& name, const std::string& data, uint64_t fileTime = 0)
{
    return Kesto::PakWriterEntry{name, fileTime, Bytes(data)};
}

inline void WriteArchive(const std::string& systemPath, const std::vector<Kesto::PakWriterEntry>& entries)
{
    std::string error;
    auto bytes = Kesto::BuildPakArchive(entries, &error);
    ASSERT_TRUE(bytes.has_value()) << error;
    ASSERT_TRUE(Kesto::WritePakBytes(systemPath, *bytes));
}

// Writes hand-made archive bytes (given decoded) encoded with the key byte.
inline void WriteRawArchive(const std::string& systemPath, std::vector<uint8_t> decoded)
{
    Kesto::PakEncodeInPlace(decoded);
    ASSERT_TRUE(Kesto::WritePakBytes(systemPath, decoded));
}

inline void WritePlainFile(const std::filesystem::path& path, const std::string& content)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// Everything a record still holds, read through the pak-aware functions.
inline std::string ReadRest(PakFile* file)
{
    std::string content;
    char buffer[64];
    while (size_t got = PakRead(buffer, 1, sizeof buffer, file))
        content.append(buffer, got);
    return content;
}

// The whole file at PATH through PakOpen, or "<null>" when it does not open.
inline std::string ReadThroughPak(const std::string& path, const std::string& mode = "rb")
{
    PakFile* file = PakOpen(path, mode);
    if (file == nullptr)
        return "<null>";
    std::string content = ReadRest(file);
    PakClose(file);
    return content;
}

inline void PutLE32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Decoded bytes of a header (magic, version).
inline std::vector<uint8_t> RawHeader(uint32_t magic = 0xBAC04AC0u, uint32_t version = 0)
{
    std::vector<uint8_t> out;
    PutLE32(out, magic);
    PutLE32(out, version);
    return out;
}

// Appends one decoded directory entry.
inline void PutRawEntry(std::vector<uint8_t>& out, const std::string& name, uint32_t size,
                        uint64_t fileTime = 0)
{
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutLE32(out, size);
    PutLE32(out, static_cast<uint32_t>(fileTime));
    PutLE32(out, static_cast<uint32_t>(fileTime >> 32));
}
