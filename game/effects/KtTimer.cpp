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
#include <new>

// The events of one firing pass, in room of its own on the stack; a pass with more events moves
// them to the timer's spill vector (the outermost pass) or to a vector of its own (a pass fired
// by a callback while the timer is firing).
class KtTimer::EventQueue
{
public:
    explicit EventQueue(std::vector<Event>* spill) : mSpill(spill ? spill : &mOwnSpill) {}
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    void Push(const Event& event)
    {
        if (mSize == mCapacity)
            Grow();
        new (mData + mSize) Event(event);
        ++mSize;
    }
    size_t Size() const { return mSize; }
    Event* Data() { return mData; }

private:
    static constexpr size_t kLocal = 16;

    void Grow()
    {
        const size_t capacity = std::max(mSpill->size(), 2 * mCapacity);
        const bool local = mData == reinterpret_cast<Event*>(mLocal);
        mSpill->resize(capacity);
        if (local)
            std::copy(mData, mData + mSize, mSpill->begin());
        mData = mSpill->data();
        mCapacity = capacity;
    }

    // Raw room: the events are written as they come, never default-built.
    alignas(Event) std::byte mLocal[kLocal * sizeof(Event)];
    Event* mData = reinterpret_cast<Event*>(mLocal);
    size_t mSize = 0;
    size_t mCapacity = kLocal;
    std::vector<Event>* mSpill;
    std::vector<Event> mOwnSpill;
};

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
    UpdateStepBounds();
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
    UpdateStepBounds();
}

void KtTimer::UpdateHeading()
{
    const bool pingPong = mType == kPingPong;
    const bool forward = pingPong ? mMovingForward : mDirection == kForward;
    const bool backward = pingPong ? !mMovingForward : mDirection == kBackward;
    mHeading = forward ? 1 : backward ? -1 : 0;
    UpdateStepBounds();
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
        UpdateStepBounds();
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
        UpdateStepBounds();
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

inline void KtTimer::Queue(EventQueue& queue, const TimerControl& control, float t, double key)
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
    queue.Push(event);
}

void KtTimer::QueueControl(EventQueue& queue, TimerControl& control, double a, double b)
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
    // An empty range, or a progress that is no number, counts as complete.
    if (progress)
        Queue(queue, control, RangeProgress(mTime, s, e), b);
    if (closing)
        Queue(queue, control, forwardPass ? 1.0f : 0.0f, b);
}

