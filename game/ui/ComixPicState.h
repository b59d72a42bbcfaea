#pragma once

// What a cutscene picture shows: colour, place, pivot, scale, alpha, angle, visibility, mask
// placement and clip rectangle. A picture keeps the state it was loaded with and the current one
// that actors change.

#include "engine/core/ColorRgba.h"
#include "engine/core/KestoVector2.h"
#include "engine/core/Rect.h"

struct ComixPicState
{
    Kesto::ColorRgba color{255, 255, 255, 255};
    Kesto::KestoVector2 pos;
    Kesto::KestoVector2 offset;
    bool centerposGlobal = false;
    Kesto::KestoVector2 centerpos;
    float scale = 1.0f;
    float alpha = 1.0f;
    bool visible = true;
    float angle = 0.0f;
    bool staticMask = false;
    Kesto::KestoVector2 maskStaticPos;
    Kesto::IntRect clipRect{0, 0, 1024, 768};

    bool operator==(const ComixPicState&) const = default;
};
