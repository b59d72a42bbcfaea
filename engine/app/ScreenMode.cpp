// Making the main window and its display for a screen mode, switching between windowed and
// full screen and 3D on and off, and the fallbacks of a failed display initialisation.
#include "engine/app/KestoAppBase.h"
#include "engine/app/MainWindow.h"
#include "engine/app/WindowPlacement.h"
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/widgets/WidgetManager.h"
#include "platform/window/SdlWindow.h"

#include <cstdio>

namespace Kesto {

using namespace Platform;

namespace {

// The work area of the first display a window is placed in (see WorkAreaOnScreen); false when
// the desktop tells none.
bool ReadWorkArea(IntRect* area)
{
    if (!SdlWindow::GetWorkArea(&area->mX, &area->mY, &area->mWidth, &area->mHeight))
        return false;
    IntRect screen;
    if (SdlWindow::GetScreenArea(&screen.mX, &screen.mY, &screen.mWidth, &screen.mHeight))
        *area = WorkAreaOnScreen(*area, screen);
    return true;
}

} // namespace

std::unique_ptr<DDInterface> KestoAppBase::CreateDisplayObject()
{
    return std::make_unique<DDInterface>(this);
}

void KestoAppBase::CreateMainWindow()
{
    auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get());
    if (mMainWindow) {
        // The display lets go of the old window (and its renderer) before the window goes.
        if (mDD)
            mDD->Cleanup();
        mWindowObject = nullptr;
        mMainWindow.reset();
        if (manager)
            manager->mScreenImage = nullptr;
    }

    std::unique_ptr<SdlWindow> window;
    // A demo plays in a window with its caption, whatever the settings or the recording say:
    // the player's keys and dialogs belong beside the desktop.
    const bool windowedForm = mDemo->playing || (mWindowed && !mDesktopResolutionMode);
    if (windowedForm) {
        // The place is the frame's: the work area takes the window with its frame (as the window
        // manager framed the last window seen, this run's or an earlier one's).
        mFramedPlaceToCheck = false;
        const int w = mWidth + mFrameMargins.left + mFrameMargins.right;
        const int h = mHeight + mFrameMargins.top + mFrameMargins.bottom;
        IntRect area;
        int x = 64;
        int y = 64;
        if (ReadWorkArea(&area)) {
            const WindowPosition position = PlaceWindow(mPreferredX, mPreferredY, w, h, area);
            x = position.x;
            y = position.y;
            mFramedPlaceToCheck = mPreferredX != -1;
        } else if (mPreferredX != -1) {
            x = mPreferredX;
            y = mPreferredY;
        }
        window = SdlWindow::Create(mTitle, x, y, mWidth, mHeight, false);
        mPhysicallyWindowed = true;
    } else {
        window = SdlWindow::Create(mTitle, 0, 0, mWidth, mHeight, true);
        mPhysicallyWindowed = false;
    }
    if (window)
        SetMainWindow(std::make_unique<MainWindow>(this, std::move(window)));

    if (!mDisplayCreated) {
        mDisplayCreated = true;
        std::unique_ptr<DDInterface> display = CreateDisplayObject();
        mDD = display.get();
        // A demo records the 3D test's verdict, and playback takes it from the recording.
        if (mDemo->recording || mDemo->playing)
            mDD->SetTesterFactory([this] { return MakeDemoSyncedTester(); });
        SetDisplay(std::move(display));
        // Image registration and the shared-image cache share the display's lock from now on.
        mImages->SetLock(&mDD->GetLock());
        bool stored = false;
        if (RegistryReadBoolean("Is3D", &stored)) {
            if (mAuto3D || stored)
                mTest3D = true;
            mDisplay->SetIs3D(stored);
        }
    }

