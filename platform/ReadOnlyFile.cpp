/*
 * Owns one file descriptor and reads from it at explicit offsets. A descriptor of -1 marks the
 * closed state, which Close, a failed Open and being moved from all lead to, so each descriptor is
 * closed by a single owner.
 */
#include "platform/ReadOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Kesto::Platform {

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(std::exchange(other.size_, 0))
{}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool ReadOnlyFile::Open(const std::string& path)
{
    // Whatever was open is given up first, so a failed Open leaves the object closed rather than
    // on the old file.
    Close();
    // Non-blocking only for the open itself: a pipe must not hold the caller up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {};
    // Checking the descriptor and not the path ensures that the file examined is the one that will
    // be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
    return true;
}

void ReadOnlyFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

size_t ReadOnlyFile::ReadAt(uint64_t offset, void* destination, size_t size) const
{
    if (fd_ < 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(destination);
    size_t done = 0;
    while (done < size) {
        // pread leaves the shared file position alone, so concurrent reads do not disturb each
        // other. It may return less than asked, hence the loop.
        const ssize_t got = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

} // namespace Kesto::Platform
