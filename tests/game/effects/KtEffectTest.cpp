/*
 * Drives effects by sending them messages and stepping their timers, then checks which controls
 * fired. Timer tests swap the controls' functions for Record, which adds an "id:kind:t" line to
 * one static list; Take returns that list and empties it. A test therefore has to Take just before
 * the step it checks, or earlier firings show up in the result. The loaded document and its
 * constants are shared too, so EffectDocumentText frees and resets them when it goes out of scope.
 * Later tests need no fixture: they load small documents or build effects in code.
 */
#include "EffectTestSupport.h"
#include "game/effects/AnimTrack.h"
#include "game/effects/EffectFunctions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace EffectTest;

namespace {

// Timer "main" becomes index 0 and "other" index 1. Control 3 has no active attribute and so
// starts inactive, while both "true" and "1" switch a control on.
const char* const kDocument = R"(<effects>
  <constants>
    <const name="Match3PosX" val="300.5"/>
    <const name="NotAConstant" val="1"/>
  </constants>
  <callback_params>
    <function name="AnimCtrlClipEnd">
      <param name="count" type="int"/>
      <param name="flag" type="bool"/>
      <param name="speed"/>
      <param name="absent" type="float"/>
      <param type="float"/>
    </function>
  </callback_params>
  <effect name="blink">
    <timers>
      <timer name="main" type="usual" ftime="1" direction="forward">
        <control id="1" type="point" starttime="0" function="AnimCtrlClipEnd" active="true" count="3" flag="true" speed="2.5"/>
        <control id="2" type="point" starttime="0.5" function="AnimCtrlClipEnd" active="1"/>
        <control id="3" type="point" starttime="0.25" function="AnimCtrlClipEnd"/>
      </timer>
      <timer name="other" type="cycle" ftime="0.5" direction="forward">
        <control id="9" type="point" starttime="0" function="AnimCtrlClipEnd" active="true"/>
      </timer>
    </timers>
    <messages>
      <message name="onshow" command="start" timer_id="main"/>
      <message name="onhide" command="stop" timer_id="main"/>
      <message name="hold" command="pause" timer_id="main"/>
      <message name="go" command="resume" timer_id="main"/>
      <message name="both" command="start" timer_id="other"/>
      <message name="both" command="start" timer_id="main"/>
      <message name="both" command="pause" timer_id="main"/>
      <message name="ping" command="call" timer_id="AnimCtrlClipEnd"/>
      <message name="bad" command="jump" timer_id="main"/>
      <message name="bad" command="start" timer_id="nosuchtimer"/>
      <message name="bad" command="call" timer_id="NoSuchFunction"/>
    </messages>
  </effect>
  <effect name="empty"/>
</effects>)";

// Members are built in order, so log is already listening when document loads and catches its
// warnings. They die in reverse: the effect goes before the document it was made from.
class KtEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        effect = CreateEffect("blink");
        ASSERT_TRUE(effect);
        // Only the function of each control changes; its params and active state stay as loaded,
        // which the parameter and activation tests rely on.
        RecordAllControls(*effect);
        Take();
    }

    LogCapture log;
    EffectDocumentText document{kDocument};
    std::unique_ptr<KtEffect> effect;
};

} // namespace

TEST_F(KtEffectTest, StartFiresTheTimeZeroPointAtOnceAndAgainOnTheFirstStep)
{
    EXPECT_TRUE(effect->SendMessage("onshow"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"1:1:0"}));
    // The step from 0 to 0.25 includes its start, hence the second firing at 0. Control 3 lies at
    // 0.25 but is inactive, so it is missing from the list.
    effect->Update(0.25f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"1:1:0"}));
    // A second start rewinds and fires it again.
    EXPECT_TRUE(effect->SendMessage("onshow"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"1:1:0"}));
    EXPECT_EQ(effect->GetTimer(0)->mTime, 0.0);
}

