// The tutorial's rule engine on tiny scripts, its curtain and skip, the first level's script
// walked with scripted events (its rush, the retry behind the curtain, the forced tokens), and
// the bonus lessons started by the first chains on a board.
#include "game/board/TutorialDirector.h"

#include "engine/diag/DebugSettings.h"
#include "game/board/ChainBonus.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/TutorialScripts.h"
#include "game/floor/LevelRules.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "tests/game/shell/LogLines.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using K = TutorialEventKey;
using Rule = TutorialRule;

TutorialScript Script(std::vector<TutorialRule> rules, std::vector<int> forcedTokens = {})
{
    TutorialScript script;
    script.rules = std::move(rules);
    script.forcedTokens = std::move(forcedTokens);
    return script;
}

// Records what the director asks of the HUD, the mini-game and the rush counter, and keeps the
// set of hints it left showing.
class RecordingTutorialTargets : public TutorialTargets
{
public:
    void ShowHint(const std::string& name, bool on) override
    {
        calls.push_back((on ? "show " : "hide ") + name);
        if (on)
            shown.insert(name);
        else
            shown.erase(name);
    }
    void HideAllHints() override
    {
        calls.push_back("hide all");
        shown.clear();
    }
    void ShowTutorialPanel(bool on) override { calls.push_back(on ? "panel on" : "panel off"); }
    void SetCurtainVisible(bool on) override
    {
        curtainVisible = on;
        calls.push_back(on ? "curtain on" : "curtain off");
    }
    void SetCurtainAlpha(float alpha) override { curtainAlpha = alpha; }
    void TriggerToken(int position) override { calls.push_back("token " + std::to_string(position)); }
    void AddForcedTokens() override { calls.push_back("forced tokens"); }
    void ReleaseTokens() override { calls.push_back("release"); }
    void ClearMiniGame() override { calls.push_back("clear conveyor"); }
    void ClearRushTimer() override { calls.push_back("rush timer"); }

    std::string Joined() const
    {
        std::string joined;
        for (const std::string& call : calls)
            joined += (joined.empty() ? "" : ", ") + call;
        return joined;
    }

    std::vector<std::string> calls;
    std::set<std::string> shown;
    bool curtainVisible = false;
    float curtainAlpha = -1.0f;
};

using ShellTest::LogLines;

// A director on a fresh game clock with 10 ms frames; the clock's gate asks the director.
struct DirectorFixture
{
    DirectorFixture()
    {
        GameClock::Reset();
        frameTime = 0.01f;
        director.SetTargets(&targets);
        GameClock::SetEventGate([this](int key) { return director.IsEventAllowed(key); });
    }
    ~DirectorFixture()
    {
        GameClock::SetEventGate(nullptr);
        frameTime = 0.0f;
        GameClock::Reset();
    }
    // Board updates: the clock advances, then the director's frame.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            GameClock::Advance();
            director.Update(frameTime);
        }
    }
    RecordingTutorialTargets targets;
    TutorialDirector director;
};

std::string Keys(const std::set<int>& keys)
{
    std::string text;
    for (int key : keys)
        text.append(text.empty() ? "" : " ").append(std::to_string(key));
    return text;
}

std::string Items(const std::set<std::string, std::less<>>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " ") + item;
    return text;
}

TEST(TutorialDirector, SplitStringDropsEmptyPieces)
{
    EXPECT_EQ(SplitString(";a;;b;", ';'), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitString("one", ';'), (std::vector<std::string>{"one"}));
    EXPECT_TRUE(SplitString("", ';').empty());
    EXPECT_TRUE(SplitString(";;", ';').empty());
}

