#pragma once

// When a level is over and which splash ends it.

#include <string>

struct LevelEndState
{
    bool survival = false;
    // Survival: lives left.
    int lives = 0;
    // Career: a VIP customer left unhappy.
    bool vipLost = false;
    // Customers are on the floor (between arrival and departure).
    bool customersPresent = false;
    // Both customer queues are done.
    bool queuesDone = false;
    int money = 0;
    int normalGoal = 0;
};

// Survival ends below 0 lives. A career level ends at once when a VIP left unhappy; otherwise
// only once nobody is on the floor and both queues are done.
bool IsLevelEnded(const LevelEndState& state);

struct EndSplash
{
    // The HUD's splash: "surv_end_splash", "fail_splash" or "success_splash".
    std::string name;
    // For "fail_splash": the text id of the cause ("mn00_debrief_fail_vip" or
    // "mn00_debrief_fail_goal"); empty otherwise.
    std::string causeText;
};

EndSplash ChooseEndSplash(const LevelEndState& state);