void KtTimer::QueueEvents(EventQueue& queue, double a, double b)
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
    mQuietFunction = nullptr;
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
    std::vector<uint32_t>& tables = mTables;
    tables.clear();
    for (const TimerControl& control : mControls) {
        if (!control.active)
            continue;
        if (control.kind == kControlPoint) {
            if (std::isnan(control.startTime))
                return false;
            tables.push_back(std::bit_cast<uint32_t>(control.startTime));
        } else if (control.kind == kControlRange) {
            // A reversed range can open and close in a pass that holds neither end.
            if (!(control.startTime <= control.endTime))
                return false;
            tables.push_back(std::bit_cast<uint32_t>(control.startTime));
            tables.push_back(std::bit_cast<uint32_t>(control.endTime));
        }
    }
    const auto timeOf = [](uint32_t word) { return std::bit_cast<float>(word); };
    std::sort(tables.begin(), tables.end(), [&](uint32_t x, uint32_t y) { return timeOf(x) < timeOf(y); });
    tables.erase(std::unique(tables.begin(), tables.end(),
                             [&](uint32_t x, uint32_t y) { return timeOf(x) == timeOf(y); }),
                 tables.end());
    const uint32_t n = uint32_t(tables.size());
    mBoundaryCount = n;
    // Gap offsets and at offsets, counted first, then filled in control order.
    tables.resize(3 * size_t(n) + 3, 0);
    const auto boundaryOf = [this, n, &timeOf](float time) {
        const uint32_t* boundaries = mTables.data();
        return uint32_t(std::lower_bound(boundaries, boundaries + n, time,
                                         [&](uint32_t word, float value) { return timeOf(word) < value; }) -
                        boundaries);
    };
    const size_t gapAt = n;
    const size_t atAt = 2 * size_t(n) + 2;
    size_t spanning = 0;
    for (const TimerControl& control : mControls) {
        if (!control.active || (control.kind != kControlPoint && control.kind != kControlRange))
            continue;
        const uint32_t first = boundaryOf(control.startTime);
        ++tables[atAt + first + 1];
        if (control.kind != kControlRange)
            continue;
        const uint32_t last = boundaryOf(control.endTime);
        if (last != first)
            ++tables[atAt + last + 1];
        // A range from boundary p to boundary q spans the gaps p + 1 .. q: its count goes up at
        // gap p + 1 and down after gap q.
        if (control.function) {
            ++tables[gapAt + first + 1];
            --tables[gapAt + last + 1];
            spanning += last - first;
        }
    }
    // Many long overlapping ranges make the gap lists grow with the square of their count.
    constexpr size_t kMaxSpanningEntries = size_t(1) << 16;
    if (spanning > kMaxSpanningEntries)
        return false;
    for (size_t j = 0; j < n; ++j)
        tables[atAt + j + 1] += tables[atAt + j];
    // The gap offsets hold the changes of the spanning count per gap: sum them into counts, then
    // into offsets.
    uint32_t count = 0;
    uint32_t offset = 0;
    for (size_t g = 0; g <= n; ++g) {
        count += tables[gapAt + g];
        tables[gapAt + g] = offset;
        offset += count;
    }
    tables[gapAt + n + 1] = offset;
    const size_t gapRangesAt = 3 * size_t(n) + 3;
    mAtControlsAt = uint32_t(gapRangesAt + offset);
    mCrossOffsetsAt = mAtControlsAt + tables[atAt + n];
    tables.resize(mCrossOffsetsAt + size_t(n) + 1, 0);

    mCandidates.assign(tables.begin() + atAt, tables.begin() + atAt + n);
    for (uint32_t i = 0; i < mControls.size(); ++i) {
        const TimerControl& control = mControls[i];
        if (!control.active || (control.kind != kControlPoint && control.kind != kControlRange))
            continue;
        const uint32_t first = boundaryOf(control.startTime);
        tables[mAtControlsAt + mCandidates[first]++] = i;
        if (control.kind != kControlRange)
            continue;
        const uint32_t last = boundaryOf(control.endTime);
        if (last != first)
            tables[mAtControlsAt + mCandidates[last]++] = i;
    }
    mCandidates.assign(tables.begin() + gapAt, tables.begin() + gapAt + n + 1);
    for (uint32_t i = 0; i < mControls.size(); ++i) {
        const TimerControl& control = mControls[i];
        if (!control.active || control.kind != kControlRange || !control.function)
            continue;
        const uint32_t last = boundaryOf(control.endTime);
        for (uint32_t g = boundaryOf(control.startTime) + 1; g <= last; ++g)
            tables[gapRangesAt + mCandidates[g]++] = i;
    }
    // The controls a pass that crosses just boundary j can touch: those spanning the gap below
    // it and those with a boundary there, merged in control order.
    for (size_t j = 0; j < n; ++j) {
        const size_t gapBegin = gapRangesAt + tables[gapAt + j];
        const size_t gapEnd = gapRangesAt + tables[gapAt + j + 1];
        const size_t atBegin = mAtControlsAt + tables[atAt + j];
        const size_t atEnd = mAtControlsAt + tables[atAt + j + 1];
        mCandidates.clear();
        std::set_union(tables.begin() + gapBegin, tables.begin() + gapEnd, tables.begin() + atBegin,
                       tables.begin() + atEnd, std::back_inserter(mCandidates));
        tables.insert(tables.end(), mCandidates.begin(), mCandidates.end());
        tables[mCrossOffsetsAt + j + 1] = tables[mCrossOffsetsAt + j] + uint32_t(mCandidates.size());
    }
    mCandidates.clear();
    mGapHint = 0;
    mTablesUsable = true;
    return true;
}

uint32_t KtTimer::FindGap(double time)
{
    const uint32_t n = mBoundaryCount;
    const uint32_t* boundaries = mTables.data();
    const auto below = [&](uint32_t j) { return double(std::bit_cast<float>(boundaries[j])) < time; };
    // The gap g holds time when boundary g - 1 < time <= boundary g.
    for (uint32_t g = std::min(mGapHint, n); g <= n && g <= mGapHint + 1; ++g) {
        if ((g == 0 || below(g - 1)) && (g == n || !below(g))) {
            mGapHint = g;
            return g;
        }
    }
    uint32_t low = 0;
    uint32_t high = n;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (below(middle))
            low = middle + 1;
        else
            high = middle;
    }
    mGapHint = low;
    return low;
}

