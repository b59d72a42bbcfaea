// The level's rules in one 10 ms step of the first level's tutorial, at the rush (rule 35, the
// first rule with an alternative): the game clock, the rush counter and the tutorial director
// advance, an event nobody waits for is reported, and the questions the floor asks in a step
// are answered (each cook three keys, each customer one, the clock and the customer flow the
// all-input key, the click's item). The budget: 0.5 % of the step.
#include "game/board/RushCounter.h"
#include "game/board/TutorialDirector.h"
#include "game/board/TutorialScripts.h"
#include "game/shell/GameClock.h"

#include <benchmark/benchmark.h>

namespace {

void LevelRulesOurs(benchmark::State& state)
{
    GameClock::Reset();
    frameTime = 0.01f;
    TutorialDirector director;
    RushCounter rush(RushCounter::Hooks{[] {}, [&director](int key) { director.FireEvent(key); }});
    director.Start(MainTutorialScript());
    // The events that lead to the rush.
    for (int key : {1, 2, 4})
        director.FireEvent(key);
    for (int i = 0; i < 60; ++i) {
        GameClock::Advance();
        director.Update(frameTime);
    }
    for (int key : {2, 2, 2, 8, 2, 2, 3, 11, 10, 10, 1, 4})
        director.FireEvent(key);
    for (int i = 0; i < 60; ++i) {
        GameClock::Advance();
        director.Update(frameTime);
    }
    for (int key : {10, 10, 2, 11, 11})
        director.FireEvent(key);
    for (int arrival = 0; arrival < 5; ++arrival) {
        director.FireEvent(TutorialEventKey::ClientArrived);
        for (int i = 0; i < 60; ++i) {
            GameClock::Advance();
            director.Update(frameTime);
        }
    }
    director.FireEvent(TutorialEventKey::HintButton);
    director.FireEvent(TutorialEventKey::ClickHanded);
    if (director.GetRuleIndex() != 35)
        state.SkipWithError("the script did not reach the rush");
    for (auto _ : state) {
        GameClock::Advance();
        rush.ClearTimer();
        rush.Update(frameTime);
        director.Update(frameTime);
        director.FireEvent(TutorialEventKey::WorkFinished);
        int allowed = 0;
        for (int worker = 0; worker < 3; ++worker)
            for (int key : {2, 3, 4})
                allowed += director.IsEventAllowed(key);
        for (int client = 0; client < 5; ++client)
            allowed += director.IsEventAllowed(TutorialEventKey::ClientArrived);
        allowed += director.IsEventAllowed(TutorialEventKey::AllInput);
        allowed += director.IsEventAllowed(TutorialEventKey::AllInput);
        allowed += director.IsItemAllowed("client_place02");
        benchmark::DoNotOptimize(allowed);
    }
    frameTime = 0.0f;
    GameClock::Reset();
}

} // namespace

BENCHMARK(LevelRulesOurs)->Name("LevelRules/ours")->Unit(benchmark::kNanosecond);
