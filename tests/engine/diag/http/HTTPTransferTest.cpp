/*
 * Runs HTTP transfers against servers on the loopback address and checks the result code, the body
 * and the request bytes that arrived. SendRequest starts a worker and returns, so the tests wait
 * through EndsInTime before they read a final result. Servers that hold the connection open, and a
 * resolver that blocks, stop the worker at a known point, where Abort, Reset and the destructor
 * are tried. One transfer object can be used for several requests in turn.
 */
#include "engine/diag/HTTPTransfer.h"

#include "tests/platform/net/LoopbackServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kesto {
namespace {

using Testing::LoopbackServer;
using Testing::RefusingPort;
using Reply = LoopbackServer::Reply;

// The bound is for failures: a wait ends as soon as its condition holds, so passing tests don't
// take this long.
constexpr int kBoundMs = 5000;
// The transfer must send this text unchanged, since the server's copy is compared with it byte for
// byte.
const std::string kRequest = "GET /report HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// Waits at most kBoundMs for the worker to end; aborts it when it does not.
bool EndsInTime(HTTPTransfer& transfer)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (transfer.IsRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The state is asked again because the worker may have ended just as the deadline passed.
    if (!transfer.IsRunning())
        return true;
    // The caller's ASSERT leaves the test on false, so the worker is told to stop first.
    transfer.Abort();
    return false;
}

// A resolver that blocks until released, so a test knows where the worker stands.
class GatedResolver
{
public:
    // The function keeps a pointer to this object, so the gate must outlive the transfer that uses
    // it. The test declares the gate first, and so destroys it last.
    HTTPTransfer::Resolver Function()
    {
        return [this](const std::string& host, uint32_t* address) {
            std::unique_lock lock(mMutex);
            mEntered = true;
            mChanged.notify_all();
            // Waiting gives up the mutex, which lets WaitEntered and Release take it. The
            // predicate covers a release that came before the wait, and the time limit lets the
            // worker go on if no release comes.
            mChanged.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return mReleased; });
            *address = 0x7F000001;
            return true;
        };
    }
    bool WaitEntered()
    {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return mEntered; });
    }
    // The flag is never cleared, so lookups after the first release pass straight through.
    void Release()
    {
        std::lock_guard lock(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mEntered = false;
    bool mReleased = false;
};

TEST(HTTPTransfer, SplitsUrls)
{
    struct Case
    {
        const char* url;
        const char* scheme;
        const char* host;
        int32_t port;
        const char* path;
    };
    // A URL without a colon after the host gets port 80, but a colon with nothing behind it gives
    // 0. The port text is read as a leading integer: "  443x" gives 443, and 99999999999 clamps to
    // 2147483647. Splitting does no range check, so -5 comes through as it is.
    const Case cases[] = {
        {"reports", "", "reports", 80, "/"},
        {"http://127.0.0.1:8080/ornate_error.php", "http", "127.0.0.1", 8080, "/ornate_error.php"},
        {"http://host.example", "http", "host.example", 80, "/"},
        {"host.example/a/b?c=d", "", "host.example", 80, "/a/b?c=d"},
        {"host.example:81", "", "host.example", 81, "/"},
        {"https://host.example:  443x/p", "https", "host.example", 443, "/p"},
        {"host.example:", "", "host.example", 0, "/"},
        {"host.example:-5/", "", "host.example", -5, "/"},
        {"//host.example/p", "", "host.example", 80, "/p"},
        {"host:99999999999/", "", "host", 2147483647, "/"},
    };
    for (const Case& c : cases) {
        HTTPTransfer::UrlParts parts = HTTPTransfer::SplitUrl(c.url);
        EXPECT_EQ(parts.scheme, c.scheme) << c.url;
        EXPECT_EQ(parts.host, c.host) << c.url;
        EXPECT_EQ(parts.port, c.port) << c.url;
        EXPECT_EQ(parts.path, c.path) << c.url;
    }
}

TEST(HTTPTransfer, AnswersLoopbackServers)
{
    struct Case
    {
        const char* name;
        Reply reply;
        int32_t result;
        std::string body;
    };
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // A reply is a list of pieces, and true makes the server keep the connection open after them.
    // The first case cuts between CR and LF and inside "hello", and its chunked coding wins over
    // the Content-Length of 99. In "closed inside a chunk" the size 10 is hexadecimal, so 16 bytes
    // are due when the stream ends after 3. Bytes received before a failure stay in the body.
    const Case cases[] = {
        {"chunked 5 then 0",
         {{ok + "Transfer-Encoding: chunked\r\nContent-Length: 99\r\n\r", "\n5\r", "\nhel",
           "lo\r\n0\r\n\r\n"}},
         HTTPTransfer::kDone,
         "hello"},
        // Answered as soon as the five bytes are in, while the server holds the connection.
        {"length 5 of 10 bytes",
         {{ok + "Content-Length: 5\r\n\r\nhelloWORLD"}, true},
         HTTPTransfer::kDone,
         "hello"},
        {"identity until close",
         {{ok + "Transfer-Encoding: identity\r\n\r\nall of ", "it"}},
         HTTPTransfer::kDone,
         "all of it"},
        {"gzip read as chunked",
         {{ok + "Transfer-Encoding: gzip\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"}},
         HTTPTransfer::kDone,
         "abcde"},
        {"chunk size line with an extension ends the body",
         {{ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n3;x=y\r\ncde\r\n0\r\n\r\n"}},
         HTTPTransfer::kDone,
         "ab"},
        // Both stop right after the status line, without waiting for the held connection.
        {"404",
         {{"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"}, true},
         HTTPTransfer::kNotFound,
         ""},
        {"500", {{"HTTP/1.0 500 Oops\r\n\r\n"}, true}, HTTPTransfer::kBadStatus, ""},
        {"short status line", {{"HTTP/1.1 20\r\n\r\n"}}, HTTPTransfer::kBadStatus, ""},
        {"closed before any status line", {{}}, HTTPTransfer::kBadStatus, ""},
        {"no status line", {{"hello there\r\nContent-Length: 2\r\n\r\nhi"}}, HTTPTransfer::kBadStatus, ""},
        {"closed inside the headers",
         {{ok + "Content-Length: 5\r\nX-Junk: ..."}},
         HTTPTransfer::kSocketError,
         ""},
        {"closed inside a chunk",
         {{ok + "Transfer-Encoding: chunked\r\n\r\n10\r\nabc"}},
         HTTPTransfer::kSocketError,
         "abc"},
        {"closed before the last chunk",
         {{ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"}},
         HTTPTransfer::kSocketError,
         "abc"},
        {"closed before the declared length",
         {{ok + "Content-Length: 9\r\n\r\nabc"}},
         HTTPTransfer::kSocketError,
         "abc"},
        {"chunk size of nine digits",
         {{ok + "Transfer-Encoding: chunked\r\n\r\n000000001\r\nx\r\n0\r\n\r\n"}, true},
         HTTPTransfer::kSocketError,
         ""},
        {"content length past the cap",
         {{ok + "Content-Length: 2147483647\r\n\r\nabc"}, true},
         HTTPTransfer::kSocketError,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own server with one reply, so nothing left from one case can reach the
        // next.
        LoopbackServer server({c.reply});
        ASSERT_TRUE(server.IsListening());
        HTTPTransfer transfer;
        transfer.SendRequest(server.Url("/report"), kRequest);
        ASSERT_TRUE(EndsInTime(transfer));
        EXPECT_EQ(transfer.GetResult(), c.result);
        EXPECT_EQ(transfer.GetBody(), c.body);
        // A transfer may end on the status line alone, so the request is waited for before
        // Requests()[0] is read.
        ASSERT_TRUE(server.WaitForRequests(1, kBoundMs));
        EXPECT_EQ(server.Requests()[0], kRequest);
    }
}

TEST(HTTPTransfer, ReceivesAMegabyteBody)
{
    std::string body(1 << 20, '\0');
    // The pattern changes from byte to byte and contains zeros, so lost, shifted or
    // zero-terminated data would show. Byte 0 is 0, and byte 1 is 7919 >> 3 = 989, which keeps the
    // low byte 221.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char((i * 7919) >> 3);
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n", body}}});
    HTTPTransfer transfer;
    transfer.SendRequest(server.Url(), kRequest);
    ASSERT_TRUE(EndsInTime(transfer));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kDone);
    EXPECT_EQ(transfer.GetContentLength(), 1048576);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both megabytes.
    EXPECT_TRUE(transfer.GetBody() == body);
}

TEST(HTTPTransfer, SendsALargeRequestWhole)
{
    // Three million bytes are more than a socket usually takes in one call, so the sender has to
    // carry on after partial writes.
    std::string request = "POST /x HTTP/1.1\r\nContent-Length: 3000000\r\n\r\n" + std::string(3000000, 'q');
    // A zero byte in the middle shows that the length comes from the string's size and not from a
    // terminator.
    request[request.size() / 2] = '\0';
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}});
    HTTPTransfer transfer;
    transfer.SendRequest(server.Url(), request);
    ASSERT_TRUE(EndsInTime(transfer));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kDone);
    ASSERT_TRUE(server.WaitForRequests(1, kBoundMs));
    EXPECT_TRUE(server.Requests()[0] == request);
}

TEST(HTTPTransfer, FailsToConnectToAClosedPort)
{
    // The object stays in scope until the transfer has ended.
    RefusingPort port;
    HTTPTransfer transfer;
    transfer.SendRequest("http://127.0.0.1:" + std::to_string(port.Port()) + "/", kRequest);
    ASSERT_TRUE(EndsInTime(transfer));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kConnectFailed);
}