void KtTimer::CacheGap(uint32_t gap)
{
    if (gap == mQuietGap)
        return;
    const uint32_t* gapOffsets = GapOffsets();
    const uint32_t begin = gapOffsets[gap];
    const uint32_t count = gapOffsets[gap + 1] - begin;
    if (count > kMaxQuietRanges) {
        ForgetGap();
        return;
    }
    const uint32_t* ranges = GapRanges() + begin;
    mQuietFunction = nullptr;
    if (count == 1) {
        const TimerControl& control = mControls[ranges[0]];
        mQuietFunction = control.function;
        mQuietContext.kind = kControlRange;
        mQuietContext.id = control.id;
        mQuietContext.effect = control.effect;
        mQuietContext.reserved = control.reserved;
        mQuietContext.t = control.startTime;
        mQuietContext.params = control.params;
        mQuietStart = control.startTime;
        mQuietEnd = control.endTime;
        mQuietScale = FractionScale(double(control.endTime) - double(control.startTime));
        mQuietExact = IsPowerOfTwoScale(mQuietScale);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            const TimerControl& control = mControls[ranges[i]];
            QuietRange& range = mQuiet[i];
            range.context.kind = kControlRange;
            range.context.id = control.id;
            range.context.effect = control.effect;
            range.context.reserved = control.reserved;
            range.context.t = control.startTime;
            range.context.params = control.params;
            range.function = control.function;
            range.end = control.endTime;
            range.scale = FractionScale(double(control.endTime) - double(control.startTime));
        }
    }
    // The boundaries are control times, so floats hold them exactly.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const uint32_t n = mBoundaryCount;
    mQuietGap = gap;
    mQuietCount = uint8_t(count);
    mGapLo = gap == 0 ? -kInfinity : Boundary(gap - 1);
    mGapHi = gap == n ? kInfinity : Boundary(gap);
    UpdateStepBounds();
}

bool KtTimer::QueueFromTables(EventQueue& queue, double a, double b)
{
    const bool forwardPass = a <= b;
    const double lo = forwardPass ? a : b;
    const double hi = forwardPass ? b : a;
    // The tables are usually built already.
    const bool usable = mShortcutEnabled && (mTablesDirty ? PrepareTables() : mTablesUsable);
    if (!(lo <= hi) || !usable)
        return false;
    const uint32_t n = mBoundaryCount;
    // A pass usually starts in the cached gap or on its upper boundary.
    uint32_t gap;
    if (mQuietGap != kNoGap && mGapLo < lo && lo <= mGapHi) {
        gap = mQuietGap;
        mGapHint = gap;
    } else {
        gap = FindGap(lo);
    }
    // The boundaries inside the pass are gap .. last - 1.
    uint32_t last = gap;
    while (last < n && double(Boundary(last)) <= hi)
        ++last;
    // The gap the pass ends in (none when it ends on a boundary) serves the next steps.
    if (forwardPass) {
        if (last == gap || double(Boundary(last - 1)) != hi)
            CacheGap(last);
    } else if (gap == n || lo < double(Boundary(gap))) {
        CacheGap(gap);
    }

    // A control can have events in the pass only when it has a boundary inside it or spans it;
    // walking a few more controls than that changes nothing. The usual passes, inside a gap or
    // across one boundary, have their controls listed in the tables.
    const uint32_t* gapOffsets = GapOffsets();
    if (last <= gap + 1) {
        const uint32_t* list =
            last == gap ? GapRanges() + gapOffsets[gap] : CrossControls() + CrossOffsets()[gap];
        const uint32_t* end =
            last == gap ? GapRanges() + gapOffsets[gap + 1] : CrossControls() + CrossOffsets()[gap + 1];
        for (const uint32_t* index = list; index != end; ++index)
            QueueControl(queue, mControls[*index], a, b);
        return true;
    }
    mCandidates.clear();
    mCandidates.insert(mCandidates.end(), GapRanges() + gapOffsets[gap], GapRanges() + gapOffsets[gap + 1]);
    mCandidates.insert(mCandidates.end(), AtControls() + AtOffsets()[gap], AtControls() + AtOffsets()[last]);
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

bool KtTimer::QuietStepGeneral(double dt)
{
    const double t0 = mTime;
    // The bounds are empty unless the timer moves, so a timer that does not move fails the
    // backward test.
    if (mHeading > 0) {
        const double t1 = t0 + dt;
        if (!(mQuietLo < t0 && t1 < mQuietHi))
            return false;
        mTime = t1;
    } else {
        const double t1 = t0 - dt;
        if (!(mQuietLo < t1 && t0 < mQuietHi))
            return false;
        mTime = t1;
    }
    FireQuietRanges();
    return true;
}

void KtTimer::UpdateStepSlow(float dt)
{
    if (!QuietStepGeneral(dt) && mRunning && !mFinished)
        AdvanceFull(dt);
}

void KtTimer::FireQuietRanges()
{
    if (mQuietCount == 1) {
        // Worked out in full before the call, which may change the controls.
        EffectControlContext context = mQuietContext;
        const double start = mQuietContext.t;
        if (!ScaledFractionToFloat(mTime - start, mQuietScale, context.t))
            context.t = QuietProgress(mTime, start, mQuietEnd);
        mQuietFunction(EffectCall::ForControl(context));
    } else if (mQuietCount > 1) {
        FireQuietRangesMany();
    }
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
        const double start = ranges[i].context.t;
        if (!ScaledFractionToFloat(mTime - start, ranges[i].scale, ranges[i].context.t))
            ranges[i].context.t = QuietProgress(mTime, start, ranges[i].end);
    }
    for (uint32_t i = 0; i < count; ++i)
        ranges[i].function(EffectCall::ForControl(ranges[i].context));
}

