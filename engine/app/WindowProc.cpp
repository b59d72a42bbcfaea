// The window procedure, the deferred-message dispatcher, activation and key states, and the
// system-popup guard.
#include "engine/app/KestoAppBase.h"
#include "engine/app/MainWindow.h"
#include "engine/widgets/WidgetManager.h"
#include "platform/DebugOutput.h"

#include <cctype>
#include <cstdio>

namespace Kesto {

using namespace Platform;

namespace {

// WM_CHAR is left out because its wParam is a character, not a key code: Ctrl+Q arrives as
// character 17, which is also the value of VK_CONTROL.
bool IsKeyMessage(uint32_t message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// The widget manager's bit (1 left, 2 right, 4 middle) of the button a message presses or
// releases; 0 for a move.
int32_t ButtonOfMessage(uint32_t message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return 4;
    default:
        return 0;
    }
}

// The buttons a mouse message's key flags say are down, as the widget manager's bits.
int32_t ButtonsDownOf(uint32_t keyFlags)
{
    // The middle flag is 0x10 in a message but 4 in the widget manager, so the flags can't be
    // passed on as they are: 0x11 (left and middle) becomes 5.
    return ((keyFlags & MK_LBUTTON) ? 1 : 0) | ((keyFlags & MK_RBUTTON) ? 2 : 0) |
           ((keyFlags & MK_MBUTTON) ? 4 : 0);
}

// The messages HandleWindowMessage puts in mDeferredQueue, to be acted on later by
// DispatchDeferredMessage. The range at the end takes in mouse moves and the button messages up to
// the middle release.
bool IsQueuedMessage(uint32_t message)
{
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_ACTIVATEAPP:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
    }
}

} // namespace

// Null while there is no window object, so a caller matching a message's window against it must
// rule out null first if a message without a window could arrive.
WindowHandle KestoAppBase::GetMainWindowHandle() const
{
    return mWindowObject ? mWindowObject->GetHandle() : nullptr;
}

void KestoAppBase::SetWindowTitle(const std::u16string& title)
{
    if (mWindowObject)
        mWindowObject->GetWindow().SetTitle(title);
}

bool KestoAppBase::SwallowsSysChar(uint32_t ch)
{
    // std::tolower is only defined for values that fit an unsigned char (and EOF), so characters
    // from 0x80 up are compared unchanged.
    const int lower = ch < 0x80 ? std::tolower(static_cast<int>(ch)) : static_cast<int>(ch);
    return lower == '\r' || lower == 'r';
}

int32_t KestoAppBase::WindowProc(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam)
{
    // In screen saver mode the filter sees each message first, and one it takes gets the filter's
    // result and goes no further.
    if (!mScreenSaverMode)
        return HandleWindowMessage(window, message, wParam, lParam);
    int32_t result = 0;
    if (ScreenSaverMessageFilter(window, message, wParam, lParam, &result))
        return result;
    const int32_t answer = HandleWindowMessage(window, message, wParam, lParam);
    // The saver's close request, posted behind the message that ended it.
    if (mSaverClosePosted) {
        // Cleared before the close is handled, so a nested WindowProc call finds no close pending
        // and can't send a second one. The close goes straight to HandleWindowMessage, past the
        // saver filter.
        mSaverClosePosted = false;
        HandleWindowMessage(window, WM_CLOSE, 0, 0);
    }
    return answer;
}

