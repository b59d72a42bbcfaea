#include "engine/app/MainWindow.h"

#include "engine/app/KestoAppBase.h"
#include "engine/display/DDInterface.h"
#include "engine/widgets/WidgetManager.h"
#include "platform/window/SingleInstance.h"

namespace Kesto {

using namespace Platform;

MainWindow::MainWindow(KestoAppBase* app, std::unique_ptr<SdlWindow> window)
    : mApp(app), mWindow(std::move(window))
{
    mApp->mWindowObject = this;
}

MainWindow::~MainWindow()
{
    if (mApp->mWindowObject == this)
        mApp->mWindowObject = nullptr;
    mWindow->CaptureMouse(false);
}

void MainWindow::SetTimer(uint32_t intervalMs)
{
    mTimerInterval = intervalMs;
    mLastTimer = mApp->GetClock().NowMs();
}

void MainWindow::Deliver(const WindowMessageRecord& record)
{
    if (record.message == WM_MOUSEMOVE && !mApp->IsDemoPlaying()) {
        // The pointer in logical coordinates, for the cursor thread (a demo being played moves
        // it itself).
        int x = LowWordSigned(record.lParam);
        int y = HighWordSigned(record.lParam);
        if (auto* manager = dynamic_cast<WidgetManager*>(mApp->GetWidgetManager()))
            manager->RemapMouse(x, y);
        mApp->PublishMousePosition(x, y);
    }
    mApp->WindowProc(GetHandle(), record.message, record.wParam, record.lParam);
}

void MainWindow::PumpMessages(const std::atomic<bool>& shutdown)
{
    KestoAppBase* app = mApp;
    const Platform::WindowHandle handle = GetHandle();
    std::vector<WindowMessageRecord> messages;
    messages.swap(mPending);
    messages.clear();
    // The window system's queue is read once per millisecond of the real clock, and always
    // after a wait: the steps of one frame follow each other within a millisecond, and each
    // read is a system call. What comes in meanwhile ends the next wait at once (SDL looks at
    // the connection before it blocks), and the step after a wait reads it.
    const bool realClock = &mApp->GetClock() == &Platform::SystemClock();
    const uint32_t readTime = mApp->GetClock().NowMs();
    if (!realClock || mWaitedSinceRead || readTime != mLastRead) {
        mWindow->PollMessages(messages);
        mWaitedSinceRead = false;
        mLastRead = readTime;
    }
    for (const WindowMessageRecord& record : messages) {
        if (shutdown.load())
            return;
        Deliver(record);
        // A message may have made a new main window (a mode switch): this one is gone then.
        if (app->mWindowObject != this)
            return;
    }
    messages.swap(mPending);
    if (shutdown.load())
        return;
    // A second copy's knock is looked for every 50 ms, not at every turn of the loop: each
    // look is a system call, and a copy started by a person is not in a hurry.
    if (mApp->mInstanceLock) {
        const uint32_t now = mApp->GetClock().NowMs();
        if (!mNotificationChecked || now - mLastNotificationCheck >= kNotificationCheckMs) {
            mNotificationChecked = true;
            mLastNotificationCheck = now;
            if (mApp->mInstanceLock->TakeNotification())
                mApp->WindowProc(handle, WM_KESTO_NOTIFY, 0, 0);
        }
    }
    if (mTimerInterval > 0) {
        const uint32_t now = mApp->GetClock().NowMs();
        if (now - mLastTimer >= mTimerInterval) {
            mLastTimer = now;
            mApp->WindowProc(handle, WM_TIMER, 100, 0);
        }
    }
    // The cursor thread moved the software cursor: the next draw step presents it.
    if (DDInterface* display = mApp->GetDDInterface(); display && display->TakeCursorMoved())
        mApp->mCursorChanged = true;
}

void MainWindow::WaitForMessages(Platform::Clock& clock, uint32_t ms)
{
    // Only the process's real clock runs with the window system's time: a test's clock is
    // moved by its sleeps.
    mWaitedSinceRead = true;
    if (&clock == &Platform::SystemClock() && mWindow->CanWaitForMessages()) {
        mWindow->WaitForMessages(ms);
    } else {
        clock.SleepMs(ms);
    }
}

bool MainWindow::ProcessDeferredMessage(bool oneOnly)
{
    return mApp->KestoAppBase::ProcessDeferredMessage(oneOnly);
}

void MainWindow::Show(bool activate)
{
    mWindow->Show(activate);
}

void MainWindow::Hide()
{
    mWindow->Hide();
}

bool MainWindow::IsShownMinimized() const
{
    return mWindow->IsMinimized();
}

} // namespace Kesto
