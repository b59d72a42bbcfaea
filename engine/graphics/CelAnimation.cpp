/*
 * Turns an animation's settings into its final frame count, frame map, delays and total time, each
 * step relying on the count settled before it.
 */
#include "engine/graphics/CelAnimation.h"

#include <cstddef>
#include <numeric>

namespace Kesto {

void CelAnimation::SetFrameDelay(int index, int delay)
{
    if (index < 0) {
        return;
    }
    if (size_t(index) >= mPerFrameDelays.size()) {
        mPerFrameDelays.resize(size_t(index) + 1, 0);
    }
    mPerFrameDelays[size_t(index)] = delay;
}

void CelAnimation::Compute(int celCount, int beginDelay, int endDelay)
{
    mFrameCount = celCount > 0 ? celCount : 1;
    if (mFrameDelay <= 0) {
        mFrameDelay = 1;
    }

    // Ping-pong plays 0..n-1 and back down to 1, so the end cels appear once per pass.
    if (mType == kPingPong && mFrameCount > 1) {
        mFrameMap.clear();
        for (int i = 0; i < celCount; ++i) {
            mFrameMap.push_back(i);
        }
        // Four cels give 0,1,2,3,2,1, so the count below becomes 6; two cels add nothing here.
        for (int i = celCount - 2; i >= 1; --i) {
            mFrameMap.push_back(i);
        }
    }
    if (!mFrameMap.empty()) {
        mFrameCount = int(mFrameMap.size());
    }

    if (beginDelay > 0) {
        SetFrameDelay(0, beginDelay);
    }
    // Needs the mapped frame count to find the last frame; with a single frame, this overwrites
    // the begin delay.
    if (endDelay > 0) {
        SetFrameDelay(mFrameCount - 1, endDelay);
    }

    if (mPerFrameDelays.empty()) {
        mTotalTime = mFrameCount * mFrameDelay;
        return;
    }
    // Drops delays past the last frame and pads missing ones with 0, which the loop replaces with
    // mFrameDelay.
    mPerFrameDelays.resize(size_t(mFrameCount), 0);
    for (int& delay : mPerFrameDelays) {
        if (delay < 1) {
            delay = mFrameDelay;
        }
    }
    mTotalTime = std::accumulate(mPerFrameDelays.begin(), mPerFrameDelays.end(), 0);
}

} // namespace Kesto
