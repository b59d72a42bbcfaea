/*
 * Looks up coin chain money in the level bonus values and keeps one lesson mark per bonus kind for
 * the whole program. MarkBonusExplained answers true for the first marking, so a caller can start
 * a lesson on that answer.
 */
#include "game/board/ChainBonus.h"

#include "game/floor/LevelBonusValues.h"

#include <array>

namespace {

std::array<bool, kMiniGameKindCount> gExplained{};

} // namespace

int CoinBonusMoney(int strength, bool upgraded)
{
    const LevelBonusValues& values = GetLevelBonusValues();
    if (upgraded)
        return strength <= 1 ? values.coin3Upgrade : values.coin4Upgrade;
    return strength <= 1 ? values.coin3 : values.coin4;
}

bool IsBonusExplained(int kind)
{
    return kind >= 0 && kind < kMiniGameKindCount && gExplained[size_t(kind)];
}

bool MarkBonusExplained(int kind)
{
    if (kind < 0 || kind >= kMiniGameKindCount || gExplained[size_t(kind)])
        return false;
    gExplained[size_t(kind)] = true;
    return true;
}

void ForgetExplainedBonuses()
{
    gExplained = {};
}