// Tiny scripts driven by events ("fire N") and frames ("frames N"); after the steps the rule
// index, the blocked sets and what the targets were asked are checked.
TEST(TutorialDirector, TinyScripts)
{
    struct Step
    {
        int key;    // the event fired, or -1 for frames
        int frames; // board updates when key is -1
    };
    struct Case
    {
        const char* name;
        TutorialScript script;
        std::vector<Step> steps;
        bool running;
        int ruleIndex;
        const char* blockedKeys;
        const char* blockedItems;
        const char* calls;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a keyed rule waits for its key; others pass it by",
         Script({Rule(K::ClickHanded).Show("a"), Rule(K::ClientLeft).Hide("a")}),
         {{K::ClientLeft, 0}, {K::RushReset, 0}, {-1, 20}, {K::ClickHanded, 0}},
         true,
         1,
         "",
         "",
         "show a",
         {"ApplyRule: 0"}},
        {"the last rule ends the script and enables every token",
         Script({Rule(K::ClickHanded).Show("a"), Rule(K::ClientLeft).Hide("a")}),
         {{K::ClickHanded, 0}, {K::ClientLeft, 0}},
         false,
         2,
         "",
         "",
         "show a, hide a, release, panel off",
         {"ApplyRule: 0", "ApplyRule: 1"}},
        {"a timer rule waits for the previous rule's wait",
         Script({Rule(K::Time).Wait(0.5f), Rule(K::Time).Show("t"), Rule(K::HintButton)}),
         {{-1, 45}},
         true,
         1,
         "",
         "",
         "",
         {"ApplyRule: 0"}},
        {"a timer rule applies once the previous rule's wait has passed",
         Script({Rule(K::Time).Wait(0.5f), Rule(K::Time).Show("t"), Rule(K::HintButton)}),
         {{-1, 55}},
         true,
         2,
         "",
         "",
         "show t",
         {"ApplyRule: 0", "ApplyRule: 1"}},
        {"an alternative with next jumps there and logs (alt)",
         Script({Rule(K::ClickHanded).Show("one").Or(Rule(K::RushReset).Hide("h").BlockItems("x").Next(2)),
                 Rule(K::ClickHanded).Show("two"), Rule(K::HintButton).Show("three")}),
         {{K::RushReset, 0}},
         true,
         2,
         "",
         "x",
         "hide h",
         {"ApplyRule: 0(alt)"}},
        {"a rule's own key wins over its alternative",
         Script({Rule(K::ClickHanded).Show("one").Or(Rule(K::ClickHanded).Hide("h").Next(2)),
                 Rule(K::ClickHanded).Show("two"), Rule(K::HintButton)}),
         {{K::ClickHanded, 0}},
         true,
         1,
         "",
         "",
         "show one",
         {"ApplyRule: 0"}},
        {"a key and an item blocked and unblocked by one rule end unblocked",
         Script({Rule(K::Time)
                     .Block({K::TrayUsed, K::ChainBonus})
                     .Unblock({K::TrayUsed})
                     .BlockItems(";a;;b;")
                     .UnblockItems("b"),
                 Rule(K::HintButton)}),
         {},
         true,
         1,
         "6",
         "a",
         "",
         {"ApplyRule: 0"}},
        {"a name both shown and hidden by one rule ends hidden",
         Script({Rule(K::Time).Show("h;k").Hide("h"), Rule(K::HintButton)}),
         {},
         true,
         1,
         "",
         "",
         "show h, show k, hide h",
         {"ApplyRule: 0"}},
        {"a token rule hands out the forced tokens still due, then enables the token at its position",
         Script({Rule(K::Time).Token(4), Rule(K::HintButton)}),
         {},
         true,
         1,
         "",
         "",
         "forced tokens, token 4",
         {"ApplyRule: 0"}},
        {"a callback runs last",
         Script({Rule(K::Time).Show("h").Call(TutorialCallbacks::ClearRushTimer), Rule(K::HintButton)}),
         {},
         true,
         1,
         "",
         "",
         "show h, rush timer",
         {"ApplyRule: 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectorFixture fixture;
        TutorialDirector& director = fixture.director;
        LogLines log;
        director.Start(c.script);
        for (const Step& step : c.steps) {
            if (step.key < 0)
                fixture.Frames(step.frames);
            else
                director.FireEvent(step.key);
        }
        EXPECT_EQ(director.IsRunning(), c.running);
        EXPECT_EQ(director.GetRuleIndex(), c.ruleIndex);
        EXPECT_EQ(Keys(director.GetBlockedKeys()), c.blockedKeys);
        EXPECT_EQ(Items(director.GetBlockedItems()), c.blockedItems);
        EXPECT_EQ(fixture.targets.Joined(), c.calls);
        EXPECT_EQ(log.lines, c.log);
    }
}

// The timer rule takes any event once its wait is over, without a frame in between.
TEST(TutorialDirector, AnExpiredWaitLetsAnyEventApplyTheTimerRule)
{
    DirectorFixture fixture;
    const TutorialScript script =
        Script({Rule(K::ClickHanded).Wait(0.2f), Rule(K::Time).Show("t"), Rule(K::HintButton)});
    fixture.director.Start(script);
    fixture.director.FireEvent(K::ClickHanded);
    fixture.director.FireEvent(K::RushReset);
    EXPECT_EQ(fixture.director.GetRuleIndex(), 1);
    // The clock alone moves on (no director frame): the next event of any key applies it.
    for (int i = 0; i < 21; ++i)
        GameClock::Advance();
    fixture.director.FireEvent(K::RushReset);
    EXPECT_EQ(fixture.director.GetRuleIndex(), 2);
    EXPECT_EQ(fixture.targets.Joined(), "show t");
}

TEST(TutorialDirector, NoScriptAllowsEverythingWhateverTheSetsHold)
{
    DirectorFixture fixture;
    TutorialDirector& director = fixture.director;
    for (int key = 0; key <= 13; ++key)
        EXPECT_TRUE(director.IsEventAllowed(key)) << key;
    const TutorialScript script =
        Script({Rule(K::Time).Block({K::AllInput}).BlockItems("a"), Rule(K::HintButton)});
    director.Start(script);
    // Key 7 blocks every key; items are blocked by name only.
    for (int key = 0; key <= 13; ++key)
        EXPECT_FALSE(director.IsEventAllowed(key)) << key;
    EXPECT_FALSE(director.IsItemAllowed("a"));
    EXPECT_TRUE(director.IsItemAllowed("b"));
    director.Stop();
    EXPECT_EQ(Keys(director.GetBlockedKeys()), "7");
    for (int key = 0; key <= 13; ++key)
        EXPECT_TRUE(director.IsEventAllowed(key)) << key;
    EXPECT_TRUE(director.IsItemAllowed("a"));
    EXPECT_EQ(director.NextForcedToken(), -1);
}

// Key 7 holds the pausable timeouts (customers' patience, the freeze) and the customer flow,
// while the rule timer keeps counting and lets the next timer rule apply on time.
TEST(TutorialDirector, AllInputFreezesPausableTimeoutsNotTheRuleTimer)
{
    DirectorFixture fixture;
    GameTimeout pausable(true);
    GameTimeout plain(false);
    pausable.Start(0.5f);
    plain.Start(0.5f);
    const TutorialScript script =
        Script({Rule(K::Time).Wait(1.0f).Block({K::AllInput}),
                Rule(K::Time).Show("late").Unblock({K::AllInput}), Rule(K::HintButton)});
    fixture.director.Start(script);
    EXPECT_FALSE(GameClock::IsEventAllowed(K::AllInput));
    fixture.Frames(95);
    EXPECT_EQ(fixture.director.GetRuleIndex(), 1);
    EXPECT_NEAR(pausable.GetRemaining(), 0.5f, 1e-3f);
    EXPECT_FALSE(plain.IsRunning());
    fixture.Frames(10);
    EXPECT_EQ(fixture.director.GetRuleIndex(), 2);
    EXPECT_EQ(fixture.targets.Joined(), "show late");
    // Released, the pausable timeout runs out within the next half second.
    EXPECT_GT(pausable.GetRemaining(), 0.4f);
    fixture.Frames(30);
    EXPECT_TRUE(pausable.IsRunning());
    fixture.Frames(30);
    EXPECT_FALSE(pausable.IsRunning());
}

// The curtain fades in over a second, then key 12 applies the next rule; fading out ends with
// key 13 and the curtain's visible flag cleared.
TEST(TutorialDirector, CurtainFadesInAndOutWithItsEvents)
{
    DirectorFixture fixture;
    RecordingTutorialTargets& targets = fixture.targets;
    const TutorialScript script = Script({Rule(K::Time).Call(TutorialCallbacks::ShowOverlayAndResetButton),
                                          Rule(K::CurtainShown).Show("behind"),
                                          Rule(K::HintButton).Call(TutorialCallbacks::HideOverlay),
                                          Rule(K::CurtainGone).Hide("behind"), Rule(K::HintButton)});
    fixture.director.Start(script);
    EXPECT_TRUE(targets.curtainVisible);
    EXPECT_FLOAT_EQ(targets.curtainAlpha, 0.0f);
    EXPECT_TRUE(fixture.director.IsFadingIn());
    fixture.Frames(50);
    EXPECT_NEAR(targets.curtainAlpha, 0.49f, 1e-3f);
    EXPECT_EQ(fixture.director.GetRuleIndex(), 1);
    fixture.Frames(51);
    EXPECT_FALSE(fixture.director.IsFadingIn());
    EXPECT_EQ(fixture.director.GetRuleIndex(), 2);
    EXPECT_FLOAT_EQ(targets.curtainAlpha, 1.0f);
    fixture.director.FireEvent(K::HintButton);
    fixture.Frames(50);
    EXPECT_TRUE(targets.curtainVisible);
    EXPECT_NEAR(targets.curtainAlpha, 0.51f, 1e-3f);
    fixture.Frames(51);
    EXPECT_FALSE(targets.curtainVisible);
    EXPECT_EQ(fixture.director.GetRuleIndex(), 4);
    EXPECT_EQ(targets.Joined(), "curtain on, show behind, hide behind, curtain off");
}

// Play stopping while the curtain fades in puts the curtain away: the next level's frames do not
// finish the fade over it.
TEST(TutorialDirector, ResetPutsAFadingCurtainAway)
{
    DirectorFixture fixture;
    RecordingTutorialTargets& targets = fixture.targets;
    const TutorialScript script = Script({Rule(K::Time).Call(TutorialCallbacks::ShowOverlayAndResetButton),
                                          Rule(K::CurtainShown).Show("behind"), Rule(K::HintButton)});
    fixture.director.Start(script);
    fixture.Frames(40);
    ASSERT_TRUE(targets.curtainVisible);
    fixture.director.Reset();
    EXPECT_FALSE(targets.curtainVisible);
    EXPECT_FALSE(fixture.director.IsFadingIn());
    const float alpha = targets.curtainAlpha;
    fixture.director.StartForLevel(2);
    fixture.Frames(200);
    EXPECT_FALSE(targets.curtainVisible);
    EXPECT_FLOAT_EQ(targets.curtainAlpha, alpha);
    EXPECT_TRUE(targets.shown.empty());
}

// Skip ends the script at once: hints, curtain and panel hidden, every token enabled, and no
// fade finishes later.
TEST(TutorialDirector, SkipHidesHintsAndCurtainAndEnablesTokens)
{
    DirectorFixture fixture;
    RecordingTutorialTargets& targets = fixture.targets;
    const TutorialScript script = Script(
        {Rule(K::Time).Show("a;b").Block({K::ChainBonus}).Call(TutorialCallbacks::ShowOverlayAndResetButton),
         Rule(K::CurtainShown).Show("c"), Rule(K::HintButton)},
        {kMiniGameHappy});
    fixture.director.Start(script);
    fixture.Frames(30);
    targets.calls.clear();
    fixture.director.Skip();
    EXPECT_FALSE(fixture.director.IsRunning());
    EXPECT_FALSE(fixture.director.IsFadingIn());
    EXPECT_FALSE(targets.curtainVisible);
    EXPECT_TRUE(targets.shown.empty());
    EXPECT_EQ(targets.Joined(), "release, panel off, curtain off, hide all, panel off");
    EXPECT_TRUE(fixture.director.IsEventAllowed(K::ChainBonus));
    EXPECT_EQ(fixture.director.NextForcedToken(), -1);
    targets.calls.clear();
    fixture.Frames(200);
    EXPECT_TRUE(targets.calls.empty());
}

// A bonus lesson that replaces a running script takes down what that script put up: its hints
// and its curtain, fading in or fully down, would otherwise stay up for good, since the rules
// that hide them never come.
TEST(TutorialDirector, ALessonReplacingARunningScriptTakesDownItsHintsAndCurtain)
{
    for (int frames : {30, 150}) {
        SCOPED_TRACE(frames);
        DirectorFixture fixture;
        RecordingTutorialTargets& targets = fixture.targets;
        const TutorialScript script =
            Script({Rule(K::Time).Show("a;b").Call(TutorialCallbacks::ShowOverlayAndResetButton),
                    Rule(K::CurtainShown).Show("c"), Rule(K::HintButton).Hide("a;b;c")});
        fixture.director.Start(script);
        fixture.Frames(frames);
        ASSERT_TRUE(targets.curtainVisible);
        fixture.director.StartBonus(kMiniGameCoin);
        EXPECT_EQ(fixture.director.GetScript(), &BonusTutorialScript(kMiniGameCoin));
        EXPECT_EQ(targets.shown, (std::set<std::string>{"tutorial_bonus_coin"}));
        EXPECT_FALSE(targets.curtainVisible);
        fixture.Frames(200);
        EXPECT_FALSE(targets.curtainVisible);
        fixture.director.FireEvent(K::HintButton);
        EXPECT_FALSE(fixture.director.IsRunning());
        EXPECT_TRUE(targets.shown.empty());
    }
}

// ---- The first level's script --------------------------------------------------------------

struct MainScriptFixture : DirectorFixture
{
    // Fires the key and checks the rule the script then waits at.
    void Fire(int key, int expectedIndex)
    {
        director.FireEvent(key);
        EXPECT_EQ(director.GetRuleIndex(), expectedIndex) << "after key " << key;
    }
    void Wait(int frames, int expectedIndex)
    {
        Frames(frames);
        EXPECT_EQ(director.GetRuleIndex(), expectedIndex) << "after " << frames << " frames";
    }
    std::string Shown() const
    {
        std::string text;
        for (const std::string& name : targets.shown)
            text += (text.empty() ? "" : " ") + name;
        return text;
    }
};

TEST(TutorialScripts, MainScriptHasItsRulesAndForcedTokens)
{
    const TutorialScript& script = MainTutorialScript();
    EXPECT_EQ(script.rules.size(), 50u);
    EXPECT_EQ(script.forcedTokens, (std::vector<int>{0, 2, 2, 1, 2, 0}));
    // Every alternative is the rush breaking off at one of rules 35-41, back to the retry.
    for (size_t i = 0; i < script.rules.size(); ++i) {
        const TutorialRule& rule = script.rules[i];
        EXPECT_EQ(rule.alternatives.size(), i >= 35 && i <= 41 ? 1u : 0u) << i;
        for (const TutorialRule& alternative : rule.alternatives) {
            EXPECT_EQ(alternative.key, K::RushReset);
            EXPECT_EQ(alternative.next, 42);
        }
    }
    for (int kind : {0, 1, 3, 4}) {
        const TutorialScript& lesson = BonusTutorialScript(kind);
        ASSERT_EQ(lesson.rules.size(), 2u) << kind;
        EXPECT_EQ(lesson.rules[0].showHints, lesson.rules[1].hideHints);
        EXPECT_TRUE(lesson.forcedTokens.empty());
    }
    EXPECT_TRUE(BonusTutorialScript(kMiniGameClean).rules.empty());
    EXPECT_TRUE(BonusTutorialScript(7).rules.empty());
}

// The whole script played by scripted events: the guests one at a time, the cooks, serving,
// the wash stand, the rush, the chain and the end.
TEST(TutorialScripts, MainScriptStepsThroughToItsEnd)
{
    MainScriptFixture f;
    TutorialDirector& d = f.director;
    d.Start(MainTutorialScript());
    EXPECT_EQ(d.GetRuleIndex(), 1);
    EXPECT_EQ(Keys(d.GetBlockedKeys()), "1 3 4 6");
    EXPECT_EQ(d.GetBlockedItems().size(), 10u);
    EXPECT_FALSE(d.IsItemAllowed("wash_stand"));
    EXPECT_TRUE(d.IsEventAllowed(K::TrayUsed));
    f.Fire(K::ClientArrived, 2);
    EXPECT_FALSE(d.IsEventAllowed(K::TrayUsed)); // no second guest yet
    EXPECT_TRUE(d.IsItemAllowed("client_place01"));
    EXPECT_EQ(f.Shown(), "tutorial1");
    f.Fire(K::ClickHanded, 3);
    f.Fire(K::ReadyToOrder, 4);
    f.Wait(45, 4); // rule 3 waits half a second
    f.Wait(10, 5);
    EXPECT_EQ(f.Shown(), "tutorial2 tutorial3");
    EXPECT_TRUE(d.IsItemAllowed("table01"));
    f.Fire(K::ClickHanded, 6);
    f.Fire(K::ClickHanded, 7);
    f.Fire(K::ClickHanded, 8);
    EXPECT_EQ(Keys(d.GetBlockedKeys()), "1 5 6");
    // Rule 7's five seconds change nothing: rule 8 waits for a finished product.
    f.Wait(600, 8);
    f.Fire(K::WorkFinished, 9);
    f.Fire(K::ClickHanded, 10);
    f.Fire(K::ClickHanded, 11);
    f.Fire(K::ClientLeft, 12);
    f.Fire(K::HintButton, 13);
    f.Fire(K::HeroineActs, 14);
    f.Fire(K::HeroineActs, 15);
    EXPECT_TRUE(d.IsEventAllowed(K::TrayUsed));
    f.Fire(K::ClientArrived, 16);
    f.Fire(K::ReadyToOrder, 17);
    f.Wait(55, 18);
    f.Fire(K::HeroineActs, 19);
    f.Fire(K::HeroineActs, 20);
    f.Fire(K::ClickHanded, 21);
    f.Fire(K::HintButton, 22);
    f.Fire(K::HintButton, 23);
    EXPECT_EQ(f.Shown(), "tutorial19");
    // Five guests, each arrival holding the next one for half a second.
    for (int rule = 23; rule <= 29; rule += 2) {
        f.Fire(K::ClientArrived, rule + 1);
        EXPECT_FALSE(d.IsEventAllowed(K::TrayUsed)) << rule;
        f.Wait(55, rule + 2);
        EXPECT_TRUE(d.IsEventAllowed(K::TrayUsed)) << rule;
    }
    f.Fire(K::ClientArrived, 32);
    f.Wait(55, 33);
    // The rush is explained beside the guests' note; both go when the rush starts.
    EXPECT_EQ(f.Shown(), "tutorial19 tutorial20");
    EXPECT_FALSE(d.IsEventAllowed(K::ChainBonus));
    f.Fire(K::HintButton, 34);
    EXPECT_TRUE(d.IsEventAllowed(K::ChainBonus));
    EXPECT_EQ(f.Shown(), "tutorial20a tutorial20a1");
    // The rush: eight objects in a row, each click releasing only the next one.
    const char* const objects[] = {"table01",
                                   "table02",
                                   "table03",
                                   "client_place01",
                                   "client_place02",
                                   "client_place03",
                                   "client_sit_place02",
                                   "client_sit_place01"};
    f.targets.calls.clear();
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(d.IsItemAllowed(objects[i])) << i;
        if (i + 1 < 8) {
            EXPECT_FALSE(d.IsItemAllowed(objects[i + 1])) << i;
        }
        f.Fire(K::ClickHanded, i < 7 ? 35 + i : 46);
        EXPECT_FALSE(d.IsItemAllowed(objects[i])) << i;
    }
    ASSERT_GE(f.targets.calls.size(), 3u);
    EXPECT_EQ(f.targets.calls[0], "show tutorial20a2");
    EXPECT_EQ(f.targets.calls[1], "hide tutorial20a1");
    EXPECT_EQ(f.targets.calls[2], "rush timer");
    EXPECT_EQ(f.Shown(), "tutorial21a");
    f.Wait(390, 46);
    f.Wait(20, 47);
    EXPECT_EQ(f.targets.calls.back(), "token 4");
    // The chain lesson comes under the rush's praise, which stays until the chain.
    EXPECT_EQ(f.Shown(), "tutorial21a tutorial22");
    f.Fire(K::ChainBonus, 48);
    f.Fire(K::HintButton, 49);
    f.targets.calls.clear();
    f.Fire(K::HintButton, 50);
    EXPECT_FALSE(d.IsRunning());
    EXPECT_TRUE(f.targets.shown.empty());
    EXPECT_EQ(f.targets.Joined(), "hide tutorial24, release, panel off");
}

