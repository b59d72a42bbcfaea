// The customer flow on small "events_queue" documents: career order and delivery, survival
// generation with a seeded generator, stage targets, bad weights, unknown skins, and who owns
// the arrival records.
#include "game/board/ClientFlow.h"

#include "game/floor/ClientParams.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"
#include "game/shell/XmlStrictNumbers.h"
#include "tests/game/board/BoardXml.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using BoardTest::Parse;

// Every log line while it lives.
struct FlowLogLines
{
    FlowLogLines()
    {
        SetLogCapture([this](const std::string& line) {
            if (line.rfind("Event_rand", 0) != 0)
                lines.push_back(line);
        });
    }
    ~FlowLogLines() { SetLogCapture(nullptr); }
    std::vector<std::string> lines;
};

// Moves the flow clock to a time by frames of 10 ms.
void RunClock(ClientFlow& flow, float until)
{
    frameTime = 0.01f;
    while (flow.GetClock() < until)
        flow.AdvanceClock();
}

std::string Describe(const ClientEvent& event)
{
    std::string text = event.type;
    for (const std::string& person : event.persons)
        if (!person.empty())
            text += " " + person;
    char time[32];
    std::snprintf(time, sizeof time, " @%.2f", double(event.time));
    text += time;
    for (const std::string& order : event.orders)
        text += " " + order;
    return event.vip ? text + " vip" : text;
}

const char* const kCareer = R"(<level><events_queue>
  <time_point time="5" type="client" person1="kid1"><param name="0305"/><param name="0600"/></time_point>
  <time_point time="3" type="client" person1="biz1" isVip="1"><param name="0807"/></time_point>
  <time_point time="1" type="robot" person1="kid1"/>
  <time_point time="2" type="family" person1="gran1" person2="kid1"><param name="0706"/></time_point>
  <time_point type="client" person1="kid2"/>
  <time_point time="9" type="client" person1="biz2"/>
  <time_point time="9" type="family" person1="kid2"/>
</events_queue></level>)";

