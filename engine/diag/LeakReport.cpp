/*
 * Keeps a table of live memory blocks by address and writes those still present as a leak report,
 * to a file and to the debug output alike. Callers add a block when it is allocated and remove it
 * when it is freed, so whatever remains at report time counts as leaked. One lock guards the table
 * and the alive flag; shutting down clears that flag, after which adding, removing and reporting
 * do nothing.
 */
#include "engine/diag/LeakReport.h"

#include "engine/core/StringUtils.h"
#include "engine/diag/ImageDump.h"
#include "platform/DebugOutput.h"

#include <cstdio>

namespace Kesto {
namespace {

// Built during static initialisation, so it outlives every static object made after it.
LeakTracker gProcessTracker;

} // namespace

LeakTracker::LeakTracker() = default;

LeakTracker::~LeakTracker()
{
    Shutdown();
}

LeakTracker& LeakTracker::Instance()
{
    return gProcessTracker;
}

void LeakTracker::AddBlock(const void* address, int size, const char* file, int line)
{
    // Adding an address that is already listed replaces its entry, so a reused address counts
    // once.
    CritSectionGuard guard(mLock);
    if (mAlive)
        mBlocks[reinterpret_cast<uintptr_t>(address)] = {size, file != nullptr ? file : "", line};
}

void LeakTracker::RemoveBlock(const void* address)
{
    CritSectionGuard guard(mLock);
    if (mAlive)
        mBlocks.erase(reinterpret_cast<uintptr_t>(address));
}

// Leaves the table as it is, so it can be called repeatedly; each report overwrites the previous
// file. If the file cannot be opened, the debug output gets nothing either.
bool LeakTracker::Report(std::time_t now)
{
    CritSectionGuard guard(mLock);
    if (!mAlive)
        return false;
    std::FILE* file = std::fopen(mReportPath.c_str(), "w");
    if (file == nullptr)
        return false;
    // Writes the text as plain data, so a percent sign in a file name is not taken for a format.
    auto write = [file](const std::string& text) { std::fwrite(text.data(), 1, text.size(), file); };

    // The extra line break leaves a blank line below the title.
    const std::string header =
        FormatString("Memory Leak Report for %s\n", (DumpTimeText(now) + "\n").c_str());
    write(header);
    Platform::OutputDebugText("\n");
    Platform::OutputDebugText(header);

    int64_t total = 0;
    for (const auto& [address, block] : mBlocks) {
        const std::string line = FormatString("%s(%d) : Leak %d byte%s\n", block.file.c_str(), block.line,
                                              block.size, block.size > 1 ? "s" : "");
        Platform::OutputDebugText(line);
        write(line);
        total += block.size;
    }
    const std::string separator(59, '-');
    write(separator + "\n");
    Platform::OutputDebugText(separator + "\n");
    // The kilobytes are rounded down: 2047 bytes show as 1KB.
    const std::string sum = FormatString("Total Unfreed: %d bytes (%dKB)\n\n", static_cast<int>(total),
                                         static_cast<int>(total / 1024));
    Platform::OutputDebugText(sum);
    write(sum);
    std::fclose(file);
    return true;
}

void LeakTracker::Shutdown()
{
    // Has to come before the flag and the table are cleared, or there would be nothing to report.
    // On a second call, such as the destructor's after ShutdownLeakTracker, Report finds the flag
    // cleared and leaves the first report in place.
    if (mReportAtExit)
        Report(std::time(nullptr));
    CritSectionGuard guard(mLock);
    mAlive = false;
    mBlocks.clear();
}

void MemoryLeakReport()
{
    LeakTracker::Instance().Report(std::time(nullptr));
}

void ShutdownLeakTracker()
{
    LeakTracker::Instance().Shutdown();
}

} // namespace Kesto
