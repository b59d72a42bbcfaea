// The mouse pointer: the thirteen cursor numbers, custom cursor images drawn by the display,
// and the cursor thread that hands the pointer position to the display between presents.
#include "engine/app/KestoAppBase.h"
#include "engine/diag/CrashReporter.h"
#include "engine/display/DDInterface.h"
#include "platform/window/SdlWindow.h"

#include <chrono>
#include <cstdio>
#include <system_error>

namespace Kesto {

using Platform::SystemCursor;

namespace {

// The pointer each number shows when no custom image applies.
SystemCursor CursorForNumber(int number)
{
    static constexpr SystemCursor kCursors[] = {
        SystemCursor::Arrow,    SystemCursor::PointingHand, SystemCursor::OpenHand, SystemCursor::IBeam,
        SystemCursor::No,       SystemCursor::SizeAll,      SystemCursor::SizeNESW, SystemCursor::SizeNS,
        SystemCursor::SizeNWSE, SystemCursor::SizeWE,       SystemCursor::Wait,     SystemCursor::None,
        SystemCursor::None,
    };
    if (number < 0 || number > 12)
        return SystemCursor::Arrow;
    return kCursors[number];
}

} // namespace

void KestoAppBase::SetCursorImage(uint32_t number, Image* image)
{
    if (number > 12)
        return;
    mCustomCursors[number] = image;
    ApplyCursor();
}

void KestoAppBase::EnableCustomCursors(bool on)
{
    mCustomCursorsEnabled = on;
    ApplyCursor();
}

void KestoAppBase::ApplyCursor()
{
    if (!mDD)
        return;
    bool system = true;
    bool cleared = false;
    if (mCrashed || !mMouseInWindow) {
        Platform::ShowSystemCursor(SystemCursor::Arrow);
        cleared = mDD->SetCursorImage(nullptr);
    } else {
        const int n = mCursorNumber;
        Image* custom = n >= 0 && n <= 12 ? mCustomCursors[n] : nullptr;
        if (custom && (mCustomCursorsEnabled || n == 12)) {
            if (mDD->SetCursorImage(custom))
                mCursorChanged = true;
            Platform::ShowSystemCursor(SystemCursor::None);
            system = false;
        } else {
            Platform::ShowSystemCursor(CursorForNumber(n));
            cleared = mDD->SetCursorImage(nullptr);
        }
    }
    if (cleared)
        mCursorChanged = true;
    mSystemCursorShown = system;
}

void KestoAppBase::StartCursorThread()
{
    if (mCursorThreadRunning.load())
        return;
    mCursorThreadRunning.store(true);
    try {
        mCursorThread = std::thread([this] { CursorThreadMain(); });
    } catch (const std::system_error& error) {
        // Shutdown waits for the thread: a thread that never ran must not be waited for.
        std::fprintf(stderr, "ERROR: the cursor thread cannot be started: %s\n", error.what());
        mCursorThreadRunning.store(false);
    }
}

void KestoAppBase::CursorThreadMain()
{
    CrashReporter::PrepareThread();
    // Only the main thread talks to the window system: it publishes the pointer position as it
    // reads its events, and this thread hands every new position to the display, which draws
    // the software cursor there at the next present (the main loop presents at once when it
    // sees the move).
    int32_t lastX = 0;
    int32_t lastY = 0;
    while (!mShutdown.load()) {
        const int32_t x = mMouseX.load();
        const int32_t y = mMouseY.load();
        if ((x != lastX || y != lastY) && mDD) {
            mDD->SetCursorPos(x, y);
            lastX = x;
            lastY = y;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mCursorThreadRunning.store(false);
}

} // namespace Kesto
