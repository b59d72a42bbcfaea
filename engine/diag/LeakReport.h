#pragma once
// The memory-leak tracker and its report. The tracker keeps, for every tracked block, its size
// and the source position that allocated it; at process exit, when the report is switched on,
// it lists the blocks still tracked in "mem_leaks.txt" and on the debugger output with the sum
// of the unfreed bytes. Nothing in the program registers blocks or switches the report on:
// AddressSanitizer's leak checker is the tool the test runs use.
#include "engine/core/CritSection.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

namespace Kesto {

struct LeakBlockInfo
{
    int size = 0;
    std::string file;
    int line = 0;
};

class LeakTracker
{
public:
    LeakTracker();
    // The teardown: the report first when it is switched on, then the tracker is no longer alive.
    ~LeakTracker();
    LeakTracker(const LeakTracker&) = delete;
    LeakTracker& operator=(const LeakTracker&) = delete;

    // The process's tracker, alive from static initialisation to exit.
    static LeakTracker& Instance();

    // Allocation hooks: each holds the lock; nothing happens once the tracker is torn down.
    void AddBlock(const void* address, int size, const char* file, int line);
    void RemoveBlock(const void* address);

    void SetReportAtExit(bool on) { mReportAtExit = on; }
    bool IsReportAtExit() const { return mReportAtExit; }
    bool IsAlive() const { return mAlive; }
    // Where the report goes; "mem_leaks.txt" in the working folder unless a test moves it.
    void SetReportPath(const std::string& path) { mReportPath = path; }

    // Writes the report of the blocks still tracked, dated now. False when the tracker is torn
    // down or the file cannot be created (then nothing at all is written).
    bool Report(std::time_t now);
    // Writes the report when switched on, then stops tracking for good.
    void Shutdown();

private:
    CritSection mLock;
    std::map<uintptr_t, LeakBlockInfo> mBlocks;
    bool mAlive = true;
    bool mReportAtExit = false;
    std::string mReportPath = "mem_leaks.txt";
};

// The report of the process's tracker, dated with the current time.
void MemoryLeakReport();
// The process's teardown, at exit.
void ShutdownLeakTracker();

} // namespace Kesto
