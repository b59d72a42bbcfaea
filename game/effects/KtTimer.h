#pragma once

// A timeline of an effect: it runs forward or backward over its length, once, in a cycle or back
// and forth, and at each step it works out which of its controls are due over the interval just
// covered and calls their functions in a fixed order (see FireEvents).

#include "game/effects/EffectCall.h"
#include "game/shell/XmlHelpers.h"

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

    // Moves the timeline on by dt seconds while running (see the implementation for the loop
    // over whole lengths).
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

    KtEffect* mEffect;
    float mLength = 0.0f;
    int mDirection = 0;
    int mType = 0;
    bool mMovingForward = false;
    bool mRunning = false;
    bool mFinished = false;
    bool mSkipPeriods = false;
    bool mInterrupted = false;
    std::vector<TimerControl> mControls;
    std::vector<std::unique_ptr<KtCallBackParams>> mOwnedParams;
    // The queue of the outermost firing pass, kept for its capacity.
    std::vector<Event> mQueue;
    int mFiringDepth = 0;
};
