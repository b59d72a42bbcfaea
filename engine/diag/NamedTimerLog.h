#pragma once
#include "engine/diag/Profiler.h"

namespace Kesto {

// The process's profiler, behind static calls so every scope of the engine reaches the same
// one. Profiling is off at start; the engine's profiling key switches it on and off.
class NamedTimerLog
{
public:
    // Opens the scope name. Names must be string constants: they outlive the run.
    static void Begin(const char* name)
    {
        if (sEnabled)
            Instance().Begin(name);
    }
    // Closes the scope opened with the same name.
    static void End(const char* name)
    {
        if (sEnabled)
            Instance().End(name);
    }
    static bool IsEnabled() { return sEnabled; }

    static void Reset(bool keepOff);
    static void Stop();
    static std::string Report();

    // The one profiler of the process.
    static Profiler& Instance();

private:
    // A copy of the profiler's switch that the inline calls test without reaching the
    // profiler, so a scope costs one load and a branch while profiling is off.
    static inline constinit bool sEnabled = false;
};

// Opens a profiler scope for its lifetime, so End runs exactly once on every way out.
class NamedTimerScope
{
public:
    explicit NamedTimerScope(const char* name) : mName(name), mActive(true) { NamedTimerLog::Begin(name); }
    ~NamedTimerScope() { Close(); }

    // Ends the scope early; the destructor then does nothing.
    void Close()
    {
        if (mActive) {
            mActive = false;
            NamedTimerLog::End(mName);
        }
    }

    NamedTimerScope(const NamedTimerScope&) = delete;
    NamedTimerScope& operator=(const NamedTimerScope&) = delete;

private:
    const char* mName;
    bool mActive;
};

} // namespace Kesto
