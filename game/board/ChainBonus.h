#pragma once

// The chain bonuses of the mini-game: a run of n >= 3 equal tokens of a kind applies that
// kind's bonus with strength n - 2 (KtBoard_Game3::ApplyMiniGameBonus).

// The kinds, which also number the mini-game's tokens, the level tasks and the bonus lessons.
enum MiniGameKind
{
    kMiniGameCoin = 0,
    kMiniGameHappy = 1,
    kMiniGameClean = 2,
    kMiniGameSpeed = 3,
    kMiniGameIce = 4,
    kMiniGameKindCount = 5,
};

// The money of a coin chain: the upgrade values when the coin upgrade is bought; strength 1
// takes the three-token value, 2 or more the four-token value.
int CoinBonusMoney(int strength, bool upgraded);

// The bonus lessons already started in this run of the program, one mark per kind; they are
// neither saved nor reset.
bool IsBonusExplained(int kind);
// Marks the kind's lesson as started; false when it already was (or for a kind out of range).
bool MarkBonusExplained(int kind);
void ForgetExplainedBonuses();