// A rush too slow at the third object: its hint goes, the object is blocked, the curtain falls,
// the scene is reset behind it and the rush starts again with the same forced tokens.
TEST(TutorialScripts, SlowRushRetriesBehindTheCurtain)
{
    MainScriptFixture f;
    TutorialDirector& d = f.director;
    d.Start(MainTutorialScript());
    // Straight to the rush: the rules before it are walked by their own keys.
    const int keys[] = {K::ClientArrived, K::ClickHanded, K::ReadyToOrder};
    for (int key : keys)
        d.FireEvent(key);
    f.Frames(55);
    for (int key : {2, 2, 2}) // rules 5-7
        d.FireEvent(key);
    for (int key : {8, 2, 2, 3, 11, 10, 10, 1, 4})
        d.FireEvent(key);
    f.Frames(55);
    for (int key : {10, 10, 2, 11, 11})
        d.FireEvent(key);
    for (int i = 0; i < 4; ++i) {
        d.FireEvent(K::ClientArrived);
        f.Frames(55);
    }
    d.FireEvent(K::ClientArrived);
    f.Frames(55);
    f.Fire(K::HintButton, 34);
    const std::string rushItems = Items(d.GetBlockedItems());
    EXPECT_EQ(d.NextForcedToken(), kMiniGameCoin);
    EXPECT_EQ(d.NextForcedToken(), kMiniGameClean);
    f.Fire(K::ClickHanded, 35);
    f.Fire(K::ClickHanded, 36);
    LogLines log;
    f.targets.calls.clear();
    f.Fire(K::RushReset, 42);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ApplyRule: 36(alt)"}));
    EXPECT_EQ(f.targets.Joined(), "hide tutorial20a3");
    EXPECT_FALSE(d.IsItemAllowed("table03"));
    EXPECT_EQ(f.Shown(), "tutorial20a");
    // The curtain falls, the scene is reset behind it, a button press lifts it.
    f.Wait(1, 43);
    EXPECT_TRUE(f.targets.curtainVisible);
    f.Wait(101, 44);
    EXPECT_EQ(f.Shown(), "tutorial21b");
    EXPECT_EQ(d.GetForcedTokenIndex(), 0);
    f.Fire(K::HintButton, 45);
    f.Wait(102, 34);
    EXPECT_FALSE(f.targets.curtainVisible);
    EXPECT_EQ(f.Shown(), "tutorial20a tutorial20a1");
    EXPECT_EQ(Items(d.GetBlockedItems()), rushItems);
    EXPECT_EQ(f.targets.Joined(), "hide tutorial20a3, hide tutorial20a, curtain on, show tutorial21b, clear "
                                  "conveyor, hide tutorial21b, "
                                  "show tutorial20a, show tutorial20a1, curtain off");
    // The same six kinds come again.
    std::vector<int> kinds;
    for (int i = 0; i < 7; ++i)
        kinds.push_back(d.NextForcedToken());
    EXPECT_EQ(kinds, (std::vector<int>{0, 2, 2, 1, 2, 0, -1}));
}

