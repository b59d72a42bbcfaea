#pragma once

// The records a tutorial script is made of: rules that each wait for one event key (or for the
// previous rule's wait to pass) and then change what the player and the simulation may do.
// Scripts are constant program data; the director walks through them.

#include <array>
#include <string_view>
#include <vector>

class TutorialDirector;

// The events the tutorial hears and the questions it answers, by key (code fires them as events
// and asks whether they are allowed before doing what they stand for).
struct TutorialEventKey
{
    enum : int
    {
        Time = 0,          // every frame while the rule timer is idle, and at a start
        ClientArrived = 1, // blocked: customers lose no patience
        ClickHanded = 2,   // blocked: idle workers regain no stamina
        ClientLeft = 3,    // blocked: working workers lose no stamina
        ReadyToOrder = 4,  // blocked: work countdowns stand still
        TrayUsed = 5,      // blocked: no customer arrives
        ChainBonus = 6,    // blocked: the conveyor stands and gets no rush token
        AllInput = 7,      // blocked: every key reads as blocked
        WorkFinished = 8,
        RushReset = 9,
        HeroineActs = 10,
        HintButton = 11,   // a tutorial hint dialog's button
        CurtainShown = 12, // the curtain's fade-in ended
        CurtainGone = 13,  // the curtain's fade-out ended
    };
};

// One rule. Empty texts name nothing, zero keys are no keys; next -1 is the following rule.
struct TutorialRule
{
    // The event that applies the rule; 0 makes it a timer rule, which matches any event once
    // the previous rule's wait is over.
    int key = TutorialEventKey::Time;
    // After this rule applies, a following timer rule waits this many seconds.
    float timeout = 0.0f;
    // ';'-separated names of the HUD's hint dialogs.
    std::string_view showHints;
    std::string_view hideHints;
    std::array<int, 5> blockKeys{};
    std::array<int, 5> unblockKeys{};
    // ';'-separated names of floor items the player may not click / may click again.
    std::string_view blockItems;
    std::string_view unblockItems;
    // The 1-based conveyor position of a mini-game token to enable; 0 none.
    int token = 0;
    int next = -1;
    void (*callback)(TutorialDirector& director) = nullptr;
    // Tried in order when this rule does not match the event.
    std::vector<TutorialRule> alternatives;
};

struct TutorialScript
{
    std::vector<TutorialRule> rules;
    // The mini-game kinds of the rush tokens handed out while the script runs, in order.
    std::vector<int> forcedTokens;
};
