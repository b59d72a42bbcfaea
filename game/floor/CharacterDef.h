#pragma once

// Character definitions: each walker's speed (and an orientation mapping nothing reads), from the
// "perses/pers" elements of the configuration, kept by name for the whole configuration's life.

#include "game/shell/XmlHelpers.h"

#include <cstdint>
#include <map>
#include <string>

struct CharacterOrientation
{
    std::string orientation;
    std::string actualOrientation;
    int32_t ofsX = 0;
    int32_t ofsY = 0;
};

struct CharacterDef
{
    std::string name;
    // Pixels per second; always positive.
    float moveSpeed = 0.0f;
    std::map<std::string, CharacterOrientation> orientations;
};

// The walking speed a definition takes when its "move_speed" is missing or not positive.
inline constexpr float kDefaultMoveSpeed = 200.0f;

// Empties the table, then reads every "perses/pers" element below the configuration root. An
// element without "name" is skipped and a repeated name keeps the first element, each with one
// "WARNING: "; a missing or non-positive "move_speed" takes kDefaultMoveSpeed with one "WARNING: ".
void LoadCharacterDefs(XmlNode configRoot);
void UnloadCharacterDefs();
// The definition of that name, or null. Level overrides change its speed in place.
CharacterDef* FindCharacterDef(const std::string& name);
