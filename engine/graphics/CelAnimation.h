#pragma once

#include <vector>

namespace Kesto {

// How an image strip plays as an animation: which cel each frame shows and for how long.
// The delays are in whatever unit the player of the animation counts in.
class CelAnimation
{
public:
    enum Type : int
    {
        kNone = 0,
        kOnce = 1,
        kPingPong = 2,
        kLoop = 3,
    };

    // Stores delay for frame index, growing the per-frame list (new entries 0) when needed.
    void SetFrameDelay(int index, int delay);

    // Finishes a record whose type, frame delay and optional lists have been set: fixes the
    // frame count, builds the ping-pong frame map, applies the begin and end delays and sums
    // up the total time of one pass.
    void Compute(int celCount, int beginDelay, int endDelay);

    int mType = kNone;
    int mFrameDelay = 1;
    int mFrameCount = 1;
    std::vector<int> mPerFrameDelays;
    std::vector<int> mFrameMap;
    int mTotalTime = 0;
};

} // namespace Kesto
