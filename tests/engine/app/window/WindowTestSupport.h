#pragma once
// An application base on a manual clock, a scripted message box and a fake display host,
// with SDL's dummy video started so real (invisible) windows can be made.
#include "engine/app/KestoAppBase.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/Graphics.h"
#include "engine/widgets/Widget.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Url.h"
#include "platform/VideoSystem.h"
#include "platform/display/DisplayHost.h"
#include "platform/sdl/SdlServices.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

namespace KestoWindowTest {

using namespace Kesto;
using Platform::ConsoleMessageBox;
using Platform::FakeDisplayHost;

// A fresh folder, removed at the end.
class TempFolder
{
public:
    TempFolder()
    {
        std::random_device random;
        mPath = std::filesystem::temp_directory_path() / ("kesto-window-" + std::to_string(random()));
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    std::string Path() const { return mPath.string(); }

private:
    std::filesystem::path mPath;
};

struct TestServices
{
    Platform::ManualClock clock{1000};
    Platform::ScriptedMessageBox messageBox;
    Platform::MemoryClipboard clipboard;
    Platform::RecordingUrlOpener urls;
    Platform::FakeVideoSystem video{true};

    AppServices Services(Platform::MessageBoxService* box = nullptr)
    {
        AppServices services;
        services.clock = &clock;
        services.messageBox = box ? box : &messageBox;
        services.clipboard = &clipboard;
        services.urlOpener = &urls;
        services.video = &video;
        return services;
    }
};

// Presents through a fake display host that the test sets up.
class WindowTestApp : public KestoAppBase
{
public:
    WindowTestApp(const AppServices& services, Platform::FakeDisplayHost* host)
        : KestoAppBase(services), mHost(host)
    {
        mSingleInstanceEnforced = false;
    }

    using KestoAppBase::LoadingThreadMain;

protected:
    std::unique_ptr<DDInterface> CreateDisplayObject() override
    {
        return std::make_unique<DDInterface>(this, mHost);
    }

private:
    Platform::FakeDisplayHost* mHost;
};

// Fills its rectangle with one colour.
class SolidWidget : public Widget
{
public:
    SolidWidget(const IntRect& rect, const ColorRgba& color) : mColor(color) { ResizeToRect(rect); }
    void Draw(Graphics* g) override
    {
        g->SetColor(mColor);
        g->FillRect(0, 0, mWidth, mHeight);
    }

private:
    ColorRgba mColor;
};

// Starts SDL's video (the dummy driver in tests) for the test's lifetime.
class VideoScope
{
public:
    VideoScope() { mStarted = Platform::SystemVideo().Start(); }
    ~VideoScope()
    {
        if (mStarted)
            Platform::SystemVideo().Stop();
    }
    bool Started() const { return mStarted; }

private:
    bool mStarted = false;
};

} // namespace KestoWindowTest
