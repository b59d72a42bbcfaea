// A small program that crashes the way its argument asks, with the crash handler installed as
// the game installs it. "addresses" instead writes the logical addresses of its functions to
// "addresses.txt", for the map-file tests.
#include "engine/diag/CrashReporter.h"
#include "platform/crash/CrashModules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

// Each function keeps its own body, address and stack frame because it is never inlined. Leaving
// out the address and undefined-behaviour checks lets the real fault happen instead of a
// sanitizer's report.
#define PROBE_FUNCTION __attribute__((noinline, no_sanitize("address", "undefined")))

// Volatile makes each use read memory, so the compiler can neither fold the division in
// DivideByZero nor drop the way out in Recurse.
volatile int gZero = 0;
volatile uintptr_t gBadAddress = 0x10;
void (*volatile gNullFunction)() = nullptr;

// Address 0x10 lies in the first page, which is normally unmapped, so the store raises SIGSEGV.
// ProbeCrashInfo calls this too, to fault a second time while the report is being made.
PROBE_FUNCTION void CrashWithAccessViolation()
{
    *reinterpret_cast<volatile int*>(gBadAddress) = 1;
}

// Static: only its own code section names it in the map.
PROBE_FUNCTION static int ReadTruncatedMapping()
{
    // The file must have a full page when it is mapped and none when it is read. Cutting it to
    // zero after mmap leaves the mapping in place without a page behind it, so reading bytes[0]
    // raises SIGBUS. A failed file step returns -1 instead, and main then ends with 3.
    int fd = open("probe-mapping.bin", O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, 4096) != 0)
        return -1;
    auto* bytes = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    if (ftruncate(fd, 0) != 0)
        return -1;
    return bytes[0];
}

// TrapIn<int>(0) equals int{} and reaches the trap; TrapIn<int>(5) would just return 5.
template <typename T> PROBE_FUNCTION T TrapIn(T value)
{
    if (value == T{})
        __builtin_trap();
    return value;
}

PROBE_FUNCTION int DivideByZero(int value)
{
    return value / gZero;
}

PROBE_FUNCTION void AbortNow()
{
    std::abort();
}

PROBE_FUNCTION void ThrowUnhandled()
{
    // Nothing in main catches this, so the runtime ends in std::terminate.
    throw std::runtime_error("the probe threw");
}

// Each call needs at least the 512 bytes of frame, so an 8 MiB stack is used up within 16384
// calls, long before depth could overflow.
PROBE_FUNCTION int Recurse(int depth)
{
    volatile char frame[512];
    // The index wraps to stay inside the array: depth 513 writes frame[1].
    frame[depth % 512] = static_cast<char>(depth);
    if (depth < 0 || gZero == 1)
        return 0;
    // Reading frame after the inner call returns keeps this from becoming a tail call, which would
    // reuse one frame and never overflow the stack.
    return Recurse(depth + 1) + frame[(depth + 1) % 512];
}

// The jump goes to address 0, so the instruction pointer itself is bad, unlike a faulty data
// access from valid code.
PROBE_FUNCTION void CallNull()
{
    gNullFunction();
}

// A name far longer than 4095 characters in the map: a template over many long type names.
#define PROBE_TYPE(n)                                                                                        \
    struct ProbeTypeWithAVeryLongNameSoThatTheMangledAndDemangledNamesGrowBeyondAnyFixedLineBuffer##n        \
    {};
