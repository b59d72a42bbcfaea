#include "game/effects/KtTimer.h"

#include "game/effects/EffectDocument.h"
#include "game/effects/EffectFunctions.h"
#include "game/effects/KtCallBackParams.h"
#include "game/shell/GameLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

KtTimer::KtTimer(KtEffect* effect) : mEffect(effect)
{}

KtTimer::~KtTimer() = default;

void KtTimer::Load(XmlNode node)
{
    char text[128] = {};
    if (XmlGetAttr(node, "type", text, sizeof(text))) {
        static const char* const kTypes[] = {"usual", "self_destructive", "cycle", "ping_pong"};
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(text, kTypes[i]) == 0)
                mType = i + 1;
        if (mType == 0)
            Log("WARNING: Unknown timer type '%s'", text);
    }
    XmlGetAttrFloat(node, "ftime", mLength);
    if (mLength < 0.0f && mLength != kEndless) {
        Log("WARNING: Timer length %g taken as endless", double(mLength));
        mLength = kEndless;
    }
    if (XmlGetAttr(node, "direction", text, sizeof(text))) {
        if (std::strcmp(text, "forward") == 0) {
            mDirection = kForward;
            mTime = 0.0;
        } else if (std::strcmp(text, "backward") == 0) {
            mDirection = kBackward;
            mTime = mLength;
        } else {
            Log("WARNING: Unknown timer direction '%s'", text);
        }
    }
    mMovingForward = mDirection == kForward;

    for (XmlNode element : node.children("control")) {
        TimerControl control;
        XmlGetAttrIntSigned(element, "id", control.id);
        XmlGetAttrFloat(element, "starttime", control.startTime);
        XmlGetAttrFloat(element, "endtime", control.endTime);
        std::string functionName;
        if (XmlGetAttrStringA(element, "function", functionName)) {
            if (functionName.size() > 127)
                functionName.resize(127);
            control.function = FindEffectFunction(functionName);
            if (!control.function)
                Log("WARNING: Unknown effect function '%s'", functionName.c_str());
            const auto& declarations = GetCallbackParamDecls();
            const auto declared = declarations.find(functionName);
            if (declared != declarations.end()) {
                std::unique_ptr<KtCallBackParams> params;
                for (const CallbackParamDecl& parameter : declared->second) {
                    const char* name = parameter.name.c_str();
                    if (!element.attribute(name))
                        continue;
                    if (!params)
                        params = std::make_unique<KtCallBackParams>();
                    if (parameter.type == CallbackParamDecl::kInt) {
                        int value = 0;
                        XmlGetAttrIntSigned(element, name, value);
                        params->SetInt(parameter.name, value);
                    } else if (parameter.type == CallbackParamDecl::kBool) {
                        bool value = false;
                        XmlGetAttrBool(element, name, value);
                        params->SetBool(parameter.name, value);
                    } else {
                        float value = 0.0f;
                        XmlGetAttrFloat(element, name, value);
                        params->SetFloat(parameter.name, value);
                    }
                }
                if (params) {
                    control.params = params.get();
                    mOwnedParams.push_back(std::move(params));
                }
            }
        }
        if (control.function)
            control.kind |= kControlFunctionValid;
        if (XmlGetAttr(element, "type", text, sizeof(text))) {
            if (std::strcmp(text, "point") == 0)
                control.kind |= kControlPoint;
            else if (std::strcmp(text, "range") == 0)
                control.kind |= kControlRange;
            else
                Log("WARNING: Unknown control type '%s'", text);
        }
        control.effect = mEffect;
        control.reserved = 0;
        XmlGetAttrBool(element, "active", control.active);
        AddControl(control);
    }
}

void KtTimer::Rewind()
{
    mTime = mDirection == kBackward ? double(mLength) : 0.0;
    mFinished = false;
}

void KtTimer::SetState(const TimerState& state)
{
    mSkipPeriods = (state.flags & TimerState::kSkipPeriods) != 0;
    if (state.flags & TimerState::kLengthValid) {
        mLength = state.length;
        mTime = 0.0;
        mInterrupted = true;
    }
    if (state.flags & TimerState::kTypeValid)
        mType = state.type;
    if (state.flags & TimerState::kDirectionValid) {
        mDirection = state.direction;
        mMovingForward = mDirection == kForward;
    }
    mRunning = state.running && mLength > 0.0f;
    if (mDirection == kBackward)
        mTime = mLength;
}

void KtTimer::GetState(TimerState& state) const
{
    if (mSkipPeriods)
        state.flags &= TimerState::kSkipPeriods;
    if (state.flags & TimerState::kLengthValid)
        state.length = mLength;
    if (state.flags & TimerState::kDirectionValid)
        state.direction = mDirection;
    if (state.flags & TimerState::kTypeValid)
        state.type = mType;
    state.running = mRunning;
}

bool KtTimer::AddControl(const TimerControl& control)
{
    TimerControl copy = control;
    if (!(control.kind & kControlFunctionValid))
        copy.function = nullptr;
    copy.kind &= ~kControlFunctionValid;
    copy.inside = false;
    mControls.push_back(copy);
    ControlsChanged();
    return true;
}

