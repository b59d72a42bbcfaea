/*
 * Tests the pieces of crash reporting by direct calls, without crashing the process. A signal is
 * mapped to an exception code, the code to a name, and a filled-in crash event to report text in a
 * buffer supplied by the caller; the text is then written to a file in the working directory. The
 * last tests cover two helpers: the formatter for numbers and addresses, and the parser that turns
 * addr2line answers into a file and line.
 */
#include "engine/diag/CrashReporter.h"

#include "platform/crash/CrashSignals.h"
#include "platform/crash/CrashText.h"
#include "platform/crash/SourceLines.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace Kesto {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(CrashReporter, NamesExceptionCodesFromTheTable)
{
    struct Case
    {
        uint32_t code;
        // Null when the code is expected to have no name.
        const char* name;
    };
    // Code 0 has a name of its own, so an unknown code has to be told by the null result and not
    // by a zero code. Two of the nameless codes are ones the crash handling itself uses.
    const Case cases[] = {
        {0xC0000005, "Access Violation"},
        {0x00000000, "Wait 0"},
        {0x40000005, "Segment Notification"},
        {0xC000013A, "Ctrl+C Exit"},
        {0xC00000FD, "Stack Overflow"},
        {0xE06D7363, nullptr},
        {0x40000015, nullptr},
        {0xFFFFFFFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const char* name = CrashReporter::GetExceptionName(c.code);
        if (!c.name)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.name);
    }
}

TEST(CrashReporter, MapsSignalsOntoExceptionCodes)
{
    // A made-up stack pointer. A SIGSEGV close to it counts as stack overflow: 8 bytes below and
    // 200 above both do, while 0x100000 below is an ordinary access violation.
    const uintptr_t sp = 0x7FFD00100000;
    struct Case
    {
        int signal;
        int code;
        uintptr_t fault;
        uint32_t expected;
    };
    // The signal number alone does not settle the result. SIGFPE gives 0xC0000094 for an integer
    // division and 0xC000008E for a floating-point one, while the two SIGBUS codes other than
    // misalignment share 0xC0000006.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0x10, 0xC0000005},
        {SIGSEGV, SEGV_ACCERR, 0x5555000000, 0xC0000005},
        {SIGSEGV, SEGV_MAPERR, sp - 8, 0xC00000FD},   // a push into the guard page
        {SIGSEGV, SEGV_MAPERR, sp + 200, 0xC00000FD}, // a probe below a large frame
        {SIGSEGV, SEGV_MAPERR, sp - 0x100000, 0xC0000005},
        {SIGBUS, BUS_ADRALN, 0x1001, 0x80000002},
        {SIGBUS, BUS_ADRERR, 0x7F0000000000, 0xC0000006},
        {SIGBUS, BUS_OBJERR, 0x7F0000000000, 0xC0000006},
        {SIGILL, ILL_ILLOPC, 0, 0xC000001D},
        {SIGILL, ILL_ILLOPN, 0, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0, 0xC0000096},
        {SIGILL, ILL_PRVREG, 0, 0xC0000096},
        {SIGFPE, FPE_INTDIV, 0, 0xC0000094},
        {SIGFPE, FPE_INTOVF, 0, 0xC0000095},
        {SIGFPE, FPE_FLTDIV, 0, 0xC000008E},
        {SIGFPE, FPE_FLTOVF, 0, 0xC0000091},
        {SIGFPE, FPE_FLTUND, 0, 0xC0000093},
        {SIGFPE, FPE_FLTRES, 0, 0xC000008F},
        {SIGFPE, FPE_FLTINV, 0, 0xC0000090},
        {SIGFPE, FPE_FLTSUB, 0, 0xC000008C},
        {SIGABRT, SI_TKILL, 0, Platform::kFatalAppExitCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << " code " << c.code);
        EXPECT_EQ(Platform::ExceptionCodeForSignal(c.signal, c.code, c.fault, sp), c.expected);
    }
}