// Ports end at 65535. Cut to 16 bits, 70000 would become 4464, so the test demands a failure
// rather than a connection to that other port.
TEST(HTTPTransfer, FailsToConnectToAPortOutOfRange)
{
    HTTPTransfer transfer;
    transfer.SendRequest("http://127.0.0.1:70000/", kRequest);
    ASSERT_TRUE(EndsInTime(transfer));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kConnectFailed);
}

TEST(HTTPTransfer, LooksUpNamesThroughTheResolverAndNumbersWithout)
{
    // Two replies are enough for three sends, because the unknown name fails before it reaches the
    // server. The second reply declares no length, so its empty body ends with the close.
    LoopbackServer server(
        {{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}}, {{"HTTP/1.1 200 OK\r\n\r\n"}}});
    std::vector<std::string> asked;
    HTTPTransfer transfer;
    // The address 0x7F000001 is 127.0.0.1. It is filled in for the unknown name too, so the return
    // value alone must decide that the lookup failed.
    transfer.SetResolver([&](const std::string& host, uint32_t* address) {
        asked.push_back(host);
        *address = 0x7F000001;
        return host == "reports.test";
    });

    transfer.SendRequest("http://reports.test:" + std::to_string(server.Port()) + "/p", kRequest);
    ASSERT_TRUE(EndsInTime(transfer));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kDone);
    EXPECT_EQ(transfer.GetBody(), "ok");

    transfer.SendRequest("http://unknown.test:" + std::to_string(server.Port()) + "/p", kRequest);
    ASSERT_TRUE(EndsInTime(transfer));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kLookupFailed);

    transfer.SendRequest(server.Url(), kRequest);
    ASSERT_TRUE(EndsInTime(transfer));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kDone);
    // The numeric host is missing from the list, which shows that it skipped the resolver. The
    // worker has ended by now, so nothing is adding to the list.
    EXPECT_EQ(asked, (std::vector<std::string>{"reports.test", "unknown.test"}));
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(HTTPTransfer, IsInProgressRightAfterSendingAndAbortsBeforeConnecting)
{
    GatedResolver gate;
    HTTPTransfer transfer;
    transfer.SetResolver(gate.Function());
    transfer.SendRequest("http://reports.test/", kRequest);
    // The result must already have changed when SendRequest returns, or a caller polling at once
    // could take an old result for the new one.
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kInProgress);
    ASSERT_TRUE(gate.WaitEntered());
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kInProgress);
    EXPECT_TRUE(transfer.IsRunning());
    // The worker is still held in the resolver here. Aborting before the release means it finds
    // the abort when the lookup returns, so a successful lookup must still end in kAborted.
    EXPECT_TRUE(transfer.Abort());
    gate.Release();
    ASSERT_TRUE(EndsInTime(transfer));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kAborted);
}

