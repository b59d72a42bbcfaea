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
#include <string>

namespace Kesto::Platform {
struct CrashEvent;
}

namespace Kesto {

// What the crash handler asks of the application object.
struct CrashAppHooks
{
    // True while the application object exists.
    bool (*applicationExists)() = nullptr;
    // The application's lines of the report ("" for none). Called inside the crash handler
    // under a guard: a fault or a hang in it only loses these lines.
    std::string (*getCrashInfo)() = nullptr;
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

    // The crash handler's callback: report, file, report process.
    static void Filter(const Platform::CrashEvent& event);

    // The report process: reads the report from the crashing process, names its addresses and
    // shows it. Returns the exit code.
    static int RunReportProcess();

    // Names the logical addresses of the report from the first "*.map" file of the working
    // folder (and source lines through the program's debug information).
    static void SymbolizeFromMap(std::string& report);

    static bool WriteReportFile(const std::string& report);
};

} // namespace Kesto
