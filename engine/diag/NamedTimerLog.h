#pragma once

namespace Kesto {

// The profiler's named scopes. Profiling is off in this build, so Begin and End do nothing;
// the scopes stay in place so the profiled sections are marked where they belong.
class NamedTimerLog
{
public:
    // Opens the scope name. Names must be string constants: they outlive the run.
    static void Begin(const char* name);
    // Closes the scope opened with the same name.
    static void End(const char* name);
    static bool IsEnabled();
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
