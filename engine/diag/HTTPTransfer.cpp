#include "engine/diag/HTTPTransfer.h"

#include "engine/diag/HTTPResponseParser.h"
#include "platform/net/TcpConnection.h"

#include <utility>

namespace Kesto {
namespace {

using Platform::TcpConnection;

// Ids of transfers: drawn at construction, at every Prepare and at every Reset.
std::atomic<int32_t> gNextTransferId{0};

// The demo recorder every transfer reports to.
std::atomic<HTTPTransferRecorder*> gRecorder{nullptr};

int32_t DrawTransferId()
{
    return gNextTransferId.fetch_add(1);
}

// How long one wait on the socket lasts before the stop flag is looked at again.
constexpr int kWaitSliceMs = 100;
constexpr size_t kReceiveSize = 4096;

} // namespace

HTTPTransfer::UrlParts HTTPTransfer::SplitUrl(const std::string& url)
{
    UrlParts parts;
    size_t hostStart = 0;
    size_t slashes = url.find("//");
    if (slashes != std::string::npos) {
        // The text before "//" without the colon that ends the scheme name.
        parts.scheme = url.substr(0, slashes > 0 ? slashes - 1 : 0);
        hostStart = slashes + 2;
    }
    size_t pathStart = url.find('/', hostStart);
    if (pathStart != std::string::npos) {
        parts.host = url.substr(hostStart, pathStart - hostStart);
        parts.path = url.substr(pathStart);
    } else {
        parts.host = url.substr(hostStart);
        // A single character, not "/": GCC 12 warns (-Wrestrict) of an impossible overlap
        // inside libstdc++ when a short literal replaces a string's contents.
        parts.path = '/';
    }
    size_t colon = parts.host.find(':');
    if (colon != std::string::npos) {
        parts.port = LeadingInteger(parts.host.substr(colon + 1));
        parts.host.resize(colon);
    }
    return parts;
}

HTTPTransfer::HTTPTransfer() : mTransferId(DrawTransferId())
{}

HTTPTransfer::~HTTPTransfer()
{
    Abort();
    std::lock_guard lock(mControl);
    JoinWorkerLocked();
}

HTTPTransfer& HTTPTransfer::Upload()
{
    static HTTPTransfer transfer;
    return transfer;
}

void HTTPTransfer::SendRequest(const std::string& url, std::string request)
{
    std::lock_guard lock(mControl);
    ResetLocked();
    mTransferId = DrawTransferId();
    mUrl = url;
    mUrlParts = SplitUrl(url);
    mResult = kInProgress;
    mRequest = std::move(request);
    StartLocked();
}

void HTTPTransfer::Prepare(const std::string& url)
{
    std::lock_guard lock(mControl);
    ResetLocked();
    mTransferId = DrawTransferId();
    mUrl = url;
    mUrlParts = SplitUrl(url);
    mResult = kInProgress;
}

void HTTPTransfer::Start()
{
    std::lock_guard lock(mControl);
    // A transfer that is not prepared, or whose worker already ran, has nothing to start.
    if (mWorkerActive || mResult != kInProgress)
        return;
    StartLocked();
}

void HTTPTransfer::StartLocked()
{
    JoinWorkerLocked();
    mRunning = true;
    // A played-back run touches no network: the results come from the recording.
    HTTPTransferRecorder* recorder = gRecorder.load();
    if (recorder && recorder->IsPlayingTransfers())
        return;
    mWorkerActive = true;
    Resolver resolver = mResolver;
    mWorker = std::thread([this, resolver = std::move(resolver)] { Run(resolver); });
}

int32_t HTTPTransfer::GetResult()
{
    UpdateStatus();
    return mResult.load();
}

void HTTPTransfer::SetRecorder(HTTPTransferRecorder* recorder)
{
    gRecorder = recorder;
}

void HTTPTransfer::RestartTransferIds()
{
    gNextTransferId = 0;
}

void HTTPTransfer::UpdateStatus()
{
    HTTPTransferRecorder* recorder = gRecorder.load();
    if (!recorder)
        return;
    std::lock_guard lock(mControl);
    if (recorder->IsPlayingTransfers()) {
        int32_t result = 0;
        std::string body;
        if (mWorkerActive || !recorder->TakeTransferResult(mTransferId, &result, &body))
            return;
        mResult = result;
        mBody = std::move(body);
        mReportedResult = result;
        // There is no worker to end: a final result ends the transfer here.
        if (result != kInProgress)
            mRunning = false;
        return;
    }
    if (!recorder->IsRecordingTransfers())
        return;
    const int32_t result = mResult.load();
    if (result == mReportedResult)
        return;
    // A final result is written with its body, which is whole only once the worker has ended.
    if (result != kInProgress && mRunning)
        return;
    recorder->RecordTransferResult(mTransferId, result, result == kInProgress ? std::string() : mBody);
    mReportedResult = result;
}

bool HTTPTransfer::Abort()
{
    mAborted = true;
    mStop = true;
    return true;
}

void HTTPTransfer::WaitFor()
{
    std::lock_guard lock(mControl);
    JoinWorkerLocked();
}

void HTTPTransfer::Reset()
{
    std::lock_guard lock(mControl);
    ResetLocked();
}

void HTTPTransfer::ResetLocked()
{
    if (mWorkerActive)
        Abort();
    // The worker must be gone before the texts it uses are cleared.
    JoinWorkerLocked();
    mTransferId = DrawTransferId();
    mResult = kIdle;
    mReportedResult = kIdle;
    mBody.clear();
    mUrl.clear();
    mRequest.clear();
    mUrlParts = UrlParts();
    mUrlParts.path.clear();
    mContentLength = 0;
    mStop = false;
    mAborted = false;
}

void HTTPTransfer::JoinWorkerLocked()
{
    if (mWorker.joinable())
        mWorker.join();
}

std::string HTTPTransfer::GetBody() const
{
    std::lock_guard lock(mControl);
    return mRunning ? std::string() : mBody;
}

int32_t HTTPTransfer::GetContentLength() const
{
    std::lock_guard lock(mControl);
    return mRunning ? 0 : mContentLength;
}

HTTPTransfer::UrlParts HTTPTransfer::GetUrlParts() const
{
    std::lock_guard lock(mControl);
    return mRunning ? UrlParts() : mUrlParts;
}

void HTTPTransfer::SetResolver(Resolver resolver)
{
    std::lock_guard lock(mControl);
    mResolver = std::move(resolver);
}

void HTTPTransfer::Finish(int32_t code)
{
    mResult = code;
    mStop = true;
}

void HTTPTransfer::Run(const Resolver& resolver)
{
    TcpConnection socket;
    // Waits until the socket is ready or the stop flag is set (true), or the wait fails.
    auto waitSocket = [&](bool read, bool write) {
        while (!mStop) {
            TcpConnection::Readiness ready = socket.Wait(read, write, kWaitSliceMs);
            if (ready == TcpConnection::Readiness::Failed) {
                Finish(kSocketError);
                return false;
            }
            if (ready == TcpConnection::Readiness::Ready)
                return true;
        }
        return true;
    };

    mContentLength = 0;
    mBody.clear();
    if (!socket.Open())
        Finish(kSocketError);

    uint32_t address = 0;
    if (!mStop && !Platform::ParseNumericIPv4(mUrlParts.host, &address)) {
        bool found = resolver ? resolver(mUrlParts.host, &address)
                              : Platform::LookUpHostIPv4(mUrlParts.host, &address);
        // 255.255.255.255 is never a host to connect to.
        if (!found || address == 0xFFFFFFFFu)
            Finish(kLookupFailed);
    }

    if (!mStop) {
        int32_t port = mUrlParts.port;
        TcpConnection::ConnectStart start = (port > 0 && port <= 0xFFFF)
                                                ? socket.Connect(address, static_cast<uint16_t>(port))
                                                : TcpConnection::ConnectStart::Failed;
        if (start == TcpConnection::ConnectStart::Failed) {
            Finish(kConnectFailed);
        } else if (start == TcpConnection::ConnectStart::InProgress) {
            // A refused or unreachable peer makes the socket writable with an error pending.
            if (!waitSocket(false, true) || (!mStop && socket.PendingError() != 0))
                Finish(kConnectFailed);
        }
    }

    size_t sent = 0;
    while (sent < mRequest.size() && !mStop) {
        waitSocket(false, true);
        if (mStop)
            break;
        long count = socket.Send(mRequest.data() + sent, mRequest.size() - sent);
        if (count == TcpConnection::kError || count == 0)
            Finish(kSendFailed);
        else if (count > 0)
            sent += size_t(count);
    }

    if (!mStop) {
        HTTPResponseParser parser;
        char buffer[kReceiveSize];
        while (!mStop) {
            waitSocket(true, false);
            if (mStop)
                break;
            long count = socket.Receive(buffer, sizeof buffer);
            if (count == TcpConnection::kWouldBlock)
                continue;
            HTTPResponseParser::State state = count > 0 ? parser.Feed(buffer, size_t(count)) : parser.Close();
            if (state == HTTPResponseParser::State::Stopped)
                Finish(parser.Code());
            else if (state == HTTPResponseParser::State::Complete)
                break;
        }
        mBody = parser.Body();
        mContentLength = parser.ContentLength();
    }

    socket.Close();
    if (mAborted)
        Finish(kAborted);
    else {
        int32_t expected = kInProgress;
        mResult.compare_exchange_strong(expected, kDone);
    }
    mWorkerActive = false;
    mRunning = false;
}

} // namespace Kesto