bool KtTimer::ReplaceControl(const TimerControl& control)
{
    for (TimerControl& existing : mControls) {
        if (existing.id == control.id) {
            existing = control;
            existing.inside = false;
            ControlsChanged();
            return true;
        }
    }
    return false;
}

bool KtTimer::SetControlActive(int id, bool active)
{
    for (TimerControl& existing : mControls) {
        if (existing.id == id) {
            existing.active = active;
            ControlsChanged();
            return true;
        }
    }
    return false;
}

void KtTimer::AdvanceFull(float dt)
{
    if (!mRunning)
        return;
    mInterrupted = false;
    if (IsEndless()) {
        Step(dt);
        return;
    }
    // Whole lengths are stepped one at a time; past the cap (and always with the skip-periods
    // flag) they are only removed, so a huge dt cannot stall the caller.
    int periods = 0;
    while (dt > mLength) {
        if (periods >= kMaxPeriodsPerAdvance) {
            float rest = std::fmod(dt, mLength);
            dt = rest == 0.0f ? mLength : rest;
            break;
        }
        if (!mInterrupted && !mSkipPeriods)
            Step(mLength);
        ++periods;
        if (mLength == 0.0f)
            break;
        dt -= mLength;
    }
    if (!mInterrupted)
        Step(dt);
}

void KtTimer::Step(float dt)
{
    const bool pingPong = mType == kPingPong;
    const bool forward = (mDirection == kForward && !pingPong) || (pingPong && mMovingForward);
    const bool backward = (mDirection == kBackward && !pingPong) || (pingPong && !mMovingForward);
    const double t0 = mTime;
    const double length = mLength;
    if (forward) {
        mTime = t0 + dt;
        if (IsEndless() || mTime < length) {
            FireEvents(t0, mTime);
            return;
        }
        mFinished = mType == kUsual || mType == kSelfDestructive;
        FireEvents(t0, length);
        if (mInterrupted)
            return;
        if (pingPong) {
            mTime = 2.0 * length - mTime;
            if (mTime != length)
                FireEvents(length, mTime);
            mMovingForward = false;
        } else if (mType == kCycle) {
            mTime -= length;
            if (mTime != 0.0)
                FireEvents(0.0, mTime);
        }
    } else if (backward) {
        mTime = t0 - dt;
        if (IsEndless() || mTime > 0.0) {
            FireEvents(t0, mTime);
            return;
        }
        mFinished = mType == kUsual || mType == kSelfDestructive;
        FireEvents(t0, 0.0);
        if (mInterrupted)
            return;
        if (pingPong) {
            mTime = -mTime;
            if (mTime != 0.0)
                FireEvents(0.0, mTime);
            mMovingForward = true;
        } else if (mType == kCycle) {
            mTime += length;
            if (mTime != length)
                FireEvents(length, mTime);
        }
    }
}

void KtTimer::Queue(std::vector<Event>& queue, const TimerControl& control, float t, double key)
{
    Event event;
    event.function = control.function;
    event.context.kind = control.kind;
    event.context.id = control.id;
    event.context.effect = control.effect;
    event.context.reserved = control.reserved;
    event.context.t = t;
    event.context.params = control.params;
    event.key = key;
    queue.push_back(event);
}

void KtTimer::QueueEvents(std::vector<Event>& queue, double a, double b)
{
    const bool forwardPass = a <= b;
    for (TimerControl& control : mControls) {
        if (!control.active)
            continue;
        const double s = control.startTime;
        if (control.kind == kControlPoint) {
            const bool due = forwardPass ? (a <= s && s <= b) : (b <= s && s <= a);
            if (due)
                Queue(queue, control, control.startTime, s);
            continue;
        }
        if (control.kind != kControlRange)
            continue;
        const double e = control.endTime;
        bool begin = false;
        bool progress = false;
        bool end = false;
        const bool wasInside = control.inside;
        if (forwardPass) {
            if (a <= s && e <= b) {
                begin = end = true;
            } else if (a <= s && s <= b && e >= b) {
                begin = !wasInside;
                progress = true;
                control.inside = true;
            } else if (s < a && a < e && e <= b) {
                end = wasInside;
                control.inside = false;
            } else if (s < a && e >= b) {
                progress = true;
                end = e == b;
            }
        } else {
            if (b <= s && e <= a) {
                begin = end = true;
            } else if (s <= b && b <= e && e <= a) {
                end = !wasInside;
                progress = true;
                control.inside = true;
            } else if (b <= s && s < a && a < e) {
                begin = wasInside;
                control.inside = false;
            } else if (s <= b && e > a) {
                begin = s == b;
                progress = true;
            }
        }
        const bool opening = forwardPass ? begin : end;
        const bool closing = forwardPass ? end : begin;
        if (opening)
            Queue(queue, control, forwardPass ? 0.0f : 1.0f, b);
        if (progress) {
            // An empty range, or a progress that is no number, counts as complete.
            double value = e != s ? (mTime - s) / (e - s) : 1.0;
            if (!std::isfinite(value))
                value = 1.0;
            Queue(queue, control, float(std::min(1.0, value)), b);
        }
        if (closing)
            Queue(queue, control, forwardPass ? 1.0f : 0.0f, b);
    }
}

