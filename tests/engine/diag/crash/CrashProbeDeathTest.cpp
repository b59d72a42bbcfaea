// The whole crash handler at work: the probe crashes in each way a program can, and the tests
// check how it ended, its report file and what the report process printed.
#include "tests/engine/diag/crash/CrashProbeRun.h"

#include "engine/diag/CrashUploadForm.h"
#include "tests/platform/net/LoopbackServer.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Kesto::CrashTests {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

struct ProbeCase
{
    const char* mode;
    int signal;
    // The exception line up to the address.
    const char* exceptionLine;
    const char* moduleLine;
    // A function of the probe that the report names (from the map).
    const char* function;
    // On stderr, printed by the report process once the names are in.
    const char* stderrPattern;
};

const ProbeCase kCases[] = {
    {"segv", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ", "Module: crash-probe\n",
     "Logical Address: CrashWithAccessViolation()+0x", "Logical Address: CrashWithAccessViolation"},
    {"bus", SIGBUS, "Exception: In Page Error (code 0xc0000006) at address ", "Module: crash-probe\n",
     "Logical Address: ReadTruncatedMapping()+0x", "Exception: In Page Error"},
    {"ill", SIGILL, "Exception: Illegal Instruction (code 0xc000001d) at address ", "Module: crash-probe\n",
     "Logical Address: int TrapIn<int>(int)+0x", "Exception: Illegal Instruction"},
    {"fpe", SIGFPE, "Exception: Integer Divide by Zero (code 0xc0000094) at address ",
     "Module: crash-probe\n", "Logical Address: DivideByZero(int)+0x", "Exception: Integer Divide by Zero"},
    // abort() raises the signal inside the C library; the probe's caller is on the stack.
    {"abort", SIGABRT, "Unknown exception: (code 0x40000015) at address ", "Module: libc.so",
     " AbortNow()+0x", "Signal: SIGABRT"},
    {"throw", SIGABRT, "Unknown exception: (code 0xe06d7363) at address ", "Module: crash-probe\n",
     "Logical Address: ThrowUnhandled()+0x", "C\\+\\+ exception: std::runtime_error: the probe threw"},
    {"overflow", SIGSEGV, "Exception: Stack Overflow (code 0xc00000fd) at address ", "Module: crash-probe\n",
     "Logical Address: Recurse(int)+0x", "Exception: Stack Overflow"},
    {"thread-overflow", SIGSEGV, "Exception: Stack Overflow (code 0xc00000fd) at address ",
     "Module: crash-probe\n", "Logical Address: Recurse(int)+0x", "Exception: Stack Overflow"},
    {"thread", SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ", "Module: crash-probe\n",
     "Logical Address: CrashWithAccessViolation()+0x", "Exception: Access Violation"},
};

class CrashProbe : public ::testing::TestWithParam<ProbeCase>
{};

TEST_P(CrashProbe, EndsBySignalWithResolvedReport)
{
    const ProbeCase& probe = GetParam();
    ProbeFolder folder(probe.mode);
    EXPECT_EXIT(RunProbe(folder.Path(), probe.mode), ::testing::KilledBySignal(probe.signal),
                probe.stderrPattern);

    std::string report = folder.Read("crash.txt");
    EXPECT_THAT(report, ::testing::StartsWith(probe.exceptionLine));
    EXPECT_THAT(report, HasSubstr(probe.moduleLine));
    EXPECT_THAT(report, HasSubstr(probe.function));
    // Source lines come from the probe's debug information.
    EXPECT_THAT(report, HasSubstr("CrashProbe.cpp line "));
    EXPECT_THAT(report, HasSubstr("\nRIP:"));
    EXPECT_THAT(report, HasSubstr("\nLinux Ver: "));
    EXPECT_THAT(report, HasSubstr("\nSDL Ver: "));
    // The report, then one line feed.
    EXPECT_THAT(report, EndsWith("\n\nProduct: Crash Probe\nVersion: 1.0\nFullscreen: No\n\n"));
    EXPECT_EQ(report.find('\r'), std::string::npos) << "lines end with a single line feed";
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "crash.txt.new"));
}

INSTANTIATE_TEST_SUITE_P(EachCrash, CrashProbe, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                             std::string name = info.param.mode;
                             for (char& c : name) {
                                 if (c == '-')
                                     c = '_';
                             }
                             return name;
                         });

TEST(CrashReporter, JumpToAddressZeroNamesNoModule)
{
    ProbeFolder folder("null-call");
    EXPECT_EXIT(RunProbe(folder.Path(), "null-call"), ::testing::KilledBySignal(SIGSEGV), "Access Violation");
    std::string report = folder.Read("crash.txt");
    EXPECT_THAT(report, HasSubstr(" at address 0000000000000000 in thread "));
    EXPECT_THAT(report, HasSubstr("\nModule: \nLogical Address: 0000:00000000\n\n"));
    // The frame-pointer walk: program counter, two spaces, frame.
    EXPECT_THAT(report, HasSubstr("\n0000000000000000  "));
}

TEST(CrashReporter, WithoutMapFileKeepsLogicalAddresses)
{
    ProbeFolder folder("no-map", false);
    EXPECT_EXIT(RunProbe(folder.Path(), "segv"), ::testing::KilledBySignal(SIGSEGV),
                "Logical Address: 0001:");
    std::string report = folder.Read("crash.txt");
    EXPECT_THAT(report, HasSubstr("\nModule: crash-probe\nLogical Address: 0001:"));
    EXPECT_THAT(report, Not(HasSubstr("CrashWithAccessViolation")));
}

