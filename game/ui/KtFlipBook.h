#pragma once

// The timing of a flip-book animation: which of its frames shows, advanced by the update step.
// It starts on the first frame, moves at most one frame per update once 1 / fps seconds have
// gathered, and at the end either wraps to the first frame or, when it plays once, stops on the
// last. A stopped book (the widget hidden) gathers no time.

class KtFlipBook
{
public:
    // fps 0 (or below) holds the first frame.
    void Configure(int frameCount, int fps, bool oneshot);

    // Back to the first frame and running (nothing to show without frames).
    void Start();
    // Stopped, no frame current.
    void Stop();
    // Gathers the step; true when the current frame changed.
    bool Advance(float seconds);

    // The frame to show, -1 for none.
    int GetCurrent() const { return mCurrent; }
    bool IsStopped() const { return mStopped; }
    float GetTime() const { return mTime; }

private:
    int mFrameCount = 0;
    int mFps = 0;
    bool mOneshot = false;
    float mTime = 0.0f;
    bool mStopped = true;
    int mCurrent = -1;
};