bool KtTimer::FireCrossing(double a, double b)
{
    if (!(a < b) || !mShortcutEnabled || mTablesDirty || !mTablesUsable)
        return false;
    // The pass starts in the gap below boundary j (or on it) and ends on it or in the gap above.
    const uint32_t n = mBoundaryCount;
    const bool cached = mQuietGap != kNoGap && mGapLo < a && a <= mGapHi;
    const uint32_t j = cached ? mQuietGap : FindGap(a);
    if (j >= n)
        return false;
    const double boundary = Boundary(j);
    if (!(boundary <= b) || (j + 1 < n && double(Boundary(j + 1)) <= b))
        return false;
    const uint32_t* list = CrossControls() + CrossOffsets()[j];
    const uint32_t* end = CrossControls() + CrossOffsets()[j + 1];
    // Each control makes at most two calls.
    constexpr ptrdiff_t kMaxControls = 4;
    if (end - list > kMaxControls)
        return false;
    mGapHint = j;
    if (boundary != b)
        CacheGap(j + 1);

    // The controls of boundary j are its points, the ranges that open, close or open and close
    // there, and the ranges that span it. A point's event is keyed by its time, every other event
    // by b: when the pass ends past the boundary, the points come first. All events are worked out
    // before the first call, which may change the controls.
    struct Call
    {
        EffectFunction function;
        EffectControlContext context;
        bool point;
    };
    // Raw room: the calls are written as they come, never default-built.
    alignas(Call) std::byte room[2 * kMaxControls * sizeof(Call)];
    Call* calls = reinterpret_cast<Call*>(room);
    int count = 0;
    const auto add = [&](const TimerControl& control, float t, bool point) {
        if (!control.function)
            return;
        new (calls + count++) Call{control.function,
                                   EffectControlContext{control.kind, control.id, control.effect,
                                                        control.reserved, t, control.params},
                                   point};
    };
    for (const uint32_t* index = list; index != end; ++index) {
        TimerControl& control = mControls[*index];
        const double s = control.startTime;
        if (control.kind == kControlPoint) {
            add(control, control.startTime, true);
            continue;
        }
        const double e = control.endTime;
        if (s == boundary) {
            if (e == boundary) {
                add(control, 0.0f, false);
                add(control, 1.0f, false);
            } else {
                if (!control.inside)
                    add(control, 0.0f, false);
                control.inside = true;
                add(control, RangeProgress(mTime, s, e), false);
            }
        } else if (e == boundary) {
            // A range that ends where the pass starts was closed by the pass before.
            if (a < boundary) {
                if (control.inside)
                    add(control, 1.0f, false);
                control.inside = false;
            }
        } else {
            add(control, RangeProgress(mTime, s, e), false);
        }
    }

    ++mFiringDepth;
    if (boundary < b) {
        for (int i = 0; i < count; ++i)
            if (calls[i].point)
                calls[i].function(EffectCall::ForControl(calls[i].context));
        for (int i = 0; i < count; ++i)
            if (!calls[i].point)
                calls[i].function(EffectCall::ForControl(calls[i].context));
    } else {
        for (int i = 0; i < count; ++i)
            calls[i].function(EffectCall::ForControl(calls[i].context));
    }
    --mFiringDepth;
    return true;
}

void KtTimer::FireEvents(double a, double b)
{
    // A pass inside the cached gap only moves the ranges that span it.
    if (a <= b ? (mGapLo < a && b < mGapHi) : (mGapLo < b && a < mGapHi)) {
        FireQuietRanges();
        return;
    }
    if (FireCrossing(a, b))
        return;
    // A callback that fires events of this timer again queues into room of its own.
    EventQueue queue(mFiringDepth == 0 ? &mSpill : nullptr);
    if (!QueueFromTables(queue, a, b))
        QueueEvents(queue, a, b);
    // Stable insertion sort by key: few events, and no allocation.
    Event* events = queue.Data();
    const size_t size = queue.Size();
    for (size_t i = 1; i < size; ++i) {
        Event moving = events[i];
        size_t j = i;
        while (j > 0 && events[j - 1].key > moving.key) {
            events[j] = events[j - 1];
            --j;
        }
        events[j] = moving;
    }
    ++mFiringDepth;
    for (size_t i = 0; i < size; ++i) {
        const Event event = events[i];
        if (event.function)
            event.function(EffectCall::ForControl(event.context));
    }
    --mFiringDepth;
}
