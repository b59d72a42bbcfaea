#pragma once

// A timeline of an effect: it runs forward or backward over its length, once, in a cycle or back
// and forth, and at each step it works out which of its controls are due over the interval just
// covered and calls their functions in a fixed order (see FireEvents).

#include "game/effects/EffectCall.h"
#include "game/shell/XmlHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class KtEffect;

// One control of a timeline: a point at startTime or a range over [startTime, endTime].
struct TimerControl
{
    // kControlPoint or kControlRange; given to AddControl, kControlFunctionValid says whether
    // function is to be kept.
    int kind = 0;
    int id = 0;
    float startTime = 0.0f;
    float endTime = 0.0f;
    EffectFunction function = nullptr;
    // Owned by the timer when the timer made it while loading; otherwise by whoever set it.
    const KtCallBackParams* params = nullptr;
    KtEffect* effect = nullptr;
    int reserved = 0;
    bool active = false;
    // A range has been entered and not yet left; survives rewinds.
    bool inside = false;
};

// The settings exchanged with SetState and GetState.
struct TimerState
{
    static constexpr int kLengthValid = 1;
    static constexpr int kDirectionValid = 2;
    static constexpr int kTypeValid = 4;
    static constexpr int kSkipPeriods = 65536;

    int flags = 0;
    float length = 0.0f;
    int direction = 0;
    int type = 0;
    bool running = false;
};

class KtTimer
{
public:
    // Types.
    static constexpr int kUsual = 1;
    static constexpr int kSelfDestructive = 2;
    static constexpr int kCycle = 3;
    static constexpr int kPingPong = 4;
    // Directions.
    static constexpr int kForward = 1;
    static constexpr int kBackward = 2;
    // The length of a timeline without end.
    static constexpr float kEndless = -1.0f;
    // Advance steps through at most this many whole lengths per call and skips the rest.
    static constexpr int kMaxPeriodsPerAdvance = 1000;

    explicit KtTimer(KtEffect* effect);
    ~KtTimer();
    KtTimer(const KtTimer&) = delete;
    KtTimer& operator=(const KtTimer&) = delete;

    // Reads a "timer" element of the effect document: type, ftime, direction and the controls.
    // Unknown words and function names are reported with one WARNING each. Not running after.
    void Load(XmlNode node);

    // Moves the timeline on by dt seconds while running (see AdvanceFull for the loop over
    // whole lengths). A step that stays inside the length and crosses no control boundary is
    // taken here, inline.
    void Advance(float dt);
    // One move of at most one length, firing the events it covers.
    void Step(float dt);
    // Calls the functions of the controls due over [a, b] (a > b: a backward pass).
    void FireEvents(double a, double b);

    // t := length when backward, else 0; finished := false.
    void Rewind();
    void SetRunning(bool running) { mRunning = running; }
    bool IsRunning() const { return mRunning; }
    bool IsFinished() const { return mFinished; }
    void SetState(const TimerState& state);
    void GetState(TimerState& state) const;

    // Appends a copy (the function kept only with kControlFunctionValid). Always true.
    bool AddControl(const TimerControl& control);
    // Overwrites the first control with that id; false when none has it.
    bool ReplaceControl(const TimerControl& control);
    bool SetControlActive(int id, bool active);
    const std::vector<TimerControl>& GetControls() const { return mControls; }

    // On by default: passes that cross no control boundary take a shortcut that fires the same
    // calls as the full queue. Tests turn it off to compare the two.
    void SetQuietSpanShortcut(bool enabled);

    // The time, read and written directly by the animation controller.
    double mTime = 0.0;

    float GetLength() const { return mLength; }
    int GetDirection() const { return mDirection; }
    int GetType() const { return mType; }
    bool IsMovingForward() const { return mMovingForward; }
    bool IsEndless() const { return mLength < 0.0f; }
    KtEffect* GetEffect() const { return mEffect; }

private:
    struct Event
    {
        EffectFunction function;
        EffectControlContext context;
        double key;
    };

