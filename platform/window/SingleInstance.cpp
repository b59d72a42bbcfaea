#include "platform/window/SingleInstance.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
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

// The socket's address. A path too long for an address is reached through the folder's open
// descriptor ("/proc/self/fd/N/name"), which the kernel resolves like the folder itself; *folderFd
// is that descriptor (-1 when none was needed), for the caller to close after bind or connect.
bool MakeAddress(const std::string& folder, const std::string& path, sockaddr_un* address, int* folderFd)
{
    *folderFd = -1;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::string reach = path;
    if (reach.size() >= sizeof address->sun_path) {
        *folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (*folderFd < 0)
            return false;
        reach = std::string("/proc/self/fd/").append(std::to_string(*folderFd));
        reach.append(path, path.find_last_of('/'));
    }
    if (reach.size() >= sizeof address->sun_path) {
        if (*folderFd >= 0)
            ::close(*folderFd);
        *folderFd = -1;
        return false;
    }
    std::memcpy(address->sun_path, reach.c_str(), reach.size() + 1);
    return true;
}

// Makes the folder and the ones above it that are missing.
void MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
}

} // namespace

std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::string& folder, const std::string& name,
                                                        Status* status, std::string* problem)
{
    std::vector<Place> places;
    auto instance = Acquire(std::vector<std::string>{folder}, name, status, &places);
    if (problem)
        *problem = places.empty() ? std::string() : places.front().problem;
    return instance;
}

std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::vector<std::string>& folders,
                                                        const std::string& name, Status* status,
                                                        std::vector<Place>* places)
{
    *status = Status::Unavailable;
    if (places)
        places->clear();
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    for (const std::string& folder : folders) {
        Place place;
        place.folder = folder;
        place.status = instance->Lock(folder, name, &place.problem);
        const bool running = place.status == Status::AlreadyRunning;
        if (places)
            places->push_back(std::move(place));
        if (running) {
            *status = Status::AlreadyRunning;
            return nullptr;
        }
    }
    if (instance->mLockFds.empty())
        return nullptr;
    *status = Status::First;
    return instance;
}

SingleInstance::Status SingleInstance::Lock(const std::string& folder, const std::string& name,
                                            std::string* problem)
{
    if (folder.empty()) {
        *problem = "no folder";
        return Status::Unavailable;
    }
    MakeFolders(folder);
    const std::string base = BasePath(folder, name);
    const std::string lockPath = base + ".lock";
    // A symbolic link at the lock's name is not followed (a dangling one would have a file made
    // where it points), and a pipe there does not hold the open up. Whatever is there other than
    // a file of ours stays as it is: replacing it could take away a lock another copy has just
    // made.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        *problem = errno == ELOOP ? "a symbolic link is at the lock file's name" : std::strerror(errno);
        return Status::Unavailable;
    }
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *problem = "something other than a file is at the lock file's name";
        return Status::Unavailable;
    }
    // One folder reached by two of the paths (or two names of one file): its lock is held already.
    for (int held : mLockFds) {
        struct stat heldInfo
        {};
        if (::fstat(held, &heldInfo) == 0 && heldInfo.st_dev == info.st_dev &&
            heldInfo.st_ino == info.st_ino) {
            ::close(fd);
            return Status::First;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Status::AlreadyRunning;
        *problem = std::strerror(error);
        return Status::Unavailable;
    }
    mLockFds.push_back(fd);
    Listen(folder, base);
    return Status::First;
}

void SingleInstance::Listen(const std::string& folder, const std::string& base)
{
    // Holding the lock, any socket file left is a dead copy's: it is replaced.
    const std::string socketPath = base + ".sock";
    sockaddr_un address;
    int folderFd = -1;
    if (!MakeAddress(folder, socketPath, &address, &folderFd))
        return;
    ::unlink(socketPath.c_str());
    int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const bool listening = sock >= 0 &&
                           ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                           ::listen(sock, 4) == 0;
    if (folderFd >= 0)
        ::close(folderFd);
    if (!listening) {
        if (sock >= 0)
            ::close(sock);
        return;
    }
    ::chmod(socketPath.c_str(), 0600);
    mListeners.push_back({sock, socketPath});
}

SingleInstance::~SingleInstance()
{
    for (const Peer& peer : mPeers)
        ::close(peer.fd);
    for (const Listener& listener : mListeners) {
        ::close(listener.fd);
        ::unlink(listener.path.c_str());
    }
    for (int fd : mLockFds)
        ::close(fd);
}

bool SingleInstance::NotifyRunning(const std::string& folder, const std::string& name)
{
    sockaddr_un address;
    int folderFd = -1;
    if (!MakeAddress(folder, BasePath(folder, name) + ".sock", &address, &folderFd))
        return false;
    int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool sent = sock >= 0 && ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::send(sock, &kNotifyByte, 1, MSG_NOSIGNAL) == 1;
    if (sock >= 0)
        ::close(sock);
    if (folderFd >= 0)
        ::close(folderFd);
    return sent;
}

bool SingleInstance::TakeNotification()
{
    bool notified = false;
    for (const Listener& listener : mListeners) {
        for (;;) {
            int peer = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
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