TEST(HTTPTransfer, AbortsInTheMiddleOfTheBody)
{
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello"}, true}});
    HTTPTransfer transfer;
    transfer.SendRequest(server.Url(), kRequest);
    // Once the reply has gone out, 5 of the 100 declared bytes are on their way and the server
    // sends no more, so only the abort can end this transfer.
    ASSERT_TRUE(server.WaitForReplies(1, kBoundMs));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kInProgress);
    transfer.Abort();
    ASSERT_TRUE(EndsInTime(transfer));
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kAborted);
}

TEST(HTTPTransfer, ResetEndsARunningWorkerAndGoesIdle)
{
    // With no length the body runs to the close, and the held connection doesn't close, so the
    // worker can't finish by itself.
    LoopbackServer server({{{"HTTP/1.1 200 OK\r\n\r\nstill coming"}, true}});
    HTTPTransfer transfer;
    int32_t firstId = transfer.GetTransferId();
    transfer.SendRequest(server.Url(), kRequest);
    int32_t sendId = transfer.GetTransferId();
    EXPECT_NE(sendId, firstId);
    ASSERT_TRUE(server.WaitForReplies(1, kBoundMs));
    transfer.Reset();
    // There is no wait in between: Reset has to return with the worker already ended, the result
    // idle and the body empty.
    EXPECT_FALSE(transfer.IsRunning());
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kIdle);
    EXPECT_EQ(transfer.GetBody(), "");
    // The id changes on a send and again on a reset, so a remembered id tells whether the transfer
    // is still the same one.
    EXPECT_NE(transfer.GetTransferId(), sendId);
}

