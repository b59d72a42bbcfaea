/*
 * Measures on each call of Check how much of each watched rectangle the tutorial hints on screen
 * hide, and turns lasting cover into findings. Check gathers the shown hints and the things to
 * keep in sight, then compares them through HintRects and CoveredShare. The resulting sentences
 * serve as keys: mCovered counts how many calls in a row each one held, and mFindings keeps those
 * that held long enough. Because the count is per call, Check has to run once per update for the
 * time limit to mean anything.
 */
#include "tests/game/play/harness/HintCoverage.h"

#include "engine/core/Rect.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtStatus_Bubble.h"
#include "game/floor/KtStatus_HP_Client.h"
#include "game/floor/KtStatus_HP_Worker.h"
#include "game/floor/KtWorker.h"
#include "game/ui/KtCandyWidget.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/ScreenView.h"

#include <algorithm>
#include <climits>

namespace PlayTest {

namespace {

using Kesto::IntRect;

// A thing stays covered this many updates before it counts (a walk past does not).
constexpr int kCoveredUpdates = 100;
// The share of a thing's picture a hint must hide for it to count as covered.
constexpr double kCoveredShare = 0.3;

long long Area(const IntRect& rect)
{
    // The cast comes before the product, so it is computed in 64 bits.
    return rect.IsEmpty() ? 0 : (long long)rect.mWidth * rect.mHeight;
}

// The bounds of a clickable item's hit outline.
IntRect OutlineRect(const std::string& name)
{
    const KtPickItem* item = FindPickItem(name);
    // Without points the INT_MAX and INT_MIN starting values would survive the loop, and right -
    // left would overflow.
    if (!item || item->GetRegion().Points().empty())
        return {};
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const ItemPoint& point : item->GetRegion().Points()) {
        left = std::min(left, point.x);
        top = std::min(top, point.y);
        right = std::max(right, point.x);
        bottom = std::max(bottom, point.y);
    }
    // The far edge is not counted in: points at x 10 and 50 give a width of 40.
    return IntRect(left, top, right - left, bottom - top);
}

// The drawn pieces of a hint: its own picture, its note and its arrow.
std::vector<IntRect> HintRects(KtCandyWidget& hint)
{
    std::vector<IntRect> rects;
    if (hint.GetBackgroundTexture())
        rects.push_back(hint.ComputeBoundingRect());
    for (const char* child : {"note", "arrow"})
        if (KtCandyWidget* part = hint.GetChild(child); part && part->IsVisibleInTree())
            rects.push_back(part->ComputeBoundingRect());
    return rects;
}

// Returns a share from the summed overlaps: for a thing of 100x50 (5000 pixels), a piece lying
// over 40x50 of it gives 2000 / 5000 = 0.4, above kCoveredShare. A thing without area returns 0
// first, which also avoids dividing by zero.
double CoveredShare(const std::vector<IntRect>& hint, const IntRect& thing)
{
    if (Area(thing) == 0)
        return 0.0;
    // The hint's pieces do not overlap each other: their shares add up.
    long long covered = 0;
    for (const IntRect& piece : hint)
        covered += Area(piece.Intersection(thing));
    return double(covered) / double(Area(thing));
}

} // namespace

void HintCoverage::Check()
{
    KtBoard_Game3* board = mPlay.Board();
    KBoard_Hud* hud = board ? board->GetHudDialog() : nullptr;
    if (!hud)
        return;
    std::vector<KtCandyWidget*> hints;
    for (KtCandyWidget* hint : hud->GetHints())
        if (hint && hint->IsVisibleInTree() && !hint->IsHideRunning())
            hints.push_back(hint);
    // These texts are the keys of mCovered, so the wording for one pair must stay the same from
    // update to update or its count would start over.
    std::set<std::string> now;
    // With no hint up, `now` stays empty and the loop below drops every running count. The return
    // above for a missing HUD is different: it leaves the counts as they were.
    if (!hints.empty()) {
        // What must stay in sight.
        std::vector<std::pair<std::string, IntRect>> things;
        if (const KtItem* heroine = GetHeroine(); heroine && heroine->IsVisible())
            things.emplace_back("heroine", DrawnRect(*heroine));
        for (const KtClient* client : GetPresentClients())
            if (client && client->IsVisible())
                things.emplace_back(client->GetName(), DrawnRect(*client));
        for (const auto& [name, worker] : GetWorkerMap())
            if (worker && worker->IsVisible() && worker->IsEnabled())
                things.emplace_back(name, DrawnRect(*worker));
        for (const KtItem* item : GetItemList()) {
            if (!item || !item->IsVisible())
                continue;
            const auto* bubble = dynamic_cast<const KtStatus_Bubble*>(item);
            const auto* meter = dynamic_cast<const KtStatus_HP_Client*>(item);
            const auto* tidiness = dynamic_cast<const KtStatus_HP_Worker*>(item);
            if ((bubble && bubble->IsShown()) || (meter && meter->IsShown()) ||
                (tidiness && tidiness->GetOwner()))
                things.emplace_back(item->GetName(), DrawnRect(*item));
        }
        const ScreenView view = LookAtScreen(mPlay);
        for (KtCandyWidget* hint : hints) {
            const std::vector<IntRect> rects = HintRects(*hint);
            const std::string name = hint->GetName();
            for (const auto& [thing, rect] : things)
                if (CoveredShare(rects, rect) >= kCoveredShare)
                    now.insert(name + " covers " + thing);
            // The target is measured by its hit outline, not its drawn picture, since the outline
            // is what takes the click.
            for (const SeenHint& seen : view.hints)
                if (seen.widget == hint && !seen.pointsAt.empty() &&
                    CoveredShare(rects, OutlineRect(seen.pointsAt)) >= kCoveredShare)
                    now.insert(name + " covers " + seen.pointsAt + ", where it points");
            // Comparing the names reports a pair once, under the name that sorts first. Here any
            // shared area counts, without the 0.3 threshold.
            for (KtCandyWidget* other : hints)
                if (other != hint && name < other->GetName())
                    for (const IntRect& piece : HintRects(*other))
                        if (CoveredShare(rects, piece) > 0.0)
                            now.insert(name + " overlaps " + other->GetName());
        }
    }
    // A finding absent from this update loses its count: 99 covered updates followed by a clear
    // one start again at 1.
    for (auto it = mCovered.begin(); it != mCovered.end();)
        it = now.count(it->first) ? std::next(it) : mCovered.erase(it);
    for (const std::string& finding : now)
        if (++mCovered[finding] >= kCoveredUpdates)
            mFindings.insert(finding);
}

} // namespace PlayTest
