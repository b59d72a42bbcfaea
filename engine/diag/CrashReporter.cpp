#include "engine/diag/CrashReporter.h"

#include "engine/diag/CrashSymbolMap.h"
#include "platform/Clock.h"
#include "platform/crash/CrashModules.h"
#include "platform/crash/CrashReportProcess.h"
#include "platform/crash/CrashSignals.h"
#include "platform/crash/CrashSystem.h"
#include "platform/crash/CrashText.h"
#include "platform/crash/CrashWindow.h"
#include "platform/crash/SourceLines.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace Kesto {
namespace {

using Platform::CrashText;

struct ExceptionName
{
    uint32_t code;
    const char* name;
};

const ExceptionName kExceptionNames[] = {
    {0x40000005, "Segment Notification"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0x00000000, "Wait 0"},
    {0x00000080, "Abandoned Wait 0"},
    {0x000000C0, "User APC"},
    {0x00000102, "Timeout"},
    {0x00000103, "Pending"},
    {0x80000001, "Guard Page Violation"},
    {0x80000002, "Data Type Misalignment"},
    {0xC0000005, "Access Violation"},
    {0xC0000006, "In Page Error"},
    {0xC0000017, "No Memory"},
    {0xC000001D, "Illegal Instruction"},
    {0xC0000025, "Noncontinuable Exception"},
    {0xC0000026, "Invalid Disposition"},
    {0xC000008C, "Array Bounds Exceeded"},
    {0xC000008D, "Float Denormal Operand"},
    {0xC000008E, "Divide by Zero"},
    {0xC000008F, "Float Inexact Result"},
    {0xC0000090, "Float Invalid Operation"},
    {0xC0000091, "Float Overflow"},
    {0xC0000092, "Float Stack Check"},
    {0xC0000093, "Float Underflow"},
    {0xC0000094, "Integer Divide by Zero"},
    {0xC0000095, "Integer Overflow"},
    {0xC0000096, "Privileged Instruction"},
    {0xC00000FD, "Stack Overflow"},
    {0xC000013A, "Ctrl+C Exit"},
    {0xFFFFFFFF, nullptr},
};

constexpr char kReportFile[] = "crash.txt";
// How long the crashing process waits for the report process to name the addresses.
constexpr unsigned kReportProcessTimeoutMs = 30000;
constexpr unsigned kHookTimeoutMs = 2000;
constexpr unsigned kSourceLineTimeoutMs = 10000;

CrashAppHooks gHooks;
bool gInstalled = false;

// The report lives in static storage: the crash may have come from a stack overflow or a
// damaged heap.
char gReport[64 * 1024];
char gApplicationLines[8 * 1024];
size_t gApplicationLength = 0;

struct LogicalAddress
{
    const char* moduleName = "";
    uint32_t section = 0;
    uint32_t offset = 0;
};

// The module and logical address of a code address; empty name and 0000:00000000 when it lies
// in no module.
LogicalAddress GetLogicalAddress(uintptr_t address)
{
    static Platform::CrashModule module;
    LogicalAddress result;
    if (!Platform::FindCrashModule(address, &module))
        return result;
    result.moduleName = module.fileName;
    uintptr_t offset = address - module.bias;
    if (offset > 0xFFFFFFFFu)
        return result;
    result.section = module.number;
    result.offset = static_cast<uint32_t>(offset);
    return result;
}

void AppendLogical(CrashText& text, const LogicalAddress& logical)
{
    text.AppendHex(logical.section, 4).AppendChar(':').AppendHex(logical.offset, 8);
}

// The unwinder's frames: frame address, program counter, logical address and module. A
// caller's pc is a return address; its logical address is taken one byte back, inside the
// call, so it names the calling function even when the call was the function's last
// instruction.
void WalkStack(CrashText& text, const Platform::CrashEvent& event)
{
    for (size_t i = 0; i < event.frameCount; ++i) {
        const Platform::CrashFrame& frame = event.frames[i];
        LogicalAddress logical = GetLogicalAddress(frame.pcIsExact ? frame.pc : frame.pc - 1);
        text.AppendAddress(frame.frame).AppendChar(' ').AppendAddress(frame.pc).AppendChar(' ');
        AppendLogical(text, logical);
        text.AppendChar(' ').Append(logical.moduleName).AppendChar('\n');
    }
}

// Along the saved frame pointers, for when the unwinder gave nothing (a jump to a bad address,
// code without unwind information): program counter first, then the frame.
void WalkStackFrames(CrashText& text, const Platform::CrashEvent& event)
{
    uintptr_t pc = event.programCounter;
    uintptr_t frame = event.framePointer;
    constexpr uintptr_t kWord = sizeof(uintptr_t);
    for (size_t count = 0; count < Platform::kMaxCrashFrames; ++count) {
        text.AppendAddress(pc).Append("  ").AppendAddress(frame).Append("  ");
        AppendLogical(text, GetLogicalAddress(pc));
        text.AppendChar(' ').Append(GetLogicalAddress(pc).moduleName).AppendChar('\n');
        if (count == 0 && (frame % kWord != 0 || !Platform::IsWritableMemory(frame, 2 * kWord)))
            break;
        const auto* words = reinterpret_cast<const uintptr_t*>(frame);
        uintptr_t next = words[0];
        pc = words[1];
        if (next % kWord != 0 || next <= frame || !Platform::IsWritableMemory(next, 2 * kWord))
            break;
        frame = next;
    }
}

void CollectApplicationLines(void*)
{
    std::string lines = gHooks.getCrashInfo();
    CrashText text(gApplicationLines, sizeof gApplicationLines);
    for (char c : lines) {
        if (c != '\r')
            text.AppendChar(c);
    }
    gApplicationLength = text.Length();
}

void OnCrash(const Platform::CrashEvent& event)
{
    CrashReporter::Filter(event);
}

// Static destruction puts the previous handlers back.
struct RestoreAtExit
{
    ~RestoreAtExit() { CrashReporter::Restore(); }
} gRestoreAtExit;

} // namespace

