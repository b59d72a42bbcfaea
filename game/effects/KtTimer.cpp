#include "game/effects/KtTimer.h"

#include "game/effects/EffectDocument.h"
#include "game/effects/EffectFunctions.h"
#include "game/effects/KtCallBackParams.h"
#include "game/shell/GameLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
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
    UpdateHeading();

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
    UpdateHeading();
    mRunning = state.running && mLength > 0.0f;
    if (mDirection == kBackward)
        mTime = mLength;
}

void KtTimer::UpdateHeading()
{
    const bool pingPong = mType == kPingPong;
    const bool forward = pingPong ? mMovingForward : mDirection == kForward;
    const bool backward = pingPong ? !mMovingForward : mDirection == kBackward;
    mHeading = forward ? 1 : backward ? -1 : 0;
    UpdateStepBounds();
}

void KtTimer::UpdateStepBounds()
{
    // A step from a positive time that stays below the length cannot be longer than the length,
    // so the bounds also stand for the checks of AdvanceFull.
    if (mQuietGap != kNoGap && mHeading != 0 && mLength >= 0.0f) {
        mQuietLo = std::max(mGapLo, 0.0f);
        mQuietHi = std::min(mGapHi, mLength);
    } else {
        mQuietLo = 0.0f;
        mQuietHi = -1.0f;
    }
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
            UpdateHeading();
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
            UpdateHeading();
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

void KtTimer::QueueControl(std::vector<Event>& queue, TimerControl& control, double a, double b)
{
    const bool forwardPass = a <= b;
    const double s = control.startTime;
    if (control.kind == kControlPoint) {
        const bool due = forwardPass ? (a <= s && s <= b) : (b <= s && s <= a);
        if (due)
            Queue(queue, control, control.startTime, s);
        return;
    }
    if (control.kind != kControlRange)
        return;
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

void KtTimer::QueueEvents(std::vector<Event>& queue, double a, double b)
{
    for (TimerControl& control : mControls)
        if (control.active)
            QueueControl(queue, control, a, b);
}

void KtTimer::SetQuietSpanShortcut(bool enabled)
{
    mShortcutEnabled = enabled;
    ControlsChanged();
}

void KtTimer::ControlsChanged()
{
    mTablesDirty = true;
    ForgetGap();
}

void KtTimer::ForgetGap()
{
    mQuietGap = kNoGap;
    mQuietCount = 0;
    mGapLo = 0.0f;
    mGapHi = -1.0f;
    UpdateStepBounds();
}

bool KtTimer::PrepareTables()
{
    if (!mShortcutEnabled)
        return false;
    if (!mTablesDirty)
        return mTablesUsable;
    mTablesDirty = false;
    mTablesUsable = false;
    mBoundaries.clear();
    for (const TimerControl& control : mControls) {
        if (!control.active)
            continue;
        const double s = control.startTime;
        const double e = control.endTime;
        if (control.kind == kControlPoint) {
            if (std::isnan(s))
                return false;
            mBoundaries.push_back(s);
        } else if (control.kind == kControlRange) {
            // A reversed range can open and close in a pass that holds neither end.
            if (!(s <= e))
                return false;
            mBoundaries.push_back(s);
            mBoundaries.push_back(e);
        }
    }
    std::sort(mBoundaries.begin(), mBoundaries.end());
    mBoundaries.erase(std::unique(mBoundaries.begin(), mBoundaries.end()), mBoundaries.end());
    const size_t n = mBoundaries.size();
    const auto boundaryOf = [this](double time) {
        return uint32_t(std::lower_bound(mBoundaries.begin(), mBoundaries.end(), time) - mBoundaries.begin());
    };

    // Counted first, then filled in control order.
    mAtOffsets.assign(n + 1, 0);
    mGapOffsets.assign(n + 2, 0);
    size_t spanning = 0;
    for (const TimerControl& control : mControls) {
        if (!control.active || (control.kind != kControlPoint && control.kind != kControlRange))
            continue;
        const uint32_t first = boundaryOf(control.startTime);
        ++mAtOffsets[first + 1];
        if (control.kind != kControlRange)
            continue;
        const uint32_t last = boundaryOf(control.endTime);
        if (last != first)
            ++mAtOffsets[last + 1];
        // A range from boundary p to boundary q spans the gaps p + 1 .. q: its count goes up at
        // gap p + 1 and down after gap q.
        if (control.function) {
            ++mGapOffsets[first + 1];
            --mGapOffsets[last + 1];
            spanning += last - first;
        }
    }
    // Many long overlapping ranges make the gap lists grow with the square of their count.
    constexpr size_t kMaxSpanningEntries = size_t(1) << 16;
    if (spanning > kMaxSpanningEntries)
        return false;
    for (size_t j = 0; j < n; ++j)
        mAtOffsets[j + 1] += mAtOffsets[j];
    // mGapOffsets holds the changes of the spanning count per gap: sum them into counts, then
    // into offsets.
    uint32_t count = 0;
    uint32_t offset = 0;
    for (size_t g = 0; g <= n; ++g) {
        count += mGapOffsets[g];
        mGapOffsets[g] = offset;
        offset += count;
    }
    mGapOffsets[n + 1] = offset;

    mAtControls.resize(mAtOffsets[n]);
    mGapRanges.resize(offset);
    mCandidates.assign(mAtOffsets.begin(), mAtOffsets.end() - 1);
    for (uint32_t i = 0; i < mControls.size(); ++i) {
        const TimerControl& control = mControls[i];
        if (!control.active || (control.kind != kControlPoint && control.kind != kControlRange))
            continue;
        const uint32_t first = boundaryOf(control.startTime);
        mAtControls[mCandidates[first]++] = i;
        if (control.kind != kControlRange)
            continue;
        const uint32_t last = boundaryOf(control.endTime);
        if (last != first)
            mAtControls[mCandidates[last]++] = i;
    }
    mCandidates.assign(mGapOffsets.begin(), mGapOffsets.end() - 1);
    for (uint32_t i = 0; i < mControls.size(); ++i) {
        const TimerControl& control = mControls[i];
        if (!control.active || control.kind != kControlRange || !control.function)
            continue;
        const uint32_t last = boundaryOf(control.endTime);
        for (uint32_t g = boundaryOf(control.startTime) + 1; g <= last; ++g)
            mGapRanges[mCandidates[g]++] = i;
    }
    // The controls a pass that crosses just boundary j can touch: those spanning the gap below
    // it and those with a boundary there, merged in control order.
    mCrossOffsets.assign(n + 1, 0);
    mCrossControls.clear();
    for (size_t j = 0; j < n; ++j) {
        std::set_union(mGapRanges.begin() + mGapOffsets[j], mGapRanges.begin() + mGapOffsets[j + 1],
                       mAtControls.begin() + mAtOffsets[j], mAtControls.begin() + mAtOffsets[j + 1],
                       std::back_inserter(mCrossControls));
        mCrossOffsets[j + 1] = uint32_t(mCrossControls.size());
    }
    mCandidates.clear();
    mGapHint = 0;
    mTablesUsable = true;
    return true;
}

uint32_t KtTimer::FindGap(double time)
{
    const uint32_t n = uint32_t(mBoundaries.size());
    const double* boundaries = mBoundaries.data();
    // The gap g holds time when boundary g - 1 < time <= boundary g.
    for (uint32_t g = std::min(mGapHint, n); g <= n && g <= mGapHint + 1; ++g) {
        if ((g == 0 || boundaries[g - 1] < time) && (g == n || time <= boundaries[g])) {
            mGapHint = g;
            return g;
        }
    }
    mGapHint = uint32_t(std::lower_bound(boundaries, boundaries + n, time) - boundaries);
    return mGapHint;
}

void KtTimer::CacheGap(uint32_t gap)
{
    if (gap == mQuietGap)
        return;
    const uint32_t begin = mGapOffsets[gap];
    const uint32_t count = mGapOffsets[gap + 1] - begin;
    if (count > kMaxQuietRanges) {
        ForgetGap();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const TimerControl& control = mControls[mGapRanges[begin + i]];
        QuietRange& range = mQuiet[i];
        range.context.kind = kControlRange;
        range.context.id = control.id;
        range.context.effect = control.effect;
        range.context.reserved = control.reserved;
        range.context.t = control.startTime;
        range.context.params = control.params;
        range.function = control.function;
        range.end = control.endTime;
    }
    if (count > 0) {
        mQuietContext0 = mQuiet[0].context;
        mQuietFunction0 = mQuiet[0].function;
        mQuietEnd0 = mQuiet[0].end;
    }
    // The boundaries are control times, so floats hold them exactly.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const size_t n = mBoundaries.size();
    mQuietGap = gap;
    mQuietCount = uint8_t(count);
    mGapLo = gap == 0 ? -kInfinity : float(mBoundaries[gap - 1]);
    mGapHi = gap == n ? kInfinity : float(mBoundaries[gap]);
    UpdateStepBounds();
}

bool KtTimer::QueueFromTables(std::vector<Event>& queue, double a, double b)
{
    const bool forwardPass = a <= b;
    const double lo = forwardPass ? a : b;
    const double hi = forwardPass ? b : a;
    if (!(lo <= hi) || !PrepareTables())
        return false;
    const uint32_t n = uint32_t(mBoundaries.size());
    const uint32_t gap = FindGap(lo);
    // The boundaries inside the pass are gap .. last - 1.
    uint32_t last = gap;
    while (last < n && mBoundaries[last] <= hi)
        ++last;
    // The gap the pass ends in (none when it ends on a boundary) serves the next steps.
    if (forwardPass) {
        if (last == gap || mBoundaries[last - 1] != hi)
            CacheGap(last);
    } else if (gap == n || lo < mBoundaries[gap]) {
        CacheGap(gap);
    }

    // A control can have events in the pass only when it has a boundary inside it or spans it;
    // walking a few more controls than that changes nothing. The usual passes, inside a gap or
    // across one boundary, have their controls listed in the tables.
    if (last <= gap + 1) {
        const uint32_t* begin =
            last == gap ? mGapRanges.data() + mGapOffsets[gap] : mCrossControls.data() + mCrossOffsets[gap];
        const uint32_t* end = last == gap ? mGapRanges.data() + mGapOffsets[gap + 1]
                                          : mCrossControls.data() + mCrossOffsets[gap + 1];
        for (const uint32_t* index = begin; index != end; ++index)
            QueueControl(queue, mControls[*index], a, b);
        return true;
    }
    mCandidates.clear();
    mCandidates.insert(mCandidates.end(), mGapRanges.begin() + mGapOffsets[gap],
                       mGapRanges.begin() + mGapOffsets[gap + 1]);
    if (last > gap)
        mCandidates.insert(mCandidates.end(), mAtControls.begin() + mAtOffsets[gap],
                           mAtControls.begin() + mAtOffsets[last]);
    if (mCandidates.size() >= mControls.size()) {
        QueueEvents(queue, a, b);
        return true;
    }
    // The events must come in control order.
    uint32_t* candidates = mCandidates.data();
    const size_t count = mCandidates.size();
    for (size_t i = 1; i < count; ++i) {
        const uint32_t moving = candidates[i];
        size_t j = i;
        while (j > 0 && candidates[j - 1] > moving) {
            candidates[j] = candidates[j - 1];
            --j;
        }
        candidates[j] = moving;
    }
    for (size_t i = 0; i < count; ++i)
        if (i == 0 || candidates[i] != candidates[i - 1])
            QueueControl(queue, mControls[candidates[i]], a, b);
    return true;
}

void KtTimer::FireQuietRangesMany()
{
    // Every event of the pass is a range's progress, all at the same key, so they come in
    // control order. All are worked out before the first call, as with the full queue, since a
    // call may change the controls.
    const uint32_t count = mQuietCount;
    QuietRange ranges[kMaxQuietRanges];
    for (uint32_t i = 0; i < count; ++i) {
        ranges[i] = mQuiet[i];
        ranges[i].context.t = QuietProgress(mTime, ranges[i].context.t, ranges[i].end);
    }
    for (uint32_t i = 0; i < count; ++i)
        ranges[i].function(EffectCall::ForControl(ranges[i].context));
}

void KtTimer::FireEvents(double a, double b)
{
    // A pass inside the cached gap only moves the ranges that span it.
    if (a <= b ? (mGapLo < a && b < mGapHi) : (mGapLo < b && a < mGapHi)) {
        FireQuietRanges();
        return;
    }
    // A callback that fires events of this timer again gets a queue of its own.
    std::vector<Event> nested;
    std::vector<Event>& queue = mFiringDepth == 0 ? mQueue : nested;
    queue.clear();
    if (!QueueFromTables(queue, a, b))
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
