/*
 * Keeps one pointer in an atomic slot: the first registration wins, and later ones fail until it
 * is withdrawn.
 */
#include "platform/PakRegistration.h"

#include <atomic>

namespace Kesto::Platform {

namespace {

std::atomic<void*> gRegisteredPak{nullptr};

} // namespace

void* LoadPakRegistration()
{
    return gRegisteredPak.load(std::memory_order_acquire);
}

bool RegisterPakOnce(void* pointer)
{
    void* expected = nullptr;
    return gRegisteredPak.compare_exchange_strong(expected, pointer, std::memory_order_acq_rel);
}

void WithdrawPakRegistration(void* pointer)
{
    // A failed exchange writes the slot's actual value into its first argument, hence the local
    // copy.
    void* expected = pointer;
    gRegisteredPak.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

} // namespace Kesto::Platform
