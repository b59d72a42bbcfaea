#pragma once
// One non-blocking IPv4 TCP connection over POSIX sockets, and the host-name lookup. Addresses
// are IPv4 addresses in host byte order (127.0.0.1 is 0x7F000001).
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kesto::Platform {

// A dotted IPv4 address ("127.0.0.1"; the short forms "127.1" and "0x7f.1" too). False for
// anything else, so a host name goes to the lookup.
bool ParseNumericIPv4(const std::string& text, uint32_t* address);

// The first IPv4 address of a host name through the system's resolver. Blocks until the
// resolver answers.
bool LookUpHostIPv4(const std::string& host, uint32_t* address);

class TcpConnection
{
public:
    enum class ConnectStart
    {
        Connected,
        InProgress,
        Failed,
    };
    enum class Readiness
    {
        // Readable or writable as asked, or an error or hang-up is pending: the next call on
        // the connection tells which.
        Ready,
        TimedOut,
        // The wait itself failed (a closed or invalid socket).
        Failed,
    };
    // Results of Send and Receive beside a byte count.
    static constexpr long kWouldBlock = -1;
    static constexpr long kError = -2;

    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // A new non-blocking socket; false when none can be made.
    bool Open();
    bool IsOpen() const { return mSocket >= 0; }
    void Close();

    ConnectStart Connect(uint32_t address, uint16_t port);
    // Waits at most timeoutMs for the asked readiness.
    Readiness Wait(bool read, bool write, int timeoutMs);
    // The error a finished non-blocking connect left on the socket (0 when it connected).
    int PendingError();

    // Bytes sent (> 0), kWouldBlock or kError. Never raises SIGPIPE.
    long Send(const char* data, size_t size);
    // Bytes received (> 0), 0 when the peer closed, kWouldBlock or kError.
    long Receive(char* buffer, size_t size);

private:
    int mSocket = -1;
};

} // namespace Kesto::Platform