// The digit is pasted in front of 0 to 9, so PROBE_TYPES_10(1) declares suffixes 10 to 19 and the
// five uses give 10 to 59. Each name has 89 characters, so the 50 together make 4450, past the
// 4095 the map test asks for.
#define PROBE_TYPES_10(p)                                                                                    \
    PROBE_TYPE(p##0)                                                                                         \
    PROBE_TYPE(p##1)                                                                                         \
    PROBE_TYPE(p##2)                                                                                         \
    PROBE_TYPE(p##3) PROBE_TYPE(p##4) PROBE_TYPE(p##5) PROBE_TYPE(p##6) PROBE_TYPE(p##7) PROBE_TYPE(p##8)    \
        PROBE_TYPE(p##9)
PROBE_TYPES_10(1)
PROBE_TYPES_10(2)
PROBE_TYPES_10(3)
PROBE_TYPES_10(4)
PROBE_TYPES_10(5)
#define PROBE_NAME(n)                                                                                        \
    ProbeTypeWithAVeryLongNameSoThatTheMangledAndDemangledNamesGrowBeyondAnyFixedLineBuffer##n
#define PROBE_NAMES_10(p)                                                                                    \
    PROBE_NAME(p##0), PROBE_NAME(p##1), PROBE_NAME(p##2), PROBE_NAME(p##3), PROBE_NAME(p##4),                \
        PROBE_NAME(p##5), PROBE_NAME(p##6), PROBE_NAME(p##7), PROBE_NAME(p##8), PROBE_NAME(p##9)

template <typename... Types> PROBE_FUNCTION int LongNamedFunction(int value)
{
    return value + static_cast<int>(sizeof...(Types));
}

// The map test uses this to show that reading goes on correctly after the very long line.
PROBE_FUNCTION int AfterTheLongName(int value)
{
    return value * 3;
}

// Taking the address instantiates the template; without it there would be no code and no long name
// in the map.
int (*const gLongNamed)(int) = &LongNamedFunction<PROBE_NAMES_10(1), PROBE_NAMES_10(2), PROBE_NAMES_10(3),
                                                  PROBE_NAMES_10(4), PROBE_NAMES_10(5)>;

namespace {

// Subtracting the module's bias turns the run-time address into the one the linker map uses, so
// the result doesn't depend on where the module was loaded. An address in no known module writes
// no line, and the test then misses that name.
void WriteAddress(std::FILE* file, const char* name, const void* function)
{
    auto address = reinterpret_cast<uintptr_t>(function);
    Kesto::Platform::CrashModule module;
    if (!Kesto::Platform::FindCrashModule(address, &module))
        return;
    std::fprintf(file, "%s %04X:%08X\n", name, module.number, static_cast<unsigned>(address - module.bias));
}

int WriteAddresses()
{
    std::FILE* file = std::fopen("addresses.txt", "w");
    if (!file)
        return 1;
    WriteAddress(file, "global", reinterpret_cast<const void*>(&CrashWithAccessViolation));
    WriteAddress(file, "static", reinterpret_cast<const void*>(&ReadTruncatedMapping));
    WriteAddress(file, "template", reinterpret_cast<const void*>(&TrapIn<int>));
    WriteAddress(file, "long", reinterpret_cast<const void*>(gLongNamed));
    WriteAddress(file, "after", reinterpret_cast<const void*>(&AfterTheLongName));
    // In the C++ runtime library, which no sanitizer replaces.
    WriteAddress(file, "library", reinterpret_cast<const void*>(&std::terminate));
    // Closing flushes the buffered lines, so a failed write can still show up here and becomes
    // exit code 1.
    return std::fclose(file) == 0 ? 0 : 1;
}

// The hooks take no mode argument, so they read it here. It stays empty until main sets it after
// Install, and then points into argv, which lasts as long as the process.
const char* gMode = "";

bool ApplicationExists()
{
    return std::strcmp(gMode, "no-app") != 0;
}

std::string ProbeCrashInfo()
{
    if (std::strcmp(gMode, "app-faults") == 0)
        CrashWithAccessViolation();
    // This hook never returns: pause ends on a handled signal, and the loop goes straight back to
    // it.
    if (std::strcmp(gMode, "app-hangs") == 0) {
        for (;;)
            pause();
    }
    return "Product: Crash Probe\r\nVersion: 1.0\r\nFullscreen: No";
}

// The application's last act before the report: the probe notes whether the report file was
// already there (only plain system calls, as in a signal handler).
void ProbePrepareForCrash()
{
    if (std::strcmp(gMode, "app-prepares") != 0)
        return;
    const int fd = open("prepared.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    // The order is judged by whether crash.txt exists at this moment, and the answer is left in a
    // file because the process is about to die.
    const char* text = access("crash.txt", F_OK) == 0 ? "after the report\n" : "before the report\n";
    ssize_t ignored = write(fd, text, std::strlen(text));
    (void)ignored;
    close(fd);
}

// The upload, for the tests that have one: the report host and the file the application
// names as its attachment come from the environment.
std::string ProbeCrashAttachment()
{
    // An unset variable gives a null pointer, which must not be used to build a std::string.
    const char* path = std::getenv("CRASH_PROBE_ATTACHMENT");
    return path ? path : "";
}

void ProbeDescribeUpload(Kesto::CrashUploadApplication* application, std::string* reportHost)
{
    application->productName = "Crash Probe";
    application->versionText = "1.0";
    const char* host = std::getenv("CRASH_PROBE_REPORT_HOST");
    *reportHost = host ? host : "";
}

} // namespace

// The hooks are installed before any fault is raised. Exit code 2 means no mode was given; 3 means
// the mode was unknown or its fault did not end the process.
int main(int argc, char** argv)
{
    Kesto::CrashAppHooks hooks;
    hooks.applicationExists = ApplicationExists;
    hooks.getCrashInfo = ProbeCrashInfo;
    hooks.prepareForCrash = ProbePrepareForCrash;
    hooks.getCrashAttachment = ProbeCrashAttachment;
    hooks.describeUpload = ProbeDescribeUpload;
    Kesto::CrashReporter::Install(argc, argv, hooks);
    if (argc < 2)
        return 2;
    gMode = argv[1];
    std::string mode = argv[1];
    if (mode == "addresses")
        return WriteAddresses();
    // These modes share one fault and differ only in what the hooks do when they look at gMode.
    if (mode == "segv" || mode == "no-app" || mode == "app-faults" || mode == "app-hangs" ||
        mode == "app-prepares")
        CrashWithAccessViolation();
    if (mode == "bus")
        ReadTruncatedMapping();
    if (mode == "ill")
        TrapIn<int>(0);
    if (mode == "fpe")
        DivideByZero(7);
    if (mode == "abort")
        AbortNow();
    if (mode == "throw")
        ThrowUnhandled();
    if (mode == "overflow")
        Recurse(0);
    if (mode == "null-call")
        CallNull();
    // An alternate signal stack belongs to a single thread, so the preparation runs on the new
    // thread itself, before its own stack is used up.
    if (mode == "thread-overflow") {
        std::thread([] {
            Kesto::CrashReporter::PrepareThread();
            Recurse(0);
        }).join();
    }
    if (mode == "thread")
        std::thread(CrashWithAccessViolation).join();
    return 3;
}
