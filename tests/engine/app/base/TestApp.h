#pragma once
// An application base wired to fakes: a manual clock, a scripted message box, a memory
// clipboard, a recording URL opener, a display that records presents, a widget manager
// that records its calls and a music interface that records its volumes.
#include "engine/app/KestoAppBase.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace KestoTest {

using namespace Kesto;

// The registry key the program's settings live under.
constexpr const char* kKey = "Ostrel Games\\Zavette Cafe Gloamtide";

class FakeDisplay : public AppDisplay
{
public:
    bool Redraw(const IntRect*) override
    {
        ++presents;
        if (onRedraw)
            onRedraw();
        if (!redrawResults.empty()) {
            bool result = redrawResults.front();
            redrawResults.erase(redrawResults.begin());
            return result;
        }
        return true;
    }
    int GetRefreshRate() const override { return refreshRate; }
    uint32_t GetFrameTime() const override { return frameTime; }
    bool Is3D() const override { return is3D; }
    void SetIs3D(bool on) override { is3D = on; }
    bool Is3DSupported() const override { return supported; }
    bool Is3DRecommended() const override { return recommended; }
    bool RenderTargetFailed() const override { return renderTargetFailed; }
    void ClearRenderTargetFailure() override { renderTargetFailed = false; }
    void RestoreDisplayMode() override { ++modeRestores; }

    int presents = 0;
    std::function<void()> onRedraw;
    std::vector<bool> redrawResults;
    int refreshRate = 60;
    uint32_t frameTime = 16;
    bool is3D = false;
    bool supported = false;
    bool recommended = false;
    bool renderTargetFailed = false;
    int modeRestores = 0;
};

class FakeWidgetManager : public AppWidgetManager
{
public:
    bool UpdateFrame() override
    {
        ++updates;
        if (onUpdate)
            onUpdate();
        return dirty;
    }
    void UpdateFrameFractional(float fraction) override { fractions.push_back(fraction); }
    bool DrawScreen() override
    {
        ++draws;
        return drawResult;
    }
    void SetScreenRects(const IntRect& screen, const IntRect& mouse) override { screenRect = screen; }
    void MarkAllDirty() override {}
    void DeleteWidget(Widget* widget) override { deleted.push_back(widget); }

    int updates = 0;
    int draws = 0;
    bool dirty = false;
    bool drawResult = false;
    std::function<void()> onUpdate;
    std::vector<float> fractions;
    std::vector<Widget*> deleted;
    IntRect screenRect;
};

class FakeWindow : public AppWindow
{
public:
    void PumpMessages(const std::atomic<bool>& shutdown) override
    {
        ++pumps;
        if (onPump)
            onPump();
    }
    bool ProcessDeferredMessage(bool oneOnly) override { return false; }
    void WaitForMessages(Platform::Clock& clock, uint32_t ms) override
    {
        waits.push_back(ms);
        if (onWait)
            onWait(ms);
        else
            clock.SleepMs(ms);
    }
    void Show() override { shown = true; }
    void Hide() override { shown = false; }
    bool IsShownMinimized() const override { return false; }

    int pumps = 0;
    bool shown = false;
    std::function<void()> onPump;
    // Every wait the main loop asked for, and what stands in for waiting (the clock's sleep
    // when empty): a test moves the clock less to play input that ends the wait early.
    std::vector<uint32_t> waits;
    std::function<void(uint32_t)> onWait;
};

class RecordingMusic : public BassMusicInterface
{
public:
    explicit RecordingMusic(std::vector<double>* volumes, int* stops) : mVolumes(volumes), mStops(stops) {}
    void SetMasterVolume(double volume) override { mVolumes->push_back(volume); }
    void StopAllSongs() override { ++*mStops; }

private:
    std::vector<double>* mVolumes;
    int* mStops;
};

// Services owned by the test, handed to the application.
struct FakeServices
{
    Platform::ManualClock clock{5000};
    Platform::ScriptedMessageBox boxes;
    Platform::MemoryClipboard clipboard;
    Platform::RecordingUrlOpener urls;
    Platform::FakeVideoSystem video;
    // Stands for the manual clock when set.
    Platform::Clock* otherClock = nullptr;
    // Stands for the scripted boxes when set.
    Platform::MessageBoxService* otherBox = nullptr;

    AppServices Services()
    {
        AppServices services;
        services.clock = otherClock ? otherClock : &clock;
        services.messageBox = otherBox ? otherBox : &boxes;
        services.clipboard = &clipboard;
        services.urlOpener = &urls;
        services.video = &video;
        return services;
    }
};

class TestApp : public KestoAppBase
{
public:
    explicit TestApp(FakeServices& fakes) : KestoAppBase(fakes.Services())
    {
        // No lock files of test runs in the user's settings folder.
        mSingleInstanceEnforced = false;
    }

    // The fakes below stand for the window and display: nothing real is made.
    void CreateMainWindow() override {}

    // Install the fakes (as the window code would in CreateMainWindow).
    FakeDisplay* InstallDisplay()
    {
        auto display = std::make_unique<FakeDisplay>();
        FakeDisplay* raw = display.get();
        SetDisplay(std::move(display));
        return raw;
    }
    FakeWidgetManager* InstallWidgetManager()
    {
        auto manager = std::make_unique<FakeWidgetManager>();
        FakeWidgetManager* raw = manager.get();
        SetWidgetManager(std::move(manager));
        return raw;
    }

    FakeWindow* InstallWindow()
    {
        auto window = std::make_unique<FakeWindow>();
        FakeWindow* raw = window.get();
        SetMainWindow(std::move(window));
        return raw;
    }

    std::unique_ptr<MusicInterface> CreateMusicInterface() override
    {
        return std::make_unique<RecordingMusic>(&masterVolumes, &musicStops);
    }
    bool KeepCurrentDirectory(const std::string&) override { return true; }

    std::vector<double> masterVolumes;
    int musicStops = 0;
};

// Points XDG_CONFIG_HOME at a fresh folder for the test's lifetime.
class TempConfigHome
{
public:
    TempConfigHome()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Outside a test (a benchmark) the folder is named for the session.
        std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "session";
        for (char& c : name)
            if (c == '/')
                c = '_';
        mFolder = std::filesystem::temp_directory_path() /
                  ("kesto-app-" + std::to_string(std::random_device()())) / name;
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        mHadOld = old != nullptr;
        if (old)
            mOld = old;
        setenv("XDG_CONFIG_HOME", mFolder.c_str(), 1);
    }
    ~TempConfigHome()
    {
        if (mHadOld) {
            setenv("XDG_CONFIG_HOME", mOld.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    const std::filesystem::path& Folder() const { return mFolder; }

private:
    std::filesystem::path mFolder;
    std::string mOld;
    bool mHadOld = false;
};

} // namespace KestoTest
