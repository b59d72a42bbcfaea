/*
 * Turns a crash signal or a call to std::terminate into one CrashEvent, passes it to the installed
 * callback and then ends the process by signal. The first crashing thread claims the report by
 * storing its thread id; only then does it fill the static buffers that the event points into.
 * RunGuarded lets the report try work that may fault or hang, and comes back through a long jump
 * from ClaimReport or from the SIGALRM handler. InstallCrashHandlers covers the process and the
 * calling thread's alternate stack, while other threads call PrepareThreadForCrashes for a stack
 * of their own.
 */
#include "platform/crash/CrashSignals.h"

#include "platform/crash/CrashModules.h"
#include "platform/crash/CrashStack.h"
#include "platform/crash/CrashText.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <iterator>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

namespace Kesto::Platform {
namespace {

// Installing, restoring and RunGuarded's unblocking all walk this list, so a signal added here is
// covered by all three.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kSignalCount = std::size(kCrashSignals);

// Large enough for the unwinder and the report under the sanitizers' bigger frames.
constexpr size_t kAlternateStackSize = 512 * 1024;
// Serves only the thread that installs the handlers, because the kernel keeps an alternate stack
// per thread.
alignas(64) char gAlternateStack[kAlternateStackSize];

CrashCallback gCallback = nullptr;
bool gInstalled = false;
struct sigaction gPreviousActions[kSignalCount];
stack_t gPreviousAlternateStack;
bool gAlternateStackSet = false;
std::terminate_handler gPreviousTerminate = nullptr;

// The thread that reports; every other crashing thread waits for it to end the process.
std::atomic<pid_t> gReportingThread{0};

// RunGuarded's way back out of a fault or a timeout.
sigjmp_buf gGuardJump;
std::atomic<bool> gGuardArmed{false};
std::atomic<pid_t> gGuardThread{0};

// What the event points at lives here, not on the (possibly exhausted) stack.
CrashFrame gFrames[kMaxCrashFrames];
char gDetail[1024];
char gRegisters[1024];
char gTypeName[512];

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Puts back the default action, unblocks the signal and sends it to this very thread, so that the
// parent process sees the real cause of death. The exit is the fallback, with the shell's
// convention for the status: SIGSEGV, 11 on Linux, gives 139.
[[noreturn]] void EndBySignal(int signalNumber)
{
    struct sigaction fallback
    {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &mask, nullptr);
    syscall(SYS_tgkill, getpid(), CurrentThreadId(), signalNumber);
    _exit(128 + signalNumber);
}

// Returns when this thread is the one to report. A fault inside a guarded call jumps back to
// the guard; a fault anywhere else in the report ends the process at once; a crash on a second
// thread waits for the first report to end the process.
void ClaimReport(int signalNumber)
{
    pid_t self = CurrentThreadId();
    pid_t expected = 0;
    // On failure the exchange loads the claiming thread's id into expected, which tells a nested
    // fault on this thread from a crash on another.
    if (gReportingThread.compare_exchange_strong(expected, self))
        return;
    if (expected == self) {
        // Taking the flag and clearing it in one step means the guard is jumped to at most once.
        if (gGuardArmed.exchange(false))
            siglongjmp(gGuardJump, 1);
        EndBySignal(signalNumber);
    }
    // pause returns after any handled signal, hence the loop.
    for (;;)
        pause();
}

const char* SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// The signal is examined first because the code numbers overlap: the same value means different
// things for SIGSEGV and SIGBUS. Null for a code without a text, and DescribeSignal then prints
// the number.
const char* SignalCodeText(int signalNumber, int code)
{
    switch (signalNumber) {
    case SIGSEGV:
        if (code == SEGV_MAPERR)
            return "address not mapped";
        if (code == SEGV_ACCERR)
            return "access not permitted";
        break;
    case SIGBUS:
        if (code == BUS_ADRALN)
            return "misaligned address";
        if (code == BUS_ADRERR)
            return "no such physical address";
        if (code == BUS_OBJERR)
            return "object error";
        break;
    case SIGILL:
        if (code == ILL_ILLOPC)
            return "illegal opcode";
        if (code == ILL_ILLOPN)
            return "illegal operand";
        if (code == ILL_PRVOPC)
            return "privileged opcode";
        if (code == ILL_PRVREG)
            return "privileged register";
        break;
    case SIGFPE:
        if (code == FPE_INTDIV)
            return "integer divide by zero";
        if (code == FPE_INTOVF)
            return "integer overflow";
        if (code == FPE_FLTDIV)
            return "floating-point divide by zero";
        if (code == FPE_FLTOVF)
            return "floating-point overflow";
        if (code == FPE_FLTUND)
            return "floating-point underflow";
        if (code == FPE_FLTRES)
            return "floating-point inexact result";
        if (code == FPE_FLTINV)
            return "floating-point invalid operation";
        if (code == FPE_FLTSUB)
            return "subscript out of range";
        break;
    default:
        break;
    }
    return nullptr;
}

void DescribeSignal(CrashText& text, int signalNumber, const siginfo_t* info)
{
    text.Append("Signal: ")
        .Append(SignalName(signalNumber))
        .Append(" (")
        .AppendDecimal(signalNumber)
        .Append(")");
    // The sender's id and the fault address share storage in siginfo_t, so the code decides which
    // of them may be read.
    if (info->si_code <= 0) {
        // Sent by a process (kill, raise, abort) rather than raised by the processor.
        text.Append(", sent by process ").AppendDecimal(info->si_pid);
        return;
    }
    if (const char* codeText = SignalCodeText(signalNumber, info->si_code))
        text.Append(", ").Append(codeText);
    else
        text.Append(", code ").AppendDecimal(info->si_code);
    text.Append(", fault address ").AppendAddress(reinterpret_cast<uintptr_t>(info->si_addr));
}

void AppendRegister(CrashText& text, const char* name, uint64_t value, const char* after)
{
    text.Append(name).AppendChar(':').AppendHex(value, 16).Append(after);
}

// Writes the dump and also hands back the program counter, stack pointer and frame pointer. These
// are 0 on other processors, and the callers have to cope with that.
void FormatRegisters(CrashText& text, const ucontext_t* context, uintptr_t* pc, uintptr_t* sp, uintptr_t* fp)
{
#if defined(__x86_64__)
    const greg_t* r = context->uc_mcontext.gregs;
    AppendRegister(text, "RAX", r[REG_RAX], " ");
    AppendRegister(text, "RBX", r[REG_RBX], " ");
    AppendRegister(text, "RCX", r[REG_RCX], " ");
    AppendRegister(text, "RDX", r[REG_RDX], " ");
    AppendRegister(text, "RSI", r[REG_RSI], " ");
    AppendRegister(text, "RDI", r[REG_RDI], "\n");
    AppendRegister(text, "R8", r[REG_R8], " ");
    AppendRegister(text, "R9", r[REG_R9], " ");
    AppendRegister(text, "R10", r[REG_R10], " ");
    AppendRegister(text, "R11", r[REG_R11], "\n");
    AppendRegister(text, "R12", r[REG_R12], " ");
    AppendRegister(text, "R13", r[REG_R13], " ");
    AppendRegister(text, "R14", r[REG_R14], " ");
    AppendRegister(text, "R15", r[REG_R15], "\n");
    AppendRegister(text, "RIP", r[REG_RIP], " ");
    AppendRegister(text, "RSP", r[REG_RSP], "  ");
    AppendRegister(text, "RBP", r[REG_RBP], "\n");
    // Linux keeps CS, GS, FS and SS in one word; DS and ES are not saved in 64-bit mode.
    uint64_t segments = static_cast<uint64_t>(r[REG_CSGSFS]);
    // From the low end the word holds CS, GS, FS and SS, 16 bits each: 0x002B000000000033 prints
    // CS 0033 and SS 002B.
    text.Append("CS:").AppendHex(segments & 0xFFFF, 4).Append(" SS:").AppendHex(segments >> 48 & 0xFFFF, 4);
    text.Append(" FS:")
        .AppendHex(segments >> 32 & 0xFFFF, 4)
        .Append(" GS:")
        .AppendHex(segments >> 16 & 0xFFFF, 4);
    text.AppendChar('\n');
    AppendRegister(text, "Flags", r[REG_EFL], "\n");
    *pc = static_cast<uintptr_t>(r[REG_RIP]);
    *sp = static_cast<uintptr_t>(r[REG_RSP]);
    *fp = static_cast<uintptr_t>(r[REG_RBP]);
#else
    (void)context;
    text.Append("(no register dump for this processor)\n");
    *pc = *sp = *fp = 0;
#endif
}

extern "C" void OnCrashSignal(int signalNumber, siginfo_t* info, void* context)
{
    // Must come first: the buffers filled below are shared, and only the claiming thread may write
    // them.
    ClaimReport(signalNumber);
    CrashEvent event;
    CrashText registers(gRegisters, sizeof gRegisters);
    uintptr_t pc = 0, sp = 0, fp = 0;
    FormatRegisters(registers, static_cast<const ucontext_t*>(context), &pc, &sp, &fp);
    CrashText detail(gDetail, sizeof gDetail);
    DescribeSignal(detail, signalNumber, info);

    event.exceptionCode =
        ExceptionCodeForSignal(signalNumber, info->si_code, reinterpret_cast<uintptr_t>(info->si_addr), sp);
    event.codeAddress = pc;
    event.threadId = static_cast<uint32_t>(CurrentThreadId());
    event.detailLine = detail.Data();
    event.registerText = registers.Data();
    event.frames = gFrames;
    // A program counter of 0, from a jump through a null pointer or a processor without a dump,
    // leaves the report without frames.
    event.frameCount = pc != 0 ? CaptureStack(gFrames, kMaxCrashFrames, pc) : 0;
    event.programCounter = pc;
    event.framePointer = fp;
    if (gCallback)
        gCallback(event);
    // Returning from the handler would run the faulting instruction again, so the process ends
    // here.
    EndBySignal(signalNumber);
}

struct DemangleRequest
{
    const char* mangled;
};

// Runs under RunGuarded because __cxa_demangle allocates memory, which can fault or hang if the
// heap is damaged or locked. The mangled name is kept when demangling fails.
void DemangleTypeName(void* argument)
{
    const char* mangled = static_cast<DemangleRequest*>(argument)->mangled;
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    CrashText name(gTypeName, sizeof gTypeName);
    name.Append(status == 0 && readable ? readable : mangled);
    std::free(readable);
}

// Compares only the beginning of the name, so that version suffixes do not matter: "libc.so.6"
// matches "libc.so".
bool IsRuntimeLibrary(const char* fileName)
{
    static const char* const kPrefixes[] = {"libstdc++", "libgcc_s", "libasan",
                                            "libubsan",  "libc.so",  "libc++"};
    for (const char* prefix : kPrefixes) {
        if (std::strncmp(fileName, prefix, std::strlen(prefix)) == 0)
            return true;
    }
    return false;
}

// The frame that threw: the first one past the runtime libraries the exception went through
// (the throw, the search for a handler, std::terminate). 0 when they are not told apart.
size_t FindThrowSite(const CrashFrame* frames, size_t count)
{
    static CrashModule module;
    bool inRuntime = false;
    for (size_t i = 0; i < count; ++i) {
        // A frame's pc is a return address, which may already belong to the next function or line;
        // one byte less lies inside the call. With frames 0 and 1 in the program, 2 to 4 in
        // libstdc++ and 5 in the program again, the answer is 5.
        bool runtime = FindCrashModule(frames[i].pc - 1, &module) && IsRuntimeLibrary(module.fileName);
        if (runtime)
            inRuntime = true;
        else if (inRuntime)
            return i;
    }
    return 0;
}

[[noreturn]] void OnTerminate()
{
    // Claimed as SIGABRT, the signal that also ends the process below, so a terminate during this
    // thread's own report goes to the guard or ends at once.
    ClaimReport(SIGABRT);
    CrashText detail(gDetail, sizeof gDetail);
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type) {
        DemangleRequest request{type->name()};
        // After a fault or two seconds without a result, the mangled name is used.
        if (!RunGuarded(DemangleTypeName, &request, 2000))
            CrashText(gTypeName, sizeof gTypeName).Append(type->name());
        detail.Append("C++ exception: ").Append(gTypeName);
        // Throwing the current exception again gives access to its what() text. A type not derived
        // from std::exception is caught too, and only its name is reported.
        try {
            throw;
        } catch (const std::exception& exception) {
            detail.Append(": ").Append(exception.what());
        } catch (...) {
        }
    } else {
        detail.Append("C++ terminate without an exception");
    }

