#include "EffectTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace EffectTest;
using Trace = std::vector<std::vector<std::string>>;

namespace {

struct TimerSetup
{
    int type;
    int direction;
    float length;
    std::vector<TimerControl> controls;
};

// Runs the timer from its start position, one Advance per step, and returns the calls of each.
Trace RunSteps(KtTimer& timer, const std::vector<float>& steps)
{
    Take();
    Trace trace;
    for (float step : steps) {
        timer.Advance(step);
        trace.push_back(Take());
    }
    return trace;
}

void Configure(KtTimer& timer, const TimerSetup& setup, int extraFlags = 0)
{
    TimerState state;
    state.flags =
        TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid | extraFlags;
    state.length = setup.length;
    state.direction = setup.direction;
    state.type = setup.type;
    state.running = true;
    timer.SetState(state);
    // SetState leaves an endless timer stopped; a "start" message would run it.
    timer.SetRunning(true);
    for (const TimerControl& control : setup.controls)
        timer.AddControl(control);
}

struct GoldenCase
{
    const char* name;
    TimerSetup setup;
    std::vector<float> steps;
    Trace expected;
    double finalTime;
    bool finished;
};

class KtTimerGolden : public ::testing::TestWithParam<GoldenCase>
{};

} // namespace

// Steps of 0.25 and 0.375 are exact in binary, so every time and progress below is exact.
TEST_P(KtTimerGolden, FiresTheEventsOfEachStepInOrder)
{
    const GoldenCase& c = GetParam();
    KtEffect effect("e");
    KtTimer timer(&effect);
    Configure(timer, c.setup);
    EXPECT_EQ(RunSteps(timer, c.steps), c.expected);
    EXPECT_EQ(timer.mTime, c.finalTime);
    EXPECT_EQ(timer.IsFinished(), c.finished);
}

