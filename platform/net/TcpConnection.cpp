/*
 * Resolves IPv4 addresses and drives one non-blocking TCP socket through the POSIX calls.
 * Addresses pass between callers and these functions in host byte order and are swapped only at
 * the system structures. Open must come before Connect; when that reports InProgress, Wait for
 * writing and then PendingError tell how the attempt ended. Send and Receive turn errno into the
 * two negative results, so callers need not read it.
 */
#include "platform/net/TcpConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Kesto::Platform {

bool ParseNumericIPv4(const std::string& text, uint32_t* address)
{
    in_addr parsed{};
    if (text.empty() || inet_aton(text.c_str(), &parsed) == 0)
        return false;
    *address = ntohl(parsed.s_addr);
    return true;
}

bool LookUpHostIPv4(const std::string& host, uint32_t* address)
{
    // The stream hint keeps the resolver from listing an address once for each socket type.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    bool ok = false;
    for (addrinfo* entry = found; entry && !ok; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr) {
            *address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            ok = true;
        }
    }
    // The address was copied out above, so the list can go whether or not a match was found.
    freeaddrinfo(found);
    return ok;
}

TcpConnection::~TcpConnection()
{
    Close();
}

bool TcpConnection::Open()
{
    // Reopening drops the earlier socket first; otherwise its descriptor would leak.
    Close();
    mSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    return mSocket >= 0;
}

void TcpConnection::Close()
{
    if (mSocket >= 0)
        close(mSocket);
    // With -1 here a second Close, or the destructor after it, does nothing.
    mSocket = -1;
}

TcpConnection::ConnectStart TcpConnection::Connect(uint32_t address, uint16_t port)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(address);
    int result;
    do
        result = connect(mSocket, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return ConnectStart::Connected;
    return errno == EINPROGRESS ? ConnectStart::InProgress : ConnectStart::Failed;
}

TcpConnection::Readiness TcpConnection::Wait(bool read, bool write, int timeoutMs)
{
    pollfd entry{mSocket, static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
    int ready = poll(&entry, 1, timeoutMs);
    // A signal ends the wait as a timeout, possibly before timeoutMs has passed.
    if (ready < 0)
        return errno == EINTR ? Readiness::TimedOut : Readiness::Failed;
    if (ready == 0)
        return Readiness::TimedOut;
    if (entry.revents & POLLNVAL)
        return Readiness::Failed;
    return Readiness::Ready;
}

int TcpConnection::PendingError()
{
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so keep the first answer.
    if (getsockopt(mSocket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

long TcpConnection::Send(const char* data, size_t size)
{
    ssize_t sent;
    do
        sent = send(mSocket, data, size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    // The count may be below size; the caller sends the rest.
    if (sent >= 0)
        return static_cast<long>(sent);
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? kWouldBlock : kError;
}

long TcpConnection::Receive(char* buffer, size_t size)
{
    ssize_t received;
    do
        received = recv(mSocket, buffer, size, 0);
    while (received < 0 && errno == EINTR);
    if (received >= 0)
        return static_cast<long>(received);
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? kWouldBlock : kError;
}

} // namespace Kesto::Platform
