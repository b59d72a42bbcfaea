#pragma once

// What a level document says about the mini-game's conveyor: the chance of each token kind for
// a random token ("bonus_coin", "bonus_happy", "bonus_clean", "bonus_speed", "bonus_ice" of
// "partparams") and the belt's speed in pixels per second ("speed"). Reading touches no widget,
// so the level-loading thread can do it.

#include "game/board/ChainBonus.h"
#include "game/shell/XmlHelpers.h"

#include <array>

struct MiniGameParams
{
    // Normalised to a sum of 1, or all 0 (no random tokens).
    std::array<float, kMiniGameKindCount> weights{};
    float speed = 0.0f;
};

// Reads the level element's "partparams". Each weight is 0 when absent; when their sum is above
// 0.01 each is divided by the sum, otherwise all become 0. The speed is 0 when absent. Without
// "partparams" (one "WARNING: ") there are no random tokens and the belt stands still; a negative
// or non-finite weight or speed reads as 0 with one "WARNING: " line for the element.
MiniGameParams ReadMiniGameParams(XmlNode level);

// The kind a random token must not have, seen from the back of the conveyor: with two or more
// tokens, the last kind when the one before it matches (else none); with exactly one token its
// kind; with none, none (-1). lastKind and previousKind are -1 where the conveyor has no token.
int ExcludedTokenKind(int tokenCount, int lastKind, int previousKind);

// Visits the kinds 0, 1, 2, 3, 4, 0, 1, ... skipping the excluded one, subtracting each kind's
// weight from r (a random number in [0, 1]); the first kind that brings r to 0 or below is the
// choice, so an r of 0 takes the first kind visited whatever its weight. When a round leaves r
// where it was, the last kind with weight is the choice, or -1 when no kind but the excluded one
// has weight.
int PickTokenKind(const std::array<float, kMiniGameKindCount>& weights, int excluded, float r);
