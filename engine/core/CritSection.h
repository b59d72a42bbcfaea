#pragma once

#include <mutex>

namespace Kesto {

// A re-entrant lock: the thread that holds it may enter it again. Also usable with
// std::lock_guard and std::unique_lock.
class CritSection
{
public:
    CritSection() = default;
    CritSection(const CritSection&) = delete;
    CritSection& operator=(const CritSection&) = delete;

    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }
    bool TryEnter() { return mMutex.try_lock(); }

    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mMutex;
};

// Holds a CritSection for the rest of its scope (also when an exception passes). Must not
// outlive the section.
class CritSectionGuard
{
public:
    explicit CritSectionGuard(CritSection& section) : mSection(&section) { mSection->Enter(); }
    explicit CritSectionGuard(CritSection* section) : CritSectionGuard(*section) {}
    ~CritSectionGuard() { mSection->Leave(); }

    CritSectionGuard(const CritSectionGuard&) = delete;
    CritSectionGuard& operator=(const CritSectionGuard&) = delete;

private:
    CritSection* mSection;
};

} // namespace Kesto
