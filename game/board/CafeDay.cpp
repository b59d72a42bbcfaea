/*
 * Maps a career level to its cafe and its day in that cafe by fixed thresholds, while survival
 * passes its own numbers through; career level 20 gives cafe 2, day 5.
 */
#include "game/board/CafeDay.h"

#include "game/shell/GameLog.h"

int DetectCafe(int level, bool survival)
{
    if (survival)
        return level;
    if (level >= 100)
        return level < 200 ? 1 : level < 300 ? 2 : 3;
    if (level >= 60)
        Log("WARNING: Cafe Detection FAILED for level %d", level);
    return level <= 15 ? 1 : level <= 35 ? 2 : 3;
}

int DetectDay(int level, bool survival, int stage)
{
    if (survival)
        return stage;
    if (level >= 60) {
        Log("WARNING: Day Detection FAILED for level %d", level);
        return 1;
    }
    if (level <= 15)
        return level;
    if (level <= 35)
        return level - 15;
    return level - 35;
}