// GCC 12 at -O3 misreads the copies of these temporary cases as reading an uninitialised vector.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
INSTANTIATE_TEST_SUITE_P(
    Traces, KtTimerGolden,
    ::testing::Values(
        // Points on step boundaries fire in both steps; at equal keys the range's events come
        // in control order before the point.
        GoldenCase{
            "forward",
            {KtTimer::kUsual, KtTimer::kForward, 1.0f, {Range(0, 0, 1), Point(1, 0.5f), Point(2, 0.25f)}},
            {0.25f, 0.25f, 0.25f, 0.25f},
            {{"0:2:0", "0:2:0.25", "2:1:0.25"},
             {"2:1:0.25", "0:2:0.5", "1:1:0.5"},
             {"1:1:0.5", "0:2:0.75"},
             {"0:2:1"}},
            1.0,
            true},
        // Backward: the opening carries 1, range events (keyed by the far end) come before points.
        GoldenCase{"backward",
                   {KtTimer::kUsual, KtTimer::kBackward, 1.0f, {Range(0, 0, 1), Point(1, 0.5f)}},
                   {0.25f, 0.25f, 0.25f, 0.25f},
                   {{"0:2:1", "0:2:0.75"}, {"0:2:0.5", "1:1:0.5"}, {"0:2:0.25", "1:1:0.5"}, {"0:2:0"}},
                   0.0,
                   true},
        // A cycle wraps inside the third step: the end of the range, then the point after the wrap.
        GoldenCase{"cycle",
                   {KtTimer::kCycle, KtTimer::kForward, 1.0f, {Range(0, 0.5f, 1), Point(1, 0.125f)}},
                   {0.375f, 0.375f, 0.375f},
                   {{"1:1:0.125"}, {"0:2:0", "0:2:0.5"}, {"0:2:1", "1:1:0.125"}},
                   0.125,
                   false},
        // A ping-pong turns at its length: the range closes, reopens backward and runs down.
        GoldenCase{"ping_pong",
                   {KtTimer::kPingPong, KtTimer::kForward, 1.0f, {Range(0, 0, 1)}},
                   {0.375f, 0.375f, 0.375f, 0.375f},
                   {{"0:2:0", "0:2:0.375"}, {"0:2:0.75"}, {"0:2:1", "0:2:1", "0:2:0.875"}, {"0:2:0.5"}},
                   0.5,
                   false},
        // An endless timer takes any dt in one step.
        GoldenCase{
            "endless",
            {KtTimer::kUsual, KtTimer::kForward, KtTimer::kEndless, {Point(1, 0.25f), Point(2, 100.0f)}},
            {0.25f, 0.25f, 1000.0f},
            {{"1:1:0.25"}, {"1:1:0.25"}, {"2:1:100"}},
            1000.5,
            false},
        // A usual timer shorter than the step reaches its end in the first step and keeps firing
        // its end point for each further step of the same Advance.
        GoldenCase{"short",
                   {KtTimer::kUsual, KtTimer::kForward, 0.125f, {Point(1, 0.125f), Point(2, 0.0f)}},
                   {0.375f},
                   {{"2:1:0", "1:1:0.125", "1:1:0.125", "1:1:0.125"}},
                   0.375,
                   true}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(KtTimer, SkipPeriodsAdvancesOnlyByTheRemainder)
{
    KtEffect effect("e");
    for (bool skip : {true, false}) {
        KtTimer timer(&effect);
        Configure(timer, {KtTimer::kCycle, KtTimer::kForward, 1.0f, {Point(1, 0.25f), Point(2, 0.5f)}},
                  skip ? TimerState::kSkipPeriods : 0);
        const Trace trace = RunSteps(timer, {2.25f});
        if (skip)
            EXPECT_EQ(trace, (Trace{{"1:1:0.25"}}));
        else
            EXPECT_EQ(trace, (Trace{{"1:1:0.25", "2:1:0.5", "1:1:0.25", "2:1:0.5", "1:1:0.25"}}));
        EXPECT_EQ(timer.mTime, 0.25);
    }
}

TEST(KtTimer, AdvanceStepsAtMostAThousandPeriods)
{
    KtEffect effect("e");
    KtTimer timer(&effect);
    Configure(timer, {KtTimer::kUsual, KtTimer::kForward, 0.125f, {Point(1, 0.125f)}});
    Take();
    timer.Advance(1.0e6f);
    // 1000 whole periods, then the remainder in one last step.
    EXPECT_EQ(Take().size(), 1001u);
    EXPECT_TRUE(timer.IsFinished());
}

namespace {

KtTimer* sLengthenedTimer = nullptr;

int Lengthen(const EffectCall& call)
{
    Record(call);
    if (sLengthenedTimer) {
        TimerState state;
        state.flags = TimerState::kLengthValid;
        state.length = 2.0f;
        state.running = true;
        KtTimer* timer = sLengthenedTimer;
        sLengthenedTimer = nullptr;
        timer->SetState(state);
    }
    return 1;
}

} // namespace

TEST(KtTimer, SetStateInACallbackEndsTheAdvance)
{
    KtEffect effect("e");
    KtTimer timer(&effect);
    TimerControl lengthen = Point(1, 0.25f);
    lengthen.function = Lengthen;
    Configure(timer, {KtTimer::kCycle, KtTimer::kForward, 0.5f, {lengthen, Point(2, 0.375f)}});
    sLengthenedTimer = &timer;
    // The queued events of the pass still run; the wrap and the rest of the Advance do not.
    EXPECT_EQ(RunSteps(timer, {1.25f}), (Trace{{"1:1:0.25", "2:1:0.375"}}));
    EXPECT_EQ(timer.mTime, 0.0);
    EXPECT_EQ(timer.GetLength(), 2.0f);
    EXPECT_EQ(RunSteps(timer, {0.25f}), (Trace{{"1:1:0.25"}}));
}

TEST(KtTimer, StepsOfOneHundredthRunThroughARange)
{
    const std::string xml = R"(<effects><effect name="fade"><timers>
        <timer name="t" type="usual" ftime="1" direction="forward">
          <control id="7" type="range" starttime="0" endtime="1" function="AnimCtrlClipEnd" active="true"/>
        </timer></timers>
        <messages><message name="onshow" command="start" timer_id="t"/></messages></effect></effects>)";
    EffectDocumentText document(xml);
    auto effect = CreateEffect("fade");
    ASSERT_TRUE(effect);
    RecordAllControls(*effect);
    Take();
    ASSERT_TRUE(effect->SendMessage("onshow"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"7:2:0", "7:2:0"}));
    int steps = 0;
    float last = 0.0f;
    while (!effect->GetTimer(0)->IsFinished() && steps < 200) {
        effect->Update(0.01f);
        ++steps;
        const std::vector<std::string> calls = Take();
        ASSERT_EQ(calls.size(), 1u) << "step " << steps;
        float t = 0.0f;
        ASSERT_EQ(std::sscanf(calls[0].c_str(), "7:2:%f", &t), 1);
        // Rising; the hundredth progress already rounds to 1 in single precision.
        EXPECT_TRUE(t > last || t == 1.0f) << "step " << steps;
        last = t;
    }
    // 0.01 in single precision lies just below 0.01: the hundredth step ends at 0.99999998.
    EXPECT_EQ(steps, 101);
    EXPECT_EQ(last, 1.0f);
    effect->Update(0.01f);
    EXPECT_TRUE(Take().empty());
}