    const int result = InitDisplay();
    // New results of the 3D test govern the next start, not the stored choice.
    if (const D3DTester* tester = mDD->GetTester(); tester != nullptr && tester->mNewResultsNotice)
        RegistryEraseValue(u"Is3D");
    const std::u16string failedText =
        GetString("FAILED_INIT_DIRECTDRAW", u"Failed to initialize DirectDraw: ");
    auto fatal = [&](int code) {
        std::string name = DDInterface::DisplayResultName(code) + " " + mDD->GetErrorText();
        ErrorBoxWide(failedText + std::u16string(name.begin(), name.end()));
        DoExit(1);
    };
    if (windowedForm && result == RESULT_INVALID_COLORDEPTH) {
        // A played demo has only the windowed form to fall back from.
        if (mWindowedForced || mDemo->playing) {
            ErrorBoxWide(
                GetString("PLEASE_SET_COLOR_DEPTH", u"Please set your desktop color depth to 16 bit."));
            DoExit(1);
        }
        mFullScreenForced = true;
        SetWindowedMode(false);
        return;
    }
    if (!windowedForm && (result == RESULT_EXCLUSIVE_FAIL || result == RESULT_DISPCHANGE_FAIL)) {
        mWindowedForced = true;
        SetWindowedMode(true);
    } else if (result == RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
        return;
    } else if (result != RESULT_OK) {
        if (Is3DAccelerated()) {
            Set3DAcceleration(false, true);
            return;
        }
        fatal(result);
    }

    const bool wasActive = mActive;
    mActive = mWindowObject && mWindowObject->GetWindow().IsFocused();
    mMinimizedBySizeMessage = false;
    if (mMinimized) {
        if (mMuteWhenInactive)
            Unmute(true);
        mMinimized = false;
        UpdateActivation();
    }
    if (mActive != wasActive)
        UpdateActivation();

    RestoreImagesAfterReset();
    if (manager)
        manager->mScreenImage = mDD->GetScreenImage();
    if (mWidgetManager)
        mWidgetManager->MarkAllDirty();
    if (mWindowObject)
        mWindowObject->SetTimer(static_cast<uint32_t>(mFrameTime));
    // Full screen keeps the desktop's screen saver off at once.
    ApplyScreenSaverPermission();
}

void KestoAppBase::KeepShownWindowInWorkArea()
{
    // The window manager frames a window as it shows it: a kept place was pulled into the work
    // area with the frame a window had before, or none when none was seen (an earlier version
    // kept none), and another window manager's may be larger. Once the frame is known, the window
    // is pulled in as its place was.
    if (!mFramedPlaceToCheck || !mWindowObject)
        return;
    mFramedPlaceToCheck = false;
    WindowFrame frame;
    IntRect area;
    if (!ReadMainWindowFrame(&frame) || !ReadWorkArea(&area))
        return;
    const WindowPosition position = PlaceWindow(frame.x, frame.y, frame.width, frame.height, area);
    if (position.x != frame.x || position.y != frame.y)
        mWindowObject->GetWindow().SetOuterPosition(position.x, position.y);
}

bool KestoAppBase::ReadMainWindowFrame(WindowFrame* frame)
{
    if (!mWindowObject || !mWindowObject->GetWindow().GetFrame(frame))
        return false;
    if (!mWindowObject->GetWindow().IsFullScreen()) {
        mFrameMargins.left = frame->clientX - frame->x;
        mFrameMargins.top = frame->clientY - frame->y;
        mFrameMargins.right = frame->x + frame->width - (frame->clientX + frame->clientWidth);
        mFrameMargins.bottom = frame->y + frame->height - (frame->clientY + frame->clientHeight);
        mFrameMarginsKnown = true;
    }
    return true;
}

int KestoAppBase::InitDisplay()
{
    OnBeforeDisplayInit();
    DropImageCaches();
    const int result = mDD->Init(GetMainWindowHandle(), mPhysicallyWindowed);
    // The new display's surfaces hold nothing of the old picture.
    mChangedUnknown = true;
    DemoRecordDisplayMode();
    if (result != RESULT_OK)
        return result;
    mScreenRect = IntRect((mWidth - mDD->mDrawWidth) / 2, (mHeight - mDD->mDrawHeight) / 2, mDD->mDrawWidth,
                          mDD->mDrawHeight);
    mShownRect = mDD->GetPresentationRect();
    if (mWidgetManager)
        mWidgetManager->SetScreenRects(mScreenRect, mShownRect);
    OnDisplayInitDone();
    return RESULT_OK;
}

