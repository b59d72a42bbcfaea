#pragma once

// A timeline of an effect: it runs forward or backward over its length, once, in a cycle or back
// and forth, and at each step it works out which of its controls are due over the interval just
// covered and calls their functions in a fixed order (see FireEvents).

#include "game/effects/EffectCall.h"
#include "game/effects/EffectMath.h"
#include "game/shell/XmlHelpers.h"

#include <algorithm>
#include <bit>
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

// Aligned to a cache line: what a step reads fills the first one.
class alignas(64) KtTimer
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
    // taken inline (TryQuietStep).
    void Advance(float dt);
    // Takes the step of Advance(dt) when it neither reaches an end nor crosses a control boundary
    // (it then only calls the progress of the ranges spanning the cached gap); false, with
    // nothing done, when the step needs the full path (or the timer is stopped or finished).
    bool TryQuietStep(float dt) { return dt >= 0.0f && QuietStep(dt); }
    // TryQuietStep for a dt already known to be at least 0. The usual quiet step (forward, with
    // at most one spanning range, whose progress needs no division) is taken inline, any other
    // by QuietStepGeneral.
    bool QuietStep(double dt);
    // Advance without the quiet step, for a caller that has just seen it refused.
    void AdvanceFull(float dt);
    // One step of an effect's update, for a dt of at least 0: Advance(dt), with the usual quiet
    // step inline and everything else in UpdateStepSlow.
    void UpdateStep(float dt);
    // One move of at most one length, firing the events it covers.
    void Step(float dt);
    // Calls the functions of the controls due over [a, b] (a > b: a backward pass).
    void FireEvents(double a, double b);

    // t := length when backward, else 0; finished := false.
    void Rewind();
    void SetRunning(bool running)
    {
        mRunning = running;
        UpdateStepBounds();
    }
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

    // On by default: each pass looks at the controls the boundary tables say it can touch, and a
    // pass that crosses no boundary only calls the progress of the ranges spanning its gap. Off,
    // every pass walks every control. Tests turn it off to compare the two.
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
    class EventQueue;

    void Queue(EventQueue& queue, const TimerControl& control, float t, double key);
    // Queues the events of one control over the pass [a, b] (a > b: backward) and updates its
    // inside flag.
    void QueueControl(EventQueue& queue, TimerControl& control, double a, double b);
    void QueueEvents(EventQueue& queue, double a, double b);
    // Queues the events of the pass from the boundary tables; false when they cannot be used (the
    // caller then walks every control).
    bool QueueFromTables(EventQueue& queue, double a, double b);
    // Fires the events of a forward pass that crosses exactly one boundary (the usual pass that
    // leaves a gap), worked out from the few controls of that boundary without the general
    // queue; false, with nothing done, for any other pass.
    bool FireCrossing(double a, double b);
    // Builds the boundary tables when a control changed; false when they are unusable.
    bool PrepareTables();
    // The gap holding time, or the gap just below it when time is a boundary: the count of
    // boundaries below time.
    uint32_t FindGap(double time);
    // Caches the gap and its spanning ranges for the inline step of Advance.
    void CacheGap(uint32_t gap);
    // The quiet step for any heading and any number of spanning ranges.
    bool QuietStepGeneral(double dt);
    // UpdateStep past its inline quiet step.
    void UpdateStepSlow(float dt);
    // Calls the progress of the cached spanning ranges at mTime.
    void FireQuietRanges();
    void FireQuietRangesMany();
    void ControlsChanged();
    // Drops the cached gap.
    void ForgetGap();
    // Works out the heading, then the step bounds.
    void UpdateHeading();
    // The bounds of the inline step from the cached gap, the heading, the length and whether the
    // timer runs unfinished.
    void UpdateStepBounds();

    // The boundary tables, one block of words (see PrepareTables).
    float Boundary(uint32_t j) const { return std::bit_cast<float>(mTables[j]); }
    const uint32_t* GapOffsets() const { return mTables.data() + mBoundaryCount; }
    const uint32_t* AtOffsets() const { return mTables.data() + 2 * mBoundaryCount + 2; }
    const uint32_t* GapRanges() const { return mTables.data() + 3 * mBoundaryCount + 3; }
    const uint32_t* AtControls() const { return mTables.data() + mAtControlsAt; }
    const uint32_t* CrossOffsets() const { return mTables.data() + mCrossOffsetsAt; }
    const uint32_t* CrossControls() const { return mTables.data() + mCrossOffsetsAt + mBoundaryCount + 1; }

    // What a spanning range's progress event needs: the event with the range's start in place
    // of t, the function, the end and the scale of its progress.
    struct QuietRange
    {
        EffectControlContext context;
        EffectFunction function = nullptr;
        float end = 0.0f;
        double scale = 0.0;
    };
    static constexpr size_t kMaxQuietRanges = 4;
    static constexpr uint32_t kNoGap = ~0u;
    // A range's progress at time, as the full queue works it out for a range that does not
    // end where it starts.
    static float QuietProgress(double time, double start, double end)
    {
        double value = (time - start) / (end - start);
        if (!std::isfinite(value))
            value = 1.0;
        return float(std::min(1.0, value));
    }
    // A range's progress at time; an empty range counts as complete.
    static float RangeProgress(double time, double start, double end)
    {
        return end != start ? QuietProgress(time, start, end) : 1.0f;
    }

    // What an inline step reads comes first, after mTime. A forward step that starts and ends
    // strictly between the fast bounds stays inside the cached gap and the length (they are
    // floats, as every boundary and length is, kept as doubles to be compared with the time as
    // they are), and the gap has at most one spanning range: the step only calls that range's
    // progress. Empty (0 and -1) while the timer does not move forward, is stopped or finished, or
    // the gap has more spanning ranges.
    double mFastLo = 0.0;
    double mFastHi = -1.0;
    // The only spanning range of the cached gap (when there is one): its progress is
    // (time - start) * scale (see ScaledFractionToFloat); its start; its function (null when
    // there is no such range); its event, with the range's start in place of t; whether the span
    // is a power of two (the scaled progress is then the divided one whenever the time lies
    // strictly inside the range, with no check).
    double mQuietScale = 0.0;
    double mQuietStart = 0.0;
    EffectFunction mQuietFunction = nullptr;
    EffectControlContext mQuietContext;
    bool mQuietExact = false;

    // What the general quiet step and the full step read next.
    // The bounds of a quiet step with any heading and any number of spanning ranges, as the fast
    // bounds (empty while the timer does not move, is stopped or finished).
    float mQuietLo = 0.0f;
    float mQuietHi = -1.0f;
    // +1 while a step moves forward, -1 backward, 0 when it does not move: worked out from the
    // type, the direction and the ping-pong heading whenever one of them changes.
    int8_t mHeading = 0;
    bool mRunning = false;
    bool mFinished = false;
    float mLength = 0.0f;
    // The cached gap's ends (0 and -1 while none is cached).
    float mGapLo = 0.0f;
    float mGapHi = -1.0f;
    float mQuietEnd = 0.0f;
    // The number of spanning ranges of the cached gap (in mQuiet when there are more than one).
    uint8_t mQuietCount = 0;
    int mDirection = 0;
    int mType = 0;
    bool mMovingForward = false;
    bool mSkipPeriods = false;
    // Set when a callback's SetState ends the Advance under way.
    bool mInterrupted = false;
    // The boundaries (points, range starts and ends) of the active controls cut the time line
    // into gaps. Inside a gap nothing opens, closes or fires: the only events are the progress
    // of the ranges that span the gap, in control order. The tables below are built once after
    // a control changes; the gap last reached and its spanning ranges are cached inline.
    bool mTablesDirty = true;
    // False while a control makes the tables unsound (a range that ends before it starts, a time
    // that is no number), while they would grow too big, or while tests turn them off.
    bool mTablesUsable = false;
    bool mShortcutEnabled = true;
    uint32_t mQuietGap = kNoGap;
    // Where the last gap search ended: the next one usually ends there or one gap on.
    uint32_t mGapHint = 0;
    // The block mTables holds, for n = mBoundaryCount:
    // - the n sorted distinct boundaries (float bits); gap g lies between boundaries g - 1 and g
    //   (the first and last gaps are open to the infinities);
    // - gap offsets (n + 2): for gap g, the active ranges with a function that span it, in control
    //   order, are gap ranges [gapOffsets[g], gapOffsets[g + 1]);
    // - at offsets (n + 1): for boundary j, the active controls with a point, start or end there,
    //   in control order, are at controls [atOffsets[j], atOffsets[j + 1]);
    // - the gap ranges, then the at controls (from mAtControlsAt);
    // - cross offsets (n + 1, from mCrossOffsetsAt), then the cross controls: for boundary j, the
    //   controls a pass crossing just that boundary can touch (the spanning ranges of gap j and
    //   the controls at j), in control order, are cross controls [crossOffsets[j],
    //   crossOffsets[j + 1]).
    uint32_t mBoundaryCount = 0;
    uint32_t mAtControlsAt = 0;
    uint32_t mCrossOffsetsAt = 0;
    int mFiringDepth = 0;
    std::vector<uint32_t> mTables;
    std::vector<TimerControl> mControls;
    KtEffect* mEffect;

    // The spanning ranges of the cached gap when it has more than one.
    QuietRange mQuiet[kMaxQuietRanges];
    // Work space of PrepareTables and of passes over many boundaries (kept for its capacity).
    std::vector<uint32_t> mCandidates;
    // Holds the queue of the outermost firing pass when it outgrows the queue's own room (kept
    // for its capacity).
    std::vector<Event> mSpill;
    std::vector<std::unique_ptr<KtCallBackParams>> mOwnedParams;
};

