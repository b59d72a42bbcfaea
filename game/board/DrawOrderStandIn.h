#pragma once

// The drawing order of the floor's parts until the depth-grid solver takes the board's place:
// parts in the order they were registered (item list order, then part order), "zover" parts
// after all others. The interface is the solver's, so the board's calls stay the same.

#include <vector>

class KtItemPart;

class DrawOrderStandIn
{
public:
    void Clear();
    // movable: the part of a walking item (placed like any other here).
    void AddPart(KtItemPart* part, bool movable);
    void AddZOverPart(KtItemPart* part);
    // Every part is registered: the draw list is built.
    void Solve();
    // The parts in drawing order; rebuilt when forced.
    const std::vector<KtItemPart*>& GetDrawList(bool force);

private:
    std::vector<KtItemPart*> mParts;
    std::vector<KtItemPart*> mZOver;
    std::vector<KtItemPart*> mDrawList;
};
