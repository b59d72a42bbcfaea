#include "game/board/TutorialScripts.h"

#include "game/board/ChainBonus.h"
#include "game/board/TutorialDirector.h"

#include <array>

namespace {

using K = TutorialEventKey;

// The rush of the main script broke off (the counter reset) while the player still had to click
// this hint's object: the hint goes, the object is blocked again and the retry begins.
TutorialRule RushBroken(std::string_view hint, std::string_view item)
{
    return TutorialRule{.key = K::RushReset, .hideHints = hint, .blockItems = item, .next = 42};
}

TutorialScript BuildMainScript()
{
    TutorialScript script;
    // Customers keep their patience, the conveyor and the cooks stand, nothing can be clicked;
    // then one step at a time: the first guest, the three cooks, serving, the wash stand, a
    // second guest with two dishes, five guests one by one, the rush over eight objects (with
    // its retry behind the curtain, rules 42-45) and the first chain.
    script.rules = {
        // 0
        {.key = K::Time,
         .blockKeys = {K::ClientArrived, K::ChainBonus, K::ReadyToOrder, K::ClientLeft},
         .blockItems = "table01;table02;table03;client_place01;client_place02;client_place03;"
                       "client_sit_place01;client_sit_place02;trash_bin;wash_stand"},
        // 1
        {.key = K::ClientArrived,
         .showHints = "tutorial1",
         .blockKeys = {K::TrayUsed},
         .unblockItems = "client_place01"},
        // 2
        {.key = K::ClickHanded, .hideHints = "tutorial1", .blockItems = "client_place01"},
        // 3
        {.key = K::ReadyToOrder, .timeout = 0.5f, .showHints = "tutorial2"},
        // 4
        {.key = K::Time, .showHints = "tutorial3", .unblockItems = "table01"},
        // 5
        {.key = K::ClickHanded,
         .showHints = "tutorial4",
         .hideHints = "tutorial2;tutorial3",
         .blockItems = "table01",
         .unblockItems = "table02"},
        // 6
        {.key = K::ClickHanded,
         .showHints = "tutorial5",
         .hideHints = "tutorial4",
         .blockItems = "table02",
         .unblockItems = "table03"},
        // 7
        {.key = K::ClickHanded,
         .timeout = 5.0f,
         .showHints = "tutorial6",
         .hideHints = "tutorial5",
         .unblockKeys = {K::ReadyToOrder, K::ClientLeft, K::ClickHanded},
         .blockItems = "table03"},
        // 8
        {.key = K::WorkFinished,
         .showHints = "tutorial7",
         .hideHints = "tutorial6",
         .unblockItems = "table01"},
        // 9
        {.key = K::ClickHanded,
         .showHints = "tutorial8",
         .hideHints = "tutorial7",
         .blockItems = "table01",
         .unblockItems = "client_place01"},
        // 10
        {.key = K::ClickHanded, .hideHints = "tutorial8", .blockItems = "client_place01"},
        // 11
        {.key = K::ClientLeft, .timeout = 3.0f, .showHints = "tutorial9"},
        // 12
        {.key = K::HintButton,
         .showHints = "tutorial10",
         .hideHints = "tutorial9",
         .unblockItems = "wash_stand"},
        // 13
        {.key = K::HeroineActs,
         .showHints = "tutorial11",
         .hideHints = "tutorial10",
         .blockItems = "wash_stand",
         .unblockItems = "table01"},
        // 14
        {.key = K::HeroineActs,
         .hideHints = "tutorial11",
         .unblockKeys = {K::TrayUsed},
         .blockItems = "table01"},
        // 15
        {.key = K::ClientArrived,
         .showHints = "tutorial12",
         .blockKeys = {K::TrayUsed},
         .unblockItems = "client_place02"},
        // 16
        {.key = K::ReadyToOrder,
         .timeout = 0.5f,
         .showHints = "tutorial13",
         .hideHints = "tutorial12",
         .blockItems = "client_place02"},
        // 17
        {.key = K::Time, .timeout = 0.1f, .showHints = "tutorial14", .unblockItems = "table02"},
        // 18
        {.key = K::HeroineActs,
         .showHints = "tutorial15",
         .hideHints = "tutorial14",
         .blockItems = "table02",
         .unblockItems = "table03"},
        // 19
        {.key = K::HeroineActs,
         .showHints = "tutorial16",
         .hideHints = "tutorial15;tutorial13",
         .blockItems = "table03",
         .unblockItems = "client_place02"},
        // 20
        {.key = K::ClickHanded, .showHints = "tutorial17", .hideHints = "tutorial16"},
        // 21
        {.key = K::HintButton,
         .showHints = "tutorial18",
         .hideHints = "tutorial16;tutorial17",
         .blockItems = "client_place02"},
        // 22
        {.key = K::HintButton,
         .showHints = "tutorial19",
         .hideHints = "tutorial18",
         .unblockKeys = {K::TrayUsed}},
        // 23
        {.key = K::ClientArrived, .timeout = 0.5f, .blockKeys = {K::TrayUsed}},
        // 24
        {.key = K::Time, .unblockKeys = {K::TrayUsed}},
        // 25
        {.key = K::ClientArrived, .timeout = 0.5f, .blockKeys = {K::TrayUsed}},
        // 26
        {.key = K::Time, .unblockKeys = {K::TrayUsed}},
        // 27
        {.key = K::ClientArrived, .timeout = 0.5f, .blockKeys = {K::TrayUsed}},
        // 28
        {.key = K::Time, .unblockKeys = {K::TrayUsed}},
        // 29
        {.key = K::ClientArrived, .timeout = 0.5f, .blockKeys = {K::TrayUsed}},
        // 30
        {.key = K::Time, .unblockKeys = {K::TrayUsed}},
        // 31
        {.key = K::ClientArrived, .timeout = 0.5f},
        // 32
        {.key = K::Time, .showHints = "tutorial20"},
        // 33
        {.key = K::HintButton,
         .showHints = "tutorial20a;tutorial20a1",
         .hideHints = "tutorial19;tutorial20",
         .unblockKeys = {K::ChainBonus},
         .unblockItems = "table01"},
        // 34
        {.key = K::ClickHanded,
         .showHints = "tutorial20a2",
         .hideHints = "tutorial20a1",
         .blockItems = "table01",
         .unblockItems = "table02",
         .callback = TutorialCallbacks::ClearRushTimer},
        // 35
        {.key = K::ClickHanded,
         .showHints = "tutorial20a3",
         .hideHints = "tutorial20a2",
         .blockItems = "table02",
         .unblockItems = "table03",
         .alternatives = {RushBroken("tutorial20a2", "table02")}},
        // 36
        {.key = K::ClickHanded,
         .showHints = "tutorial20a4",
         .hideHints = "tutorial20a3",
         .blockItems = "table03",
         .unblockItems = "client_place01",
         .alternatives = {RushBroken("tutorial20a3", "table03")}},
        // 37
        {.key = K::ClickHanded,
         .showHints = "tutorial20a5",
         .hideHints = "tutorial20a4",
         .blockItems = "client_place01",
         .unblockItems = "client_place02",
         .alternatives = {RushBroken("tutorial20a4", "client_place01")}},
        // 38
        {.key = K::ClickHanded,
         .showHints = "tutorial20a6",
         .hideHints = "tutorial20a5",
         .blockItems = "client_place02",
         .unblockItems = "client_place03",
         .alternatives = {RushBroken("tutorial20a5", "client_place02")}},
        // 39
        {.key = K::ClickHanded,
         .showHints = "tutorial20a7",
         .hideHints = "tutorial20a6",
         .blockItems = "client_place03",
         .unblockItems = "client_sit_place02",
         .alternatives = {RushBroken("tutorial20a6", "client_place03")}},
        // 40
        {.key = K::ClickHanded,
         .showHints = "tutorial20a8",
         .hideHints = "tutorial20a7",
         .blockItems = "client_sit_place02",
         .unblockItems = "client_sit_place01",
         .alternatives = {RushBroken("tutorial20a7", "client_sit_place02")}},
        // 41
        {.key = K::ClickHanded,
         .timeout = 4.0f,
         .showHints = "tutorial21a",
         .hideHints = "tutorial20a8;tutorial20a",
         .blockItems = "client_sit_place01",
         .next = 46,
         .alternatives = {RushBroken("tutorial20a8", "client_sit_place01")}},
        // 42
        {.key = K::Time,
         .hideHints = "tutorial20a",
         .callback = TutorialCallbacks::ShowOverlayAndResetButton},
        // 43
        {.key = K::CurtainShown, .showHints = "tutorial21b", .callback = TutorialCallbacks::ResetScene},
        // 44
        {.key = K::HintButton, .hideHints = "tutorial21b", .callback = TutorialCallbacks::HideOverlay},
        // 45
        {.key = K::CurtainGone,
         .showHints = "tutorial20a;tutorial20a1",
         .unblockItems = "table01",
         .next = 34},
        // 46
        {.key = K::Time, .showHints = "tutorial22", .token = 4},
        // 47
        {.key = K::ChainBonus,
         .timeout = 3.0f,
         .showHints = "tutorial23",
         .hideHints = "tutorial22;tutorial21a"},
        // 48
        {.key = K::HintButton, .timeout = 3.0f, .showHints = "tutorial24", .hideHints = "tutorial23"},
        // 49
        {.key = K::HintButton, .hideHints = "tutorial24"},
    };
    script.forcedTokens = {kMiniGameCoin,  kMiniGameClean, kMiniGameClean,
                           kMiniGameHappy, kMiniGameClean, kMiniGameCoin};
    return script;
}

// A lesson: its hint shows and every key is blocked until the hint's button is pressed.
TutorialScript BuildBonusScript(std::string_view hint)
{
    TutorialScript script;
    script.rules = {
        {.key = K::Time, .showHints = hint, .blockKeys = {K::AllInput}},
        {.key = K::HintButton, .hideHints = hint, .unblockKeys = {K::AllInput}},
    };
    return script;
}

} // namespace

const TutorialScript& MainTutorialScript()
{
    static const TutorialScript script = BuildMainScript();
    return script;
}

const TutorialScript& BonusTutorialScript(int kind)
{
    static const std::array<TutorialScript, kMiniGameKindCount> scripts = {
        BuildBonusScript("tutorial_bonus_coin"),  BuildBonusScript("tutorial_bonus_happy"), TutorialScript(),
        BuildBonusScript("tutorial_bonus_speed"), BuildBonusScript("tutorial_bonus_ice"),
    };
    static const TutorialScript none;
    if (kind < 0 || kind >= kMiniGameKindCount)
        return none;
    return scripts[size_t(kind)];
}
