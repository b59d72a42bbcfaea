#include "platform/window/SingleInstance.h"

#include "platform/XdgFolders.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Kesto::Platform {
namespace {

constexpr char kNotifyByte = 'N';

std::string BasePath(const std::string& folder, const std::string& name)
{
    std::string safe;
    for (char c : name)
        safe += (c == '/' || c == '\0' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    if (safe.empty() || safe == "." || safe == "..")
        safe = "_" + safe;
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base + safe;
}

bool MakeAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The folder's real path: the longest part of it that exists, resolved by the system (links and
// "..", the way the kernel walks it), and the rest, which does not exist yet, added step by step.
std::string RealFolderPath(const std::string& path)
{
    if (path.empty())
        return path;
    std::string absolute = path;
    if (absolute.front() != '/') {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here))
            absolute = std::string(here) + "/" + absolute;
    }
    std::vector<std::string> rest;
    std::string existing = absolute;
    for (;;) {
        char* real = ::realpath(existing.c_str(), nullptr);
        if (real) {
            existing = real;
            std::free(real);
            break;
        }
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing.find_first_not_of('/') == std::string::npos) {
            existing = "/";
            break;
        }
        rest.push_back(existing.substr(slash + 1));
        existing.erase(slash == 0 ? 1 : slash);
    }
    for (auto step = rest.rbegin(); step != rest.rend(); ++step) {
        if (step->empty() || *step == ".")
            continue;
        if (*step == "..") {
            const size_t slash = existing.find_last_of('/');
            existing.erase(slash == 0 ? 1 : slash);
            continue;
        }
        if (existing.back() != '/')
            existing += '/';
        existing += *step;
    }
    return existing;
}

} // namespace

std::string SingleInstance::NameForProfile(const std::string& product, const std::string& profileFolder)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : RealFolderPath(profileFolder)) {
        hash ^= c;
        hash *= 16777619u;
    }
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    return product + suffix;
}

std::string SingleInstance::DefaultFolder()
{
    std::string runtime = XdgRuntimeDir();
    if (!runtime.empty() && runtime.front() == '/')
        return runtime;
    return XdgConfigHome();
}

std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::string& folder, const std::string& name,
                                                        Status* status)
{
    *status = Status::Unavailable;
    if (folder.empty())
        return nullptr;
    ::mkdir(folder.c_str(), 0700);
    const std::string base = BasePath(folder, name);
    const std::string lockPath = base + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        *status = busy ? Status::AlreadyRunning : Status::Unavailable;
        return nullptr;
    }
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    instance->mLockFd = fd;
    *status = Status::First;

    // Holding the lock, any socket file left is a dead copy's: it is replaced.
    sockaddr_un address;
    const std::string socketPath = base + ".sock";
    if (!MakeAddress(socketPath, &address))
        return instance;
    ::unlink(socketPath.c_str());
    int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return instance;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(sock, 4) != 0) {
        ::close(sock);
        return instance;
    }
    ::chmod(socketPath.c_str(), 0600);
    instance->mSocketFd = sock;
    instance->mSocketPath = socketPath;
    return instance;
}

SingleInstance::~SingleInstance()
{
    for (const Peer& peer : mPeers)
        ::close(peer.fd);
    if (mSocketFd >= 0) {
        ::close(mSocketFd);
        ::unlink(mSocketPath.c_str());
    }
    if (mLockFd >= 0)
        ::close(mLockFd);
}

bool SingleInstance::NotifyRunning(const std::string& folder, const std::string& name)
{
    sockaddr_un address;
    if (!MakeAddress(BasePath(folder, name) + ".sock", &address))
        return false;
    int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return false;
    bool sent = ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::send(sock, &kNotifyByte, 1, MSG_NOSIGNAL) == 1;
    ::close(sock);
    return sent;
}

bool SingleInstance::TakeNotification()
{
    if (mSocketFd < 0)
        return false;
    bool notified = false;
    for (;;) {
        int peer = ::accept4(mSocketFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            break;
        ucred credentials{};
        socklen_t length = sizeof credentials;
        const bool sameUser = ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
                              credentials.uid == ::getuid();
        if (!sameUser) {
            ::close(peer);
            continue;
        }
        // Beyond the bound the oldest silent connection goes first.
        if (mPeers.size() >= kMaxPeers) {
            ::close(mPeers.front().fd);
            mPeers.erase(mPeers.begin());
        }
        mPeers.push_back({peer, 0});
    }
    // A sender writes its byte right after connecting; one that has not yet is asked again on
    // the next calls, a limited number of times. Nothing here waits.
    for (size_t i = 0; i < mPeers.size();) {
        Peer& peer = mPeers[i];
        char byte = 0;
        const ssize_t got = ::recv(peer.fd, &byte, 1, MSG_DONTWAIT);
        const bool waiting = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        if (got == 1 && byte == kNotifyByte)
            notified = true;
        if (waiting && ++peer.calls < kPeerCalls) {
            ++i;
            continue;
        }
        ::close(peer.fd);
        mPeers.erase(mPeers.begin() + std::ptrdiff_t(i));
    }
    return notified;
}

} // namespace Kesto::Platform