// ---- On the board --------------------------------------------------------------------------

class TutorialBoard : public KtBoard_Game3
{
public:
    TutorialBoard() : KtBoard_Game3(nullptr, XmlNode()) {}
    void SetLevel(int level, bool survival)
    {
        mLevelNumber = level;
        mSurvival = survival;
    }
};

// The first coin chain of the run replaces the first level's script by the coin lesson, which
// holds every key until its button (through the hint dialogs' hook) is pressed; the first clean
// chain leaves the running script alone; survival starts no lesson.
TEST(TutorialDirector, FirstChainsStartTheirLessonsOnTheBoard)
{
    TutorialBoard board;
    RecordingTutorialTargets targets;
    board.SetTutorialTargets(&targets);
    board.SetLevel(1, false);
    ForgetExplainedBonuses();
    GameClock::Reset();
    TutorialDirector& tutorial = board.GetTutorial();
    tutorial.StartForLevel(1);
    ASSERT_EQ(tutorial.GetScript(), &MainTutorialScript());
    EXPECT_FALSE(GetLevelRules().IsTutorialItemAllowed("table01"));
    // The floor's clicks and the clock go through the board's rules.
    EXPECT_FALSE(GetLevelRules().IsTutorialEventAllowed(K::ChainBonus));
    EXPECT_TRUE(GameClock::IsEventAllowed(K::AllInput));
    board.ApplyMiniGameBonus(kMiniGameClean, 1);
    EXPECT_EQ(tutorial.GetScript(), &MainTutorialScript());
    board.ApplyMiniGameBonus(kMiniGameCoin, 1);
    EXPECT_EQ(tutorial.GetScript(), &BonusTutorialScript(kMiniGameCoin));
    EXPECT_EQ(targets.shown, (std::set<std::string>{"tutorial_bonus_coin"}));
    EXPECT_FALSE(GameClock::IsEventAllowed(K::AllInput));
    EXPECT_FALSE(GetLevelRules().IsTutorialEventAllowed(K::ClickHanded));
    EXPECT_TRUE(GetLevelRules().IsTutorialItemAllowed("table01"));
    OnTutorialButtonClicked();
    EXPECT_FALSE(tutorial.IsRunning());
    EXPECT_TRUE(targets.shown.empty());
    EXPECT_TRUE(GameClock::IsEventAllowed(K::AllInput));
    // A second coin chain is explained already; survival explains nothing.
    board.ApplyMiniGameBonus(kMiniGameCoin, 1);
    EXPECT_FALSE(tutorial.IsRunning());
    board.SetLevel(1, true);
    board.ApplyMiniGameBonus(kMiniGameIce, 1);
    EXPECT_FALSE(tutorial.IsRunning());
    board.SetLevel(1, false);
    board.ApplyMiniGameBonus(kMiniGameIce, 1);
    EXPECT_EQ(tutorial.GetScript(), &BonusTutorialScript(kMiniGameIce));
    SkipTutorial();
    EXPECT_FALSE(tutorial.IsRunning());
    ForgetExplainedBonuses();
    GameClock::Reset();
}

// Level 1 shows the tutorial panel and runs the script unless the developer setting says no;
// other levels hide the panel and run nothing; play stopping resets the director.
TEST(TutorialDirector, LevelStartsAndTheNoTutorialSetting)
{
    RecordingTutorialTargets targets;
    TutorialDirector director;
    director.SetTargets(&targets);
    GameClock::Reset();
    bool& noTutorial = DebugSettings::Instance().GetValues().noTutorial;
    const bool old = noTutorial;
    struct Case
    {
        int level;
        bool noTutorial;
        bool running;
        const char* calls;
    };
    const Case cases[] = {
        {1, false, true, "panel on"},
        {1, true, false, "panel on"},
        {2, false, false, "panel off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        noTutorial = c.noTutorial;
        targets.calls.clear();
        director.StartForLevel(c.level);
        EXPECT_EQ(director.IsRunning(), c.running);
        EXPECT_EQ(targets.Joined(), c.calls);
        director.StartBonus(kMiniGameSpeed);
        EXPECT_EQ(director.IsRunning(), !c.noTutorial);
        director.Reset();
        EXPECT_FALSE(director.IsRunning());
        EXPECT_TRUE(director.GetBlockedKeys().empty());
    }
    noTutorial = old;
}

} // namespace