    // There is no signal context here, so the registers are those of this handler and not of the
    // code that threw.
    ucontext_t context;
    getcontext(&context);
    CrashText registers(gRegisters, sizeof gRegisters);
    uintptr_t pc = 0, sp = 0, fp = 0;
    FormatRegisters(registers, &context, &pc, &sp, &fp);

    size_t count = CaptureStack(gFrames, kMaxCrashFrames, 0);
    size_t site = FindThrowSite(gFrames, count);
    // Drops the frames before the throw: with site 5 and count 12, frames 5 to 11 move to 0 to 6
    // and 7 remain. Copying upwards is right because each target lies at or before its source.
    for (size_t i = site; i < count; ++i)
        gFrames[i - site] = gFrames[i];
    count -= site;

    CrashEvent event;
    event.exceptionCode = type ? kCppExceptionCode : kFatalAppExitCode;
    // The call instruction that threw, inside the throwing function.
    event.codeAddress = count > 0 ? gFrames[0].pc - 1 : pc;
    event.threadId = static_cast<uint32_t>(CurrentThreadId());
    event.detailLine = detail.Data();
    event.registerText = registers.Data();
    event.frames = gFrames;
    event.frameCount = count;
    event.programCounter = pc;
    event.framePointer = fp;
    if (gCallback)
        gCallback(event);
    EndBySignal(SIGABRT);
}

// The timer's signal goes to the process and may arrive on any thread, but the jump is valid only
// on the thread that called sigsetjmp. Another thread therefore passes the signal on, and an alarm
// after the guard is disarmed does nothing.
extern "C" void OnGuardTimer(int)
{
    if (!gGuardArmed.load())
        return;
    pid_t target = gGuardThread.load();
    if (CurrentThreadId() != target) {
        syscall(SYS_tgkill, getpid(), target, SIGALRM);
        return;
    }
    gGuardArmed.store(false);
    siglongjmp(gGuardJump, 1);
}

} // namespace

