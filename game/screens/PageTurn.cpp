/*
 * Start rewinds the clock, Advance moves it on, and Frame turns the current time into rectangles
 * without changing anything. Advance returns true once per turn and leaves the clock at or past
 * the duration, so EndFrame supplies the resting page from then on.
 */
#include "game/screens/PageTurn.h"

#include <cmath>

void PageTurn::Start(bool isBackward, int newTarget)
{
    target = newTarget;
    time = 0;
    turning = true;
    backward = isBackward;
}

bool PageTurn::Advance(float step)
{
    if (!turning)
        return false;
    time += step;
    if (time >= kDuration) {
        turning = false;
        return true;
    }
    return false;
}

PageTurnFrame PageTurn::Frame() const
{
    PageTurnFrame frame;
    // 0 at both ends of the turn, 1 in its middle.
    frame.sheetAlpha = 1.0f - 2.0f * std::fabs(0.5f - time / kDuration);
    frame.sheetY = kSheetY;
    if (backward) {
        // The revealed width w grows from 0 to 475, and each half is w wide.
        const int w = static_cast<int>(time * kPageWidth / 0.7);
        frame.right = Kesto::IntRect(w, 0, w, kPageHeight);
        frame.left = Kesto::IntRect(0, 0, w, kPageHeight);
        frame.rightShiftX = w - kPageWidth;
        frame.sheetX = w - kSheetFoldX;
    } else {
        const int w = static_cast<int>(kSpreadWidth - time * kSpreadWidth / 0.7);
        // The half is rounded down and the right rectangle takes the remainder, so no column is
        // lost: w = 475 gives h = 237 and a right width of 238.
        const int h = (kSpreadWidth - w) / 2;
        frame.left = Kesto::IntRect(w, 0, h, kPageHeight);
        frame.right = Kesto::IntRect(w + h, 0, kSpreadWidth - w - h, kPageHeight);
        frame.rightShiftX = kPageWidth - w - h;
        frame.sheetX = w + h - kSheetFoldX;
    }
    return frame;
}

PageTurnFrame PageTurn::EndFrame()
{
    PageTurnFrame frame;
    frame.left = Kesto::IntRect(0, 0, kPageWidth, kPageHeight);
    frame.right = Kesto::IntRect(kPageWidth, 0, kPageWidth, kPageHeight);
    return frame;
}