// Supplies a code address that really lies in this test program, so the report can find a module
// and a logical address for it.
__attribute__((noinline)) int FunctionOfThisProgram(int value)
{
    return value * 7 + 1;
}

TEST(CrashReporter, BuildsTheReportText)
{
    // The offset of 4 puts the program counter past the function's entry, as it would be in a
    // crash partway through.
    Platform::CrashFrame frames[2] = {
        {reinterpret_cast<uintptr_t>(&FunctionOfThisProgram) + 4, 0x7FFD00001000, true},
        {0x10, 0x7FFD00001100, false}, // a return address in no module
    };
    Platform::CrashEvent event;
    event.exceptionCode = 0xC0000005;
    // The same address serves as crash address and first frame, so the header and the first stack
    // line must both show it.
    event.codeAddress = frames[0].pc;
    event.threadId = 0x2A;
    event.detailLine = "Signal: SIGSEGV (11), address not mapped, fault address 0000000000000010";
    event.registerText = "RAX:0000000000000001\nFlags:0000000000000246\n";
    event.frames = frames;
    event.frameCount = 2;

    char buffer[16 * 1024];
    size_t length = CrashReporter::BuildReport(event, buffer, sizeof buffer);
    std::string report(buffer, length);
    // The returned length leaves out the terminating zero, and the match also shows that no zero
    // byte sits inside the text.
    EXPECT_EQ(std::strlen(buffer), length);

    char address[32];
    // The function's address can change from run to run, so the expected text is built here, as 16
    // uppercase hex digits.
    std::snprintf(address, sizeof address, "%016lX", static_cast<unsigned long>(event.codeAddress));
    EXPECT_THAT(report,
                StartsWith(std::string("Exception: Access Violation (code 0xc0000005) at address ") +
                           address +
                           " in thread 2A\n"
                           "Signal: SIGSEGV (11), address not mapped, fault address 0000000000000010\n"
                           "Module: test_crash_reporter\n"
                           "Logical Address: 0001:"));
    // The stack: frame address, program counter, logical address, module.
    EXPECT_THAT(report, HasSubstr(std::string("\n00007FFD00001000 ") + address + " 0001:"));
    // With no module found, the logical address is all zeros and the module name is empty, which
    // leaves the space at the end of the line.
    EXPECT_THAT(report, HasSubstr("\n00007FFD00001100 0000000000000010 0000:00000000 \n"));
    EXPECT_THAT(report, HasSubstr("\n\nRAX:0000000000000001\nFlags:0000000000000246\n\nLinux Ver: "));
    // Without an application object: no media library line and no application lines.
    EXPECT_THAT(report, ::testing::Not(HasSubstr("SDL Ver:")));
    EXPECT_EQ(report.back(), '\n');
    EXPECT_EQ(report.find('\r'), std::string::npos);
}

TEST(CrashReporter, UnknownCodeAndNoStack)
{
    // Neither a code address nor frames are set. The report must still hold an empty module line
    // and one stack row of zeros, and the nameless code changes the opening to "Unknown
    // exception:".
    Platform::CrashEvent event;
    event.exceptionCode = Platform::kCppExceptionCode;
    event.threadId = 0x1F;
    char buffer[4096];
    std::string report(buffer, CrashReporter::BuildReport(event, buffer, sizeof buffer));
    EXPECT_THAT(report,
                StartsWith("Unknown exception: (code 0xe06d7363) at address 0000000000000000 in thread 1F\n"
                           "Module: \nLogical Address: 0000:00000000\n\n"
                           "0000000000000000  0000000000000000  0000:00000000 \n\n"));
}

TEST(CrashReporter, ReportIsCutToItsBuffer)
{
    Platform::CrashEvent event;
    event.exceptionCode = 0xC0000005;
    char buffer[48];
    // The fill makes any write past the stated size visible.
    std::memset(buffer, 'x', sizeof buffer);
    // The size passed is 40 although the array has 48 bytes: 39 characters and the terminator fit,
    // and the byte at index 40 must keep its fill.
    size_t length = CrashReporter::BuildReport(event, buffer, 40);
    EXPECT_EQ(length, 39u);
    EXPECT_EQ(buffer[39], '\0');
    EXPECT_EQ(buffer[40], 'x');
}