TEST(KtTimer, RangeInsideFlagSurvivesARewind)
{
    KtEffect effect("e");
    KtTimer timer(&effect);
    Configure(timer, {KtTimer::kUsual, KtTimer::kForward, 1.0f, {Range(0, 0, 1)}});
    EXPECT_EQ(RunSteps(timer, {0.25f}), (Trace{{"0:2:0", "0:2:0.25"}}));
    timer.Rewind();
    EXPECT_EQ(RunSteps(timer, {0.25f}), (Trace{{"0:2:0.25"}}));
}

TEST(KtTimer, EmptyRangeReportsComplete)
{
    KtEffect effect("e");
    KtTimer timer(&effect);
    Configure(timer, {KtTimer::kUsual, KtTimer::kForward, 1.0f, {Range(0, 0.5f, 0.5f)}});
    Take();
    timer.FireEvents(0.25, 0.5);
    // a <= s and e <= b: opening and closing, no progress.
    EXPECT_EQ(Take(), (std::vector<std::string>{"0:2:0", "0:2:1"}));
    timer.mTime = 0.5;
    timer.FireEvents(0.5, 0.5);
    EXPECT_EQ(Take(), (std::vector<std::string>{"0:2:0", "0:2:1"}));

    // A progress that is no number reports 1.
    KtTimer endless(&effect);
    const float infinity = std::numeric_limits<float>::infinity();
    Configure(endless,
              {KtTimer::kUsual, KtTimer::kForward, KtTimer::kEndless, {Range(0, -infinity, infinity)}});
    Take();
    endless.Advance(0.25f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"0:2:1"}));
}

TEST(KtTimer, StateAndControls)
{
    KtEffect effect("e");
    KtTimer timer(&effect);
    TimerState state;
    state.flags = TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid;
    state.length = 0.0f;
    state.direction = KtTimer::kBackward;
    state.type = KtTimer::kUsual;
    state.running = true;
    timer.SetState(state);
    EXPECT_FALSE(timer.IsRunning()) << "a length of 0 never runs";

    state.length = 2.0f;
    timer.SetState(state);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.mTime, 2.0) << "backward starts at its length";

    TimerState read;
    read.flags = TimerState::kLengthValid | TimerState::kTypeValid;
    timer.GetState(read);
    EXPECT_EQ(read.length, 2.0f);
    EXPECT_EQ(read.type, KtTimer::kUsual);
    EXPECT_EQ(read.direction, 0) << "not asked for";

    // The function is kept only with the valid flag; Replace keeps it always.
    TimerControl control = Point(4, 0.5f);
    control.kind = kControlPoint;
    timer.AddControl(control);
    EXPECT_EQ(timer.GetControls()[0].function, nullptr);
    EXPECT_EQ(timer.GetControls()[0].kind, kControlPoint);
    EXPECT_TRUE(timer.ReplaceControl(control));
    EXPECT_EQ(timer.GetControls()[0].function, Record);
    EXPECT_FALSE(timer.ReplaceControl(Point(5, 0.0f)));
    EXPECT_TRUE(timer.SetControlActive(4, false));
    EXPECT_FALSE(timer.SetControlActive(5, false));
}