uint32_t CurrentThreadNumber()
{
    return static_cast<uint32_t>(CurrentThreadId());
}

namespace {
// Volatile, so the compiler must load the address at run time and cannot reason about a store to a
// constant one.
volatile uintptr_t gFaultAddress = 0x10;
}

// Not instrumented: the sanitizers must not take the fault before the crash handler does.
__attribute__((noinline, no_sanitize("address", "undefined"))) void RaiseAccessViolation()
{
    *reinterpret_cast<volatile int*>(gFaultAddress) = 1;
    // Unreachable unless the page at the fault address is mapped: end the same way.
    raise(SIGSEGV);
    // Reached only if raise returns, for example because SIGSEGV is blocked.
    _exit(128 + SIGSEGV);
}

uint32_t ExceptionCodeForSignal(int signalNumber, int signalCode, uintptr_t faultAddress,
                                uintptr_t stackPointer)
{
    switch (signalNumber) {
    case SIGSEGV: {
        // A fault close to the stack pointer is the stack running into its guard page.
        constexpr uintptr_t kReach = 64 * 1024;
        // The reach is added to either side instead of subtracting the addresses, which are
        // unsigned and would wrap. With the stack pointer at 0x7ffc00010000, a fault at
        // 0x7ffc0000fff8 is 8 bytes away and counts as near, while one at address 0 does not. A
        // stack pointer of 0 means unknown and rules the test out.
        bool nearStack = stackPointer != 0 && faultAddress + kReach >= stackPointer &&
                         faultAddress <= stackPointer + kReach;
        return nearStack ? 0xC00000FD : 0xC0000005;
    }
    case SIGBUS:
        return signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        // FPE_FLTINV and codes not listed share this value.
        default:
            return 0xC0000090;
        }
    default:
        return kFatalAppExitCode;
    }
}

