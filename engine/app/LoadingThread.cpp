// The loading thread that runs the program's resource loading while the main loop draws,
// and the loading progress.
#include "engine/app/KestoAppBase.h"
#include "engine/diag/CrashReporter.h"
#include "platform/DebugOutput.h"

#include <cstdio>
#include <exception>
#include <system_error>

namespace Kesto {

// Runs LoadResources on a second thread and works out how far it has got. The threads meet through
// atomic flags: starting sets mYieldMode and mLoadingStarted, the loader sets mLoadingDone last,
// and DoUpdateFrames then sets mLoadingCompleted and ends the yielding. A repeated start returns
// early while mLoadingStarted is set.
void KestoAppBase::StartLoadingThread()
{
    if (mLoadingStarted.load())
        return;
    mYieldMode.store(true);
    mLoadingStarted.store(true);
    try {
        mLoadingThread = std::thread([this] { LoadingThreadMain(); });
    } catch (const std::system_error& error) {
        // Nothing may wait for a thread that never ran.
        std::fprintf(stderr, "ERROR: the loading thread cannot be started: %s\n", error.what());
        mLoadingStarted.store(false);
        mYieldMode.store(false);
    }
}

void KestoAppBase::LoadingThreadMain()
{
    CrashReporter::PrepareThread();
    // An exception leaving a std::thread's function would terminate the process; caught here, a
    // failed load still reaches mLoadingDone.
    try {
        LoadResources();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ERROR: resource loading failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "ERROR: resource loading failed with an unknown exception\n");
    }
    char line[256];
    std::snprintf(line, sizeof line, "Resource Loading Time: %d\r\n",
                  static_cast<int>(mServices.clock->NowMs() - mConstructionTick));
    Platform::OutputDebugText(line);
    // Stored last, so a thread that reads true also sees everything the loader wrote before.
    mLoadingDone.store(true);
}

void KestoAppBase::WaitForLoadingThread()
{
    // Not joinable if never started or already joined; a thread cannot join itself.
    if (mLoadingThread.joinable() && mLoadingThread.get_id() != std::this_thread::get_id())
        mLoadingThread.join();
}

double KestoAppBase::GetLoadingProgress() const
{
    if (mLoadingCompleted)
        return 1.0;
    if (!mLoadingStarted.load())
        return 0.0;
    const int32_t total = mLoadingTasksTotal.load();
    if (total == 0)
        return 0.0;
    // 10 of 40 tasks give 0.25; 50 of 40 would give 1.25 and are capped, so 1.0 can precede
    // mLoadingCompleted.
    const double progress = static_cast<double>(mLoadingTasksDone.load()) / total;
    return progress < 1.0 ? progress : 1.0;
}

} // namespace Kesto
