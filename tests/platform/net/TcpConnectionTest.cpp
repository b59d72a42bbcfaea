/*
 * Drives a non-blocking TCP connection against local peers: a port that refuses and a scripted
 * server. A test opens the connection, starts the connect and, when that is still in progress,
 * waits for writability and asks for the pending error to learn the outcome. Sending and receiving
 * likewise wait for readiness before each call and accept partial counts. Numeric address parsing
 * is checked apart, without a socket.
 */
#include "platform/net/TcpConnection.h"

#include "tests/platform/net/LoopbackServer.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace Kesto::Platform {
namespace {

using Testing::LoopbackServer;
using Testing::RefusingPort;

constexpr uint32_t kLoopback = 0x7F000001;

// Waits in slices for the asked readiness; bounded.
bool WaitReady(TcpConnection& connection, bool read, bool write)
{
    // At most 100 slices of 50 ms, about five seconds; a slice that merely times out is tried
    // again, while a failure ends the wait at once.
    for (int slice = 0; slice < 100; ++slice) {
        TcpConnection::Readiness ready = connection.Wait(read, write, 50);
        if (ready == TcpConnection::Readiness::Ready)
            return true;
        if (ready == TcpConnection::Readiness::Failed)
            return false;
    }
    return false;
}

TEST(TcpConnection, ParsesNumericAddressesOnly)
{
    struct Case
    {
        const char* text;
        bool numeric;
        uint32_t address;
    };
    const Case cases[] = {
        {"127.0.0.1", true, 0x7F000001}, {"127.4.5.6", true, 0x7F040506},
        {"127.1", true, 0x7F000001},     {"", false, 0},
        {"localhost", false, 0},         {"127.0.0.1.5", false, 0},
        {"256.0.0.1", false, 0},         {"report.example", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t address = 0;
        EXPECT_EQ(ParseNumericIPv4(c.text, &address), c.numeric) << c.text;
        if (c.numeric) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
}

TEST(TcpConnection, RefusedConnectShowsAsPendingErrorOnceWritable)
{
    RefusingPort port;
    ASSERT_NE(port.Port(), 0);
    TcpConnection connection;
    ASSERT_TRUE(connection.Open());
    TcpConnection::ConnectStart start = connection.Connect(kLoopback, port.Port());
    // The refusal may be reported by Connect itself or only later; in the second case the socket
    // turns writable although no connection exists, and only the pending error tells the two
    // apart.
    if (start == TcpConnection::ConnectStart::InProgress) {
        ASSERT_TRUE(WaitReady(connection, false, true));
        EXPECT_EQ(connection.PendingError(), ECONNREFUSED);
    } else {
        EXPECT_EQ(start, TcpConnection::ConnectStart::Failed);
    }
}

TEST(TcpConnection, SendsAndReceivesUntilThePeerCloses)
{
    // Two pieces and no holdOpen: the server closes after the second one, which ends the receive
    // loop below with a count of 0.
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\n\r\n", "rest"}}});
    ASSERT_TRUE(server.IsListening());
    TcpConnection connection;
    ASSERT_TRUE(connection.Open());
    TcpConnection::ConnectStart start = connection.Connect(kLoopback, server.Port());
    ASSERT_NE(start, TcpConnection::ConnectStart::Failed);
    if (start == TcpConnection::ConnectStart::InProgress) {
        ASSERT_TRUE(WaitReady(connection, false, true));
        ASSERT_EQ(connection.PendingError(), 0);
    }
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    size_t sent = 0;
    while (sent < request.size()) {
        ASSERT_TRUE(WaitReady(connection, false, true));
        long count = connection.Send(request.data() + sent, request.size() - sent);
        ASSERT_NE(count, TcpConnection::kError);
        if (count > 0)
            sent += size_t(count);
    }
    std::string reply;
    // Three bytes are far less than the 23-byte reply, so it must be put together from at least
    // eight receives.
    char buffer[3];
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(WaitReady(connection, true, false));
        long count = connection.Receive(buffer, sizeof buffer);
        ASSERT_NE(count, TcpConnection::kError);
        if (count == 0)
            break;
        if (count > 0)
            reply.append(buffer, size_t(count));
    }
    EXPECT_EQ(reply, "HTTP/1.1 200 OK\r\n\r\nrest");
    // No wait is needed here, because the server records a request before it answers it.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], request);
}

} // namespace
} // namespace Kesto::Platform
