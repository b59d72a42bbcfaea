/*
 * Signal handlers only add to two atomic counters; the message pump later empties each counter and
 * posts that many events through PostInjected, so no SDL call runs inside a handler.
 */
#include "platform/window/SignalInput.h"

#include "platform/window/SdlEventTranslator.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>

namespace Kesto::Platform {
namespace {

// A lock could deadlock when the handler interrupts the thread holding it.
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need lock-free counters");
std::atomic<int> gKeyPresses{0};
std::atomic<int> gCloseRequests{0};

extern "C" void OnSignalInput(int signal)
{
    (signal == SIGUSR1 ? gKeyPresses : gCloseRequests).fetch_add(1);
}

} // namespace

bool IsSignalInputWanted(const char* value)
{
    return value != nullptr && std::strcmp(value, "1") == 0;
}

bool EnableSignalInput()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        struct sigaction action
        {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = OnSignalInput;
        action.sa_flags = SA_RESTART;
        installed = sigaction(SIGUSR1, &action, nullptr) == 0;
        // sigaction stands left of && so SIGUSR2 gets its handler even if SIGUSR1's failed.
        installed = sigaction(SIGUSR2, &action, nullptr) == 0 && installed;
    });
    // Outside call_once because signal masks are per thread; skipped after a failure, since an
    // unhandled SIGUSR1 or SIGUSR2 ends the process.
    if (installed) {
        sigset_t both;
        sigemptyset(&both);
        sigaddset(&both, SIGUSR1);
        sigaddset(&both, SIGUSR2);
        pthread_sigmask(SIG_UNBLOCK, &both, nullptr);
    }
    return installed;
}

void PostPendingSignalInput(WindowHandle window)
{
    // exchange reads and clears in one step, so a signal arriving during the loop counts for the
    // next call; 3 presses post 6 events.
    for (int presses = gKeyPresses.exchange(0); presses > 0; --presses) {
        InjectedInput input;
        input.key = "Space";
        input.kind = InjectedInput::Kind::KeyDown;
        PostInjected(input, window);
        input.kind = InjectedInput::Kind::KeyUp;
        PostInjected(input, window);
    }
    for (int closes = gCloseRequests.exchange(0); closes > 0; --closes) {
        InjectedInput input;
        input.kind = InjectedInput::Kind::Close;
        PostInjected(input, window);
    }
}

} // namespace Kesto::Platform
