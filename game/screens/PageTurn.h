#pragma once
// The page turn of the menu book as numbers: a float clock that grows by the update step, and
// for each moment the rectangles of the new page's two halves, the right half's drawing shift,
// and where the turning sheet lies and how opaque it is. A forward turn reveals the new page
// from the right edge of the 950 x 727 spread, a backward turn from the left edge.
#include "engine/core/Rect.h"

struct PageTurnFrame
{
    Kesto::IntRect left;
    Kesto::IntRect right;
    int rightShiftX = 0;
    int sheetX = 0;
    int sheetY = 0;
    float sheetAlpha = 0;
};

class PageTurn
{
public:
    static constexpr float kDuration = 0.7f;
    static constexpr int kPageWidth = 475;
    static constexpr int kSpreadWidth = 950;
    static constexpr int kPageHeight = 727;
    // The sheet's picture lies this far left of the fold and this far down.
    static constexpr int kSheetFoldX = 73;
    static constexpr int kSheetY = 35;

    // A new turn (also during one: it starts again from the beginning).
    void Start(bool isBackward, int newTarget);
    // Adds one update step. True when the turn ends with this step (the clock reached the
    // duration); the turn is then over.
    bool Advance(float step);
    // The geometry at the current time (meaningful while turning).
    PageTurnFrame Frame() const;
    // Both halves at their full size, unshifted: how a turn leaves the page.
    static PageTurnFrame EndFrame();

    bool turning = false;
    bool backward = false;
    int target = 0;
    float time = 0;
};