TEST(ClientFlow, CareerQueuesKeepDocumentOrder)
{
    auto document = Parse(kCareer);
    ClientFlow flow;
    flow.SetMode(ClientFlow::kCareer);
    flow.Load(document->child("level"));
    flow.Rewind();
    // The unknown type is dropped; missing numbers read 0; orders have their larger half first.
    ASSERT_EQ(flow.GetQueueSize(0), 4);
    ASSERT_EQ(flow.GetQueueSize(1), 2);
    EXPECT_EQ(Describe(*flow.GetQueue(0)[0]), "client kid1 @5.00 0503 0600");
    EXPECT_EQ(Describe(*flow.GetQueue(0)[1]), "client biz1 @3.00 0807 vip");
    EXPECT_EQ(Describe(*flow.GetQueue(0)[2]), "client kid2 @0.00");
    EXPECT_EQ(Describe(*flow.GetQueue(1)[0]), "family gran1 kid1 @2.00 0706");

    struct Step
    {
        float clock;
        bool pop0; // place the due arrival of queue 0
        const char* due0;
        const char* due1;
    };
    // The 3-second arrival waits behind the 5-second one; a due arrival that is not placed
    // blocks only its own queue.
    const Step steps[] = {
        {1.0f, false, nullptr, nullptr}, {2.0f, false, nullptr, "gran1"}, {4.0f, false, nullptr, "gran1"},
        {5.0f, false, "kid1", "gran1"},  {5.0f, true, "biz1", "gran1"},   {5.0f, true, "kid2", "gran1"},
        {5.0f, true, nullptr, "gran1"},  {9.0f, false, "biz2", "gran1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.clock) + (step.pop0 ? " pop" : ""));
        RunClock(flow, step.clock);
        if (step.pop0)
            flow.PopEvent(0);
        ClientEvent* due0 = flow.PeekDueEvent(0);
        ClientEvent* due1 = flow.PeekDueEvent(1);
        EXPECT_EQ(due0 ? due0->persons[0] : "", step.due0 ? step.due0 : "");
        EXPECT_EQ(due1 ? due1->persons[0] : "", step.due1 ? step.due1 : "");
    }
    // 3 of 4 standing and none of 2 seated arrivals placed.
    EXPECT_FLOAT_EQ(flow.GetSpawnedFraction(), 0.5f);
    flow.PopEvent(1);
    EXPECT_FLOAT_EQ(flow.GetSpawnedFraction(), 4.0f / 6.0f);
    flow.PopEvent(0);
    flow.PopEvent(1);
    EXPECT_TRUE(flow.AllQueuesDone());
    // Popping a done queue changes nothing.
    flow.PopEvent(0);
    EXPECT_FLOAT_EQ(flow.GetSpawnedFraction(), 1.0f);

    // Rewind restarts the schedule with the same records.
    flow.Rewind();
    EXPECT_FALSE(flow.AllQueuesDone());
    EXPECT_FLOAT_EQ(flow.GetSpawnedFraction(), 0.0f);
    EXPECT_EQ(Describe(*flow.GetQueue(0)[0]), "client kid1 @5.00 0503 0600");
}

TEST(ClientFlow, SpawnedFractionCountsOnlyQueuesWithArrivals)
{
    auto document = Parse(R"(<level><events_queue>
      <time_point type="client"/><time_point type="client"/></events_queue></level>)");
    ClientFlow flow;
    flow.Load(document->child("level"));
    EXPECT_FLOAT_EQ(flow.GetSpawnedFraction(), 0.0f);
    flow.PopEvent(0);
    EXPECT_FLOAT_EQ(flow.GetSpawnedFraction(), 0.5f);
    // Without "events_queue" both queues are done at once.
    auto empty = Parse("<level/>");
    ClientFlow none;
    none.Load(empty->child("level"));
    EXPECT_TRUE(none.AllQueuesDone());
    EXPECT_FLOAT_EQ(none.GetSpawnedFraction(), 0.0f);
}

TEST(ClientFlow, ClockStandsStillWhileTheTutorialHoldsAllInput)
{
    ClientFlow flow;
    frameTime = 0.01f;
    bool holding = false;
    GameClock::SetEventGate([&](int key) { return !(holding && key == kTutorialKeyAllInput); });
    for (int i = 0; i < 100; ++i) {
        holding = i >= 30 && i < 80;
        flow.AdvanceClock();
    }
    GameClock::SetEventGate({});
    EXPECT_NEAR(flow.GetClock(), 0.5f, 1e-4f);
}

// The customer table for the skin checks.
struct ClientTable
{
    ClientTable()
    {
        auto cfg = Parse(R"(<root><clients patience_g_level="60">
          <client name="kid1"/><client name="gran1"/><client name="biz1"/></clients></root>)");
        LoadClientsConfig(cfg->child("root"));
    }
    ~ClientTable() { UnloadClientTable(); }
};

std::vector<std::string> FaultTexts(const XmlStrictNumbers& strict)
{
    std::vector<std::string> texts;
    for (const XmlStrictNumbers::Fault& fault : strict.Faults())
        texts.push_back(fault.text);
    return texts;
}

TEST(ClientFlow, ArrivalsAndTemplatesWithUnknownSkinsAreLeftOut)
{
    ClientTable table;
    FlowLogLines log;
    auto document = Parse(R"(<level><events_queue>
      <time_point time="1" type="client" person1="kid1"/>
      <time_point time="2" type="client" person1="ghost"/>
      <time_point time="3" type="family" person1="gran1" person2="nobody"/>
      <time_point time="4" type="family" person1="gran1" person2="kid1"/>
    </events_queue></level>)");
    ClientFlow flow;
    flow.SetSkinCheck([](const std::string& skin) { return FindClientParams(skin) != nullptr; });
    {
        // Inside a level's strict reading too the arrival is only left out: the day plays.
        XmlStrictNumbers strict;
        flow.Load(document->child("level"));
        EXPECT_EQ(FaultTexts(strict), std::vector<std::string>{});
    }
    ASSERT_EQ(flow.GetQueueSize(0), 1);
    ASSERT_EQ(flow.GetQueueSize(1), 1);
    EXPECT_EQ(flow.GetQueue(1)[0]->persons[1], "kid1");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ERROR: Undefined client skin name: 'ghost'",
                                                   "ERROR: Undefined client skin name: 'nobody'"}));

    log.lines.clear();
    auto survival = Parse(R"(<level><events_queue><stages><stage points="50">
      <time_point_template type="client" person1="ghost" prob="5" time_min="1" time_max="1"/>
      <time_point_template type="client" person1="biz1" prob="1" time_min="1" time_max="1"/>
      <time_point_template type="family" prob="1"/>
    </stage></stages></events_queue></level>)");
    ClientFlow generated;
    generated.SetSkinCheck([](const std::string& skin) { return FindClientParams(skin) != nullptr; });
    generated.SetMode(ClientFlow::kSurvival);
    {
        XmlStrictNumbers strict;
        generated.Load(survival->child("level"));
        EXPECT_EQ(FaultTexts(strict), std::vector<std::string>{});
    }
    // The template without "person1" stays, with its warning; the unknown skin's goes.
    ASSERT_EQ(generated.GetStages().size(), 1u);
    EXPECT_EQ(generated.GetStages()[0].templates[0].size(), 1u);
    EXPECT_EQ(generated.GetStages()[0].templates[1].size(), 1u);
    EXPECT_FLOAT_EQ(generated.GetStages()[0].sums[0], 1.0f);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ERROR: Undefined client skin name: 'ghost'",
                                                   "WARNING: Client skin not defined!"}));
    ASSERT_EQ(generated.GetQueueSize(0), 1);
    EXPECT_EQ(generated.GetQueue(0)[0]->persons[0], "biz1");
}

