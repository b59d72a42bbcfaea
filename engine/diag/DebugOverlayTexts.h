#pragma once
// What the developer overlays show: the frame rate, counted over the draw passes of about a
// second, the mouse position, and the time left in a demo that plays back.
#include "engine/diag/PerfTimer.h"

#include <cstdint>
#include <string>

namespace Kesto {

// Draw passes per second, rounded: frames x 1000 / elapsed + 0.5, truncated.
int FrameRate(int frames, double elapsedMilliseconds);

// Counts the draw passes while the frame-rate overlay shows and says when its text changes.
class FrameRateMeter
{
public:
    // counter null: the machine's performance counter.
    explicit FrameRateMeter(PerfCounterSource* counter = nullptr) : mTimer(counter) {}

    // The overlay was just switched on: the next pass shows 0 and starts a new second.
    void Restart();
    // One draw pass. True when the rate was refreshed and the overlay must be redrawn.
    bool OnDrawPass();
    int GetFrameRate() const { return mFrameRate; }
    // "FPS: %d".
    std::u16string Text() const;

private:
    PerfTimer mTimer;
    int mFrameCounter = 0;
    int mFrameRate = 0;
    bool mRestart = false;
};

// "%d,%d".
std::u16string MouseOverlayText(int x, int y);

// The remaining demo time as "%02d:%02d:%02d" (hours, minutes, seconds).
std::u16string DemoTimeText(int remainingMilliseconds);
// Time left in the demo: (recorded updates - updates done) x update step, in milliseconds.
int DemoRemainingMilliseconds(int recordedUpdates, int updateCounter, int updateStepMs);
// The demo time is redrawn once a second of playback: true when at least 1000 / speed
// milliseconds passed since the last redraw (an unsigned tick difference).
bool DemoTimeDue(uint32_t now, uint32_t lastRedraw, double playbackSpeed);

} // namespace Kesto
