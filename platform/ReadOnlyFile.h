#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kesto::Platform {

// A regular file held open for positional reads from any thread. Unlike a mapping, a file that
// shrinks or is rewritten under the program (a copy over it while the program runs) gives short
// reads, never a fault.
class ReadOnlyFile
{
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;

    // Opens the regular file at PATH (an operating-system path); false when it cannot be opened,
    // is no regular file or is empty. The size is the one it had then.
    bool Open(const std::string& path);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const { return size_; }
    // Reads up to SIZE bytes at OFFSET; the number read, which is smaller only when the file now
    // ends before (or cannot be read).
    size_t ReadAt(uint64_t offset, void* destination, size_t size) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

} // namespace Kesto::Platform