// "crash.txt" holds the report and one line feed after it, whether or not the report ends its
// last line, and replaces what was there.
TEST(CrashReporter, TheReportFileIsTheReportAndOneLineFeed)
{
    // The process id keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kesto-report-file-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // WriteReportFile takes no path, so the test moves into its own folder and has to remember the
    // way back.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    struct Case
    {
        const char* report;
        const char* file;
    };
    // One line feed is added whatever the text ends with, so a finished last line is followed by
    // an empty one and an empty report becomes a single line feed.
    const Case cases[] = {
        {"Exception: Breakpoint\nModule: zavette-cafe\n", "Exception: Breakpoint\nModule: zavette-cafe\n\n"},
        {"Exception: Breakpoint\nModule: zavette-cafe", "Exception: Breakpoint\nModule: zavette-cafe\n"},
        {"", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // The old content is longer than any of the reports, so a file that was not truncated
        // would show leftover x characters. The temporary stream closes at the end of this
        // statement, before the report is written.
        std::ofstream("crash.txt") << std::string(5000, 'x');
        EXPECT_TRUE(CrashReporter::WriteReportFile(c.report));
        std::ifstream in("crash.txt", std::ios::binary);
        std::stringstream file;
        file << in.rdbuf();
        EXPECT_EQ(file.str(), c.file);
    }
    // Leaves the folder before deleting it, so that later tests do not run in a directory that is
    // gone.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

TEST(CrashText, FormatsWithoutAllocating)
{
    char buffer[128];
    Platform::CrashText text(buffer, sizeof buffer);
    // The second argument is a minimum number of digits: 0 with 1 gives "0" and 0xABC with 8 gives
    // "00000ABC". Passing false selects lowercase.
    text.AppendHex(0, 1).AppendChar(' ').AppendHex(0xABC, 8).AppendChar(' ').AppendHex(0xC0000005, 1, false);
    // A minimum of 4 does not cut a longer value, so all 16 digits appear.
    text.AppendChar(' ').AppendHex(UINT64_MAX, 4).AppendChar(' ').AppendDecimal(0).AppendChar(' ');
    // INT64_MIN has no positive counterpart in 64 signed bits, so plain negation would overflow on
    // it. Addresses are padded to 16 digits.
    text.AppendDecimal(-42).AppendChar(' ').AppendDecimal(INT64_MIN).AppendChar(' ').AppendAddress(0x1234);
    // The buffer is read without any finishing call, so the appends themselves must leave it
    // terminated.
    EXPECT_STREQ(buffer, "0 00000ABC c0000005 FFFFFFFFFFFFFFFF 0 -42 -9223372036854775808 0000000000001234");
}

TEST(SourceLines, ReadsAddr2lineAnswers)
{
    struct Case
    {
        const char* text;
        // Null when the answer should yield no source line at all.
        const char* file;
        int32_t line;
    };
    // A question mark or 0 as the line number makes the whole answer unusable, even when a file is
    // named. A discriminator note after the number is ignored.
    const Case cases[] = {
        {"/src/game/Board.cpp:412", "/src/game/Board.cpp", 412},
        {"/src/a.cpp:12 (discriminator 3)", "/src/a.cpp", 12},
        {"??:0", nullptr, 0},
        {"??:?", nullptr, 0},
        {"/src/a.cpp:?", nullptr, 0},
        {"/src/a.cpp:0", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<Platform::SourceLine> line = Platform::ParseSourceLine(c.text);
        // A mismatch ends the test here, so the remaining answers are not tried.
        ASSERT_EQ(line.has_value(), c.file != nullptr);
        if (line) {
            EXPECT_EQ(line->file, c.file);
            EXPECT_EQ(line->line, c.line);
        }
    }
}

} // namespace
} // namespace Kesto
