/*
 * Computes the overlay numbers and formats them as text; drawing is left to the caller. The meter
 * counts passes until its timer reaches a second, then derives the rate and starts the next count.
 */
#include "engine/diag/DebugOverlayTexts.h"

#include "engine/core/StringUtils.h"

namespace Kesto {

int FrameRate(int frames, double elapsedMilliseconds)
{
    if (elapsedMilliseconds <= 0)
        return 0;
    // 60 frames in 1003 ms give 59.82 + 0.5, cut to 60.
    return static_cast<int>(frames * 1000 / elapsedMilliseconds + 0.5);
}

void FrameRateMeter::Restart()
{
    mTimer.Start();
    mFrameCounter = 0;
    mFrameRate = 0;
    mRestart = true;
}

bool FrameRateMeter::OnDrawPass()
{
    ++mFrameCounter;
    // After Restart the first pass gets through at once.
    if (mTimer.GetDuration() < 1000 && !mRestart)
        return false;
    mTimer.Stop();
    if (mRestart) {
        mRestart = false;
        mFrameRate = 0;
    } else {
        mFrameRate = FrameRate(mFrameCounter, mTimer.GetDuration());
    }
    mTimer.Start();
    mFrameCounter = 0;
    return true;
}

std::u16string FrameRateMeter::Text() const
{
    return FormatWideString(u"FPS: %d", mFrameRate);
}

std::u16string MouseOverlayText(int x, int y)
{
    return FormatWideString(u"%d,%d", x, y);
}

std::u16string DemoTimeText(int remainingMilliseconds)
{
    // 3725900 ms become 3725 s, shown as 01:02:05.
    const int seconds = remainingMilliseconds / 1000;
    return FormatWideString(u"%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

int DemoRemainingMilliseconds(int recordedUpdates, int updateCounter, int updateStepMs)
{
    return (recordedUpdates - updateCounter) * updateStepMs;
}

bool DemoTimeDue(uint32_t now, uint32_t lastRedraw, double playbackSpeed)
{
    // At speed 2 the limit is 500 ms. The unsigned difference stays right when the tick counter
    // wraps.
    return !(static_cast<double>(now - lastRedraw) < 1000.0 / playbackSpeed);
}

} // namespace Kesto
