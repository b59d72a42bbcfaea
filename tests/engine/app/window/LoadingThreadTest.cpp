// The loading thread: the hand-over to the main thread happens once, at the first update after
// the loading finished; a loader that throws is reported and handed over like any other.
#include "WindowTestSupport.h"
#include "platform/DebugOutput.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace KestoWindowTest {
namespace {

// Lets the test wait, without sleeping, for the loading thread to have finished.
class DoneSignal
{
public:
    void Set()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDone = true;
        mChanged.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return mDone; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mDone = false;
};

// The loader blocks on a latch the test holds, so the test decides how long loading lasts. Both
// overrides record the thread they ran on, and the hand-over also counts its calls.
class LoadingApp : public WindowTestApp
{
public:
    LoadingApp(const AppServices& services, FakeDisplayHost* host, bool throws)
        : WindowTestApp(services, host), mThrows(throws)
    {}

    void LoadResources() override
    {
        loaderThread = std::this_thread::get_id();
        // A latch that has reached zero stays open: a test may count it down before the thread
        // starts, and the loader then passes straight through.
        release.wait();
        // Thrown after the latch, so the checks made while loading run the same for both
        // parameters.
        if (mThrows)
            throw std::runtime_error("data.pak is damaged");
    }
    void OnResourcesLoaded() override
    {
        ++handOvers;
        handOverThread = std::this_thread::get_id();
        // Sampled inside the hand-over, because reading the flag afterwards would not show that it
        // was already set at that moment.
        handOverSawDone = mLoadingDone.load();
    }

    std::latch release{1};
    std::thread::id loaderThread;
    std::thread::id handOverThread;
    int handOvers = 0;
    bool handOverSawDone = false;

private:
    bool mThrows;
};

class LoadingThreadTest : public ::testing::TestWithParam<bool>
{};

TEST_P(LoadingThreadTest, HandsOverOnceOnTheMainThread)
{
    const bool throws = GetParam();
    TestServices services;
    FakeDisplayHost host;
    LoadingApp app(services.Services(), &host, throws);

    EXPECT_EQ(app.GetLoadingProgress(), 0.0);
    ::testing::internal::CaptureStderr();
    app.StartLoadingThread();
    // The second start comes while the first loader is still held at the latch; the count of one
    // hand-over below covers both calls.
    app.StartLoadingThread();
    EXPECT_TRUE(app.mYieldMode.load());
    EXPECT_EQ(app.GetLoadingProgress(), 0.0);

    // Updates while the loader works hand nothing over.
    app.DoUpdateFrames();
    EXPECT_EQ(app.handOvers, 0);
    app.mLoadingTasksTotal = 4;
    app.mLoadingTasksDone = 1;
    // One task of four gives 0.25. Nine of four would be 2.25, so the next check shows that
    // progress is capped at 1.
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.25);
    app.mLoadingTasksDone = 9;
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 1.0);

    // Has to come before the wait: the loader sits at the latch until this call, and waiting first
    // would never end.
    app.release.count_down();
    app.WaitForLoadingThread();
    // Read after the wait so that what the loading thread reports is in the captured text.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.mLoadingDone.load());
    EXPECT_NE(app.loaderThread, std::this_thread::get_id());

    app.DoUpdateFrames();
    // The first update hands over; this second one shows that it is not repeated.
    app.DoUpdateFrames();
    EXPECT_EQ(app.handOvers, 1);
    EXPECT_EQ(app.handOverThread, std::this_thread::get_id());
    EXPECT_TRUE(app.handOverSawDone);
    EXPECT_FALSE(app.mYieldMode.load());
    EXPECT_EQ(app.GetLoadingProgress(), 1.0);

    // A level loader cycling the flags later never hands over again.
    app.mLoadingDone = false;
    app.mLoadingDone = true;
    app.DoUpdateFrames();
    EXPECT_EQ(app.handOvers, 1);

    if (throws) {
        // Compares the whole captured text, so any extra output fails too.
        EXPECT_EQ(errors, "ERROR: resource loading failed: data.pak is damaged\n");
    } else {
        EXPECT_EQ(errors, "");
    }
}

INSTANTIATE_TEST_SUITE_P(KestoAppBase, LoadingThreadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Throwing" : "Normal";
                         });

TEST(KestoAppBaseLoading, ResourceLoadingTimeCountsFromConstruction)
{
    TestServices services;
    FakeDisplayHost host;
    LoadingApp app(services.Services(), &host, false);
    std::vector<std::string> lines;
    Kesto::Platform::DebugOutputSink old =
        Kesto::Platform::SetDebugOutputSink([&lines](const std::string& text) { lines.push_back(text); });
    // Start-up took 3 s before the loading began, the loading itself 2 s.
    services.clock.Advance(3000);
    app.release.count_down();
    // Both advances happen before the thread starts, so the time cannot depend on scheduling.
    // Counted from construction it is 3000 + 2000 = 5000; counted from the start call it would be
    // 0.
    services.clock.Advance(2000);
    app.StartLoadingThread();
    app.WaitForLoadingThread();
    // The sink holds a reference to the local lines, so the old one goes back before they are
    // destroyed.
    Kesto::Platform::SetDebugOutputSink(old);
    EXPECT_TRUE(app.mLoadingDone.load());
    EXPECT_EQ(lines, std::vector<std::string>{"Resource Loading Time: 5000\r\n"});
}

} // namespace
} // namespace KestoWindowTest