void KestoAppBase::SwitchScreenMode(bool windowed, bool is3D, bool force)
{
    if (mFullScreenForced)
        windowed = false;
    if (windowed == mWindowed && !force) {
        Set3DAcceleration(is3D, true);
        return;
    }
    Set3DAcceleration(is3D, false);
    mWindowed = windowed;
    CreateMainWindow();
    if (mWindowObject) {
        // While a browser opens a page it keeps the foreground.
        mWindowObject->Show(!mUrlOpenPending);
        KeepShownWindowInWorkArea();
    }
}

void KestoAppBase::SetWindowedMode(bool windowed)
{
    SwitchScreenMode(windowed, Is3DAccelerated(), false);
}

void KestoAppBase::ReapplyScreenMode()
{
    SwitchScreenMode(mWindowed, Is3DAccelerated(), true);
}

void KestoAppBase::Set3DAcceleration(bool on, bool reinitialise)
{
    if (!mDisplay || mDisplay->Is3D() == on)
        return;
    m3DChangedThisRun = true;
    mDisplay->SetIs3D(on);
    if (!reinitialise)
        return;
    const int result = InitDisplay();
    if (result != RESULT_OK) {
        if (on) {
            Set3DAcceleration(false, true);
        } else {
            std::string name = DDInterface::DisplayResultName(result) + " " + mDD->GetErrorText();
            ErrorBoxWide(GetString("FAILED_INIT_DIRECTDRAW", u"Failed to initialize DirectDraw: ") +
                         std::u16string(name.begin(), name.end()));
            DoExit(1);
        }
        return;
    }
    RestoreImagesAfterReset();
    if (auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get()))
        manager->mScreenImage = mDD->GetScreenImage();
    if (mWidgetManager)
        mWidgetManager->MarkAllDirty();
}

void KestoAppBase::SetDisplayDrawFlag(bool separateSurface)
{
    if (separateSurface == mSeparateScreenSurface || !mDD)
        return;
    mSeparateScreenSurface = separateSurface;
    mDD->RebuildScreenImage(separateSurface);
    if (auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get()))
        manager->mScreenImage = mDD->GetScreenImage();
    if (mWidgetManager)
        mWidgetManager->MarkAllDirty();
}

void KestoAppBase::RecoverLostDisplay()
{
    if (!mDD)
        return;
    auto* manager = dynamic_cast<WidgetManager*>(mWidgetManager.get());
    if (manager)
        manager->mScreenImage = nullptr;

    // A window of the logical size no longer fits on the desktop: full screen from now on.
    int desktopWidth = 0;
    int desktopHeight = 0;
    if (mWindowed && mServices.video->GetDesktopSize(&desktopWidth, &desktopHeight) &&
        (mWidth >= desktopWidth || mHeight >= desktopHeight)) {
        if (mWindowedForced) {
            ErrorBoxWide(
                GetString("PLEASE_SET_COLOR_DEPTH", u"Please set your desktop color depth to 16 bit."));
            Shutdown();
        } else {
            mFullScreenForced = true;
            SetWindowedMode(false);
        }
        return;
    }

    const int result = InitDisplay();
    if (mWindowed && result == RESULT_INVALID_COLORDEPTH) {
        if (mActive) {
            SetWindowedMode(false);
            mFullScreenForced = true;
        }
        return;
    }
    if (result == RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
        return;
    }
    // Any other failure: the next failed present tries again.
    if (result != RESULT_OK)
        return;
    RestoreImagesAfterReset();
    if (manager)
        manager->mScreenImage = mDD->GetScreenImage();
    if (mWidgetManager)
        mWidgetManager->MarkAllDirty();
}

} // namespace Kesto
