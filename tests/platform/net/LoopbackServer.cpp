/*
 * Runs a scripted TCP peer on the loopback address for network tests. The constructor binds and
 * listens, then starts a thread that accepts one connection at a time, reads its request, records
 * it and sends the reply of the same position. The test's thread and the server thread share the
 * request list and the reply counter under one mutex, with a condition variable waking the waiting
 * methods. A stop flag, looked at between short polls, lets the destructor join the thread before
 * it closes the listener.
 */
#include "tests/platform/net/LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Kesto::Testing {
namespace {

// Every wait of the server thread is cut into slices this long, so a stop is seen soon.
constexpr int kSliceMs = 20;
// No connection is served longer than this, whatever the client does.
constexpr auto kConnectionLimit = std::chrono::seconds(10);
constexpr size_t kMaxRequest = 16 * 1024 * 1024;

using SteadyClock = std::chrono::steady_clock;

int BindLoopback(uint16_t* port)
{
    // The caller owns the returned descriptor; on failure it gets -1 and its port is left as it
    // was.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below, so tests
    // running side by side do not collide.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Waits one slice; true when the descriptor is ready for events.
bool Ready(int fd, short events)
{
    pollfd entry{fd, events, 0};
    // A hang-up or socket error also counts as ready, so the recv or send that follows meets it; a
    // failed poll counts as not ready.
    return poll(&entry, 1, kSliceMs) > 0;
}

size_t DeclaredLength(const std::string& headers)
{
    // The leading line break ties the match to the start of a header line. The sizeof includes the
    // closing zero byte, hence the - 1 below: 18 characters are skipped and strtoul reads digits
    // up to the next line break.
    constexpr char kName[] = "\r\nContent-Length: ";
    size_t at = headers.find(kName);
    if (at == std::string::npos)
        return 0;
    return std::strtoul(headers.c_str() + at + sizeof kName - 1, nullptr, 10);
}

} // namespace

LoopbackServer::LoopbackServer(std::vector<Reply> replies) : mReplies(std::move(replies))
{
    mListener = BindLoopback(&mPort);
    if (mListener >= 0 && listen(mListener, 8) != 0) {
        close(mListener);
        mListener = -1;
    }
    // The thread starts last, when the listener and the port are final; without a listener there
    // is no thread and IsListening tells the test so.
    if (mListener >= 0)
        mThread = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer()
{
    mStop = true;
    // Joining comes before closing, so the thread never polls or accepts on a descriptor that is
    // already closed.
    if (mThread.joinable())
        mThread.join();
    if (mListener >= 0)
        close(mListener);
}

std::string LoopbackServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<std::string> LoopbackServer::Requests()
{
    std::lock_guard lock(mMutex);
    return mRequests;
}

bool LoopbackServer::WaitForRequests(size_t count, int timeoutMs)
{
    std::unique_lock lock(mMutex);
    // The count is tested before the first wait, so a target already reached returns at once; a
    // timeout returns false.
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mRequests.size() >= count; });
}

bool LoopbackServer::WaitForReplies(size_t count, int timeoutMs)
{
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mRepliesSent >= count; });
}

void LoopbackServer::Serve()
{
    size_t served = 0;
    while (!mStop) {
        if (!Ready(mListener, POLLIN))
            continue;
        int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        if (served < mReplies.size())
            Answer(connection, mReplies[served]);
        ++served;
        close(connection);
    }
}

std::string LoopbackServer::ReadRequest(int connection)
{
    std::string request;
    size_t wanted = std::string::npos;
    auto deadline = SteadyClock::now() + kConnectionLimit;
    char buffer[4096];
    while (!mStop && SteadyClock::now() < deadline && request.size() < kMaxRequest) {
        if (wanted == std::string::npos) {
            size_t end = request.find("\r\n\r\n");
            // For a 23-byte head ending in the blank line and no Content-Length, wanted is 23 + 4
            // + 0 = 27; until the blank line arrives it stays npos and the loop reads on.
            if (end != std::string::npos)
                wanted = end + 4 + DeclaredLength(request.substr(0, end + 2));
        }
        if (request.size() >= wanted)
            break;
        if (!Ready(connection, POLLIN))
            continue;
        ssize_t count = recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        request.append(buffer, size_t(count));
    }
    return request;
}

void LoopbackServer::Answer(int connection, const Reply& reply)
{
    std::string request = ReadRequest(connection);
    {
        std::lock_guard lock(mMutex);
        // The request is recorded before the first reply byte goes out, so a client that has
        // received something finds its request in Requests(). One cut short by a close or the time
        // limit is recorded too.
        mRequests.push_back(request);
    }
    mChanged.notify_all();
    // Sending and holding open share this fresh limit; reading the request had its own.
    auto deadline = SteadyClock::now() + kConnectionLimit;
    for (const std::string& piece : reply.pieces) {
        size_t sent = 0;
        while (sent < piece.size() && !mStop && SteadyClock::now() < deadline) {
            if (!Ready(connection, POLLOUT))
                continue;
            // Without MSG_NOSIGNAL, sending to a client that has closed would raise SIGPIPE and by
            // default end the test process. A short send is continued from the sent offset.
            ssize_t count = send(connection, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return;
            sent += size_t(count);
        }
    }
    {
        std::lock_guard lock(mMutex);
        ++mRepliesSent;
    }
    mChanged.notify_all();
    if (!reply.holdOpen)
        return;
    char buffer[256];
    while (!mStop && SteadyClock::now() < deadline) {
        // Further bytes from the client are read and dropped; only its close or an error ends the
        // hold early.
        if (Ready(connection, POLLIN) && recv(connection, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

RefusingPort::RefusingPort()
{
    mSocket = BindLoopback(&mPort);
}

RefusingPort::~RefusingPort()
{
    if (mSocket >= 0)
        close(mSocket);
}

} // namespace Kesto::Testing
