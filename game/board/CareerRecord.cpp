/*
 * Grades a career level and merges it into the profile. RecordCareerResult applies the result
 * first and, when the best score rose, enters the new career total in the hi-score table.
 */
#include "game/board/CareerRecord.h"

#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"

#include <algorithm>
#include <climits>
#include <cstdint>

int ComputeLevelResultCode(bool vipLost, int money, int normalGoal, int expertGoal)
{
    if (vipLost)
        return kResultVipLost;
    // Expert is tested before the normal goal: with goals 100 and 150, money 150 gives 0 and 120
    // gives 1.
    if (money >= expertGoal)
        return kResultExpert;
    return money >= normalGoal ? kResultGoal : kResultFailed;
}

int CareerTotal(const PlayerProfile& profile)
{
    // A damaged file may hold any progress: only the stored levels count.
    const int levels = std::clamp(int(profile.progress), 0, kLevelSlots);
    // Summed in 64 bits so that large scores cannot wrap before the clamp.
    int64_t total = 0;
    for (int i = 0; i < levels; ++i)
        total += profile.bestScores[size_t(i)];
    return int(std::clamp<int64_t>(total, INT_MIN, INT_MAX));
}

bool ApplyCareerResult(PlayerProfile& profile, const CareerLevelResult& result)
{
    if (result.code != kResultExpert && result.code != kResultGoal)
        return false;
    if (result.level < 1 || result.level > kLevelSlots)
        return false;
    const size_t index = size_t(result.level - 1);
    // Replaying an earlier level leaves the progress as it is.
    if (result.level == profile.progress)
        ++profile.progress;
    for (size_t task = 0; task < size_t(kTasksPerLevel); ++task)
        if (result.tasksDone[task])
            profile.tasks[index][task] = 1;
    if (result.code == kResultExpert)
        profile.expert[index] = 1;
    // An equal score counts as no rise. False here does not mean an unchanged record: progress,
    // tasks and the expert flag may already be written.
    if (profile.bestScores[index] >= result.money)
        return false;
    profile.bestScores[index] = result.money;
    return true;
}

void RecordCareerResult(ProfileStore& store, const CareerLevelResult& result, TextVarTable& textVars)
{
    PlayerProfile& profile = store.GetProfile();
    if (ApplyCareerResult(profile, result))
        store.InsertHiScore(false, profile.GetName(), CareerTotal(profile));
    textVars.SetInt("debrief_money", result.money);
}

int RecordSurvivalResult(ProfileStore& store, int money)
{
    return store.InsertHiScore(true, store.GetProfile().GetName(), money);
}
