#include "platform/Signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Kesto::Platform {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
std::atomic<std::atomic<bool>*> gFlag{nullptr};
std::atomic<bool> gWindowSystemLost{false};
// The wake pipe's ends (see TerminationWakeDescriptor); made once, kept for the process's life.
std::atomic<int> gWakeRead{-1};
std::atomic<int> gWakeWrite{-1};

// A write to a pipe or socket whose reader is gone (the X server killed under the program, a
// helper process that ended) fails with EPIPE, which the writer handles, instead of ending the
// program unsaved. A handler rather than SIG_IGN: programs the game starts get the default again.
extern "C" void OnBrokenPipe(int) {}

extern "C" void OnTerminationSignal(int)
{
    if (std::atomic<bool>* flag = gFlag.load()) {
        flag->store(true);
        const int saved = errno;
        if (const int wake = gWakeWrite.load(); wake >= 0) {
            // A full pipe already wakes its reader.
            [[maybe_unused]] const ssize_t written = write(wake, "!", 1);
        }
        errno = saved;
    }
}

} // namespace

void OnWindowSystemLost()
{
    gWindowSystemLost.store(true);
    OnTerminationSignal(SIGHUP);
}

bool WindowSystemLost()
{
    return gWindowSystemLost.load();
}

int TerminationWakeDescriptor()
{
    return gWakeRead.load();
}

bool TerminationRequested()
{
    std::atomic<bool>* flag = gFlag.load();
    return flag && flag->load();
}

bool SetTerminationFlag(std::atomic<bool>* flag)
{
    if (flag && gWakeRead.load() < 0) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            gWakeWrite.store(ends[1]);
            gWakeRead.store(ends[0]);
        }
    }
    gFlag.store(flag);
    struct sigaction action
    {};
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a sleep the signal interrupts ends early, so the request is seen sooner.
    action.sa_handler = flag ? OnTerminationSignal : SIG_DFL;
    bool ok = sigaction(SIGTERM, &action, nullptr) == 0;
    ok = sigaction(SIGINT, &action, nullptr) == 0 && ok;
    // A closed terminal (SIGHUP) would otherwise end the program at once, without its exit save
    // and with the running mark left in the settings: it shuts down like SIGTERM.
    ok = sigaction(SIGHUP, &action, nullptr) == 0 && ok;
    action.sa_handler = flag ? OnBrokenPipe : SIG_DFL;
    ok = sigaction(SIGPIPE, &action, nullptr) == 0 && ok;
    return ok;
}

} // namespace Kesto::Platform
