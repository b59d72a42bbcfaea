#pragma once

// The timing and frames of one animation clip, as the clip controller plays it and the clip
// effect functions read it through value slot 2.

#include <vector>

struct KtAnimFrame
{
    // The frame's rectangle in the clip image and where the item part draws it.
    int srcX = 0;
    int srcY = 0;
    int width = 0;
    int height = 0;
    int offsetX = 0;
    int offsetY = 0;
};

struct KtAnimTrack
{
    static constexpr int kLoop = 0;
    static constexpr int kOnceForward = 1;
    static constexpr int kOnceBackward = 2;

    int playMode = kLoop;
    // Frames per second; 0 makes the clip a still.
    int rate = 0;
    int frameCount = 0;
    std::vector<KtAnimFrame> frames;
};
