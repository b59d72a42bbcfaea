/*
 * Keeps two sets of counters, the values loaded from the level and what remains of them, and
 * judges the level's tasks from these, two failure flags and the caller's money. Load fills both
 * sets, CountDown lowers only the remaining one, and Restart copies the loaded values back.
 * ResetFlags must run before a level is judged, as both flags start out false.
 */
#include "game/board/TaskCounters.h"

#include "game/shell/GameLog.h"

namespace {

constexpr const char* kKindNames[TaskCounters::kKindCount] = {"coin", "happy", "clean", "speed", "ice"};

bool IsKind(int kind)
{
    return kind >= 0 && kind < TaskCounters::kKindCount;
}

} // namespace

void TaskCounters::Load(XmlNode level)
{
    // Cleared first, so a level without achparams keeps no counter of the level before.
    mLoaded.fill(0);
    mRemaining.fill(0);
    const XmlNode params = level ? level.child("achparams") : XmlNode();
    if (!params) {
        Log("WARNING: no 'achparams'  in level.");
        return;
    }
    for (int kind = 0; kind < kKindCount; ++kind) {
        int value = 0;
        if (!XmlGetAttrIntSigned(params, kKindNames[kind], value)) {
            Log("WARNING: no attribute '%s' in 'achparams'.", kKindNames[kind]);
            continue;
        }
        if (value < 0) {
            Log("WARNING: attribute '%s' in 'achparams' is negative (%d); it reads as 0.", kKindNames[kind],
                value);
            value = 0;
        }
        mLoaded[kind] = value;
    }
    mRemaining = mLoaded;
}

void TaskCounters::ResetFlags()
{
    mNoWalkout = true;
    mNoBreakdown = true;
}

void TaskCounters::CountDown(int kind)
{
    if (IsKind(kind) && mRemaining[kind] > 0) {
        --mRemaining[kind];
        // Inside the check for a count above 0, so further chains of a finished kind don't report
        // it again.
        if (mRemaining[kind] == 0 && mHooks.taskComplete)
            mHooks.taskComplete();
    }
    if (mHooks.iconsChanged)
        mHooks.iconsChanged();
}

void TaskCounters::Restart()
{
    mRemaining = mLoaded;
    if (mHooks.iconsChanged)
        mHooks.iconsChanged();
}

bool TaskCounters::AllCountersDone() const
{
    // Counters loaded as 0 pass as well, so a level without counters has task type 3 done at once.
    for (int remaining : mRemaining)
        if (remaining > 0)
            return false;
    return true;
}

bool TaskCounters::IsTaskDone(int type, int money, int expertGoal) const
{
    switch (type) {
    case 0:
        return mNoWalkout;
    case 1:
        return mNoBreakdown;
    case 2:
        return money >= expertGoal;
    case 3:
        return AllCountersDone();
    case 4:
        return mNoWalkout && mNoBreakdown && money >= expertGoal && AllCountersDone();
    default:
        return false;
    }
}

int TaskCounters::GetLoaded(int kind) const
{
    return IsKind(kind) ? mLoaded[kind] : 0;
}

int TaskCounters::GetRemaining(int kind) const
{
    return IsKind(kind) ? mRemaining[kind] : 0;
}
