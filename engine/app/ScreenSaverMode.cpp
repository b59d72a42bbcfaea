// Screen-saver mode ("-screensaver"): every message of the window passes the screen-saver filter
// first. Mouse jitter is swallowed; a key, a click, a deactivation or a real mouse movement
// closes the window, except just after the monitor woke up.
#include "engine/app/KestoAppBase.h"

namespace Kesto {

using namespace Platform;

namespace {

// System commands that would switch away from or close a running saver.
constexpr uint32_t kScClose = 0xF060;
constexpr uint32_t kScNextWindow = 0xF040;
constexpr uint32_t kScPrevWindow = 0xF050;
// Distinct mouse positions swallowed before a movement counts.
constexpr int kSwallowedMoves = 3;
// After the monitor was switched off, a close, a move or a deactivation within this time is the
// monitor waking up.
constexpr uint32_t kMonitorWakeMs = 1000;

} // namespace

bool KestoAppBase::ScreenSaverMessageFilter(WindowHandle window, uint32_t message, uint32_t wParam,
                                            int32_t lParam, int32_t* result)
{
    *result = 0;
    if (mSaverInCheck)
        return false;
    bool close = false;
    // Closing for a close request, a move or a deactivation waits out the monitor's wake-up.
    bool wakeSensitive = false;
    switch (message) {
    case WM_SYSCOMMAND: {
        const uint32_t command = wParam & 0xFFF0;
        return command == kScClose || command == kScNextWindow || command == kScPrevWindow ||
               command == SC_SCREENSAVE;
    }
    case WM_MOUSEMOVE: {
        const int x = LowWordSigned(lParam);
        const int y = HighWordSigned(lParam);
        // The window system tells no position at creation: the first one reported is where the
        // pointer rested when the saver started.
        if (!mSaverMouseKnown) {
            mSaverMouseKnown = true;
            mSaverMouseX = x;
            mSaverMouseY = y;
            return true;
        }
        if (x != mSaverMouseX || y != mSaverMouseY) {
            ++mSaverMoveCount;
            mSaverMouseX = x;
            mSaverMouseY = y;
        }
        if (mSaverMoveCount <= kSwallowedMoves)
            return true;
        close = true;
        wakeSensitive = true;
        break;
    }
    case WM_ACTIVATEAPP:
        if (wParam != 0)
            return false;
        close = true;
        wakeSensitive = true;
        break;
    case WM_CLOSE:
        close = true;
        wakeSensitive = true;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        close = true;
        break;
    default:
        return false;
    }
    if (!close || window == nullptr || window != GetMainWindowHandle())
        return false;
    if (wakeSensitive && mLastMonitorPowerTime != 0 &&
        mServices.clock->NowMs() - mLastMonitorPowerTime < kMonitorWakeMs)
        return false;
    // No password check on this system: the saver ends at once. The close request is posted
    // after this message; nothing is filtered any more.
    mSaverInCheck = true;
    mSaverClosePosted = true;
    return false;
}

} // namespace Kesto
