/*
 * Both functions are pure readings of one LevelEndState, testing survival first and a lost VIP
 * second.
 */
#include "game/board/LevelEnd.h"

bool IsLevelEnded(const LevelEndState& state)
{
    if (state.survival)
        return state.lives < 0;
    if (state.vipLost)
        return true;
    return !state.customersPresent && state.queuesDone;
}

EndSplash ChooseEndSplash(const LevelEndState& state)
{
    if (state.survival)
        return {"surv_end_splash", ""};
    if (state.vipLost)
        return {"fail_splash", "mn00_debrief_fail_vip"};
    // Reaching the goal exactly succeeds: 500 against a goal of 500 falls through.
    if (state.money < state.normalGoal)
        return {"fail_splash", "mn00_debrief_fail_goal"};
    return {"success_splash", ""};
}
