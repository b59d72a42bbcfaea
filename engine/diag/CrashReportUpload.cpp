// The crash report's upload and the windows that lead to it: the crash window offers "Send
// Report" only when a report host is set, the details window takes the user's description,
// and the progress window polls the upload transfer while a submission thread builds and hands
// over the request.
#include "engine/diag/CrashReporter.h"
#include "engine/diag/CrashUploadForm.h"
#include "engine/diag/HTTPTransfer.h"
#include "platform/Clock.h"
#include "platform/crash/CrashUploadWindows.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace Kesto {
namespace {

constexpr char kCrashMessage[] = "An unexpected error has occured!";
constexpr char kDetailsMessage[] =
    "Please help out by providing as much information as you can about this crash.";
constexpr char kPleaseWait[] = "Please Wait";
constexpr char kFailedText[] = "Failed to connect to server.";
constexpr char kFailedCaption[] = "Connection Failed";
// The crash window shown again when the player gave up on a failed upload.
constexpr char kNotSentMessage[] = "An unexpected error has occured!\r\n\r\nThe report could not be sent.";
// The details window's text field holds at most this many characters.
constexpr size_t kMaxUserText = 8191;
constexpr uint32_t kPollMs = 20;
constexpr uint32_t kAnimationMs = 1000;

// Written on the crash window's thread before a submission thread starts; read by it.
struct UploadState
{
    std::string reportHost;
    bool uploadAllowed = true;
    bool applicationKnown = false;
    CrashUploadApplication application;
    std::string title;
    std::string report;
    std::string userText;
};

UploadState& State()
{
    static UploadState state;
    return state;
}

// The progress window's dot counter lives as long as the process.
int gProgressTicks = 0;

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One submission thread at a time; each start waits for the one before, which only builds a
// request and hands it over.
class Submissions
{
public:
    ~Submissions() { Join(); }
    void Start()
    {
        Join();
        mThread = std::thread(&CrashReporter::SubmitReport);
    }
    void Join()
    {
        if (mThread.joinable())
            mThread.join();
    }

private:
    std::thread mThread;
};

enum class UploadEnd
{
    Running,
    Sent,
    Aborted,
    // Failed, and the player did not retry (or could not be asked).
    NotSent,
};

std::string ProgressStatus(int ticks)
{
    std::string status = kPleaseWait;
    for (int i = 0; i < ticks % 10; ++i)
        status += " .";
    return status;
}

// The progress window's two timers: the 20 ms poll and the dots, one more pair each second.
class ProgressTimers
{
public:
    explicit ProgressTimers(Platform::Clock& clock)
        : mClock(clock), mNextPoll(clock.NowMs() + kPollMs), mNextTick(clock.NowMs() + kAnimationMs)
    {}

    // The dots, when their second has come.
    void Animate(Platform::CrashWindows& windows)
    {
        if (int32_t(mClock.NowMs() - mNextTick) < 0)
            return;
        mNextTick += kAnimationMs;
        windows.SetProgressStatus(ProgressStatus(++gProgressTicks));
    }
    bool PollDue()
    {
        const uint32_t now = mClock.NowMs();
        if (int32_t(now - mNextPoll) < 0)
            return false;
        mNextPoll = now + kPollMs;
        return true;
    }
    void SleepUntilPoll()
    {
        const int32_t wait = int32_t(mNextPoll - mClock.NowMs());
        mClock.SleepMs(wait > 0 ? uint32_t(wait) : 0);
    }

private:
    Platform::Clock& mClock;
    uint32_t mNextPoll;
    uint32_t mNextTick;
};

// The progress window's 20 ms poll. The retry box keeps the dots going while it waits for its
// answer; nothing else can happen then (the failed transfer was reset and stays idle).
UploadEnd PollUpload(Platform::CrashWindows& windows, Submissions& submissions, ProgressTimers& timers)
{
    HTTPTransfer& transfer = HTTPTransfer::Upload();
    int32_t result = transfer.GetResult();
    if (result == HTTPTransfer::kIdle || result == HTTPTransfer::kInProgress)
        return UploadEnd::Running;
    if (result == HTTPTransfer::kDone)
        return UploadEnd::Sent;
    if (result == HTTPTransfer::kAborted)
        return UploadEnd::Aborted;
    transfer.Reset();
    if (!windows.AskRetry(kFailedText, kFailedCaption, [&windows, &timers] { timers.Animate(windows); }))
        return UploadEnd::NotSent;
    submissions.Start();
    return UploadEnd::Running;
}

UploadEnd RunProgressWindow(Platform::CrashWindows& windows, Platform::Clock& clock)
{
    HTTPTransfer& transfer = HTTPTransfer::Upload();
    Submissions submissions;
    windows.OpenProgressWindow(kPleaseWait);
    submissions.Start();
    ProgressTimers timers(clock);
    for (;;) {
        if (windows.TakeProgressAbort())
            transfer.Abort();
        timers.Animate(windows);
        if (timers.PollDue()) {
            const UploadEnd end = PollUpload(windows, submissions, timers);
            if (end != UploadEnd::Running) {
                windows.CloseProgressWindow();
                return end;
            }
        }
        timers.SleepUntilPoll();
    }
}

} // namespace