const char* const kSurvival = R"(<level><events_queue>
  <templates>
    <order_template name="one">
      <stand prob="1"><order_list prob="1"><order name="0600" prob="1"/><order name="0305" prob="1"/></order_list></stand>
    </order_template>
    <order_template name="many">
      <stand prob="1">
        <order_list prob="1"><order name="0700" prob="1"/></order_list>
        <order_list prob="0.5"><order name="0800" prob="1"/></order_list>
      </stand>
      <sit prob="1"><order_list prob="1"><order name="0400" prob="1"/></order_list></sit>
    </order_template>
  </templates>
  <stages>
    <stage points="100">
      <time_point_template type="client" person1="kid1" prob="2" time_min="1" time_max="3" order_template="one"/>
      <time_point_template type="client" person1="biz1" prob="1" time_min="2" time_max="4" order_template="many"/>
      <time_point_template type="family" person1="gran1" person2="kid1" prob="1" time_min="5" time_max="6" order_template="none"/>
    </stage>
    <stage points="250">
      <time_point_template type="vip" person1="biz1" prob="1" time_min="1" time_max="1" order_template="many"/>
    </stage>
  </stages>
</events_queue></level>)";

// Generates n arrivals of each queue the way the board places them: the due arrival is taken
// and the queue generates the next one.
std::vector<std::string> Generate(ClientFlow& flow, int n)
{
    std::vector<std::string> events;
    for (int i = 0; i < n; ++i) {
        for (int queue = 0; queue < 2; ++queue) {
            if (flow.GetQueueSize(queue) != 1) {
                ADD_FAILURE() << "queue " << queue << " holds " << flow.GetQueueSize(queue);
                return events;
            }
            events.push_back(Describe(*flow.GetQueue(queue)[0]));
            flow.PopEvent(queue);
        }
    }
    return events;
}

// In a level's strict reading a number written whole keeps its value, whatever it is: any VIP
// flag but 0 is a VIP, a time or a stage's points below 0 are read as given, and an order is
// kept as it is written (larger half first), whether or not the cafe makes it.
TEST(ClientFlow, AStrictReadingKeepsEveryValueWrittenWhole)
{
    auto document = Parse(R"(<level><events_queue>
      <time_point time="-3" type="client" isVip="2"><param name="0599"/></time_point>
      <time_point time="0" type="client" isVip="-1"/>
      <time_point time="4.5" type="client" isVip="0"/>
      <stages><stage points="0"/><stage points="-10"/></stages>
    </events_queue></level>)");
    ClientFlow career;
    ClientFlow survival;
    survival.SetMode(ClientFlow::kSurvival);
    XmlStrictNumbers strict;
    career.Load(document->child("level"));
    survival.Load(document->child("level"));
    EXPECT_EQ(FaultTexts(strict), std::vector<std::string>{});
    ASSERT_EQ(career.GetQueueSize(0), 3);
    EXPECT_EQ(Describe(*career.GetQueue(0)[0]), "client @-3.00 9905 vip");
    EXPECT_EQ(Describe(*career.GetQueue(0)[1]), "client @0.00 vip");
    EXPECT_EQ(Describe(*career.GetQueue(0)[2]), "client @4.50");
    ASSERT_EQ(survival.GetStages().size(), 2u);
    EXPECT_EQ(survival.GetStages()[0].points, 0);
    EXPECT_EQ(survival.GetStages()[1].points, -10);
}