// Works in three stages: some messages are answered at once, queued ones are noted and stored for
// DispatchDeferredMessage, and the notify message goes to OnNotifyMessage. A case that leaves the
// first switch with break goes on to the queue; one that returns never reaches it.
int32_t KestoAppBase::HandleWindowMessage(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam)
{
    const WindowHandle mainWindow = GetMainWindowHandle();
    switch (message) {
    case WM_DESTROY: {
        char line[64];
        std::snprintf(line, sizeof line, "DESTROYED HWND: %p\r\n", window);
        OutputDebugText(line);
        return 0;
    }
    case WM_ENABLE:
        mWindowDisabled = wParam == 0;
        return 0;
    case WM_PAINT:
        if (mInitialised && !mCrashed && mMainLoopRunning)
            Redraw(nullptr);
        return 0;
    case WM_QUERYOPEN:
        // Answering 0 keeps a minimised window from being restored.
        return CanRestoreWindow() ? 1 : 0;
    case WM_ENDSESSION:
        Shutdown();
        return 0;
    case WM_SETCURSOR:
        if (!mCrashed)
            ApplyCursor();
        // Non-zero tells the system the cursor is dealt with, so it doesn't put its default one
        // back. This holds after a crash too, when ApplyCursor is skipped.
        return 1;
    case WM_ERASEBKGND:
        return 1;
    case WM_SYSCHAR:
        // Swallowed or not, nothing else answers a system character here.
        (void)SwallowsSysChar(wParam);
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of a system command itself, so they are masked off
        // before comparing: 0xF172 still counts as 0xF170.
        if ((wParam & 0xFFF0) == SC_MONITORPOWER)
            mLastMonitorPowerTime = mServices.clock->NowMs();
        return 0;
    case WM_ACTIVATEAPP:
        // While a demo plays, activation comes from the recording.
        if (window == mainWindow && !mDemo->playing)
            mActive = wParam != 0;
        // mActive changes on arrival, but the reaction in OnActivateApp waits until the queued
        // message is dispatched.
        break;
    case WM_CHAR:
        if (HandleDemoKey(wParam))
            return 0;
        break;
    default:
        break;
    }

    // While a system popup is up, these messages are dropped rather than kept for later. Key
    // releases among them are lost, which is why LeaveSystemPopup clears the key states.
    if (IsQueuedMessage(message) && !mSystemPopup) {
        if (IsKeyMessage(message)) {
            const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            // These flags follow keys as they arrive, while the manager's mKeyDown follows them
            // when dispatched. InterceptKeyDown runs on arrival, so it needs the early ones,
            // updated before the call.
            if (wParam == VK_CONTROL)
                mCtrlHeld = press;
            if (wParam == VK_MENU)
                mAltHeld = press;
            if (press && InterceptKeyDown(static_cast<int>(wParam), mCtrlHeld, mAltHeld))
                return 0;
        }
        // Queued before the reactions below, so for Alt+F4 the key press stands in the queue ahead
        // of the close it causes. That close goes through WindowProc, so the saver filter can see
        // it.
        mDeferredQueue.Push({window, message, wParam, lParam});
        switch (message) {
        case WM_SIZE:
            mMinimizedBySizeMessage = wParam == SIZE_MINIMIZED;
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the window as the system menu's command would; other Alt keys
            // never open a system menu.
            if (wParam == VK_F4 && window == mainWindow)
                return WindowProc(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_CLOSE:
            OnCloseRequest();
            return 0;
        default:
            return 0;
        }
    }

    if (message == WM_KESTO_NOTIFY && window == mainWindow && mainWindow != nullptr) {
        OnNotifyMessage(wParam, lParam);
        return 0;
    }
    return 0;
}

// Handles one deferred message or all of them, including those queued during dispatch, and returns
// true while some remain. Each entry is copied out before it is dispatched, so a nested call
// carries on with the next one.
bool KestoAppBase::ProcessDeferredMessage(bool oneOnly)
{
    DeferredMessage entry;
    while (mDeferredQueue.Pop(&entry)) {
        DispatchDeferredMessage(entry);
        if (oneOnly)
            break;
    }
    return !mDeferredQueue.Empty();
}

void KestoAppBase::DispatchDeferredMessage(const DeferredMessage& entry)
{
    const WindowHandle mainWindow = GetMainWindowHandle();
    const bool isMain = entry.window != nullptr && entry.window == mainWindow;
    // Null when there is no manager or it is of another type, so each use below tests it.
    auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get());
    const uint32_t message = entry.message;
    const uint32_t wParam = entry.wParam;

    // Recording comes before any filtering, so it is offered messages that are then ignored.
    DemoRecordMessage(entry, isMain);
    // A demo being played is the only input: of the real messages only a close request and the
    // timer are handled.
    if (mDemo->playing && message != WM_CLOSE && message != WM_TIMER) {
        // The player's open dialog takes the real keys and clicks.
        if (mDemo->dialog &&
            (message == WM_KEYDOWN || message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)) {
            int x = LowWordSigned(entry.lParam);
            int y = HighWordSigned(entry.lParam);
            if (manager)
                manager->RemapMouse(x, y);
            ApplyDemoDialogResult(message == WM_KEYDOWN
                                      ? mDemo->dialog->KeyDown(static_cast<int>(wParam))
                                      : mDemo->dialog->MouseDown(x, y, message == WM_LBUTTONDBLCLK ? 2 : 1));
        } else if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && mDebugKeysOn) {
            // Debug keys still work during playback, though the widgets get no real keys.
            HandleDebugKey(static_cast<int>(wParam));
        }
        return;
    }

    switch (message) {
    case WM_ACTIVATEAPP:
        if (isMain && !mCrashed && !mShutdown.load())
            OnActivateApp();
        break;
    case WM_MOVE:
        // Only a normal window's place is worth keeping: a minimised one may report a parking
        // place far off the screen, and a full-screen one has no place of its own.
        if (isMain && mWindowed && mWindowObject && !mWindowObject->GetWindow().IsMinimized()) {
            // The place kept is the frame's, where a window made there is put.
            Platform::WindowFrame frame;
            if (ReadMainWindowFrame(&frame)) {
                mPreferredX = frame.x;
                mPreferredY = frame.y;
            }
        }
        break;
    case WM_SIZE: {
        const bool minimized = wParam == SIZE_MINIMIZED;
        // Acts only on a change between minimised and not, so an ordinary resize doesn't mute or
        // unmute. UpdateActivation has its own Mute and Unmute: minimising the active window calls
        // Mute twice, and once it is restored and active again Unmute has been called twice as
        // well.
        if (isMain && !mShutdown.load() && minimized != mMinimized) {
            mMinimized = minimized;
            if (minimized) {
                if (mMuteWhenInactive)
                    Mute(true);
            } else {
                if (mMuteWhenInactive)
                    Unmute(true);
                if (mWidgetManager)
                    mWidgetManager->MarkAllDirty();
            }
        }
        UpdateActivation();
        if (wParam == SIZE_MAXIMIZED)
            SetWindowedMode(false);
        break;
    }
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
        if (manager)
            manager->SysColorChangedAll();
        if (mWidgetManager)
            mWidgetManager->MarkAllDirty();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Input is stamped with the last timer tick rather than the clock, so idle times are only
        // as fine as the timer.
        mLastInputTime = mLastTimerTick;
        // Alt+Enter swaps windowed and full screen unless either is forced. The key states are
        // cleared because the releases may be lost in the switch, which would leave Alt held. The
        // widgets don't see this key press.
        if (wParam == VK_RETURN && message == WM_SYSKEYDOWN && !mFullScreenForced && !mWindowedForced) {
            SetWindowedMode(!mWindowed);
            ClearKeyStates();
            break;
        }
        // Ctrl+Alt+D switches the debug keys in developer mode. (The menu-command sound that
        // acknowledges it is a Windows system file; there is nothing to play here.)
        if (manager && IsDebugKeysToggle(static_cast<int>(wParam), manager->mKeyDown[VK_CONTROL],
                                         manager->mKeyDown[VK_MENU], IsDeveloperMode()))
            mDebugKeysOn = !mDebugKeysOn;
        if (mDebugKeysOn && HandleDebugKey(static_cast<int>(wParam)))
            break;
        if (manager)
            manager->KeyDown(static_cast<int>(wParam));
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        mLastInputTime = mLastTimerTick;
        OnKeyUp(static_cast<int>(wParam));
        if (manager)
            manager->KeyUp(static_cast<int>(wParam));
        break;
    case WM_CHAR:
        mLastInputTime = mLastTimerTick;
        if (manager)
            manager->KeyChar(static_cast<char16_t>(wParam));
        break;
    case WM_TIMER: {
        if (mCrashed || !mMainLoopRunning)
            break;
        const uint32_t now = mServices.clock->NowMs();
        // A gap of over 500 ms means the timer stood still, so the run starts again, and a pending
        // link is judged only after more than 5000 ms of steady ticks. Ticks at 1000 and 1600
        // restart the run at 1600, so the first verdict comes after 6600. Unsigned subtraction
        // keeps the gaps right when the clock wraps.
        if (now - mLastTimerTick > 500)
            mTimerRunStart = now;
        mLastTimerTick = now;
        if (mUrlOpenPending && now - mTimerRunStart > 5000) {
            const uint32_t waited = now - mUrlOpenTime;
            // Losing activation suggests a browser came up, so that counts as opened after 8
            // seconds; staying active counts as failed only after 12. At 10 seconds an active
            // program still waits.
            if (waited > 8000 && !mActive)
                OnUrlOpened(mPendingUrl);
            else if (waited > 12000 && mActive)
                OnUrlOpenFailed(mPendingUrl);
        }
        if (!mWindowObject)
            break;
        SdlWindow& window = mWindowObject->GetWindow();
        const bool inside = window.HasMouseFocus();
        // mPointerOverClient follows the real pointer even during playback, while mMouseInWindow
        // then follows the recording.
        if (inside != mPointerOverClient) {
            mPointerOverClient = inside;
            if (mDemo->playing)
                ApplyCursor();
        }
        // While a demo plays, the recording says where the pointer is.
        if (inside != mMouseInWindow && !mDemo->playing) {
            if (mDemo->recording && !mShutdown.load())
                mDemo->stream.WriteBare(mUpdateCount, inside ? DemoCode::MouseEnter : DemoCode::MouseLeave);
            // No mouse message here reports leaving the window, so this poll tells the manager, in
            // widget coordinates. Entering needs no call, as the next mouse message does it.
            if (!inside && manager) {
                int x = 0;
                int y = 0;
                window.GetMousePosition(&x, &y);
                manager->RemapMouse(x, y);
                manager->MouseExit(x, y);
            }
            mMouseInWindow = inside;
            ApplyCursor();
        }
        break;
    }
    case WM_MOUSEWHEEL:
        // The high word of wParam holds the turn in units of 120 per notch: 120 gives 1, -240
        // gives -2, and a part turn of 60 gives 0.
        if (manager)
            manager->MouseWheel(static_cast<int8_t>(HighWordSigned(static_cast<int32_t>(wParam)) / 120));
        break;
    default:
        if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP && !mCrashed) {
            int x = LowWordSigned(entry.lParam);
            int y = HighWordSigned(entry.lParam);
            if (manager)
                manager->RemapMouse(x, y);
            mLastInputTime = mLastTimerTick;
            // A button the manager counts as held but the system says is up (its release was
            // lost on the way) must not keep this press or release for the widget it went to.
            if (const int32_t button = ButtonOfMessage(message); manager && button != 0)
                manager->ReleaseButtonsUp(ButtonsDownOf(wParam) | button);
            // The move goes first, so the manager knows what lies under the pointer before it gets
            // the press or release.
            if (manager)
                manager->MouseMove(x, y);
            if (!mMouseInWindow) {
                mMouseInWindow = true;
                ApplyCursor();
            }
            auto capture = [&](bool on) {
                if (mWindowObject)
                    mWindowObject->GetWindow().CaptureMouse(on);
            };
            // The capture ends with the last button held.
            auto releaseUnlessHeld = [&](int32_t button) {
                // The manager still counts the button being released, since MouseUp comes after
                // this, so its bit is masked out. With left and right held (3), releasing left
                // leaves 3 & ~1 = 2 and the capture stays; releasing right then leaves 0 and ends
                // it.
                if (!manager || (manager->mHeldButtons & ~button) == 0)
                    capture(false);
            };
            // Presses capture the mouse so that a release outside the window still arrives. The
            // last argument is not the button bit: 1 is left, -1 right and 3 middle, with 2 and -2
            // for double clicks.
            switch (message) {
            case WM_LBUTTONDOWN:
                capture(true);
                if (manager)
                    manager->MouseDown(x, y, 1);
                break;
            case WM_LBUTTONDBLCLK:
                capture(true);
                if (manager)
                    manager->MouseDown(x, y, 2);
                break;
            case WM_RBUTTONDOWN:
                capture(true);
                if (manager)
                    manager->MouseDown(x, y, -1);
                break;
            case WM_RBUTTONDBLCLK:
                capture(true);
                if (manager)
                    manager->MouseDown(x, y, -2);
                break;
            case WM_MBUTTONDOWN:
                capture(true);
                if (manager)
                    manager->MouseDown(x, y, 3);
                break;
            case WM_LBUTTONUP:
                releaseUnlessHeld(1);
                if (manager)
                    manager->MouseUp(x, y, 1);
                break;
            case WM_RBUTTONUP:
                releaseUnlessHeld(2);
                if (manager)
                    manager->MouseUp(x, y, -1);
                break;
            case WM_MBUTTONUP:
                releaseUnlessHeld(4);
                if (manager)
                    manager->MouseUp(x, y, 3);
                break;
            default:
                break;
            }
        }
        break;
    }

    // Reached during playback too. Both flags are set before Shutdown, so they already hold while
    // it runs.
    if (message == WM_CLOSE) {
        mClosedByUser = true;
        mDemo->closing = true;
        Shutdown();
    }
}