const char* CrashReporter::GetExceptionName(uint32_t code)
{
    for (const ExceptionName* entry = kExceptionNames; entry->name; ++entry) {
        if (entry->code == code)
            return entry->name;
    }
    return nullptr;
}

size_t CrashReporter::BuildReport(const Platform::CrashEvent& event, char* buffer, size_t capacity)
{
    CrashText text(buffer, capacity);
    if (const char* name = GetExceptionName(event.exceptionCode)) {
        text.Append("Exception: ")
            .Append(name)
            .Append(" (code 0x")
            .AppendHex(event.exceptionCode, 1, false)
            .Append(")");
    } else {
        text.Append("Unknown exception: (code 0x").AppendHex(event.exceptionCode, 1, false).Append(")");
    }
    text.Append(" at address ")
        .AppendAddress(event.codeAddress)
        .Append(" in thread ")
        .AppendHex(event.threadId, 1);
    text.AppendChar('\n');
    if (event.detailLine && *event.detailLine)
        text.Append(event.detailLine).AppendChar('\n');

    LogicalAddress logical = GetLogicalAddress(event.codeAddress);
    text.Append("Module: ").Append(logical.moduleName).AppendChar('\n');
    text.Append("Logical Address: ");
    AppendLogical(text, logical);
    text.Append("\n\n");

    if (event.frameCount > 0)
        WalkStack(text, event);
    else
        WalkStackFrames(text, event);
    text.AppendChar('\n');

    text.Append(event.registerText).AppendChar('\n');

    bool application = gHooks.applicationExists && gHooks.applicationExists();
    Platform::AppendSystemVersion(text);
    if (application)
        Platform::AppendMediaLibraryVersion(text);

    gApplicationLength = 0;
    if (application && gHooks.getCrashInfo &&
        Platform::RunGuarded(CollectApplicationLines, nullptr, kHookTimeoutMs) && gApplicationLength > 0) {
        text.AppendChar('\n').Append(gApplicationLines, gApplicationLength);
        if (gApplicationLines[gApplicationLength - 1] != '\n')
            text.AppendChar('\n');
    }
    return text.Length();
}

