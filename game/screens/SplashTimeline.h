#pragma once
// The splash's fade sequence: each picture fades in over 1 s, stays 2 s and fades out over
// 1 s, advanced by a fixed 0.01 s per update in single precision (so a phase lasts as many
// updates as the float sum needs to reach its length).

class SplashTimeline
{
public:
    static constexpr float kStep = 0.01f;

    explicit SplashTimeline(int pictures = 0) : mCount(pictures) {}

    // One update. False once the last picture has ended (or there is none); alpha is then
    // left as it was.
    bool Update();
    // Cuts the current picture short: the next one starts at alpha 0. False when none is left.
    bool Next();

    void SetPictureCount(int count) { mCount = count; }
    int GetPictureCount() const { return mCount; }
    // The picture being shown (equal to the count once all have ended).
    int GetIndex() const { return mIndex; }
    // 0 fade in, 1 hold, 2 fade out.
    int GetPhase() const { return mPhase; }
    float GetPhaseTime() const { return mPhaseTime; }
    float GetAlpha() const { return mAlpha; }
    bool IsOver() const { return mIndex >= mCount; }

private:
    float mPhaseTime = 0;
    int mPhase = 0;
    float mAlpha = 0;
    int mIndex = 0;
    int mCount = 0;
};