    void Queue(std::vector<Event>& queue, const TimerControl& control, float t, double key);
    void QueueEvents(std::vector<Event>& queue, double a, double b);
    // The shortcut: true when [lo, hi] holds no boundary (a point, a range's start or end) of an
    // active control, and the quiet span around it is cached.
    bool FindQuietSpan(double lo, double hi);
    bool FireQuietPass(double lo, double hi);
    // Calls the progress of the cached spanning ranges at mTime.
    void FireQuietRanges();
    void FireQuietRangesMany();
    void AdvanceFull(float dt);
    void ControlsChanged();

    // What a spanning range's progress event needs (plain data: copied, never initialised).
    struct QuietRange
    {
        EffectFunction function;
        const KtCallBackParams* params;
        KtEffect* effect;
        float start;
        float end;
        int id;
        int reserved;
    };
    static constexpr size_t kMaxQuietRanges = 4;
    // A range's progress at time, as the full queue works it out for a range that does not
    // end where it starts.
    static float QuietProgress(double time, double start, double end)
    {
        double value = (time - start) / (end - start);
        if (!std::isfinite(value))
            value = 1.0;
        return float(std::min(1.0, value));
    }

    // What a step reads is kept together, after mTime, in the timer's first cache line; the
    // spanning ranges fill the next ones.
    float mLength = 0.0f;
    int mDirection = 0;
    int mType = 0;
    bool mMovingForward = false;
    bool mRunning = false;
    bool mFinished = false;
    bool mSkipPeriods = false;
    bool mInterrupted = false;
    // Between two neighbouring boundaries (a point, a range's start or end) of the active
    // controls nothing opens, closes or fires, and the only events are the progress of the
    // ranges that span the gap, in control order. The gap last used and its ranges with a
    // function are cached; the sorted boundaries are kept until a control changes.
    bool mBoundariesDirty = true;
    // False while a control makes the shortcut unsound (a range that ends before it starts, a
    // time that is no number) or while tests turn it off.
    bool mBoundariesUsable = false;
    bool mShortcutEnabled = true;
    uint32_t mQuietCount = 0;
    double mQuietLo = 0.0;
    double mQuietHi = -1.0;
    KtEffect* mEffect;
    QuietRange mQuiet[kMaxQuietRanges];
    std::vector<double> mBoundaries;
    std::vector<TimerControl> mControls;
    std::vector<std::unique_ptr<KtCallBackParams>> mOwnedParams;
    // The queue of the outermost firing pass, kept for its capacity.
    std::vector<Event> mQueue;
    int mFiringDepth = 0;
};

inline void KtTimer::Advance(float dt)
{
    if (!mRunning)
        return;
    const bool pingPong = mType == kPingPong;
    const bool forward = pingPong ? mMovingForward : mDirection == kForward;
    const bool backward = pingPong ? !mMovingForward : mDirection == kBackward;
    const double t0 = mTime;
    // The case of Step that neither reaches an end nor crosses a boundary of a control.
    if (!(dt > mLength) && mLength >= 0.0f) {
        if (forward) {
            const double t1 = t0 + dt;
            if (t1 < double(mLength) && mQuietLo < t0 && t0 <= t1 && t1 < mQuietHi) {
                mInterrupted = false;
                mTime = t1;
                FireQuietRanges();
                return;
            }
        } else if (backward) {
            const double t1 = t0 - dt;
            if (t1 > 0.0 && mQuietLo < t1 && t1 <= t0 && t0 < mQuietHi) {
                mInterrupted = false;
                mTime = t1;
                FireQuietRanges();
                return;
            }
        }
    }
    AdvanceFull(dt);
}

inline void KtTimer::FireQuietRanges()
{
    if (mQuietCount == 0)
        return;
    if (mQuietCount > 1) {
        FireQuietRangesMany();
        return;
    }
    const QuietRange& range = mQuiet[0];
    EffectControlContext context;
    context.kind = kControlRange;
    context.id = range.id;
    context.effect = range.effect;
    context.reserved = range.reserved;
    context.t = QuietProgress(mTime, range.start, range.end);
    context.params = range.params;
    range.function(EffectCall::ForControl(context));
}