void CrashReporter::SetReportHost(const std::string& host)
{
    State().reportHost = host;
}

std::string CrashReporter::GetReportHost()
{
    return State().reportHost;
}

bool CrashReporter::IsUploadOffered()
{
    return State().uploadAllowed && !State().reportHost.empty();
}

void CrashReporter::SetUploadApplication(const CrashUploadApplication& application)
{
    State().application = application;
    State().applicationKnown = true;
}

void CrashReporter::ClearUploadApplication()
{
    State().application = CrashUploadApplication();
    State().applicationKnown = false;
}

void CrashReporter::SetUserText(const std::string& text)
{
    State().userText = text.substr(0, kMaxUserText);
}

std::string CrashReporter::TitleFromReport(const std::string& report)
{
    constexpr char kLine[] = "Logical Address: ";
    constexpr size_t kAddressLength = 13;
    size_t at = report.find(kLine);
    std::string address = at != std::string::npos ? report.substr(at + sizeof kLine - 1, kAddressLength) : "";
    if (address.size() != kAddressLength || address[4] != ':')
        address = "0000:00000000";
    return "Exception at " + address;
}

void CrashReporter::ShowCrashWindow(Platform::CrashWindows& windows, Platform::Clock& clock,
                                    const std::string& title, const std::string& report)
{
    UploadState& state = State();
    state.title = title;
    state.report = report;
    bool offered = IsUploadOffered();
    Platform::CrashWindows::CrashChoice choice =
        windows.ShowCrashWindow(kCrashMessage, report, offered, state.applicationKnown);
    if (!offered || choice != Platform::CrashWindows::CrashChoice::SendReport)
        return;
    Platform::CrashWindows::Details details =
        windows.ShowDetailsWindow(kDetailsMessage, state.applicationKnown);
    if (!details.proceed)
        return;
    SetUserText(details.userText);
    if (RunProgressWindow(windows, clock) != UploadEnd::NotSent)
        return;
    // A report that could not be sent is never taken for one that was: said on stderr and on
    // the crash window, shown once more with "Close Now" alone.
    const std::string line = "ERROR: the crash report could not be sent to " + state.reportHost + "\n";
    std::fputs(line.c_str(), stderr);
    windows.ShowCrashWindow(kNotSentMessage, report, false, false);
}

std::string CrashReporter::BuildUploadRequest()
{
    const UploadState& state = State();
    CrashUploadContent content;
    content.applicationFields = state.application.fields;
    content.productName = state.application.productName;
    content.versionText = state.application.versionText;
    content.userText = state.userText;
    content.title = state.title;
    content.report = state.report;
    content.attachFile = state.application.attachFile;
    if (content.attachFile)
        content.attachment = ReadWholeFile(state.application.attachmentPath);
    return BuildCrashUploadRequest(content, state.reportHost);
}

void CrashReporter::SubmitReport()
{
    HTTPTransfer::Upload().SendRequest(State().reportHost, BuildUploadRequest());
}

} // namespace Kesto
