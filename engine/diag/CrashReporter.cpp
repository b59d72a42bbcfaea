#include "engine/diag/CrashReporter.h"

#include "engine/diag/CrashSymbolMap.h"
#include "platform/Clock.h"
#include "platform/crash/CrashModules.h"
#include "platform/crash/CrashReportProcess.h"
#include "platform/crash/CrashSignals.h"
#include "platform/crash/CrashSystem.h"
#include "platform/crash/CrashText.h"
#include "platform/crash/CrashUploadWindows.h"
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

// The test switch that has the report windows answered by a scripted user (tests of the whole
// report and upload on the real program without a person at the screen).
constexpr char kAnswerWindowsVariable[] = "KESTO_TEST_CRASH_WINDOWS";

// The report lives in static storage: the crash may have come from a stack overflow or a
// damaged heap.
char gReport[64 * 1024];
char gApplicationLines[8 * 1024];
size_t gApplicationLength = 0;
// A recording's demo file, ended by the crash, and the file the application attaches.
char gAttachmentPath[4096];
bool gAttachFile = false;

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

void PrepareApplication(void*)
{
    gHooks.prepareForCrash();
}

void EndRecording(void*)
{
    gAttachmentPath[0] = '\0';
    gAttachFile = gHooks.endRecording(gAttachmentPath, sizeof gAttachmentPath);
}

void CollectAttachment(void*)
{
    std::string path = gHooks.getCrashAttachment();
    if (path.empty())
        return;
    // A file that is not there (a path too long is none) still goes with the upload, as an
    // empty file part.
    if (path.size() >= sizeof gAttachmentPath)
        path.clear();
    path.copy(gAttachmentPath, path.size());
    gAttachmentPath[path.size()] = '\0';
    gAttachFile = true;
}

struct UploadDescription
{
    char* buffer;
    size_t capacity;
    size_t length;
};

void CollectUploadDescription(void* argument)
{
    auto* description = static_cast<UploadDescription*>(argument);
    CrashUploadApplication application;
    std::string host;
    if (gHooks.describeUpload)
        gHooks.describeUpload(&application, &host);
    application.attachFile = gAttachFile;
    if (gAttachFile)
        application.attachmentPath = gAttachmentPath;
    description->length = CrashReporter::EncodeUploadDescription(application, host, description->buffer,
                                                                  description->capacity);
}

// The test switch's answers: the labels of the buttons a scripted user clicks in the report
// windows, one per window in order, separated by commas; "send" is "Send Report,Continue".
std::vector<std::string> ScriptedAnswers(const char* text)
{
    std::vector<std::string> answers;
    if (std::strcmp(text, "send") == 0)
        return {"Send Report", "Continue"};
    std::string rest = text;
    for (size_t at = 0; at <= rest.size();) {
        size_t comma = rest.find(',', at);
        if (comma == std::string::npos)
            comma = rest.size();
        answers.push_back(rest.substr(at, comma - at));
        at = comma + 1;
    }
    return answers;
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
    bool application = gHooks.applicationExists && gHooks.applicationExists();
    // The frozen window goes away and its music stops at once, not when the report is read.
    if (application && gHooks.prepareForCrash)
        Platform::RunGuarded(PrepareApplication, nullptr, kHookTimeoutMs);
    size_t length = BuildReport(event, gReport, sizeof gReport);
    // On disk first: whatever fails next, this much is kept.
    Platform::WriteCrashTextFile(kReportFile, gReport, length);

    gAttachFile = false;
    gAttachmentPath[0] = '\0';
    size_t sent = length;
    if (application) {
        // The recording of the run that crashed is kept, and goes with the report.
        if (gHooks.endRecording && !Platform::RunGuarded(EndRecording, nullptr, kHookTimeoutMs))
            gAttachFile = false;
        if (gHooks.getCrashAttachment)
            Platform::RunGuarded(CollectAttachment, nullptr, kHookTimeoutMs);
        // The report process has no application: what the upload needs of it follows the report.
        if (length + 1 < sizeof gReport) {
            UploadDescription description{gReport + length + 1, sizeof gReport - length - 1, 0};
            if (Platform::RunGuarded(CollectUploadDescription, &description, kHookTimeoutMs) &&
                description.length > 0) {
                gReport[length] = '\0';
                sent = length + 1 + description.length;
            }
        }
    }
    if (!Platform::RunReportProcess(gReport, sent, kReportProcessTimeoutMs)) {
        Platform::WriteToStandardError(gReport, length);
    }
}

size_t CrashReporter::EncodeUploadDescription(const CrashUploadApplication& application, const std::string& host,
                                               char* buffer, size_t capacity)
{
    CrashText text(buffer, capacity);
    auto record = [&text](const char* name, const std::string& value) {
        text.Append(name).AppendChar('\0').Append(value.data(), value.size()).AppendChar('\0');
    };
    record("product", application.productName);
    record("version", application.versionText);
    record("host", host);
    if (application.attachFile)
        record("attachment", application.attachmentPath);
    for (const auto& [name, value] : application.fields) {
        text.Append("field:").Append(name.data(), name.size()).AppendChar('\0');
        text.Append(value.data(), value.size()).AppendChar('\0');
    }
    return text.Length();
}

bool CrashReporter::DecodeUploadDescription(const std::string& text, CrashUploadApplication* application,
                                            std::string* host)
{
    *application = CrashUploadApplication();
    host->clear();
    bool found = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t nameEnd = text.find('\0', at);
        if (nameEnd == std::string::npos)
            break;
        size_t valueEnd = text.find('\0', nameEnd + 1);
        if (valueEnd == std::string::npos)
            break;
        std::string name = text.substr(at, nameEnd - at);
        std::string value = text.substr(nameEnd + 1, valueEnd - nameEnd - 1);
        at = valueEnd + 1;
        found = true;
        if (name == "product") {
            application->productName = value;
        } else if (name == "version") {
            application->versionText = value;
        } else if (name == "host") {
            *host = value;
        } else if (name == "attachment") {
            application->attachmentPath = value;
            application->attachFile = true;
        } else if (name.rfind("field:", 0) == 0) {
            application->fields[name.substr(6)] = value;
        }
    }
    return found;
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
    if (!Platform::WriteCrashTextFile(temporary.c_str(), report.data(), report.size()))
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
    // The report, then (when the crashed program had its application object) the upload's part.
    size_t end = report.find('\0');
    if (end != std::string::npos) {
        CrashUploadApplication application;
        std::string host;
        if (DecodeUploadDescription(report.substr(end + 1), &application, &host)) {
            SetUploadApplication(application);
            SetReportHost(host);
        }
        report.resize(end);
    }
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
    // The upload is offered only when a report host is set (a setting of the program's, empty
    // unless someone fills it).
    // The title names the faulting address, taken before the map replaced it by a name.
    const std::string title = TitleFromReport(unnamed);
    const char* script = std::getenv(kAnswerWindowsVariable);
    if (script && *script) {
        Platform::CrashDisplay scripted(ScriptedAnswers(script));
        ShowCrashWindow(scripted, Platform::SystemClock(), title, report);
    } else {
        ShowCrashWindow(display, Platform::SystemClock(), title, report);
    }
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
