/*
 * Collects ordinary and "zover" parts in two lists and joins them into a cached draw list.
 */
#include "game/board/DrawOrderStandIn.h"

void DrawOrderStandIn::Clear()
{
    mParts.clear();
    mZOver.clear();
    mDrawList.clear();
}

void DrawOrderStandIn::AddPart(KtItemPart* part, bool movable)
{
    mParts.push_back(part);
}

void DrawOrderStandIn::AddZOverPart(KtItemPart* part)
{
    mZOver.push_back(part);
}

void DrawOrderStandIn::Solve()
{
    mDrawList = mParts;
    mDrawList.insert(mDrawList.end(), mZOver.begin(), mZOver.end());
}

const std::vector<KtItemPart*>& DrawOrderStandIn::GetDrawList(bool force)
{
    // The size check catches parts added since the last Solve, so an unforced call includes them
    // too.
    if (force || mDrawList.size() != mParts.size() + mZOver.size())
        Solve();
    return mDrawList;
}