TEST(HTTPTransfer, PollsFromAnotherThreadWhileRequestsRepeat)
{
    // The crash window's pattern: one thread sends and resends, another polls meanwhile.
    std::vector<Reply> replies(6, Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}});
    LoopbackServer server(replies);
    HTTPTransfer transfer;
    std::atomic<bool> done{false};
    std::thread poller([&] {
        int polls = 0;
        // The cap ends the polling even if done is not set.
        while (!done && polls < 100000) {
            int32_t result = transfer.GetResult();
            // Each value read while the worker runs must be one of the result codes 0 to 9,
            // whatever moment the poll hits.
            EXPECT_GE(result, 0);
            EXPECT_LE(result, 9);
            ++polls;
            std::this_thread::yield();
        }
    });
    // The object is reused without a Reset in between, and each round must give its own result and
    // body.
    for (int i = 0; i < 6; ++i) {
        transfer.SendRequest(server.Url(), kRequest);
        ASSERT_TRUE(EndsInTime(transfer));
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kDone) << i;
        EXPECT_EQ(transfer.GetBody(), "ok") << i;
    }
    // The flag is set before the join, or the join would wait for the poller to use up its count.
    done = true;
    poller.join();
}

TEST(HTTPTransfer, DestructorEndsAWorkerThatWaitsForever)
{
    // The reply is empty and held, so the worker waits for a status line that never comes.
    LoopbackServer server({{{}, true}});
    {
        // The inner scope destroys the transfer while the server still holds the connection, so
        // the destructor, and not a closing socket, must end the worker. Waiting for the request
        // first makes sure the worker has got past connecting and sending.
        HTTPTransfer transfer;
        transfer.SendRequest(server.Url(), kRequest);
        ASSERT_TRUE(server.WaitForRequests(1, kBoundMs));
    }
    // Getting here is the result being tested; a destructor that waited for the reply would hang
    // above.
    SUCCEED();
}

} // namespace
} // namespace Kesto
