/*
 * Checks a re-entrant lock from both sides: the owning thread nests guards or throws through one,
 * and a short-lived second thread then reports whether the section is free. Four threads adding to
 * a plain counter show that the lock really excludes.
 */
#include "engine/core/CritSection.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Kesto {
namespace {

bool TryFromOtherThread(CritSection& section)
{
    bool entered = false;
    std::thread([&] {
        entered = section.TryEnter();
        // Only the thread that entered may leave, so the probe gives the section back itself and
        // leaves it as it was found.
        if (entered)
            section.Leave();
    }).join();
    return entered;
}

TEST(CritSection, OwnerMayEnterAgain)
{
    CritSection section;
    {
        CritSectionGuard outer(section);
        CritSectionGuard inner(&section); // the same thread: no deadlock
        EXPECT_FALSE(TryFromOtherThread(section));
    }
    EXPECT_TRUE(TryFromOtherThread(section));
}

TEST(CritSection, GuardLeavesWhenAnExceptionPasses)
{
    CritSection section;
    try {
        CritSectionGuard guard(section);
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(TryFromOtherThread(section));
}

TEST(CritSection, SerialisesThreads)
{
    CritSection section;
    int counter = 0; // deliberately not atomic: only the section protects it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CritSectionGuard guard(section);
                // Reading and writing in two steps lets a missing lock show as lost additions: 4
                // threads times 20000 rounds must give 80000.
                int seen = counter;
                counter = seen + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 80000);
}

} // namespace
} // namespace Kesto
