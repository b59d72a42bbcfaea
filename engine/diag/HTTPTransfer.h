#pragma once
// A one-shot HTTP/1.x client on a worker thread of its own. The caller hands it a URL and the
// whole request text (request line, headers and body); the worker looks up the host, connects
// with a non-blocking socket, sends the request, reads the response and leaves a result code
// that the caller polls. Only the URL's host and port are used for the connection.
//
// Any thread may poll GetResult and call Abort at any time. SendRequest, Prepare, Start, Reset
// and WaitFor are serialised, and each waits for a running worker to end before it touches the
// request, the URL parts or the body, which are the worker's alone while it runs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Kesto {

// The demo recorder's side of every transfer. While a demo is recorded each change of a result
// is written with its body; while one is played back no worker starts and the results come
// from the recording.
class HTTPTransferRecorder
{
public:
    virtual ~HTTPTransferRecorder() = default;
    virtual bool IsRecordingTransfers() const = 0;
    virtual bool IsPlayingTransfers() const = 0;
    virtual void RecordTransferResult(int32_t transferId, int32_t result, const std::string& body) = 0;
    // The recorded result of transferId when the recording holds it as its command due now;
    // false otherwise, with the recording left where it was.
    virtual bool TakeTransferResult(int32_t transferId, int32_t* result, std::string* body) = 0;
};

class HTTPTransfer
{
public:
    enum Result : int32_t
    {
        kDone = 0,
        kIdle = 1,
        kInProgress = 2,
        kNotFound = 3,
        kBadStatus = 4,
        kAborted = 5,
        kSocketError = 6,
        kLookupFailed = 7,
        kConnectFailed = 8,
        kSendFailed = 9,
    };

    // Finds the IPv4 address (host byte order) of a host name; numeric addresses never reach
    // it. Runs on the worker thread.
    using Resolver = std::function<bool(const std::string& host, uint32_t* address)>;

    // The parts of a URL as the transfer splits it.
    struct UrlParts
    {
        std::string scheme;
        std::string host;
        int32_t port = 80;
        std::string path = "/";
    };
    static UrlParts SplitUrl(const std::string& url);

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // The process-wide transfer of the crash-report upload.
    static HTTPTransfer& Upload();

    // Prepare, store the request, Start. Returns at once.
    void SendRequest(const std::string& url, std::string request);
    // Reset, a new transfer id, result := in progress, the URL split.
    void Prepare(const std::string& url);
    // Starts the worker on the prepared transfer.
    void Start();
    // Asks the worker to stop; the result becomes kAborted when it ends. Returns true.
    bool Abort();
    // The recorder's turn (UpdateStatus), then the result.
    int32_t GetResult();
    // Waits until the worker has ended.
    void WaitFor();
    // Ends a running worker (abort and wait), then back to idle with empty texts.
    void Reset();

    bool IsRunning() const { return mRunning.load(); }
    int32_t GetTransferId() const { return mTransferId.load(); }
    // The response body as decoded; empty while the worker runs.
    std::string GetBody() const;
    // The content length the response declared (0 without one); 0 while the worker runs.
    int32_t GetContentLength() const;
    // The URL parts of the prepared transfer (empty while the worker runs).
    UrlParts GetUrlParts() const;

    // Replaces the host-name lookup (tests); an empty function restores the system's.
    void SetResolver(Resolver resolver);

    // The recorder every transfer reports to; null (the default) when there is none.
    static void SetRecorder(HTTPTransferRecorder* recorder);
    // Transfer ids count up from 0 in every process, and a recording names transfers by them;
    // a recording replayed within the same process (tests) starts the count again.
    static void RestartTransferIds();

private:
    void ResetLocked();
    void JoinWorkerLocked();
    void Run(const Resolver& resolver);
    void Finish(int32_t code);
    // Writes a changed result to a recording, or takes the recorded one during playback.
    void UpdateStatus();
    // Start's part once the control lock is held.
    void StartLocked();

    mutable std::mutex mControl;
    std::thread mWorker;
    Resolver mResolver;

    std::atomic<int32_t> mTransferId;
    std::atomic<int32_t> mResult{kIdle};
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mWorkerActive{false};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAborted{false};
    // The result last written to or read from a recording.
    int32_t mReportedResult = kIdle;

    // The worker's while it runs; the caller's otherwise.
    std::string mUrl;
    UrlParts mUrlParts;
    std::string mRequest;
    std::string mBody;
    int32_t mContentLength = 0;
};

} // namespace Kesto
