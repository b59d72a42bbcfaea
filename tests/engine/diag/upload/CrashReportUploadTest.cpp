/*
 * Runs the crash report flow from the first window to the finished upload and checks both what the
 * windows were asked and what bytes a local server received. ScriptedWindows plays the user,
 * SteppingClock supplies time that passes only when slept, and Run hands both to
 * CrashReporter::ShowCrashWindow, which calls back into them until the flow ends. The report host,
 * upload application, user text and upload transfer are shared by the whole process, so the
 * fixture resets them around each of its tests. A test starts its server before naming the host,
 * because the host text contains the server's port, and scripts its windows before Run.
 */
#include "engine/diag/CrashReporter.h"
#include "engine/diag/HTTPTransfer.h"
#include "platform/Clock.h"
#include "platform/crash/CrashUploadWindows.h"
#include "tests/platform/net/LoopbackServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace Kesto {
namespace {

using namespace std::string_literals;
using Testing::LoopbackServer;
using Reply = LoopbackServer::Reply;
using CrashChoice = Platform::CrashWindows::CrashChoice;

// Real milliseconds, not SteppingClock's: it limits both the wait for requests at the server and
// the life of a progress window.
constexpr int kBoundMs = 5000;
// The title test depends on the Logical Address line: its value 0001:00001A2B becomes "Exception
// at 0001:00001A2B".
const std::string kReport = "Exception: Access Violation (code 0xc0000005) at address 00401000 in thread 1F\n"
                            "Module: zavette-cafe\nLogical Address: 0001:00001A2B\n\n";
// Content-Length has to match the body: "thanks" is 6 bytes.
const Reply kOk{{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nthanks"}};

// Counts milliseconds by the sleeps asked of it and gives the processor away briefly on each,
// so the progress window's 20 ms poll runs many times while a loopback transfer goes on.
class SteppingClock final : public Platform::Clock
{
public:
    uint32_t NowMs() override { return mNow; }
    void SleepMs(uint32_t ms) override
    {
        // Time moves only here, so a test decides how many seconds pass: one second of progress is
        // 50 polls of 20 ms and costs at least 50 * 200 us = 10 ms of real time.
        mNow += ms;
        // Without this pause the poll loop could run through many counted seconds before the
        // transfer and the server got any work done.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

private:
    // Starting away from zero means a duration comes out right only as the difference of two
    // readings.
    uint32_t mNow = 5000;
};

// Answers the windows from a script and records what they were asked.
class ScriptedWindows final : public Platform::CrashWindows
{
public:
    CrashChoice crashChoice = CrashChoice::SendReport;
    // The first value is the answer (true continues, false aborts), the second the text the user
    // typed.
    Details details{true, "It froze when I served the cake."};
    // Answers by box number: the first box takes the first entry. A box beyond the end of the list
    // is answered with cancel, so an unscripted failure ends the flow instead of retrying forever.
    std::vector<bool> retryAnswers;
    // Abort from the progress window once the server has seen this many requests (0: never).
    size_t abortAfterRequests = 0;
    // Borrowed, and needed only with abortAfterRequests; while it is null no scripted abort
    // happens.
    LoopbackServer* server = nullptr;
    // How long each retry box stays open before its answer, on this clock.
    uint32_t retryBoxOpenMs = 0;
    // Set by Run to its own local clock, so it is usable only while Run is active. While null,
    // AskRetry answers at once.
    Platform::Clock* clock = nullptr;

    struct CrashWindowCall
    {
        std::string message;
        std::string report;
        bool offerSend;
        bool sendEnabled;
    };
    // One entry per crash window in the order shown; a second entry is the window that comes back
    // after a failed upload.
    std::vector<CrashWindowCall> crashWindows;
    std::vector<std::string> detailsMessages;
    // Runs parallel to detailsMessages: the same index belongs to the same window.
    std::vector<bool> continueEnabled;
    // The text the progress window opened with comes first, followed by each later change, so the
    // dots can be checked as one sequence.
    std::vector<std::string> statuses;
    std::vector<std::string> retryBoxes;
    // The progress statuses set while a retry box was open.
    size_t statusesWhileAsked = 0;
    int progressOpened = 0;
    int progressClosed = 0;
    // Tells an abort forced by the time limit from a scripted one; Run fails the test when it is
    // set.
    bool timedOut = false;

    // Gives the same choice every time, also for the second window after a failed upload, which
    // offers no sending.
    CrashChoice ShowCrashWindow(const std::string& message, const std::string& report, bool offerSend,
                                bool sendEnabled) override
    {
        crashWindows.push_back({message, report, offerSend, sendEnabled});
        return crashChoice;
    }
    Details ShowDetailsWindow(const std::string& message, bool enabled) override
    {
        detailsMessages.push_back(message);
        continueEnabled.push_back(enabled);
        return details;
    }
    void OpenProgressWindow(const std::string& status) override
    {
        ++progressOpened;
        statuses.push_back(status);
        // Measured on the real clock, because the stepping clock says nothing about how long a
        // stuck transfer has held the test.
        mStarted = std::chrono::steady_clock::now();
    }
    void SetProgressStatus(const std::string& status) override { statuses.push_back(status); }
    // Polled while the progress window is open. It answers true for two reasons: the real time
    // limit has passed, or the server has seen the scripted number of requests.
    bool TakeProgressAbort() override
    {
        // A transfer that never ends must not hold the test.
        if (std::chrono::steady_clock::now() - mStarted > std::chrono::milliseconds(kBoundMs)) {
            timedOut = true;
            return true;
        }
        // mAborted makes the scripted abort a single event: later polls answer false again even
        // though the request count stays at or above the limit.
        if (abortAfterRequests > 0 && !mAborted && server &&
            server->Requests().size() >= abortAfterRequests) {
            mAborted = true;
            return true;
        }
        return false;
    }
    void CloseProgressWindow() override { ++progressClosed; }
    // Keeps the box open in counted time by sleeping in steps of 100 ms and calling whileOpen
    // after each, then answers from the script. With retryBoxOpenMs at 3000 that makes 30 calls;
    // at 0 there are none.
    bool AskRetry(const std::string& text, const std::string& caption,
                  const std::function<void()>& whileOpen) override
    {
        retryBoxes.push_back(caption + ": " + text);
        const size_t before = statuses.size();
        for (uint32_t open = 0; clock && open < retryBoxOpenMs; open += 100) {
            clock->SleepMs(100);
            whileOpen();
        }
        // Added up over all boxes of a run, so one total covers several retries.
        statusesWhileAsked += statuses.size() - before;
        // The current box was pushed above, so the first box gets index 0.
        size_t index = retryBoxes.size() - 1;
        return index < retryAnswers.size() && retryAnswers[index];
    }

private:
    // Also set at construction, so the time limit has a starting point before a progress window
    // opens.
    std::chrono::steady_clock::time_point mStarted = std::chrono::steady_clock::now();
    bool mAborted = false;
};

// Owns the attachment file and the resetting of process-wide upload state. Resetting on both sides
// keeps a test independent of what ran before it and leaves nothing for the tests of other
// fixtures.
class CrashReportUploadTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetState(); }
    void TearDown() override
    {
        ResetState();
        // The error_code overload keeps a failed removal from throwing out of TearDown; a file
        // that was never written or is already gone is no error at all.
        std::error_code error;
        std::filesystem::remove(mAttachment, error);
    }
    static void ResetState()
    {
        CrashReporter::SetReportHost("");
        CrashReporter::ClearUploadApplication();
        CrashReporter::SetUserText("");
        HTTPTransfer::Upload().Reset();
    }
    // Writes the attachment file whether or not it is to be sent, so attachFile alone decides if
    // it reaches the request.
    void UseApplication(bool attachFile)
    {
        // The s suffix keeps the bytes after the first NUL: 11 bytes are written, where a plain
        // literal would stop after "DMO". The temporary stream closes at the end of the statement,
        // so the file is complete before an upload reads it.
        std::ofstream(mAttachment, std::ios::binary) << "DMO\0\x01\xff\0tail"s;
        CrashUploadApplication application;
        application.productName = "Zavette Cafe";
        application.versionText = "1.0";
        application.fields = {{"build", "1234"}};
        application.attachmentPath = mAttachment.string();
        application.attachFile = attachFile;
        CrashReporter::SetUploadApplication(application);
    }
    static std::string HostOf(const LoopbackServer& server)
    {
        return "127.0.0.1:" + std::to_string(server.Port());
    }
    // Returns when the whole flow has ended. Host, application and window script must be set
    // before; the recorded calls and the transfer's result are read after.
    void Run(ScriptedWindows& windows)
    {
        SteppingClock clock;
        windows.clock = &clock;
        CrashReporter::ShowCrashWindow(windows, clock, CrashReporter::TitleFromReport(kReport), kReport);
        EXPECT_FALSE(windows.timedOut);
    }
    // The status starts bare and gains a dot pair each second, back to none after nine; the
    // counter lives as long as the process.
    static void ExpectDotsInStep(const std::vector<std::string>& statuses)
    {
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses[0], "Please Wait");
        // The first dotted status may show any count, since earlier tests in the process moved the
        // counter. It is only remembered, and checking starts with the one after it.
        int previous = -1;
        for (size_t i = 1; i < statuses.size(); ++i) {
            const std::string& status = statuses[i];
            ASSERT_EQ(status.substr(0, 11), "Please Wait");
            // "Please Wait" is 11 characters; what follows must be whole " ." pairs.
            std::string dots = status.substr(11);
            ASSERT_EQ(dots.size() % 2, 0u) << status;
            int count = int(dots.size() / 2);
            for (int dot = 0; dot < count; ++dot)
                EXPECT_EQ(dots.substr(size_t(dot) * 2, 2), " .");
            if (previous >= 0) {
                // After 3 pairs come 4, and after 9 comes (9 + 1) % 10 = 0, the bare text.
                EXPECT_EQ(count, (previous + 1) % 10);
            }
            previous = count;
        }
    }

    // A file of this test's own: other test processes run side by side.
    std::filesystem::path mAttachment =
        std::filesystem::temp_directory_path() /
        ("crash-upload-" + std::to_string(std::random_device()()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dmo");
};

// A report without a Logical Address line still gets a title, with zeros for the address.
TEST_F(CrashReportUploadTest, TitleComesFromTheLogicalAddressLine)
{
    EXPECT_EQ(CrashReporter::TitleFromReport(kReport), "Exception at 0001:00001A2B");
    EXPECT_EQ(CrashReporter::TitleFromReport("Module: \nLogical Address: 0000:00000000\n"),
              "Exception at 0000:00000000");
    EXPECT_EQ(CrashReporter::TitleFromReport("no address here"), "Exception at 0000:00000000");
}

// The script answers SendReport here, yet no details or progress window opens: a choice that was
// not offered has no effect.
TEST_F(CrashReportUploadTest, WithoutAReportHostOnlyCloseNowIsOffered)
{
    UseApplication(false);
    ScriptedWindows windows;
    Run(windows);
    ASSERT_EQ(windows.crashWindows.size(), 1u);
    EXPECT_EQ(windows.crashWindows[0].message, "An unexpected error has occured!");
    EXPECT_EQ(windows.crashWindows[0].report, kReport);
    EXPECT_FALSE(windows.crashWindows[0].offerSend);
    EXPECT_TRUE(windows.detailsMessages.empty());
    EXPECT_EQ(windows.progressOpened, 0);
}

// Offering the button and enabling it are separate: the host brings the button up, the application
// makes it usable.
TEST_F(CrashReportUploadTest, SendReportIsGreyedOutWithoutTheApplication)
{
    LoopbackServer server({kOk});
    CrashReporter::SetReportHost(HostOf(server));
    ScriptedWindows windows;
    windows.crashChoice = CrashChoice::CloseNow;
    Run(windows);
    ASSERT_EQ(windows.crashWindows.size(), 1u);
    EXPECT_TRUE(windows.crashWindows[0].offerSend);
    EXPECT_FALSE(windows.crashWindows[0].sendEnabled);
    EXPECT_TRUE(windows.detailsMessages.empty());
}

TEST_F(CrashReportUploadTest, AbortInTheDetailsWindowSendsNothing)
{
    LoopbackServer server({kOk});
    CrashReporter::SetReportHost(HostOf(server));
    UseApplication(false);
    ScriptedWindows windows;
    windows.details = {false, "typed but abandoned"};
    Run(windows);
    ASSERT_EQ(windows.detailsMessages.size(), 1u);
    EXPECT_EQ(windows.detailsMessages[0],
              "Please help out by providing as much information as you can about this crash.");
    EXPECT_TRUE(windows.continueEnabled[0]);
    EXPECT_EQ(windows.progressOpened, 0);
    // The transfer was never started, which is different from one started and then aborted.
    EXPECT_EQ(HTTPTransfer::Upload().GetResult(), HTTPTransfer::kIdle);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CrashReportUploadTest, ContinueUploadsTheReportAndClosesWhenDone)
{
    LoopbackServer server({kOk});
    CrashReporter::SetReportHost(HostOf(server));
    UseApplication(true);
    ScriptedWindows windows;
    Run(windows);
    EXPECT_EQ(windows.progressOpened, 1);
    EXPECT_EQ(windows.progressClosed, 1);
    EXPECT_TRUE(windows.retryBoxes.empty());
    EXPECT_EQ(HTTPTransfer::Upload().GetResult(), HTTPTransfer::kDone);
    // Wait before reading the list, so that indexing it cannot run ahead of the server's thread.
    ASSERT_TRUE(server.WaitForRequests(1, kBoundMs));
    std::string request = server.Requests()[0];
    // Building the request again gives the same bytes because the report, user text and
    // application stay set until TearDown.
    EXPECT_EQ(request, CrashReporter::BuildUploadRequest());
    EXPECT_NE(request.find("\r\nHost: " + HostOf(server) + "\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"usertext\"\r\n\r\nIt froze when I served the cake.\r\n"),
              std::string::npos);
    EXPECT_NE(request.find("name=\"errortitle\"\r\n\r\nException at 0001:00001A2B\r\n"), std::string::npos);
    EXPECT_NE(request.find("name=\"build\"\r\n\r\n1234\r\n"), std::string::npos);
    // The s suffix matters in the search too: without it the pattern would end at the first NUL
    // and the bytes after it would go unchecked.
    EXPECT_NE(request.find("\r\n\r\nDMO\0\x01\xff\0tail\r\n"s), std::string::npos);
    ExpectDotsInStep(windows.statuses);
}

// The retry box does not stop the progress window: its dots go on, a pair a second, while the
// box waits for the answer.
TEST_F(CrashReportUploadTest, TheDotsGoOnWhileTheRetryBoxIsOpen)
{
    LoopbackServer server({{{"HTTP/1.1 500 Busy\r\n\r\n"}}, kOk});
    CrashReporter::SetReportHost(HostOf(server));
    UseApplication(false);
    ScriptedWindows windows;
    windows.retryAnswers = {true};
    windows.retryBoxOpenMs = 3000;
    Run(windows);
    ASSERT_EQ(windows.retryBoxes.size(), 1u);
    // The box is open for 3000 counted ms at one status a second.
    EXPECT_EQ(windows.statusesWhileAsked, 3u);
    ExpectDotsInStep(windows.statuses);
    EXPECT_EQ(HTTPTransfer::Upload().GetResult(), HTTPTransfer::kDone);
}

TEST_F(CrashReportUploadTest, RetryAfterAFailureSendsTheSameBytesAgain)
{
    // Replies are used in order, one per attempt: an error status, no response text at all, then
    // success. The first two each bring up a retry box.
    LoopbackServer server({{{"HTTP/1.1 500 Busy\r\n\r\n"}}, {{}}, kOk});
    CrashReporter::SetReportHost(HostOf(server));
    UseApplication(true);
    ScriptedWindows windows;
    windows.retryAnswers = {true, true};
    Run(windows);
    ASSERT_EQ(windows.retryBoxes.size(), 2u);
    // An error status from a server that did answer is reported with the same words as a failed
    // connection.
    EXPECT_EQ(windows.retryBoxes[0], "Connection Failed: Failed to connect to server.");
    EXPECT_EQ(HTTPTransfer::Upload().GetResult(), HTTPTransfer::kDone);
    ASSERT_TRUE(server.WaitForRequests(3, kBoundMs));
    std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_EQ(requests[1], requests[2]);
    // One progress window lives through all three attempts instead of being reopened for each.
    EXPECT_EQ(windows.progressClosed, 1);
}

TEST_F(CrashReportUploadTest, CancelInTheRetryBoxEnds)
{
    LoopbackServer server({{{"HTTP/1.1 404 Not Found\r\n\r\n"}}});
    CrashReporter::SetReportHost(HostOf(server));
    UseApplication(false);
    ScriptedWindows windows;
    windows.retryAnswers = {false};
    // Capturing has to start before Run and be collected after it, since the message is written
    // during the flow.
    testing::internal::CaptureStderr();
    Run(windows);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(windows.retryBoxes.size(), 1u);
    // The failed transfer was reset before the box.
    EXPECT_EQ(HTTPTransfer::Upload().GetResult(), HTTPTransfer::kIdle);
    EXPECT_EQ(server.Requests().size(), 1u);
    // The report was not sent: said once on stderr, and the crash window comes back saying so,
    // with the report and "Close Now" alone.
    EXPECT_EQ(err, "ERROR: the crash report could not be sent to " + HostOf(server) + "\n");
    ASSERT_EQ(windows.crashWindows.size(), 2u);
    EXPECT_NE(windows.crashWindows[1].message.find("The report could not be sent."), std::string::npos);
    EXPECT_EQ(windows.crashWindows[1].report, windows.crashWindows[0].report);
    EXPECT_FALSE(windows.crashWindows[1].offerSend);
}

TEST_F(CrashReportUploadTest, AbortingTheProgressWindowEndsWithoutARetryBox)
{
    LoopbackServer server({{{}, true}});
    CrashReporter::SetReportHost(HostOf(server));
    UseApplication(false);
    ScriptedWindows windows;
    // Needed for the abort: without the server pointer the request count is never looked at, and
    // only the time limit would end the run.
    windows.server = &server;
    windows.abortAfterRequests = 1;
    Run(windows);
    // The aborted state remains readable afterwards, whereas cancelling in the retry box leaves
    // the transfer idle.
    EXPECT_EQ(HTTPTransfer::Upload().GetResult(), HTTPTransfer::kAborted);
    EXPECT_TRUE(windows.retryBoxes.empty());
    EXPECT_EQ(windows.progressClosed, 1);
}

TEST_F(CrashReportUploadTest, AMissingAttachmentSendsAnEmptyFilePart)
{
    LoopbackServer server({kOk});
    CrashReporter::SetReportHost(HostOf(server));
    UseApplication(true);
    // The file goes after the application was set, so attachFile is still true while there is
    // nothing to read.
    std::filesystem::remove(mAttachment);
    // Submits directly, with no windows, from a thread of its own; join returns once the
    // submission is over.
    std::thread submission(&CrashReporter::SubmitReport);
    submission.join();
    ASSERT_TRUE(server.WaitForRequests(1, kBoundMs));
    std::string request = server.Requests()[0];
    // The blank line ending the part's headers is followed at once by the line break before the
    // next delimiter: zero bytes of content.
    EXPECT_NE(
        request.find("filename=\"tumblix.dmo\"\r\nContent-Type: application/octet-stream\r\n\r\n\r\n--"),
        std::string::npos);
}

// What the crashing process hands the report process for the upload comes through whole, and a
// buffer too small for it cuts it off without writing past its end.
TEST(CrashUploadDescription, RoundTripsTheApplicationsPart)
{
    CrashUploadApplication application;
    application.productName = "Zavette Cafe.Gloamtide";
    application.versionText = "1.0";
    // The line break inside a value shows that the encoding does not take it for the end of a
    // field.
    application.fields = {{"build", "release"}, {"level", "12"}, {"note", "line one\r\nline two"}};
    application.attachmentPath = "/tmp/kestoapp.dmo";
    application.attachFile = true;
    char buffer[1024];
    const size_t length =
        CrashReporter::EncodeUploadDescription(application, "127.0.0.1:8080", buffer, sizeof buffer);
    CrashUploadApplication decoded;
    std::string host;
    // The text is taken by the returned length, not up to a terminator.
    ASSERT_TRUE(CrashReporter::DecodeUploadDescription(std::string(buffer, length), &decoded, &host));
    EXPECT_EQ(decoded.productName, application.productName);
    EXPECT_EQ(decoded.versionText, application.versionText);
    EXPECT_EQ(decoded.fields, application.fields);
    EXPECT_EQ(decoded.attachmentPath, application.attachmentPath);
    EXPECT_TRUE(decoded.attachFile);
    EXPECT_EQ(host, "127.0.0.1:8080");

    // Without a recording nothing is attached.
    application.attachFile = false;
    // decoded and host still hold the first round's values, so this also shows that decoding
    // overwrites them.
    const size_t plain = CrashReporter::EncodeUploadDescription(application, "", buffer, sizeof buffer);
    ASSERT_TRUE(CrashReporter::DecodeUploadDescription(std::string(buffer, plain), &decoded, &host));
    EXPECT_FALSE(decoded.attachFile);
    EXPECT_EQ(host, "");

    char small[24];
    // A guard byte just past the 23 bytes the encoder is told about; it must survive the cut.
    small[sizeof small - 1] = 'x';
    const size_t cut = CrashReporter::EncodeUploadDescription(application, "", small, sizeof small - 1);
    EXPECT_LT(cut, sizeof small - 1);
    EXPECT_EQ(small[sizeof small - 1], 'x');
    EXPECT_FALSE(CrashReporter::DecodeUploadDescription("", &decoded, &host));
}

} // namespace
} // namespace Kesto
