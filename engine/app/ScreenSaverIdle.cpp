// The desktop's screen saver in a window: allowed once loading is done, off in full screen, and
// the idle watch that makes the game stand still while the saver would run.
#include "engine/app/KestoAppBase.h"

#include <algorithm>

namespace Kesto {

void KestoAppBase::ApplyScreenSaverPermission()
{
    const bool allowed = mPhysicallyWindowed && mLoadingCompleted && !mScreenSaverMode;
    if (allowed == mScreenSaverAllowed)
        return;
    mScreenSaverAllowed = allowed;
    mServices.video->AllowScreenSaver(allowed);
}

void KestoAppBase::WatchScreenSaverIdle(uint32_t now)
{
    ApplyScreenSaverPermission();
    if (!mPhysicallyWindowed || mScreenSaverMode) {
        mScreenSaverIdle = false;
        return;
    }

    // The saver's settings, read again every 10 s. A system that does not tell them (SDL
    // does not) counts as having no saver: the game then never stands still by itself.
    if (!mScreenSaverSettingsRead || now - mScreenSaverLastRead > 10000) {
        mScreenSaverSettingsRead = true;
        mScreenSaverLastRead = now;
        int timeout = 0;
        bool active = false;
        if (mServices.video->GetScreenSaverSettings(&timeout, &active)) {
            mScreenSaverActive = active;
            mScreenSaverIdleLimit = uint32_t(std::max(timeout - 2, 1)) * 1000;
        } else {
            mScreenSaverActive = false;
        }
        if (!mScreenSaverActive)
            mScreenSaverIdle = false;
    }
    if (!mScreenSaverActive)
        return;

    // Idle until the saver's time is near; any input since wakes the game and repaints it.
    const uint32_t idle = now - mLastInputTime;
    if (mScreenSaverIdle) {
        if (idle < mScreenSaverIdleLimit) {
            mScreenSaverIdle = false;
            if (mWidgetManager)
                mWidgetManager->MarkAllDirty();
        }
    } else if (idle > mScreenSaverIdleLimit) {
        mScreenSaverIdle = true;
    }
}

} // namespace Kesto