void KtTimer::SetQuietSpanShortcut(bool enabled)
{
    mShortcutEnabled = enabled;
    ControlsChanged();
}

void KtTimer::ControlsChanged()
{
    mBoundariesDirty = true;
    mQuietLo = 0.0;
    mQuietHi = -1.0;
}

bool KtTimer::FindQuietSpan(double lo, double hi)
{
    if (!mShortcutEnabled || !(lo <= hi))
        return false;
    // The usual miss: the pass reaches a boundary of the gap last used.
    if (mQuietLo <= mQuietHi && ((lo <= mQuietHi && mQuietHi <= hi) || (lo <= mQuietLo && mQuietLo <= hi)))
        return false;
    if (mBoundariesDirty) {
        mBoundariesDirty = false;
        mBoundariesUsable = true;
        mBoundaries.clear();
        for (const TimerControl& control : mControls) {
            if (!control.active)
                continue;
            const double s = control.startTime;
            const double e = control.endTime;
            if (control.kind == kControlPoint) {
                mBoundariesUsable = mBoundariesUsable && !std::isnan(s);
                mBoundaries.push_back(s);
            } else if (control.kind == kControlRange) {
                // A reversed range can open and close in a pass that holds neither end.
                mBoundariesUsable = mBoundariesUsable && s <= e;
                mBoundaries.push_back(s);
                mBoundaries.push_back(e);
            }
        }
        std::sort(mBoundaries.begin(), mBoundaries.end());
    }
    if (!mBoundariesUsable)
        return false;
    // Few boundaries: a count is quicker than a search.
    size_t next = 0;
    for (const double boundary : mBoundaries)
        next += boundary < lo ? 1 : 0;
    if (next < mBoundaries.size() && mBoundaries[next] <= hi)
        return false;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const double gapLo = next == 0 ? -kInfinity : mBoundaries[next - 1];
    const double gapHi = next == mBoundaries.size() ? kInfinity : mBoundaries[next];
    // A range spans the gap when it starts at or before its lower boundary and ends at or after
    // its upper one: in any pass inside the gap it is entered and not left.
    uint32_t count = 0;
    for (const TimerControl& control : mControls) {
        if (!control.active || control.kind != kControlRange || !control.function ||
            !(double(control.startTime) <= gapLo && double(control.endTime) >= gapHi))
            continue;
        if (count == kMaxQuietRanges) {
            ControlsChanged();
            mBoundariesDirty = false;
            return false;
        }
        mQuiet[count++] = QuietRange{control.function, control.params, control.effect,  control.startTime,
                                     control.endTime,  control.id,     control.reserved};
    }
    mQuietCount = count;
    mQuietLo = gapLo;
    mQuietHi = gapHi;
    return true;
}

bool KtTimer::FireQuietPass(double lo, double hi)
{
    if (!(mQuietLo < lo && hi < mQuietHi) && !FindQuietSpan(lo, hi))
        return false;
    FireQuietRanges();
    return true;
}

void KtTimer::FireQuietRangesMany()
{
    // Every event of the pass is a range's progress, all at the same key, so they come in
    // control order. All are worked out before the first call, as with the full queue, since a
    // call may change the controls.
    const uint32_t count = mQuietCount;
    QuietRange ranges[kMaxQuietRanges];
    float t[kMaxQuietRanges];
    for (uint32_t i = 0; i < count; ++i) {
        ranges[i] = mQuiet[i];
        t[i] = QuietProgress(mTime, ranges[i].start, ranges[i].end);
    }
    for (uint32_t i = 0; i < count; ++i) {
        EffectControlContext context;
        context.kind = kControlRange;
        context.id = ranges[i].id;
        context.effect = ranges[i].effect;
        context.reserved = ranges[i].reserved;
        context.t = t[i];
        context.params = ranges[i].params;
        ranges[i].function(EffectCall::ForControl(context));
    }
}

void KtTimer::FireEvents(double a, double b)
{
    if (a <= b ? FireQuietPass(a, b) : FireQuietPass(b, a))
        return;
    // A callback that fires events of this timer again gets a queue of its own.
    std::vector<Event> nested;
    std::vector<Event>& queue = mFiringDepth == 0 ? mQueue : nested;
    queue.clear();
    QueueEvents(queue, a, b);
    // Stable insertion sort by key: few events, and no allocation.
    for (size_t i = 1; i < queue.size(); ++i) {
        Event moving = queue[i];
        size_t j = i;
        while (j > 0 && queue[j - 1].key > moving.key) {
            queue[j] = queue[j - 1];
            --j;
        }
        queue[j] = moving;
    }
    ++mFiringDepth;
    for (size_t i = 0; i < queue.size(); ++i) {
        const Event event = queue[i];
        if (event.function)
            event.function(EffectCall::ForControl(event.context));
    }
    --mFiringDepth;
    queue.clear();
}
