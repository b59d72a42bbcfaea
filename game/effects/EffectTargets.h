#pragma once

// What items and item parts register as value slot 256: one entry per part, each a set of
// pointers into that part, which the effect functions move.

#include "game/effects/KtEffect.h"

#include <cstdint>

struct EffectTarget
{
    EffectPoint* offset = nullptr;
    float* scale = nullptr;
    EffectPoint* scalePoint = nullptr;
    float* alpha = nullptr;
    bool* visible = nullptr;
    bool* checkmark = nullptr;
    // Red in the highest byte, alpha in the lowest.
    uint32_t* textColor = nullptr;
    uint32_t* subTextColor = nullptr;
};

struct EffectTargetList
{
    static constexpr int kCapacity = 16;

    int count = 0;
    bool* ownerFlag = nullptr;
    EffectTarget entries[kCapacity];

    // Appended only while count + 1 < kCapacity, so at most 15 entries are used: the parts of
    // an item beyond its 15th are not moved by the item's effects (their own effects still move
    // them). False when nothing was added.
    bool Add(const EffectTarget& target)
    {
        if (count + 1 >= kCapacity)
            return false;
        entries[count++] = target;
        return true;
    }
};
