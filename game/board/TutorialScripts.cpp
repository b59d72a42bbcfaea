/*
 * Builds the tutorial's scripts as plain rule lists and hands them out by reference. Nothing runs
 * here: the director steps through the rules, and the callbacks named in them are just stored as
 * function pointers. Each script is built on the first request and lives until the program ends,
 * so a pointer to it stays valid while the director holds it. The main script is one long list
 * with a retry loop inside; the bonus lessons share one two-rule pattern that differs only in the
 * hint.
 */
#include "game/board/TutorialScripts.h"

#include "game/board/ChainBonus.h"
#include "game/board/TutorialDirector.h"

#include <array>

namespace {

using K = TutorialEventKey;
using Rule = TutorialRule;

// The rush of the main script broke off (the counter reset) while the player still had to click
// this hint's object: the hint goes, the object is blocked again and the retry begins.
TutorialRule RushBroken(std::string_view hint, std::string_view item)
{
    // Used as the alternative of rules 35 to 41, with the hint and the object that the rule before
    // has just shown and unblocked. If the counter resets while rule 36 waits, tutorial20a3 goes,
    // table03 is blocked and rule 42 follows. Without the block, table03 would still be clickable
    // when the retry begins at table01. The 42 is a position in the main script's list.
    return Rule(K::RushReset).Hide(hint).BlockItems(item).Next(42);
}

// Next takes a position in this list, so a rule added or removed in front of a target shifts it,
// and the numbers must follow: 42 in RushBroken, 46 in rule 41 and 34 in rule 45. A clean rush
// jumps from 41 to 46, past the retry. A broken one runs 42 to 45 and returns to 34, which waits
// for the click on table01; rule 45 therefore shows the same hints and unblocks the same table as
// rule 33 did.
TutorialScript BuildMainScript()
{
    // A wait is written on the rule before the timer rule it delays. Rule 23 blocks TrayUsed when
    // a guest arrives and sets 0.5 seconds, and rule 24 unblocks it once they are over; this
    // repeats until the fifth guest, at rule 31, who needs no new block. An object is unblocked by
    // the rule that asks for it and blocked again by a later one, so just the wanted object can be
    // clicked. ClientArrived is blocked in rule 0 and never unblocked, so customers keep their
    // patience until the script ends.
    TutorialScript script;
    // Customers keep their patience, the conveyor and the cooks stand, nothing can be clicked;
    // then one step at a time: the first guest, the three cooks, serving, the wash stand, a
    // second guest with two dishes, five guests one by one, the rush over eight objects (with
    // its retry behind the curtain, rules 42-45) and the first chain.
    script.rules = {
        // 0
        Rule(K::Time)
            .Block({K::ClientArrived, K::ChainBonus, K::ReadyToOrder, K::ClientLeft})
            .BlockItems("table01;table02;table03;client_place01;client_place02;client_place03;"
                        "client_sit_place01;client_sit_place02;trash_bin;wash_stand"),
        // 1
        Rule(K::ClientArrived).Show("tutorial1").Block({K::TrayUsed}).UnblockItems("client_place01"),
        // 2
        Rule(K::ClickHanded).Hide("tutorial1").BlockItems("client_place01"),
        // 3
        Rule(K::ReadyToOrder).Wait(0.5f).Show("tutorial2"),
        // 4
        Rule(K::Time).Show("tutorial3").UnblockItems("table01"),
        // 5
        Rule(K::ClickHanded)
            .Show("tutorial4")
            .Hide("tutorial2;tutorial3")
            .BlockItems("table01")
            .UnblockItems("table02"),
        // 6
        Rule(K::ClickHanded)
            .Show("tutorial5")
            .Hide("tutorial4")
            .BlockItems("table02")
            .UnblockItems("table03"),
        // 7
        Rule(K::ClickHanded)
            .Wait(5.0f)
            .Show("tutorial6")
            .Hide("tutorial5")
            .Unblock({K::ReadyToOrder, K::ClientLeft, K::ClickHanded})
            .BlockItems("table03"),
        // 8
        Rule(K::WorkFinished).Show("tutorial7").Hide("tutorial6").UnblockItems("table01"),
        // 9
        Rule(K::ClickHanded)
            .Show("tutorial8")
            .Hide("tutorial7")
            .BlockItems("table01")
            .UnblockItems("client_place01"),
        // 10
        Rule(K::ClickHanded).Hide("tutorial8").BlockItems("client_place01"),
        // 11
        Rule(K::ClientLeft).Wait(3.0f).Show("tutorial9"),
        // 12
        Rule(K::HintButton).Show("tutorial10").Hide("tutorial9").UnblockItems("wash_stand"),
        // 13
        Rule(K::HeroineActs)
            .Show("tutorial11")
            .Hide("tutorial10")
            .BlockItems("wash_stand")
            .UnblockItems("table01"),
        // 14
        Rule(K::HeroineActs).Hide("tutorial11").Unblock({K::TrayUsed}).BlockItems("table01"),
        // 15
        Rule(K::ClientArrived).Show("tutorial12").Block({K::TrayUsed}).UnblockItems("client_place02"),
        // 16
        Rule(K::ReadyToOrder).Wait(0.5f).Show("tutorial13").Hide("tutorial12").BlockItems("client_place02"),
        // 17
        Rule(K::Time).Wait(0.1f).Show("tutorial14").UnblockItems("table02"),
        // 18
        Rule(K::HeroineActs)
            .Show("tutorial15")
            .Hide("tutorial14")
            .BlockItems("table02")
            .UnblockItems("table03"),
        // 19
        Rule(K::HeroineActs)
            .Show("tutorial16")
            .Hide("tutorial15;tutorial13")
            .BlockItems("table03")
            .UnblockItems("client_place02"),
        // 20
        Rule(K::ClickHanded).Show("tutorial17").Hide("tutorial16"),
        // 21
        Rule(K::HintButton).Show("tutorial18").Hide("tutorial16;tutorial17").BlockItems("client_place02"),
        // 22
        Rule(K::HintButton).Show("tutorial19").Hide("tutorial18").Unblock({K::TrayUsed}),
        // 23
        Rule(K::ClientArrived).Wait(0.5f).Block({K::TrayUsed}),
        // 24
        Rule(K::Time).Unblock({K::TrayUsed}),
        // 25
        Rule(K::ClientArrived).Wait(0.5f).Block({K::TrayUsed}),
        // 26
        Rule(K::Time).Unblock({K::TrayUsed}),
        // 27
        Rule(K::ClientArrived).Wait(0.5f).Block({K::TrayUsed}),
        // 28
        Rule(K::Time).Unblock({K::TrayUsed}),
        // 29
        Rule(K::ClientArrived).Wait(0.5f).Block({K::TrayUsed}),
        // 30
        Rule(K::Time).Unblock({K::TrayUsed}),
        // 31
        Rule(K::ClientArrived).Wait(0.5f),
        // 32: the rush is explained beside the guests' note, which goes when the rush starts.
        Rule(K::Time).Show("tutorial20"),
        // 33
        Rule(K::HintButton)
            .Show("tutorial20a;tutorial20a1")
            .Hide("tutorial19;tutorial20")
            .Unblock({K::ChainBonus})
            .UnblockItems("table01"),
        // 34
        Rule(K::ClickHanded)
            .Show("tutorial20a2")
            .Hide("tutorial20a1")
            .BlockItems("table01")
            .UnblockItems("table02")
            .Call(TutorialCallbacks::ClearRushTimer),
        // 35
        Rule(K::ClickHanded)
            .Show("tutorial20a3")
            .Hide("tutorial20a2")
            .BlockItems("table02")
            .UnblockItems("table03")
            .Or(RushBroken("tutorial20a2", "table02")),
        // 36
        Rule(K::ClickHanded)
            .Show("tutorial20a4")
            .Hide("tutorial20a3")
            .BlockItems("table03")
            .UnblockItems("client_place01")
            .Or(RushBroken("tutorial20a3", "table03")),
        // 37
        Rule(K::ClickHanded)
            .Show("tutorial20a5")
            .Hide("tutorial20a4")
            .BlockItems("client_place01")
            .UnblockItems("client_place02")
            .Or(RushBroken("tutorial20a4", "client_place01")),
        // 38
        Rule(K::ClickHanded)
            .Show("tutorial20a6")
            .Hide("tutorial20a5")
            .BlockItems("client_place02")
            .UnblockItems("client_place03")
            .Or(RushBroken("tutorial20a5", "client_place02")),
        // 39
        Rule(K::ClickHanded)
            .Show("tutorial20a7")
            .Hide("tutorial20a6")
            .BlockItems("client_place03")
            .UnblockItems("client_sit_place02")
            .Or(RushBroken("tutorial20a6", "client_place03")),
        // 40
        Rule(K::ClickHanded)
            .Show("tutorial20a8")
            .Hide("tutorial20a7")
            .BlockItems("client_sit_place02")
            .UnblockItems("client_sit_place01")
            .Or(RushBroken("tutorial20a7", "client_sit_place02")),
        // 41
        Rule(K::ClickHanded)
            .Wait(4.0f)
            .Show("tutorial21a")
            .Hide("tutorial20a8;tutorial20a")
            .BlockItems("client_sit_place01")
            .Next(46)
            .Or(RushBroken("tutorial20a8", "client_sit_place01")),
        // 42
        Rule(K::Time).Hide("tutorial20a").Call(TutorialCallbacks::ShowOverlayAndResetButton),
        // 43
        Rule(K::CurtainShown).Show("tutorial21b").Call(TutorialCallbacks::ResetScene),
        // 44
        Rule(K::HintButton).Hide("tutorial21b").Call(TutorialCallbacks::HideOverlay),
        // 45
        Rule(K::CurtainGone).Show("tutorial20a;tutorial20a1").UnblockItems("table01").Next(34),
        // 46: the chain lesson comes under the rush's praise; both go with the chain.
        Rule(K::Time).Show("tutorial22").Token(4),
        // 47
        Rule(K::ChainBonus).Wait(3.0f).Show("tutorial23").Hide("tutorial22;tutorial21a"),
        // 48
        Rule(K::HintButton).Wait(3.0f).Show("tutorial24").Hide("tutorial23"),
        // 49
        Rule(K::HintButton).Hide("tutorial24"),
    };
    // Handed out in this order. Rule 46 enables the token at position 4, counted from 1 at the
    // front, which is the happy one while these six stand on the conveyor as listed; a change to
    // this list has to be matched there. The retry starts the list from the first again through
    // ResetScene.
    script.forcedTokens = {kMiniGameCoin,  kMiniGameClean, kMiniGameClean,
                           kMiniGameHappy, kMiniGameClean, kMiniGameCoin};
    return script;
}

// A lesson: its hint shows and every key is blocked until the hint's button is pressed.
TutorialScript BuildBonusScript(std::string_view hint)
{
    // The hint is kept as a view in both rules, so the caller must pass text that outlives the
    // script.
    TutorialScript script;
    // The first rule applies at once, because a start fires key 0, so the hint and the block come
    // together. The second must name the same hint and the same key, since it has to undo what the
    // first one did.
    script.rules = {
        Rule(K::Time).Show(hint).Block({K::AllInput}),
        Rule(K::HintButton).Hide(hint).Unblock({K::AllInput}),
    };
    return script;
}

} // namespace

const TutorialScript& MainTutorialScript()
{
    // Built on the first call; later calls return the same object.
    static const TutorialScript script = BuildMainScript();
    return script;
}

const TutorialScript& BonusTutorialScript(int kind)
{
    // Indexed by kind, so the order must follow the mini-game kind numbers: 0 coin, 1 happy, 2 the
    // empty script of the clean kind, 3 speed, 4 ice.
    static const std::array<TutorialScript, kMiniGameKindCount> scripts = {
        BuildBonusScript("tutorial_bonus_coin"),  BuildBonusScript("tutorial_bonus_happy"), TutorialScript(),
        BuildBonusScript("tutorial_bonus_speed"), BuildBonusScript("tutorial_bonus_ice"),
    };
    // Static because it is returned by reference; a local object would be gone when the caller
    // reads it.
    static const TutorialScript none;
    // Checked before the cast below, which would turn -1 into a huge index.
    if (kind < 0 || kind >= kMiniGameKindCount)
        return none;
    return scripts[size_t(kind)];
}
