/*
 * Maps a regular file read-only into memory and owns that mapping. A null data_ with size_ 0 means
 * nothing is mapped; Open, Close and the moves keep the two fields in step, so each mapping is
 * released once.
 */
#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Kesto::Platform {

MappedFile::~MappedFile()
{
    Close();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        Close();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool MappedFile::Open(const std::string& path)
{
    // The old mapping goes first, so a failed Open leaves the object empty.
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {};
    // An empty file is refused too, because mmap rejects a length of zero.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return false;
    }
    // The mapping stays valid after its descriptor is closed.
    void* view = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED)
        return false;
    data_ = static_cast<const uint8_t*>(view);
    size_ = static_cast<uint64_t>(info.st_size);
    return true;
}

void MappedFile::Close()
{
    if (data_ != nullptr)
        ::munmap(const_cast<uint8_t*>(data_), static_cast<size_t>(size_));
    data_ = nullptr;
    size_ = 0;
}

} // namespace Kesto::Platform
