#pragma once
// A tiny TCP server for tests, on 127.0.0.1 only: it accepts connections one after another on
// a thread of its own and answers each with a scripted reply. Every wait is bounded, and the
// destructor stops the thread within a fraction of a second.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kesto::Testing {

class LoopbackServer
{
public:
    struct Reply
    {
        // Sent in order, one send each.
        std::vector<std::string> pieces;
        // After the last piece: close the connection, or keep it open until the client
        // closes it or the server stops.
        bool holdOpen = false;
    };

    // One reply per connection, in order; connections beyond them are closed at once.
    explicit LoopbackServer(std::vector<Reply> replies);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool IsListening() const { return mListener >= 0; }
    uint16_t Port() const { return mPort; }
    std::string Url(const std::string& path = "/") const;

    // Requests read so far (up to the end of their headers plus their Content-Length).
    std::vector<std::string> Requests();
    // Waits at most timeoutMs until count requests were read.
    bool WaitForRequests(size_t count, int timeoutMs);
    // Waits at most timeoutMs until count replies were sent whole.
    bool WaitForReplies(size_t count, int timeoutMs);

private:
    void Serve();
    void Answer(int connection, const Reply& reply);
    std::string ReadRequest(int connection);

    int mListener = -1;
    uint16_t mPort = 0;
    std::vector<Reply> mReplies;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::string> mRequests;
    size_t mRepliesSent = 0;
    std::thread mThread;
};

// A port on 127.0.0.1 that refuses connections while the object lives: a socket bound to it
// that never listens.
class RefusingPort
{
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    uint16_t Port() const { return mPort; }

private:
    int mSocket = -1;
    uint16_t mPort = 0;
};

} // namespace Kesto::Testing