TEST_F(KtEffectTest, StopRewindsPauseKeepsResumeContinues)
{
    KtTimer* timer = effect->GetTimer(0);
    effect->SendMessage("onshow");
    // The times are exact binary fractions, so they can be compared with EXPECT_EQ without a
    // tolerance.
    effect->Update(0.375f);
    effect->SendMessage("hold");
    EXPECT_FALSE(timer->IsRunning());
    effect->Update(0.25f);
    EXPECT_EQ(timer->mTime, 0.375);
    Take();
    effect->SendMessage("go");
    // The paused step was not counted, so this one runs from 0.375 to 0.625 and passes control 2.
    // The reported t is the point's own time, 0.5, not the timer's 0.625.
    effect->Update(0.25f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"2:1:0.5"}));
    effect->SendMessage("onhide");
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(timer->mTime, 0.0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(KtEffectTest, EntriesOfOneNameRunInDocumentOrder)
{
    // start other, start main, pause main: only the cycle runs on.
    EXPECT_TRUE(effect->SendMessage("both"));
    // A lone start would also give "1:1:0", but the pause in the same message keeps main's point
    // at 0 from firing.
    EXPECT_EQ(Take(), (std::vector<std::string>{"9:1:0"}));
    EXPECT_TRUE(effect->GetTimer(1)->IsRunning());
    EXPECT_FALSE(effect->GetTimer(0)->IsRunning());

    EXPECT_TRUE(effect->IsMessageActive("both"));
    effect->SetMessageActive("both", false);
    EXPECT_FALSE(effect->IsMessageActive("both"));
    // An unknown name gives the same answer as a switched-off message; HasMessage tells whether
    // the name exists.
    EXPECT_FALSE(effect->IsMessageActive("nosuchmessage"));
    effect->SendMessage("onhide");
    Take();
    EXPECT_TRUE(effect->SendMessage("both")) << "inactive entries still count as the message";
    EXPECT_FALSE(effect->GetTimer(0)->IsRunning());
}

TEST_F(KtEffectTest, CallOfAControlFunctionDoesNothing)
{
    // The clip functions expect a control's event; handed the effect they leave the flag alone.
    bool flag = false;
    // The slot holds the address of the local, so a write by the function would show in flag. The
    // message reaches the real AnimCtrlClipEnd, since Record replaced only the functions of timer
    // controls.
    effect->SetParam(EffectValueSlot::kClipEventFlag, &flag);
    EXPECT_TRUE(effect->SendMessage("ping"));
    EXPECT_FALSE(flag);
}

TEST_F(KtEffectTest, BadEntriesWarnOnceAndDoNothing)
{
    // Counted before anything is sent, so these warnings come from loading the document and
    // creating the effect.
    EXPECT_EQ(log.Count("WARNING: "), 3) << ::testing::PrintToString(log.lines);
    // A name whose entries have no effect still counts as a message and gives true; only an
    // undefined name gives false.
    EXPECT_TRUE(effect->SendMessage("bad"));
    EXPECT_FALSE(effect->GetTimer(0)->IsRunning());
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(effect->SendMessage("undefined"));
    EXPECT_FALSE(effect->HasMessage("undefined"));
}

TEST_F(KtEffectTest, InactiveControlNeverFiresUntilActivated)
{
    effect->SendMessage("onshow");
    effect->Update(0.25f);
    Take();
    effect->SendMessage("onshow");
    // The 3 is the control's id, not its index, which would be 2.
    ASSERT_TRUE(effect->GetTimer(0)->SetControlActive(3, true));
    Take();
    effect->Update(0.25f);
    // A point exactly at the end of a step fires in that step.
    EXPECT_EQ(Take(), (std::vector<std::string>{"1:1:0", "3:1:0.25"}));
}

TEST_F(KtEffectTest, ParametersAreTypedAndConvertedOnRead)
{
    const KtCallBackParams* params = effect->GetTimer(0)->GetControls()[0].params;
    ASSERT_NE(params, nullptr);
    float value = -1.0f;
    EXPECT_TRUE(params->GetFloat("count", value, 0.0f));
    EXPECT_EQ(value, 3.0f);
    EXPECT_TRUE(params->GetFloat("flag", value, 0.0f));
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(params->GetFloat("speed", value, 0.0f));
    EXPECT_EQ(value, 2.5f);
    // On failure the default is still written to value, here 7 over the earlier 2.5.
    EXPECT_FALSE(params->GetFloat("absent", value, 7.0f));
    EXPECT_EQ(value, 7.0f);
    int count = 0;
    EXPECT_TRUE(params->GetInt("speed", count, 0));
    // Reading 2.5 as an int drops the fraction.
    EXPECT_EQ(count, 2);
    // Five parameters are declared, but "absent" has no value on the control and the nameless one
    // adds nothing.
    EXPECT_EQ(params->Size(), 3u);
    // A control whose declared parameters are all absent has no set.
    EXPECT_EQ(effect->GetTimer(0)->GetControls()[1].params, nullptr);
}

TEST_F(KtEffectTest, DocumentConstantsAndLookups)
{
    EXPECT_EQ(Match3PosX, 300.5f);
    // The document does not set this constant, so it keeps its default.
    EXPECT_EQ(CareerAchievY, 353.0f);
    EXPECT_EQ(CreateEffect("nosuch"), nullptr);
    auto empty = CreateEffect("empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetTimerCount(), 0u);
    EXPECT_FALSE(empty->SendMessage("onshow"));
}

TEST(EffectDocument, MissingOrMalformedDocumentGivesNoEffects)
{
    for (const std::string text : {"", "<effects><effect name='a'>", "<other/>"}) {
        LogCapture log;
        EffectDocumentText document(text);
        EXPECT_EQ(CreateEffect("a"), nullptr);
        // Counted after CreateEffect, so looking up an effect without a document adds no second
        // error.
        EXPECT_EQ(log.Count("ERROR: "), 1) << text;
        EXPECT_EQ(Match3PosX, 512.0f);
    }
    // Created after the loop because each LogCapture clears the capture when it is destroyed,
    // which would cut off an outer one.
    LogCapture log;
    LoadEffectFile("no/such/effect.xml");
    EXPECT_EQ(log.Count("ERROR: "), 1);
    EXPECT_EQ(CreateEffect("a"), nullptr);
}

TEST(EffectDocument, ReloadingConstantsKeepsTheDocument)
{
    EffectDocumentText document(R"(<effects><constants><const name="Match3PosX" val="300.5"/></constants>
        <effect name="a"/></effects>)");
    ASSERT_EQ(Match3PosX, 300.5f);
    const std::string path = ::testing::TempDir() + "reloaded_effect.xml";
    {
        // The inner scope closes the stream, so the text is on disk before it is read back.
        std::ofstream file(path);
        file << R"(<effects><constants><const name="Match3PosX" val="7"/><const name="Unknown" val="9"/>
            <const name="CareerAchievY" val="11"/></constants></effects>)";
    }
    LoadEffectConstants(path);
    EXPECT_EQ(Match3PosX, 7.0f);
    EXPECT_EQ(CareerAchievY, 11.0f);
    // The kept document still makes its effects; the reload has no effects of its own.
    EXPECT_NE(CreateEffect("a"), nullptr);

    // A missing document changes nothing.
    LoadEffectConstants(path + ".missing");
    EXPECT_EQ(Match3PosX, 7.0f);
    std::remove(path.c_str());
}

TEST(EffectDocument, NegativeLengthOtherThanEndlessWarnsAndIsEndless)
{
    LogCapture log;
    EffectDocumentText document(R"(<effects><effect name="e"><timers>
        <timer name="a" type="usual" ftime="-3" direction="forward"/>
        <timer name="b" type="usual" ftime="-1" direction="sideways"/>
        <timer name="c" type="sometimes" ftime="1" direction="backward"/>
        </timers></effect></effects>)");
    auto effect = CreateEffect("e");
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->GetTimer(0)->IsEndless());
    EXPECT_EQ(effect->GetTimer(1)->GetDirection(), 0);
    EXPECT_EQ(effect->GetTimer(2)->GetType(), 0);
    // A backward timer starts at its end, here its length of 1.
    EXPECT_EQ(effect->GetTimer(2)->mTime, 1.0);
    // One each for the length -3, the direction and the type. The length -1 is the regular way to
    // say endless and adds none.
    EXPECT_EQ(log.Count("WARNING: "), 3) << ::testing::PrintToString(log.lines);
}

