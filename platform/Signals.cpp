#include "platform/Signals.h"

#include <csignal>

namespace Kesto::Platform {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
std::atomic<std::atomic<bool>*> gFlag{nullptr};
std::atomic<bool> gWindowSystemLost{false};

extern "C" void OnTerminationSignal(int)
{
    if (std::atomic<bool>* flag = gFlag.load())
        flag->store(true);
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

bool SetTerminationFlag(std::atomic<bool>* flag)
{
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
    return ok;
}

} // namespace Kesto::Platform
