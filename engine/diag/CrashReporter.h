#pragma once
// The process-wide crash handler. A fatal signal or an unhandled C++ exception becomes a plain
// text report: the exception line, the module and logical address, the stack, the registers,
// the system lines and the application's own lines. The crashing process builds it in fixed
// buffers and writes "crash.txt" at once (a damaged heap still gets a report); then a fresh
// copy of the program, started with "--crash-report", names the addresses from the first
// "*.map" file of the working folder, rewrites "crash.txt", prints the report on stderr, puts
// it on the clipboard and shows the "Fatal Error!" window when a real display exists. The
// crashing process then ends by its signal (SIGABRT for an exception).
//
// A logical address "MMMM:OOOOOOOO" is the number of the module that holds the code (0001 is
// the program, then the shared libraries in the order they are mapped) and the address the
// linker gave the code, which is what the map file lists.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Kesto::Platform {
struct CrashEvent;
class CrashWindows;
class Clock;
} // namespace Kesto::Platform

namespace Kesto {

// The application's part of a report upload.
struct CrashUploadApplication
{
    std::string productName;
    std::string versionText;
    // Extra form fields, sent first in name order.
    std::map<std::string, std::string> fields;
    // A file sent as the form's "demofile" part when attachFile is set.
    std::string attachmentPath;
    bool attachFile = false;
};

// What the crash handler asks of the application object. Every hook but applicationExists runs
// under a guard: a fault or a hang in it only loses what it would have given.
struct CrashAppHooks
{
    // True while the application object exists.
    bool (*applicationExists)() = nullptr;
    // Silences the music, hides the main window and gives the pointer back, before the report is
    // built and long before its window is closed.
    void (*prepareForCrash)() = nullptr;
    // The application's lines of the report ("" for none).
    std::string (*getCrashInfo)() = nullptr;
    // Ends a running recording: the demo file is written without allocating, its path copied
    // into path (capacity bytes, zero-terminated). False when no recording was running. A file
    // that could not be written is still named: the upload sends it as an empty file part. The
    // recording and playback flags are cleared either way.
    bool (*endRecording)(char* path, size_t capacity) = nullptr;
    // The path of a file the application wants attached to the upload ("" for none).
    std::string (*getCrashAttachment)() = nullptr;
    // The product name, version text and extra form fields of an upload, and the report host
    // ("" when none is set: the upload is then not offered).
    void (*describeUpload)(CrashUploadApplication* application, std::string* reportHost) = nullptr;
};

class CrashReporter
{
public:
    // In the report process (argument "--crash-report") runs the report and ends the process;
    // anywhere else installs the handler and returns.
    static void Install(int argc, char** argv, const CrashAppHooks& hooks = {});
    static void Restore();
    // Call at the start of every other thread the program starts: a stack overflow on a thread
    // without its own handler stack ends the process without a report.
    static bool PrepareThread();

    // The name of an exception code, or null when the table has none.
    static const char* GetExceptionName(uint32_t code);

    // The report of a crash, built without allocating (but in the guarded hook); returns its
    // length. Lines end with a single '\n'.
    static size_t BuildReport(const Platform::CrashEvent& event, char* buffer, size_t capacity);

    // The crash handler's callback: the application prepared, the report and its file, a
    // running recording ended and written, then the report process.
    static void Filter(const Platform::CrashEvent& event);

    // The upload's application part as the crashing process hands it to the report process,
    // after the report and a zero byte: "name\0value\0" records. Written into buffer without
    // allocating; returns the length (cut off where the buffer ends).
    static size_t EncodeUploadDescription(const CrashUploadApplication& application, const std::string& host,
                                          char* buffer, size_t capacity);
    // The report process's side: false when the text holds no application part.
    static bool DecodeUploadDescription(const std::string& text, CrashUploadApplication* application,
                                        std::string* host);

    // The report process: reads the report from the crashing process, names its addresses and
    // shows it. Returns the exit code.
    static int RunReportProcess();

    // Names the logical addresses of the report from the first "*.map" file of the working
    // folder (and source lines through the program's debug information).
    static void SymbolizeFromMap(std::string& report);

    // "crash.txt" in the working folder, replaced whole: the report, then one line feed.
    static bool WriteReportFile(const std::string& report);

    // ---- The report windows and the upload (CrashReportUpload.cpp) ----------------------
    // The host the upload goes to; while it is empty (as in the program, where nothing sets
    // it) the upload is not offered and the crash window has "Close Now" alone.
    static void SetReportHost(const std::string& host);
    static std::string GetReportHost();
    static bool IsUploadOffered();
    // Without the application's part, "Send Report" and "Continue" are greyed out.
    static void SetUploadApplication(const CrashUploadApplication& application);
    static void ClearUploadApplication();
    static void SetUserText(const std::string& text);
    // "Exception at MMMM:OOOOOOOO" from the report's logical-address line: give it the report as
    // the crashing process built it, before the map replaced the address by a name.
    static std::string TitleFromReport(const std::string& report);

    // The crash window, then, when the upload is offered and chosen, the details window and the
    // progress window, which polls the upload every 20 ms and offers a retry on failure.
    // Returns when they are closed.
    static void ShowCrashWindow(Platform::CrashWindows& windows, Platform::Clock& clock,
                                const std::string& title, const std::string& report);
    // The upload request built from the current state.
    static std::string BuildUploadRequest();
    // Thread procedure: builds the request and hands it to the upload transfer, which sends it
    // on its own worker; returns at once.
    static void SubmitReport();
};

} // namespace Kesto
