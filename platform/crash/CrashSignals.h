#pragma once
// The process's fatal-signal and terminate handlers. SIGSEGV, SIGBUS, SIGILL, SIGFPE and
// SIGABRT are caught on an alternate stack (so a stack overflow still gets a report), and
// std::terminate, which an unhandled C++ exception reaches, gets a handler of its own. Both
// describe the crash as a CrashEvent and hand it to one callback, which runs inside the signal
// handler: it must not allocate or take locks except through RunGuarded. When the callback
// returns, the process ends by the signal's default action (SIGABRT for a C++ exception).
#include <cstddef>
#include <cstdint>

namespace Kesto::Platform {

struct CrashFrame
{
    uintptr_t pc = 0;       // the frame's program counter (a return address for callers)
    uintptr_t frame = 0;    // the frame's canonical frame address
    bool pcIsExact = false; // true for the crashing frame, whose pc is the faulting instruction
};

constexpr size_t kMaxCrashFrames = 128;

struct CrashEvent
{
    // The exception code the crash maps onto (0xC0000005 for an access violation...).
    uint32_t exceptionCode = 0;
    uintptr_t codeAddress = 0;
    uint32_t threadId = 0;
    // One line without its line end: the signal, its code and fault address, or the C++
    // exception's type and message.
    const char* detailLine = "";
    // The register lines of the crashing context, each ending in '\n'.
    const char* registerText = "";
    // The unwinder's walk, from the crashing frame outwards (may be empty).
    const CrashFrame* frames = nullptr;
    size_t frameCount = 0;
    // The crashing context's program counter and frame pointer, for a walk along frame
    // pointers when the unwinder gives nothing.
    uintptr_t programCounter = 0;
    uintptr_t framePointer = 0;
};

using CrashCallback = void (*)(const CrashEvent& event);

// Installs the handlers (and the calling thread's alternate stack). False when one of them
// could not be installed.
bool InstallCrashHandlers(CrashCallback callback);
// Puts back what was installed before.
void RestoreCrashHandlers();

// Gives the calling thread an alternate stack of its own for the handler, so that a stack
// overflow on it is reported too (installation gives the installing thread one). It lasts as
// long as the thread. False when it cannot be set up.
bool PrepareThreadForCrashes();

// For use inside the callback only: runs fn(arg) and returns true, or returns false when fn
// faults or runs longer than timeoutMs (a lock held by the crashed code would hang it).
bool RunGuarded(void (*fn)(void*), void* arg, unsigned timeoutMs);

// The id by which the crash report names a thread (the system's thread id), for the calling
// thread. Safe inside a signal handler.
uint32_t CurrentThreadNumber();

// Raises an access violation on the calling thread on purpose: the developer's test of the
// crash handler. It does not return.
[[noreturn]] void RaiseAccessViolation();

// The exception code a fatal signal maps onto. stackPointer tells a stack overflow (a fault
// just below the stack pointer) from another access violation.
uint32_t ExceptionCodeForSignal(int signalNumber, int signalCode, uintptr_t faultAddress,
                                uintptr_t stackPointer);

// The code an unhandled C++ exception reports, and the one an abort reports.
constexpr uint32_t kCppExceptionCode = 0xE06D7363;
constexpr uint32_t kFatalAppExitCode = 0x40000015;

} // namespace Kesto::Platform
