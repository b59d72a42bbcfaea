#pragma once
// What each piece of a widget's drawing (a floor's item parts, in drawing order) drew at the
// last repaint: its key, the hash of its drawing calls and the screen rectangle they covered.
// Given the pieces as they would draw now, it names the screen areas whose pixels may differ:
// where a changed, new or vanished piece was and is, and where a piece that moved in the drawing
// order lies (only pixels that piece covers can change by the move).
#include "engine/core/Rect.h"

#include <cstdint>
#include <vector>

namespace Kesto {

class DrawnPieces
{
public:
    struct Piece
    {
        // Which piece: the same object drawn twice in one drawing is told apart by its turn.
        const void* key = nullptr;
        uint64_t hash = 0;
        IntRect rect;
    };

    // Takes the pieces of the drawing as it is now and returns the areas to paint again since
    // the last one; the first drawing (or one after Forget) returns nothing and Known is false
    // before it.
    std::vector<IntRect> Update(std::vector<Piece> now);
    void Forget() { mKnown = false; mPieces.clear(); }
    bool Known() const { return mKnown; }
    const std::vector<Piece>& Pieces() const { return mPieces; }

private:
    std::vector<Piece> mPieces;
    bool mKnown = false;
};

} // namespace Kesto