namespace {

// Owns one thread's alternate stack and gives it back when the thread ends. It is disabled before
// it is unmapped, or a late signal would be delivered onto memory that is gone.
struct ThreadAlternateStack
{
    void* memory = nullptr;
    ~ThreadAlternateStack()
    {
        if (!memory)
            return;
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        munmap(memory, kAlternateStackSize);
    }
};
thread_local ThreadAlternateStack tAlternateStack;

} // namespace

// Each thread calls this for itself; without an alternate stack, a handler has nowhere to run once
// the thread's own stack is exhausted. A repeated call keeps the existing stack and returns true.
bool PrepareThreadForCrashes()
{
    if (tAlternateStack.memory)
        return true;
    void* memory = mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    stack_t alternate{};
    alternate.ss_sp = memory;
    alternate.ss_size = kAlternateStackSize;
    if (sigaltstack(&alternate, nullptr) != 0) {
        munmap(memory, kAlternateStackSize);
        return false;
    }
    // Recorded only after the kernel has accepted the stack, so the destructor undoes nothing that
    // was not set.
    tAlternateStack.memory = memory;
    return true;
}

// A second call only replaces the callback. After a partial failure it returns false but still
// counts as installed, so RestoreCrashHandlers can undo what was set.
bool InstallCrashHandlers(CrashCallback callback)
{
    gCallback = callback;
    if (gInstalled)
        return true;
    // Both run before the first handler is in place, while the process is still healthy.
    RememberProgramPath();
    PrepareStackCapture();

    stack_t alternate{};
    alternate.ss_sp = gAlternateStack;
    alternate.ss_size = sizeof gAlternateStack;
    gAlternateStackSet = sigaltstack(&alternate, &gPreviousAlternateStack) == 0;
    bool ok = gAlternateStackSet;

    struct sigaction action
    {};
    action.sa_sigaction = OnCrashSignal;
    // SA_ONSTACK lets a stack overflow be handled at all. With the empty mask only the signal
    // being handled is blocked, so a different crash signal during the report still reaches
    // ClaimReport.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignalCount; ++i)
        ok = sigaction(kCrashSignals[i], &action, &gPreviousActions[i]) == 0 && ok;
    gPreviousTerminate = std::set_terminate(OnTerminate);
    gInstalled = true;
    return ok;
}

