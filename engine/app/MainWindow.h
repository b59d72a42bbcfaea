#pragma once
// The application's main window: an SDL window whose messages go through the application's
// window procedure, a frame timer (id 100) that ticks once per frame time, the notify
// message of a second copy, and the pointer position the cursor thread hands on.
#include "engine/app/AppWindow.h"
#include "platform/window/SdlWindow.h"

#include <memory>
#include <vector>

namespace Kesto {

class KestoAppBase;

class MainWindow final : public AppWindow
{
public:
    MainWindow(KestoAppBase* app, std::unique_ptr<Platform::SdlWindow> window);
    ~MainWindow() override;

    void PumpMessages(const std::atomic<bool>& shutdown) override;
    bool ProcessDeferredMessage(bool oneOnly) override;
    void WaitForMessages(Platform::Clock& clock, uint32_t ms) override;
    void Show() override { Show(true); }
    void Show(bool activate);
    void Hide() override;
    bool IsShownMinimized() const override;

    Platform::WindowHandle GetHandle() const { return mWindow->GetHandle(); }
    Platform::SdlWindow& GetWindow() { return *mWindow; }
    // Hands one message to the window procedure as the system would.
    void Deliver(const Platform::WindowMessageRecord& record);

    // The frame timer: WM_TIMER once per interval while messages are pumped.
    void SetTimer(uint32_t intervalMs);

private:
    KestoAppBase* mApp;
    std::unique_ptr<Platform::SdlWindow> mWindow;
    std::vector<Platform::WindowMessageRecord> mPending;
    uint32_t mTimerInterval = 0;
    uint32_t mLastTimer = 0;
    // The single-instance socket: when it was last looked at.
    static constexpr uint32_t kNotificationCheckMs = 50;
    bool mNotificationChecked = false;
    uint32_t mLastNotificationCheck = 0;
    // When the window system's queue was last read, and whether the loop waited since.
    uint32_t mLastRead = 0;
    bool mWaitedSinceRead = true;
};

} // namespace Kesto