TEST(CrashReporter, ReplacesAnEarlierReport)
{
    ProbeFolder folder("replace");
    {
        std::ofstream old(folder.Path() / "crash.txt");
        for (int i = 0; i < 2000; ++i)
            old << "an earlier report\n";
    }
    EXPECT_EXIT(RunProbe(folder.Path(), "fpe"), ::testing::KilledBySignal(SIGFPE), "Integer Divide by Zero");
    std::string report = folder.Read("crash.txt");
    EXPECT_THAT(report, ::testing::StartsWith("Exception: Integer Divide by Zero"));
    EXPECT_THAT(report, Not(HasSubstr("an earlier report")));
}

TEST(CrashReporter, ReadsOnlyTheFirstMapFile)
{
    ProbeFolder folder("first-map");
    std::ofstream(folder.Path() / "0-other.map") << "Linker script and memory map\n\n.text 0x1000 0x10\n";
    EXPECT_EXIT(RunProbe(folder.Path(), "segv"), ::testing::KilledBySignal(SIGSEGV), "Access Violation");
    EXPECT_THAT(folder.Read("crash.txt"), HasSubstr("\nLogical Address: 0001:"));
}

// A file the application names for the upload goes with the report as the "demofile" part; one
// that is not there goes as an empty part, not left out.
TEST(CrashReporter, TheUploadCarriesTheNamedAttachmentEvenWhenItIsMissing)
{
    const std::string bytes("DMO\0\x01\xfftail", 9);
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "the file is there" : "the file is missing");
        ProbeFolder folder(present ? "attached" : "attachment-missing");
        const std::filesystem::path attachment = folder.Path() / "probe.dmo";
        if (present)
            std::ofstream(attachment, std::ios::binary) << bytes;
        Testing::LoopbackServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nthanks"}}});
        ASSERT_TRUE(server.IsListening());
        // The report process's scripted user sends the report.
        setenv("CRASH_PROBE_ATTACHMENT", attachment.c_str(), 1);
        setenv("CRASH_PROBE_REPORT_HOST", ("127.0.0.1:" + std::to_string(server.Port())).c_str(), 1);
        setenv("KESTO_TEST_CRASH_WINDOWS", "send", 1);
        EXPECT_EXIT(RunProbe(folder.Path(), "segv"), ::testing::KilledBySignal(SIGSEGV), "Access Violation");
        unsetenv("CRASH_PROBE_ATTACHMENT");
        unsetenv("CRASH_PROBE_REPORT_HOST");
        unsetenv("KESTO_TEST_CRASH_WINDOWS");
        ASSERT_TRUE(server.WaitForRequests(1, 60000));
        const std::string request = server.Requests()[0];
        const std::string part = "--" + std::string(kCrashUploadBoundary) +
                                 "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"tumblix.dmo\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n" +
                                 (present ? bytes : "") + "\r\n--" + kCrashUploadBoundary + "--\r\n";
        EXPECT_THAT(request, EndsWith(part));
    }
}

// The application's hooks are asked inside the crash handler: whatever they do, the report is
// made, only without their lines.
struct HookCase
{
    const char* mode;
    bool mediaLine;
};

class CrashProbeHooks : public ::testing::TestWithParam<HookCase>
{};

TEST_P(CrashProbeHooks, ReportSurvivesTheApplication)
{
    const HookCase& hook = GetParam();
    ProbeFolder folder(hook.mode);
    EXPECT_EXIT(RunProbe(folder.Path(), hook.mode), ::testing::KilledBySignal(SIGSEGV), "Access Violation");
    std::string report = folder.Read("crash.txt");
    EXPECT_THAT(report, HasSubstr("Logical Address: CrashWithAccessViolation()+0x"));
    EXPECT_THAT(report, Not(HasSubstr("Product:")));
    EXPECT_EQ(report.find("\nSDL Ver: ") != std::string::npos, hook.mediaLine);
    EXPECT_THAT(report, HasSubstr("\nLinux Ver: "));
}

// The application is put aside (its window hidden, its music silent) before the report is made
// and waited for, not after the player has read it.
TEST(CrashReporter, TheApplicationIsPreparedBeforeTheReport)
{
    ProbeFolder folder("app-prepares");
    EXPECT_EXIT(RunProbe(folder.Path(), "app-prepares"), ::testing::KilledBySignal(SIGSEGV), "Access Violation");
    EXPECT_EQ(folder.Read("prepared.txt"), "before the report\n");
    EXPECT_THAT(folder.Read("crash.txt"), HasSubstr("Logical Address: CrashWithAccessViolation()+0x"));
}

INSTANTIATE_TEST_SUITE_P(EachHook, CrashProbeHooks,
                         ::testing::Values(HookCase{"no-app", false}, HookCase{"app-faults", true},
                                           HookCase{"app-hangs", true}),
                         [](const ::testing::TestParamInfo<HookCase>& info) {
                             std::string name = info.param.mode;
                             for (char& c : name) {
                                 if (c == '-')
                                     c = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace Kesto::CrashTests