// Belongs on the thread that installed the handlers, since sigaltstack changes only the calling
// thread's stack.
void RestoreCrashHandlers()
{
    if (!gInstalled)
        return;
    for (size_t i = 0; i < kSignalCount; ++i)
        sigaction(kCrashSignals[i], &gPreviousActions[i], nullptr);
    std::set_terminate(gPreviousTerminate);
    if (gAlternateStackSet)
        sigaltstack(&gPreviousAlternateStack, nullptr);
    gInstalled = false;
    gCallback = nullptr;
}

// Runs fn(arg) and returns true only if it finished. The jump buffer and flags are global, so
// guarded calls must not nest or overlap. A fault comes back here only when this thread already
// holds the report; otherwise it starts a crash report of its own. An abandoned fn runs no
// destructors and keeps whatever it had allocated or locked.
bool RunGuarded(void (*fn)(void*), void* arg, unsigned timeoutMs)
{
    struct sigaction timerAction
    {};
    struct sigaction previousTimerAction
    {};
    timerAction.sa_handler = OnGuardTimer;
    timerAction.sa_flags = SA_ONSTACK;
    sigemptyset(&timerAction.sa_mask);
    sigaction(SIGALRM, &timerAction, &previousTimerAction);

    // Inside a signal handler the crash signals are blocked; a fault in fn must reach us.
    sigset_t unblock;
    sigset_t previousMask;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGALRM);
    for (int signalNumber : kCrashSignals)
        sigaddset(&unblock, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &unblock, &previousMask);

    gGuardThread.store(CurrentThreadId());
    // Volatile because an ordinary local changed after sigsetjmp has no certain value after the
    // jump back.
    volatile bool completed = false;
    if (sigsetjmp(gGuardJump, 1) == 0) {
        itimerval timer{};
        // 2500 ms becomes 2 s and 500000 microseconds. A timeout of 0 leaves the timer off, so fn
        // then runs without a limit.
        timer.it_value.tv_sec = static_cast<time_t>(timeoutMs / 1000);
        timer.it_value.tv_usec = static_cast<suseconds_t>(timeoutMs % 1000 * 1000);
        setitimer(ITIMER_REAL, &timer, nullptr);
        gGuardArmed.store(true);
        fn(arg);
        gGuardArmed.store(false);
        completed = true;
    }
    gGuardArmed.store(false);
    // The timer stops before the old SIGALRM action returns, because that may be the default one,
    // which ends the process.
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previousTimerAction, nullptr);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    return completed;
}

} // namespace Kesto::Platform