void KestoAppBase::OnActivateApp()
{
    UpdateActivation();
    // A full screen comes back with nothing of its last frame: everything is drawn anew.
    if (mActive && !mWindowed && mWidgetManager)
        mWidgetManager->MarkAllDirty();
    // The browser opened for a pending link took the focus: the link counts as opened.
    if (mUrlOpenPending && !mActive)
        OnUrlOpened(mPendingUrl);
}

// Active means in front and not minimised. Both activation and size messages lead here, and only a
// real change passes the first test, so each gain or loss is reported once.
void KestoAppBase::UpdateActivation()
{
    const bool effective = mActive && !mMinimized;
    if (effective == mEffectiveActive)
        return;
    // Stored before the calls below, so a nested call with the same state returns at once.
    mEffectiveActive = effective;
    auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get());
    if (effective) {
        if (mMuteWhenInactive)
            Unmute(true);
        if (manager)
            manager->GotAppFocus();
        OnGotFocus();
    } else {
        if (mMuteWhenInactive)
            Mute(true);
        if (manager)
            manager->LostAppFocus();
        OnLostFocus();
        // Another program may now get the button releases, so the capture and the held buttons are
        // given up here instead of waiting for them.
        if (mWindowObject)
            mWindowObject->GetWindow().CaptureMouse(false);
        if (manager)
            manager->ReleaseMouse();
    }
}

// Resets both records of the keys, the manager's and the early Ctrl and Alt flags. Clearing only
// one would leave a key held in the other.
void KestoAppBase::ClearKeyStates()
{
    if (auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get()))
        for (bool& key : manager->mKeyDown)
            key = false;
    mCtrlHeld = false;
    mAltHeld = false;
}

// Has no effect in a window or without mDD, so messages then go on being queued while the box is
// open.
void KestoAppBase::EnterSystemPopup()
{
    // A box over a full-screen window: input waits until it is closed.
    if (!mPhysicallyWindowed && mDD)
        mSystemPopup = true;
}

void KestoAppBase::LeaveSystemPopup()
{
    if (!mPhysicallyWindowed)
        mSystemPopup = false;
    // The box kept the loop still: its time must not come back as a burst of updates.
    ClearUpdateBacklog(false);
    ClearKeyStates();
    auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get());
    if (manager && manager->mHeldButtons != 0) {
        // The box ate the button releases.
        manager->ReleaseMouse();
        if (mWindowObject)
            mWindowObject->GetWindow().CaptureMouse(false);
    }
}

} // namespace Kesto
