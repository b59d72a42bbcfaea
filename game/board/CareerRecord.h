#pragma once

// The result of a finished level written into the player's file: a career level into the
// current profile's career record and the career hi-score table, a survival run into the
// survival hi-score table. Nothing here saves the file; the caller does once the screens know
// what to show.
//
// Result codes of a career level: 0 the expert goal reached, 1 the goal reached, 2 failed,
// 3 lost by a VIP. Only 0 and 1 change the record: the newest level unlocks the next one (the
// progress passes the last level by one once the career is won), task flags once earned stay,
// 0 sets the expert flag, and a new best score puts the career total (the best scores of levels
// 1 to the progress) into the career table under the profile's name. Per-level fields are
// indexed by level - 1.

#include "game/shell/ProfileFormat.h"

#include <array>

class ProfileStore;
class TextVarTable;

enum LevelResultCode
{
    kResultExpert = 0,
    kResultGoal = 1,
    kResultFailed = 2,
    kResultVipLost = 3,
};

// 3 with a VIP lost, else 0 from the expert goal on, 1 from the normal goal on, else 2.
int ComputeLevelResultCode(bool vipLost, int money, int normalGoal, int expertGoal);

struct CareerLevelResult
{
    int money = 0;
    int code = kResultFailed;
    int level = 0;
    // The level's tasks as they stand now, in task order (flash, clean, expert, match, mega).
    std::array<bool, kTasksPerLevel> tasksDone{};
};

// The sum of the best scores of levels 1 to the progress (at most the 60 stored levels).
int CareerTotal(const PlayerProfile& profile);

// Applies the result to the profile's record. True when the level's best score rose. A level
// outside 1..60 changes nothing.
bool ApplyCareerResult(PlayerProfile& profile, const CareerLevelResult& result);

// ApplyCareerResult on the store's current profile; a new best score puts the career total into
// hi-score table 0. In every case the text variable "debrief_money" becomes the money.
void RecordCareerResult(ProfileStore& store, const CareerLevelResult& result, TextVarTable& textVars);

// The run's money into hi-score table 1 under the current profile's name; the row it took
// (0 the top), or 14 when it was not placed.
int RecordSurvivalResult(ProfileStore& store, int money);