namespace {

// The boundary tables and the quiet-span shortcut against the walk over every control: the same
// random timers, controls (many on equal times), steps and changes between steps (control edits,
// rewinds, time jumps, pauses, turns, restarts), once with the tables and once without; every
// call (t to the bit) and the state after each step must agree.
std::vector<std::string>* sExactCalls = nullptr;
KtTimer* sRunningTimer = nullptr;
int sCallCount = 0;

int RecordExact(const EffectCall& call)
{
    const EffectControlContext* context = call.Control();
    char line[160];
    std::snprintf(line, sizeof(line), "%d:%d:%a:%d:%p:%p", context->id, context->kind, double(context->t),
                  context->reserved, static_cast<void*>(context->effect),
                  static_cast<const void*>(context->params));
    sExactCalls->push_back(line);
    return 1;
}

// Also flips a control every fifth call, while the timer is firing.
int RecordAndFlip(const EffectCall& call)
{
    RecordExact(call);
    if (++sCallCount % 5 == 0)
        sRunningTimer->SetControlActive(sCallCount % 4, sCallCount % 3 != 0);
    return 1;
}

float RandomTime(std::mt19937& random)
{
    static const float kTimes[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 0.1f, 0.3f, 2.0f, -0.5f};
    switch (random() % 8) {
    case 0:
        return std::uniform_real_distribution<float>(-0.5f, 2.5f)(random);
    case 1:
        if (random() % 8 == 0)
            return random() % 2 ? std::numeric_limits<float>::infinity()
                                : std::numeric_limits<float>::quiet_NaN();
        return -std::numeric_limits<float>::infinity();
    default:
        return kTimes[random() % 10];
    }
}

TimerControl RandomControl(std::mt19937& random, int id)
{
    TimerControl control =
        random() % 2 ? Point(id, RandomTime(random)) : Range(id, RandomTime(random), RandomTime(random));
    if (control.kind == (kControlRange | kControlFunctionValid) && random() % 3 != 0 &&
        control.endTime < control.startTime)
        std::swap(control.startTime, control.endTime);
    control.function = random() % 6 == 0 ? nullptr : random() % 4 == 0 ? RecordAndFlip : RecordExact;
    control.active = random() % 6 != 0;
    control.reserved = int(random() % 3);
    if (random() % 10 == 0)
        control.kind = 0;
    return control;
}

float RandomStep(std::mt19937& random)
{
    switch (random() % 10) {
    case 0:
        return std::uniform_real_distribution<float>(-0.3f, 2.6f)(random);
    case 1:
        return 0.0f;
    case 2:
        return 0.25f;
    default:
        return 0.01f;
    }
}

// Gives the timer a random length, type, direction and up to eleven controls: more than four
// ranges can span one gap, and a pass can touch only a few of many controls.
void ConfigureRandomTimer(std::mt19937& random, KtTimer& timer, KtCallBackParams& params, TimerState& state)
{
    static const float kLengths[] = {1.0f, 1.25f, 0.5f, 2.0f, KtTimer::kEndless, 0.3f};
    state.flags = TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid;
    state.length = kLengths[random() % 6];
    state.type = int(random() % 5);
    state.direction = int(random() % 3);
    state.running = true;
    if (random() % 5 == 0)
        state.flags |= TimerState::kSkipPeriods;
    timer.SetState(state);
    timer.SetRunning(true);
    const int controlCount = int(random() % 12);
    for (int id = 0; id < controlCount; ++id) {
        TimerControl control = RandomControl(random, id);
        if (random() % 4 == 0)
            control.params = &params;
        timer.AddControl(control);
    }
}

// Now and then, a change between steps: a control edit, a rewind, a time jump, a pause or a
// resume, a turn or a restart.
void ChangeRandomTimer(std::mt19937& random, KtTimer& timer, TimerState& state)
{
    static const float kLengths[] = {1.0f, 1.25f, 0.5f, 2.0f, KtTimer::kEndless, 0.3f};
    switch (random() % 48) {
    case 0:
        timer.ReplaceControl(RandomControl(random, int(random() % 8)));
        break;
    case 1:
        timer.SetControlActive(int(random() % 8), random() % 2 == 0);
        break;
    case 2:
        timer.Rewind();
        break;
    case 3:
        timer.mTime = RandomTime(random);
        break;
    case 4:
        timer.AddControl(RandomControl(random, int(random() % 8)));
        break;
    case 5:
        // A pause or a resume.
        timer.SetRunning(!timer.IsRunning());
        break;
    case 6: {
        // A turn or a change of type without a new length.
        TimerState turn;
        turn.flags = TimerState::kDirectionValid | TimerState::kTypeValid;
        turn.direction = int(random() % 3);
        turn.type = int(random() % 5);
        turn.running = true;
        timer.SetState(turn);
        break;
    }
    case 7:
        // A restart with a new length.
        state.length = kLengths[random() % 6];
        timer.SetState(state);
        timer.SetRunning(true);
        break;
    default:
        break;
    }
}

std::string TimerLine(int step, const KtTimer& timer)
{
    char line[96];
    std::snprintf(line, sizeof(line), "step %d: %a %d %d %d", step, timer.mTime, int(timer.IsFinished()),
                  int(timer.IsMovingForward()), int(timer.IsRunning()));
    return line;
}

std::vector<std::string> RunRandomTimer(uint32_t seed, bool shortcut)
{
    std::mt19937 random(seed);
    KtEffect effect("e");
    KtTimer timer(&effect);
    KtCallBackParams params;
    timer.SetQuietSpanShortcut(shortcut);
    std::vector<std::string> calls;
    sExactCalls = &calls;
    sRunningTimer = &timer;
    sCallCount = 0;

    TimerState state;
    ConfigureRandomTimer(random, timer, params, state);
    for (int step = 0; step < 400; ++step) {
        ChangeRandomTimer(random, timer, state);
        timer.Advance(RandomStep(random));
        calls.push_back(TimerLine(step, timer));
    }
    sExactCalls = nullptr;
    sRunningTimer = nullptr;
    return calls;
}

// The same through an effect's update: one to three timers stepped together, changes made to any
// of them between steps.
std::vector<std::string> RunRandomEffect(uint32_t seed, bool shortcut)
{
    std::mt19937 random(seed);
    KtEffect effect("e");
    KtCallBackParams params;
    std::vector<std::string> calls;
    sExactCalls = &calls;
    sCallCount = 0;

    const int timerCount = 1 + int(random() % 3);
    std::vector<TimerState> states(static_cast<size_t>(timerCount));
    for (int i = 0; i < timerCount; ++i) {
        effect.AddTimer(3 * i);
        KtTimer& timer = *effect.GetTimer(3 * i);
        timer.SetQuietSpanShortcut(shortcut);
        ConfigureRandomTimer(random, timer, params, states[size_t(i)]);
    }
    sRunningTimer = effect.GetTimer(0);
    for (int step = 0; step < 400; ++step) {
        const int changed = int(random() % uint32_t(timerCount));
        ChangeRandomTimer(random, *effect.GetTimer(3 * changed), states[size_t(changed)]);
        effect.Update(RandomStep(random));
        for (int i = 0; i < timerCount; ++i)
            calls.push_back(TimerLine(step, *effect.GetTimer(3 * i)));
    }
    sExactCalls = nullptr;
    sRunningTimer = nullptr;
    return calls;
}

} // namespace

