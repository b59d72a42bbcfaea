#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kesto::Platform {

// A whole file mapped read-only into memory. The mapping stays valid until the object is
// destroyed or Open is called again; the file itself is closed as soon as it is mapped.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;

    // Maps the file at PATH (an operating-system path). False when it cannot be opened or
    // mapped; an empty file cannot be mapped either.
    bool Open(const std::string& path);
    void Close();

    bool IsOpen() const { return data_ != nullptr; }
    const uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
};

} // namespace Kesto::Platform