inline void KtTimer::UpdateStepBounds()
{
    // A step from a positive time that stays below the length cannot be longer than the length,
    // so the bounds also stand for the checks of AdvanceFull.
    if (mQuietGap != kNoGap && mHeading != 0 && mLength >= 0.0f && mRunning && !mFinished) {
        mQuietLo = std::max(mGapLo, 0.0f);
        mQuietHi = std::min(mGapHi, mLength);
    } else {
        mQuietLo = 0.0f;
        mQuietHi = -1.0f;
    }
    if (mHeading > 0 && mQuietCount <= 1) {
        mFastLo = mQuietLo;
        mFastHi = mQuietHi;
    } else {
        mFastLo = 0.0;
        mFastHi = -1.0;
    }
}

inline bool KtTimer::QuietStep(double dt)
{
    const double t0 = mTime;
    const double t1 = t0 + dt;
    if (!(mFastLo < t0 && t1 < mFastHi))
        return QuietStepGeneral(dt);
    if (!mQuietFunction) {
        mTime = t1;
        return true;
    }
    // Worked out in full before the call, which may change the controls.
    EffectControlContext context = mQuietContext;
    const double elapsed = t1 - mQuietStart;
    if (mQuietExact)
        context.t = float(elapsed * mQuietScale);
    else if (!ScaledFractionToFloat(elapsed, mQuietScale, context.t))
        return QuietStepGeneral(dt);
    mTime = t1;
    mQuietFunction(EffectCall::ForControl(context));
    return true;
}

inline void KtTimer::UpdateStep(float dt)
{
    const double t0 = mTime;
    const double t1 = t0 + double(dt);
    if (mFastLo < t0 && t1 < mFastHi) {
        if (!mQuietFunction) {
            mTime = t1;
            return;
        }
        // Worked out in full before the call, which may change the controls.
        EffectControlContext context = mQuietContext;
        const double elapsed = t1 - mQuietStart;
        if (mQuietExact || ScaledFractionToFloat(elapsed, mQuietScale, context.t)) {
            if (mQuietExact)
                context.t = float(elapsed * mQuietScale);
            mTime = t1;
            mQuietFunction(EffectCall::ForControl(context));
            return;
        }
    }
    UpdateStepSlow(dt);
}

inline void KtTimer::Advance(float dt)
{
    if (!mRunning)
        return;
    if (!TryQuietStep(dt))
        AdvanceFull(dt);
}