TEST(KtTimer, QuietSpanShortcutMakesTheCallsOfTheFullQueue)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        const std::vector<std::string> full = RunRandomTimer(seed, false);
        const std::vector<std::string> quick = RunRandomTimer(seed, true);
        ASSERT_EQ(quick.size(), full.size()) << "seed " << seed;
        for (size_t i = 0; i < full.size(); ++i)
            ASSERT_EQ(quick[i], full[i]) << "seed " << seed << ", line " << i;
    }
}

TEST(KtEffect, QuietStepsOfAnUpdateMakeTheCallsOfTheFullQueue)
{
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        const std::vector<std::string> full = RunRandomEffect(seed, false);
        const std::vector<std::string> quick = RunRandomEffect(seed, true);
        ASSERT_EQ(quick.size(), full.size()) << "seed " << seed;
        for (size_t i = 0; i < full.size(); ++i)
            ASSERT_EQ(quick[i], full[i]) << "seed " << seed << ", line " << i;
    }
}

TEST(KtEffect, TimerAddedDuringAnUpdateRunsWhenItsIndexComesLater)
{
    static KtEffect* sEffect = nullptr;
    static std::vector<std::string>* sLog = nullptr;
    KtEffect effect("e");
    std::vector<std::string> log;
    sEffect = &effect;
    sLog = &log;
    // Timer 5's point adds timers 2 and 9 (both set running with a point at 0): 9 comes after
    // 5 and runs in the same update, 2 waits for the next.
    auto addTimers = [](const EffectCall& call) {
        sLog->push_back("add " + std::to_string(call.Control()->id));
        for (int index : {2, 9}) {
            if (!sEffect->AddTimer(index))
                continue;
            KtTimer* added = sEffect->GetTimer(index);
            TimerState state;
            state.flags = TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid;
            state.length = 1.0f;
            state.direction = KtTimer::kForward;
            state.type = KtTimer::kCycle;
            state.running = true;
            added->SetState(state);
            TimerControl point = Point(index, 0.0f);
            point.function = [](const EffectCall& inner) {
                sLog->push_back("fire " + std::to_string(inner.Control()->id));
                return 1;
            };
            added->AddControl(point);
        }
        return 1;
    };
    EffectTimerEntry entries[2];
    std::vector<TimerControl> controls[2];
    for (int i = 0; i < 2; ++i) {
        entries[i].index = i == 0 ? 0 : 5;
        entries[i].state.flags =
            TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid;
        entries[i].state.length = 1.0f;
        entries[i].state.direction = KtTimer::kForward;
        entries[i].state.type = KtTimer::kCycle;
        entries[i].state.running = true;
        TimerControl point = Point(entries[i].index, 0.25f);
        point.function = i == 0 ? Record : +addTimers;
        controls[i] = {point};
    }
    AddEffectTimers(effect, 2, entries, controls);
    Take();
    effect.Update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"add 5", "fire 9"}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"0:1:0.25"}));
    log.clear();
    effect.Update(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"fire 2", "add 5"}));
    sEffect = nullptr;
    sLog = nullptr;
}