TEST(KtEffect, ValueSlotsKeepTheirType)
{
    KtEffect effect("e");
    int frame = 4;
    EffectPoint offset{1, 2};
    effect.SetParam(1, &frame);
    effect.SetParam(3, &offset);
    EXPECT_EQ(effect.GetParam<int>(1), &frame);
    EXPECT_EQ(effect.GetParam<float>(1), nullptr);
    EXPECT_EQ(effect.GetParam<bool>(3), nullptr);
    EXPECT_EQ(effect.GetParam<EffectPoint>(3), &offset);
    effect.SetParam<KtAnimTrack>(2, nullptr);
    // A stored null still fills the slot. GetParam also gives null for a wrong type, so only
    // HasParam can tell these apart.
    EXPECT_TRUE(effect.HasParam(2));
    EXPECT_EQ(effect.GetParam<KtAnimTrack>(2), nullptr);
    effect.RemoveParam(1);
    EXPECT_FALSE(effect.HasParam(1));
}

TEST(KtEffect, AddEffectTimersBuildsTimersInCode)
{
    KtEffect effect("e");
    TimerControl noFunction = Range(0, 0, 1, false);
    // Drops kControlFunctionValid while function still points at Record. The timer then has to
    // store a null function, as checked below.
    noFunction.kind = kControlRange;
    EffectTimerEntry entry;
    entry.index = 1;
    entry.state.flags = TimerState::kLengthValid | TimerState::kDirectionValid | TimerState::kTypeValid;
    entry.state.direction = KtTimer::kForward;
    entry.state.type = KtTimer::kUsual;
    // One list of controls per timer entry, in the same order as the entries.
    const std::vector<TimerControl> controls[] = {{noFunction, Point(1, 0, false)}};
    AddEffectTimers(effect, 1, &entry, controls);
    KtTimer* timer = effect.GetTimer(1);
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->IsRunning());
    ASSERT_EQ(timer->GetControls().size(), 2u);
    EXPECT_EQ(timer->GetControls()[0].function, nullptr);
    // Index 1 is taken, so adding it again is refused.
    EXPECT_FALSE(effect.AddTimer(1));
}

