/*
 * Update moves time, then phase, then picture, while Next jumps straight to the following picture;
 * both finish by testing the index against the count.
 */
#include "game/screens/SplashTimeline.h"

namespace {

constexpr float kDuration[3] = {1.0f, 2.0f, 1.0f};
constexpr float kAlphaStep[3] = {0.01f, 0.0f, -0.01f};

} // namespace

bool SplashTimeline::Update()
{
    if (IsOver())
        return false;
    mPhaseTime += kStep;
    if (mPhaseTime >= kDuration[mPhase]) {
        mPhaseTime = 0;
        if (++mPhase == 3) {
            ++mIndex;
            mPhase = 0;
            mAlpha = 0;
            if (IsOver())
                return false;
        }
    }
    // The step is that of the phase just entered, so the update that ends the fade-in already adds
    // 0.
    mAlpha += kAlphaStep[mPhase];
    if (mAlpha < 0)
        mAlpha = 0;
    if (mAlpha > 1)
        mAlpha = 1;
    return true;
}

bool SplashTimeline::Next()
{
    mPhaseTime = 0;
    mPhase = 0;
    mAlpha = 0;
    ++mIndex;
    return !IsOver();
}
