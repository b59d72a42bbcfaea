/*
 * Gathered time is spent one frame period at a time, so an update longer than a period leaves its
 * rest for the updates after it.
 */
#include "game/ui/KtFlipBook.h"

void KtFlipBook::Configure(int frameCount, int fps, bool oneshot)
{
    mFrameCount = frameCount > 0 ? frameCount : 0;
    mFps = fps;
    mOneshot = oneshot;
    if (mCurrent >= mFrameCount)
        mCurrent = mFrameCount > 0 ? 0 : -1;
}

void KtFlipBook::Start()
{
    mStopped = false;
    mCurrent = mFrameCount > 0 ? 0 : -1;
}

void KtFlipBook::Stop()
{
    mCurrent = -1;
    mStopped = true;
}

bool KtFlipBook::Advance(float seconds)
{
    if (mStopped || mCurrent < 0)
        return false;
    mTime += seconds;
    // A rate of 0 holds the frame; a negative one would step on every update, so it holds too.
    if (mFps <= 0)
        return false;
    const float period = 1.0f / float(mFps);
    if (mTime < period)
        return false;
    // Subtracting keeps the remainder: at 10 fps, a gathered 0.25 s leaves 0.15 s, enough to move
    // again on the next update.
    mTime -= period;
    if (mCurrent + 1 < mFrameCount) {
        ++mCurrent;
        return true;
    }
    if (mOneshot) {
        mStopped = true;
        return false;
    }
    if (mCurrent == 0)
        return false;
    mCurrent = 0;
    return true;
}