TEST(EffectFunctions, ClipControlsFollowTheClip)
{
    KtEffect effect("e");
    int frame = 0;
    bool flag = false;
    KtAnimTrack track;
    track.frameCount = 10;
    track.rate = 10;
    effect.SetParam(EffectValueSlot::kFrameIndex, &frame);
    effect.SetParam(EffectValueSlot::kClipTrack, &track);
    effect.SetParam(EffectValueSlot::kClipEventFlag, &flag);
    struct Case
    {
        EffectFunction function;
        float t;
        int frame;
        bool flag;
    };
    // With 10 frames the last index is 9. Progress 0.5 gives 4, as 0.5 * 9 = 4.5 loses its
    // fraction, and progress outside 0 to 1 stops at frame 0 or 9. AnimCtrlSeekDone gives 0.5 * 10
    // = 5 and holds 3.0 at 9. AnimCtrlClipEnd raises the flag and leaves the frame alone.
    const Case cases[] = {
        {AnimCtrlFrameByProgress, 0.5f, 4, false}, {AnimCtrlFrameByProgress, 1.0f, 9, false},
        {AnimCtrlFrameByProgress, 1.5f, 9, false}, {AnimCtrlFrameByProgress, -2.0f, 0, false},
        {AnimCtrlSeekDone, 0.5f, 5, true},         {AnimCtrlSeekDone, 3.0f, 9, true},
        {AnimCtrlClipEnd, 0.5f, 0, true},
    };
    for (const Case& c : cases) {
        frame = 0;
        flag = false;
        EffectControlContext context;
        context.effect = &effect;
        context.t = c.t;
        c.function(EffectCall::ForControl(context));
        EXPECT_EQ(frame, c.frame) << c.t;
        EXPECT_EQ(flag, c.flag) << c.t;
        // Called with the effect in place of a control, they do nothing.
        frame = 0;
        flag = false;
        c.function(EffectCall::ForEffect(effect));
        EXPECT_EQ(frame, 0);
        EXPECT_FALSE(flag);
    }
    EXPECT_EQ(FindEffectFunction("AnimCtrlSeekDone"), AnimCtrlSeekDone);
    // Function names are matched with their case.
    EXPECT_EQ(FindEffectFunction("animctrlseekdone"), nullptr);
}
