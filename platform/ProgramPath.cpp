/*
 * Asks the system for paths whose length is not known beforehand, doubling a buffer from 256 bytes
 * until the answer fits or 1 MiB has been tried.
 */
#include "platform/ProgramPath.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace Kesto::Platform {

std::string ProgramPath()
{
    // readlink does not say whether it cut the path: grow the buffer until it fits.
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return "";
        // A completely filled buffer may mean a cut path, so even one of exactly 256 bytes is read
        // again with 512. readlink adds no terminating null, hence the explicit length.
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        if (buffer.size() >= (1u << 20))
            return "";
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramFolder()
{
    std::string path = ProgramPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool SetWorkingDirectory(const std::string& folder)
{
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

std::string GetWorkingDirectory()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return std::string(buffer.data());
        // Only ERANGE means the buffer was too small; with other errors a bigger one would not
        // help.
        if (errno != ERANGE || buffer.size() >= (1u << 20))
            return "";
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace Kesto::Platform