TEST(ClientFlow, SurvivalRunsReplayFromTheTimeSeed)
{
    std::vector<std::string> runs[2];
    for (std::vector<std::string>& run : runs) {
        SetTimeSeed(1);
        auto document = Parse(kSurvival);
        ClientFlow flow;
        flow.SetMode(ClientFlow::kSurvival);
        flow.Load(document->child("level"));
        run = Generate(flow, 4);
    }
    EXPECT_EQ(runs[0], runs[1]);
    // The arrivals of seed 1: queue 0 from the "client" templates with their orders (the
    // "many" template's second list and sit section come and go with the draws), queue 1 the
    // family without orders (its order template does not exist).
    EXPECT_EQ(runs[0], (std::vector<std::string>{
                           "client kid1 @2.62 0600",
                           "family gran1 kid1 @5.82",
                           "client biz1 @2.35 0700 0800 0400",
                           "family gran1 kid1 @5.15",
                           "client kid1 @2.98 0600",
                           "family gran1 kid1 @5.38",
                           "client kid1 @2.14 0600",
                           "family gran1 kid1 @5.45",
                       }));
}

TEST(ClientFlow, SurvivalTargetsAndStages)
{
    SetTimeSeed(7);
    auto document = Parse(kSurvival);
    ClientFlow flow;
    flow.SetMode(ClientFlow::kSurvival);
    flow.Load(document->child("level"));
    flow.Rewind();
    const int targets[] = {100, 250, 400, 550, 700};
    for (int target : targets) {
        EXPECT_EQ(flow.GetTarget(), target);
        flow.NextTarget();
    }
    // The second stage generates from its own templates: every type but "family" joins queue 0.
    flow.PopEvent(0);
    ASSERT_EQ(flow.GetQueueSize(0), 1);
    EXPECT_EQ(flow.GetQueue(0)[0]->type, "vip");
    // Its queue 1 has no template: the draw queues nothing, and the queue is done.
    flow.PopEvent(1);
    EXPECT_EQ(flow.GetQueueSize(1), 0);
    EXPECT_TRUE(flow.IsQueueDone(1));
    // Rewind goes back to the first stage but keeps the targets.
    flow.Rewind();
    EXPECT_EQ(flow.GetCurrentStage(), 0u);
    EXPECT_EQ(flow.GetTarget(), 850);

    // Targets past the int range stop at its end instead of wrapping.
    auto huge = Parse(R"(<level><events_queue><stages><stage points="2000000000"/>
      <stage points="2100000000"/></stages></events_queue></level>)");
    ClientFlow rich;
    rich.SetMode(ClientFlow::kSurvival);
    rich.Load(huge->child("level"));
    const int hugeTargets[] = {2000000000, 2100000000, 2147483647, 2147483647};
    for (int target : hugeTargets) {
        EXPECT_EQ(rich.GetTarget(), target);
        rich.NextTarget();
    }
}