void CrashReporter::Filter(const Platform::CrashEvent& event)
{
    size_t length = BuildReport(event, gReport, sizeof gReport);
    // On disk first: whatever fails next, this much is kept.
    Platform::WriteCrashFile(kReportFile, gReport, length);
    if (!Platform::RunReportProcess(gReport, length, kReportProcessTimeoutMs)) {
        Platform::WriteToStandardError(gReport, length);
    }
}

void CrashReporter::SymbolizeFromMap(std::string& report)
{
    std::string mapFile = FindFirstMapFile(".");
    if (mapFile.empty())
        return;
    CrashSymbolMap map;
    if (!map.Load(mapFile) || map.SymbolCount() == 0)
        return;

    // Source lines (and the names of functions the map does not list) of the program's
    // addresses, from its debug information.
    std::vector<uint64_t> addresses;
    std::vector<CrashAddress> keys;
    for (CrashAddress address : CrashSymbolMap::FindAddresses(report)) {
        if (address.section == 1) {
            keys.push_back(address);
            addresses.push_back(address.offset);
        }
    }
    auto found = Platform::LookUpSourceLines(Platform::ProgramPath(), addresses, kSourceLineTimeoutMs);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (found[i].line)
            map.AddSourceLine(keys[i], CrashSourceLine{found[i].line->file, found[i].line->line});
        if (!found[i].function.empty())
            map.AddDebugFunctionName(keys[i], found[i].function);
    }
    map.Rewrite(report);
}

bool CrashReporter::WriteReportFile(const std::string& report)
{
    // Written beside and renamed, so a report process that fails half-way leaves the crashing
    // process's own report in place.
    std::string temporary = std::string(kReportFile) + ".new";
    if (!Platform::WriteCrashFile(temporary.c_str(), report.data(), report.size()))
        return false;
    std::error_code error;
    std::filesystem::rename(temporary, kReportFile, error);
    if (error)
        std::filesystem::remove(temporary, error);
    return !error;
}

int CrashReporter::RunReportProcess()
{
    Platform::RememberProgramPath();
    std::string report = Platform::ReadReportInput();
    if (report.empty())
        return 1;
    // The clipboard gets the report as it was before the names were looked up.
    std::string unnamed = report;
    SymbolizeFromMap(report);
    WriteReportFile(report);
    Platform::WriteToStandardError(report.data(), report.size());
    // The crashing process may end now; the display is opened only afterwards, so a display
    // that is slow to answer cannot hold it.
    Platform::SignalReportWritten();
    Platform::CrashDisplay display;
    display.CopyToClipboard(unnamed);
    // The upload is offered only when a report host is set; the program sets none.
    ShowCrashWindow(display, Platform::SystemClock(), TitleFromReport(report), report);
    return 0;
}

void CrashReporter::Install(int argc, char** argv, const CrashAppHooks& hooks)
{
    if (Platform::IsReportProcess(argc, argv)) {
        int code = RunReportProcess();
        // No static destructors or exit handlers of the program: this process only reported.
        std::_Exit(code);
    }
    gHooks = hooks;
    gInstalled = Platform::InstallCrashHandlers(OnCrash);
}

bool CrashReporter::PrepareThread()
{
    return Platform::PrepareThreadForCrashes();
}

void CrashReporter::Restore()
{
    if (!gInstalled)
        return;
    Platform::RestoreCrashHandlers();
    gInstalled = false;
}

} // namespace Kesto