TEST(ClientFlow, StageWeightsDecideWhichQueueIsDrawn)
{
    struct Case
    {
        const char* name;
        const char* weights; // prob of the client template, then of the family template
        int drawn[2];        // how often each queue was drawn in 400 draws
        bool approx;
    };
    const Case cases[] = {
        {"3 and 0", R"(prob="3")", {400, 0}, false},
        {"0 and 0", R"(prob="0")", {0, 400}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTimeSeed(3);
        auto document = Parse(std::string(R"(<level><events_queue><stages><stage points="10">
          <time_point_template type="client" person1="kid1" )") +
                              c.weights + R"( time_min="1" time_max="2"/>
          <time_point_template type="family" person1="kid1" prob="0"/>
        </stage></stages></events_queue></level>)");
        ClientFlow flow;
        flow.SetMode(ClientFlow::kSurvival);
        flow.Load(document->child("level"));
        int drawn[2] = {0, 0};
        for (int i = 0; i < 400; ++i)
            flow.DrawRandomEvent(1, [&](int queue) { ++drawn[queue]; });
        // A draw of exactly the total (1 in 32768) would fall through to queue 1.
        EXPECT_EQ(drawn[0], c.drawn[0]);
        EXPECT_EQ(drawn[1], c.drawn[1]);
    }
}

TEST(ClientFlow, NegativeWeightsCountAsZeroAndEmptyDrawsQueueNothing)
{
    FlowLogLines log;
    SetTimeSeed(5);
    auto document = Parse(R"(<level><events_queue>
      <templates><order_template name="t"><stand prob="-1"><order_list prob="1">
        <order name="0600" prob="-2"/><order name="0700" prob="1"/></order_list></stand></order_template></templates>
      <stages><stage points="10">
        <time_point_template type="client" person1="kid1" prob="-4" time_min="1" time_max="1"/>
        <time_point_template type="family" person1="kid1" prob="1" time_min="1" time_max="1" order_template="t"/>
      </stage></stages></events_queue></level>)");
    ClientFlow flow;
    flow.SetMode(ClientFlow::kSurvival);
    flow.Load(document->child("level"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "WARNING: Negative weight -1 of \"stand\" counts as 0",
                             "WARNING: Negative weight -2 of \"order\" counts as 0",
                             "WARNING: Negative weight -4 of \"time_point_template\" counts as 0"}));
    const StageTemplate& stage = flow.GetStages()[0];
    EXPECT_FLOAT_EQ(stage.sums[0], 0.0f);
    EXPECT_FLOAT_EQ(stage.total, 1.0f);
    // Queue 0 picks no template: nothing is queued, and the record waits in the pool.
    EXPECT_EQ(flow.GetQueueSize(0), 0);
    EXPECT_TRUE(flow.IsQueueDone(0));
    ASSERT_EQ(flow.GetQueueSize(1), 1);
    // The weight-0 option is never chosen.
    EXPECT_EQ(flow.GetQueue(1)[0]->orders, (std::vector<std::string>{"0700"}));
    const size_t owned = flow.GetOwnedCount();
    for (int i = 0; i < 50; ++i)
        flow.PopEvent(0);
    EXPECT_EQ(flow.GetOwnedCount(), owned);
}

TEST(ClientFlow, RecordsHeldByCustomersOutliveRewindAndClear)
{
    SetTimeSeed(2);
    auto survival = Parse(kSurvival);
    ClientFlow flow;
    flow.SetMode(ClientFlow::kSurvival);
    flow.Load(survival->child("level"));
    ClientEvent* taken = flow.GetQueue(0)[0];
    taken->AddRef();
    flow.PopEvent(0);
    // The customer's record left the queue; it is still the same arrival.
    EXPECT_NE(flow.GetQueue(0)[0], taken);
    EXPECT_FALSE(taken->persons[0].empty());
    EXPECT_EQ(flow.GetPoolSize(), 0u);
    flow.Rewind();
    EXPECT_FALSE(taken->persons[0].empty());
    // Released, it is reset and pooled, and the next generation takes it.
    taken->Release();
    EXPECT_EQ(flow.GetPoolSize(), 1u);
    EXPECT_TRUE(taken->persons[0].empty());
    flow.PopEvent(0);
    EXPECT_EQ(flow.GetQueue(0)[0], taken);
    EXPECT_EQ(flow.GetPoolSize(), 1u);

    // Career records stay in their queues when their customer lets go, for a restart.
    auto career = Parse(kCareer);
    ClientFlow schedule;
    schedule.Load(career->child("level"));
    ClientEvent* first = schedule.GetQueue(0)[0];
    first->AddRef();
    schedule.PopEvent(0);
    first->Release();
    EXPECT_EQ(schedule.GetPoolSize(), 0u);
    EXPECT_EQ(first->persons[0], "kid1");
    schedule.Rewind();
    EXPECT_EQ(schedule.PeekDueEvent(0), nullptr);
    EXPECT_EQ(schedule.GetQueue(0)[0], first);

    // A record still held when the level is cleared is left to its holder.
    first->AddRef();
    schedule.Clear();
    EXPECT_EQ(schedule.GetOwnedCount(), 0u);
    EXPECT_EQ(first->persons[0], "kid1");
    first->Release(); // deletes it (ASan checks)
}

} // namespace
