#include "engine/widgets/WidgetManager.h"

#include "engine/app/KestoAppBase.h"
#include "engine/diag/NamedTimerLog.h"
#include "engine/display/DDImage.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/PartialRepaints.h"
#include "engine/widgets/Widget.h"

#include <algorithm>
#include <climits>

namespace Kesto {

namespace {

constexpr int kManagerKeyTab = 0x09;
constexpr int kKeyControl = 0x11;
constexpr int kKeyCount = 255;

constexpr int32_t kLeftButton = 1;
constexpr int32_t kRightButton = 2;
constexpr int32_t kMiddleButton = 4;

int32_t ButtonBit(int codedCount)
{
    if (codedCount < 0) {
        return kRightButton;
    }
    if (codedCount == 3) {
        return kMiddleButton;
    }
    return kLeftButton;
}

// More areas than this cost more in walks over the tree than they save in pixels.
constexpr size_t kMostRepaintAreas = 12;

int64_t AreaOf(const IntRect& rect)
{
    return rect.IsEmpty() ? 0 : int64_t(rect.mWidth) * rect.mHeight;
}

// About what a walk over the tree costs, in pixels painted.
constexpr int64_t kSlack = 32 * 32;

// What of area is still to paint after painted: the parts outside every painted rectangle, or
// all of it where the overlap costs less than a walk (those pixels are then painted twice).
std::vector<IntRect> PartsToPaint(const IntRect& area, const std::vector<IntRect>& painted)
{
    int64_t overlap = 0;
    for (const IntRect& before : painted) {
        overlap += AreaOf(area.Intersection(before));
    }
    if (overlap <= kSlack && overlap < AreaOf(area)) {
        return {area};
    }
    std::vector<IntRect> parts = UncoveredParts(area, painted);
    // Cut into many slivers, the walks would cost more than the pixels saved.
    if (parts.size() > kMostRepaintAreas) {
        return {area};
    }
    return parts;
}

} // namespace

namespace {
bool gPartialRepaints = true;
} // namespace

bool PartialRepaintsOn()
{
    return gPartialRepaints;
}

void SetPartialRepaints(bool on)
{
    gPartialRepaints = on;
}

std::vector<IntRect> UncoveredParts(const IntRect& area, const std::vector<IntRect>& painted)
{
    std::vector<IntRect> parts;
    if (!area.IsEmpty()) {
        parts.push_back(area);
    }
    for (const IntRect& cut : painted) {
        std::vector<IntRect> left;
        for (const IntRect& part : parts) {
            const IntRect shared = part.Intersection(cut);
            if (shared.IsEmpty()) {
                left.push_back(part);
                continue;
            }
            // Above and below the shared rectangle the part's whole width, beside it its height.
            const int partBottom = part.mY + part.mHeight;
            const int sharedBottom = shared.mY + shared.mHeight;
            const int partRight = part.mX + part.mWidth;
            const int sharedRight = shared.mX + shared.mWidth;
            const IntRect pieces[] = {
                IntRect(part.mX, part.mY, part.mWidth, shared.mY - part.mY),
                IntRect(part.mX, sharedBottom, part.mWidth, partBottom - sharedBottom),
                IntRect(part.mX, shared.mY, shared.mX - part.mX, shared.mHeight),
                IntRect(sharedRight, shared.mY, partRight - sharedRight, shared.mHeight),
            };
            for (const IntRect& piece : pieces) {
                if (!piece.IsEmpty()) {
                    left.push_back(piece);
                }
            }
        }
        parts.swap(left);
    }
    return parts;
}

void MergeRepaintAreas(std::vector<IntRect>& areas, const IntRect& bounds)
{
    std::vector<IntRect> kept;
    kept.reserve(areas.size());
    for (const IntRect& area : areas) {
        const IntRect inside = area.Intersection(bounds);
        if (!inside.IsEmpty()) {
            kept.push_back(inside);
        }
    }
    // Two areas become one when their union costs no more pixels than they do apart (plus a
    // little, as every area is a walk over the tree); past the limit the cheapest pair merges.
    bool merged = true;
    while (merged && kept.size() > 1) {
        merged = false;
        size_t bestI = 0;
        size_t bestJ = 0;
        int64_t bestWaste = INT64_MAX;
        for (size_t i = 0; i < kept.size() && !merged; ++i) {
            for (size_t j = i + 1; j < kept.size(); ++j) {
                const int64_t waste =
                    AreaOf(kept[i].Union(kept[j])) - AreaOf(kept[i]) - AreaOf(kept[j]) +
                    AreaOf(kept[i].Intersection(kept[j]));
                if (waste <= kSlack) {
                    kept[i] = kept[i].Union(kept[j]);
                    kept.erase(kept.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
                if (waste < bestWaste) {
                    bestWaste = waste;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        if (!merged && kept.size() > kMostRepaintAreas) {
            kept[bestI] = kept[bestI].Union(kept[bestJ]);
            kept.erase(kept.begin() + std::ptrdiff_t(bestJ));
            merged = true;
        }
    }
    areas.swap(kept);
}

namespace {

// (value - origin) * to / from + offset in 64 bits, truncating toward zero and clamped to int.
int RemapAxis(int value, int origin, int from, int to, int offset)
{
    int64_t mapped = int64_t(value) - origin;
    if (from != 0) {
        mapped = mapped * to / from;
    }
    mapped += offset;
    return int(std::clamp<int64_t>(mapped, INT_MIN, INT_MAX));
}

} // namespace

WidgetManager::WidgetManager(KestoAppBase* app) : mApp(app)
{
    mManager = this;
}

WidgetManager::~WidgetManager() = default;

WidgetManager* WidgetManager::OfApp(const KestoAppBase* app)
{
    return app == nullptr ? nullptr : dynamic_cast<WidgetManager*>(app->GetWidgetManager());
}

// ---- Set-up and frame ------------------------------------------------------------------------

void WidgetManager::SetScreenRects(const IntRect& logical, const IntRect& window)
{
    mWidth = logical.mWidth + 2 * logical.mX;
    mHeight = logical.mHeight + 2 * logical.mY;
    mLogicalRect = logical;
    mWindowRect = window;
}

void WidgetManager::RemapMouse(int& x, int& y) const
{
    // A zero-sized window (minimised) has no scale to map by: positions are only shifted.
    x = RemapAxis(x, mWindowRect.mX, mWindowRect.mWidth, mLogicalRect.mWidth, mLogicalRect.mX);
    y = RemapAxis(y, mWindowRect.mY, mWindowRect.mHeight, mLogicalRect.mHeight, mLogicalRect.mY);
}

bool WidgetManager::UpdateFrame()
{
    NamedTimerScope scope("WidgetManager::UpdateFrame");
    WidgetFlagsRecord record;
    InitFlagsRecord(record);
    ++mUpdateCount;
    // The walk must not call the manager's own Update.
    mLastUpdateStamp = mUpdateCount;
    UpdateAll(record);
    return mDirty;
}

void WidgetManager::UpdateFrameFractional(float fraction)
{
    NamedTimerScope scope("WidgetManager::UpdateFrame");
    WidgetFlagsRecord record;
    InitFlagsRecord(record);
    UpdateAllFractional(record, fraction);
}

bool WidgetManager::DrawScreen(KestoAppBase* app)
{
    NamedTimerScope scope("WidgetManager::DrawScreen");

    // Widgets that know what they last drew mark themselves dirty now if it changed, so that
    // what changed over any number of updates since the last repaint is caught at once.
    ++mChangeCheckCount;
    const bool overlayChanged = app != nullptr && app->OverlayChanged();
    const bool accelerated = app != nullptr && app->Is3DAccelerated();
    for (Widget* widget : mChildren) {
        if (widget->mVisible) {
            widget->CheckDrawChangesAll();
            // A changed overlay is drawn with the widgets under it: without partial repaints
            // everything below it, with them only where the overlay was and is.
            if (overlayChanged) {
                widget->mDirty = true;
            }
        }
    }
    // Every change of a node marks its top-level widget dirty; with none dirty nothing is
    // drawn, also when changes were recorded and their widgets then marked clean (they are
    // painted with the next repaint that draws).
    const bool anyDirty = std::any_of(mChildren.begin(), mChildren.end(),
                                      [](const Widget* widget) { return widget->mDirty; });

    mDeferredOverlays.clear();
    mPendingOverlayPriority = INT_MAX;
    mRepaintedAreas.clear();

    Graphics screen(mScreenImage);
    mCurrentGraphics = &screen;
    // A screen in a display surface stays locked for the whole repaint.
    DDImage* surface = dynamic_cast<DDImage*>(mScreenImage);
    const bool locked = surface != nullptr && surface->LockSurface();
    const IntRect bounds = screen.mClipRect;
    // A new screen image (the display was made again) holds nothing of the old picture.
    if (mScreenImage != mRepaintedImage) {
        mRepaintedImage = mScreenImage;
        mRepaintAll = true;
    }

    Graphics logical(screen);
    logical.Translate(-mLogicalRect.mX, -mLogicalRect.mY);
    bool drew = false;
    if (accelerated || !PartialRepaintsOn()) {
        // Dirty top-level widgets whole. The 3D path keeps no picture between frames to paint
        // parts of.
        mRepaintAll = false;
        mRepaintAreas.clear();
        if (anyDirty) {
            drew = RepaintWalkOnce(app, logical, RepaintWalk::Full, bounds);
            mRepaintedAreas.push_back(bounds);
        }
    } else if (!anyDirty) {
        // Nothing to draw: the screen keeps what it shows.
    } else if (mRepaintAll) {
        mRepaintAll = false;
        mRepaintAreas.clear();
        drew = RepaintWalkOnce(app, logical, RepaintWalk::Full, bounds);
        mRepaintedAreas.push_back(bounds);
    } else {
        // The areas the changed nodes drew in are painted again, clipped to each, with all
        // that lies in them; the first walk also measures where the changed nodes draw now,
        // and what of that lies outside the painted areas is painted next.
        std::vector<IntRect> areas;
        areas.swap(mRepaintAreas);
        const IntRect overlayBefore = mOverlayArea;
        if (overlayChanged) {
            areas.push_back(overlayBefore);
        }
        MergeRepaintAreas(areas, bounds);
        // Where merged areas still overlap by more than a walk's worth, the later one keeps
        // only its own parts: no pixel is painted twice in one repaint.
        std::vector<IntRect> apart;
        for (const IntRect& area : areas) {
            for (const IntRect& part : PartsToPaint(area, apart)) {
                apart.push_back(part);
            }
        }
        areas.swap(apart);
        if (areas.empty()) {
            // Nothing to paint yet: the first walk only measures.
            drew = RepaintWalkOnce(app, logical, RepaintWalk::PaintMeasuring, IntRect());
        }
        for (size_t i = 0; i < areas.size(); ++i) {
            const RepaintWalk walk = i == 0 ? RepaintWalk::PaintMeasuring : RepaintWalk::Paint;
            drew = RepaintWalkOnce(app, logical, walk, areas[i]) || drew;
        }
        std::vector<IntRect> moved;
        moved.swap(mRepaintAreas);
        if (mOverlayArea != overlayBefore) {
            moved.push_back(overlayBefore);
            moved.push_back(mOverlayArea);
        }
        MergeRepaintAreas(moved, bounds);
        // Only what the first walks left unpainted.
        for (const IntRect& area : moved) {
            for (const IntRect& part : PartsToPaint(area, areas)) {
                drew = RepaintWalkOnce(app, logical, RepaintWalk::Paint, part) || drew;
                areas.push_back(part);
            }
        }
        // A widget that changes while it draws is painted again at the next repaint.
        mRepaintedAreas.swap(areas);
    }
    for (Widget* widget : mChildren) {
        if (widget->mVisible) {
            widget->mDirty = false;
        }
    }
    FlushDeferredOverlays(INT_MAX);

    if (locked) {
        surface->UnlockSurface();
    }
    mCurrentGraphics = nullptr;
    return drew;
}

bool WidgetManager::RepaintWalkOnce(KestoAppBase* app, Graphics& logical, RepaintWalk walk, const IntRect& limit)
{
    WidgetFlagsRecord record;
    InitFlagsRecord(record);
    const bool accelerated = app != nullptr && app->Is3DAccelerated();
    mRepaintWalk = walk;
    mChangedDepth = 0;
    bool drew = false;
    if (!accelerated && PartialRepaintsOn()) {
        // Everything that lies in the area is painted again: it starts from black, so that
        // what shows where nothing opaque is drawn does not depend on how often it was painted
        // before (a part painted again equals the whole screen painted afresh).
        ClearScreenArea(walk == RepaintWalk::Full ? IntRect(0, 0, INT_MAX / 2, INT_MAX / 2) : limit);
    }
    for (Widget* widget : mChildren) {
        if (widget == mModalBaseWidget) {
            record.mModalReached = true;
        }
        if (!widget->mVisible) {
            continue;
        }
        bool visit = true;
        switch (walk) {
        case RepaintWalk::Full:
            // The whole screen is painted once everything is out of date; else dirty widgets.
            visit = (!accelerated && PartialRepaintsOn()) || widget->mDirty;
            break;
        case RepaintWalk::PaintMeasuring:
            visit = widget->mChanged || widget->mChangeBelow || !widget->mDrawnArea.Intersection(limit).IsEmpty();
            break;
        case RepaintWalk::Paint:
            visit = !widget->mDrawnArea.Intersection(limit).IsEmpty();
            break;
        }
        if (!visit) {
            continue;
        }
        Graphics g(logical);
        g.SetFastStretch(!accelerated);
        g.SetLinearBlend(accelerated);
        g.mLimited = walk != RepaintWalk::Full;
        g.mRedrawLimit = limit;
        g.Translate(widget->mX, widget->mY);
        widget->DrawAll(record, &g);
        widget->mDirty = false;
        drew = true;
    }
    mRepaintWalk = RepaintWalk::Full;
    if (app != nullptr) {
        Graphics overlay(logical);
        overlay.mLimited = walk != RepaintWalk::Full;
        overlay.mRedrawLimit = limit;
        IntRect reach;
        overlay.mReach = &reach;
        app->DrawOverlay(&overlay);
        if (walk != RepaintWalk::Paint) {
            mOverlayArea = reach;
        }
    }
    return drew;
}

void WidgetManager::ClearScreenArea(const IntRect& area)
{
    if (mScreenImage == nullptr) {
        return;
    }
    const IntRect rect = area.Intersection(IntRect(0, 0, mScreenImage->GetWidth(), mScreenImage->GetHeight()));
    if (rect.IsEmpty()) {
        return;
    }
    if (auto* surface = dynamic_cast<DDImage*>(mScreenImage)) {
        // A display surface keeps no alpha: opaque black.
        surface->FillRect(rect, ColorRgba(0, 0, 0), 0);
    } else {
        mScreenImage->ClearRect(rect);
    }
}

void WidgetManager::AddRepaintArea(const IntRect& area)
{
    if (!area.IsEmpty()) {
        mRepaintAreas.push_back(area);
    }
}

void WidgetManager::DeleteWidget(Widget* widget)
{
    delete widget;
}

// ---- Deferred overlays -----------------------------------------------------------------------

void WidgetManager::DeferOverlay(Widget* widget, int32_t priority)
{
    mDeferredOverlays.emplace_back(widget, priority);
    mPendingOverlayPriority = std::min(mPendingOverlayPriority, priority);
}

void WidgetManager::FlushDeferredOverlays(int32_t limit)
{
    for (;;) {
        int32_t lowest = INT_MAX;
        // Indexes, not iterators: an overlay may defer another one while it draws.
        for (size_t i = 0; i < mDeferredOverlays.size(); ++i) {
            Widget* widget = mDeferredOverlays[i].first;
            const int32_t priority = mDeferredOverlays[i].second;
            if (widget == nullptr) {
                continue;
            }
            if (priority == mPendingOverlayPriority) {
                if (mCurrentGraphics != nullptr) {
                    Graphics g(*mCurrentGraphics);
                    g.Translate(-mLogicalRect.mX, -mLogicalRect.mY);
                    g.Translate(widget->mX, widget->mY);
                    const bool renderTarget = Graphics::IsImage3DRenderTarget(g.mDestImage);
                    g.SetFastStretch(!renderTarget);
                    g.SetLinearBlend(renderTarget);
                    widget->DrawOverlayPriority(&g, priority);
                }
                mDeferredOverlays[i].first = nullptr;
            } else if (priority < lowest) {
                lowest = priority;
            }
        }
        mPendingOverlayPriority = lowest;
        if (lowest == INT_MAX) {
            mDeferredOverlays.clear();
            return;
        }
        if (lowest >= limit) {
            return;
        }
    }
}

// ---- Lookups ---------------------------------------------------------------------------------

int32_t WidgetManager::GetWidgetFlags() const
{
    return mHasFocus ? mDefaultFlags : mLostFocusModifier.Apply(mDefaultFlags);
}

void WidgetManager::InitFlagsRecord(WidgetFlagsRecord& record) const
{
    record.mFlags = GetWidgetFlags();
    record.mBelowModalFlags = mBelowModalModifier.Apply(record.mFlags);
    record.mModalReached = mModalBaseWidget == nullptr;
}

Widget* WidgetManager::FindWidgetAt(int x, int y, int* localX, int* localY)
{
    bool found = false;
    return HitTest(x, y, GetWidgetFlags(), &found, localX, localY);
}

Widget* WidgetManager::GetWidgetAt(int x, int y, int* localX, int* localY)
{
    Widget* widget = FindWidgetAt(x, y, localX, localY);
    if (widget != nullptr && widget->mDisabled) {
        return nullptr;
    }
    return widget;
}

// ---- Mouse -----------------------------------------------------------------------------------

void WidgetManager::EnterWidget(Widget* widget)
{
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->mHandCursor) {
        widget->ShowHandCursor(true);
    }
}

void WidgetManager::LeaveWidget(Widget* widget)
{
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->mHandCursor) {
        widget->ShowHandCursor(false);
    }
}

void WidgetManager::SendButtonUps(Widget* widget, int32_t heldBits)
{
    // Relative to the widget's absolute position, so nested widgets get their own coordinates.
    static constexpr std::pair<int32_t, int> kButtons[] = {
        {kLeftButton, 1}, {kRightButton, -1}, {kMiddleButton, 3}};
    for (const auto& [bit, coded] : kButtons) {
        if (heldBits & bit) {
            const WidgetPoint origin = widget->GetAbsolutePos();
            widget->mIsDown = false;
            widget->MouseUpEncoded(mLastMouseX - origin.mX, mLastMouseY - origin.mY, coded);
        }
    }
}

void WidgetManager::MousePosition(int x, int y)
{
    ++mPointerReports;
    const int oldX = mLastMouseX;
    const int oldY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int localX = 0;
    int localY = 0;
    Widget* widget = GetWidgetAt(x, y, &localX, &localY);
    if (widget != mOverWidget) {
        if (Widget* old = mOverWidget) {
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
        mOverWidget = widget;
        if (widget != nullptr) {
            EnterWidget(widget);
            widget->MouseMove(localX, localY);
        }
    } else if (widget != nullptr && (x != oldX || y != oldY)) {
        widget->MouseMove(localX, localY);
    }
}

bool WidgetManager::MouseMove(int x, int y)
{
    if (mHeldButtons != 0) {
        MouseDrag(x, y);
    } else {
        mMouseInWindow = true;
        MousePosition(x, y);
    }
    return true;
}

void WidgetManager::ClosePopup()
{
    Widget* popup = mPopupWidget;
    mPopupWidget = nullptr;
    RemoveChild(popup);
}

bool WidgetManager::MouseDown(int x, int y, int codedCount)
{
    MousePosition(x, y);
    if (mPopupWidget != nullptr && !mPopupWidget->ContainsPoint(x, y)) {
        ClosePopup();
    }
    const int32_t bit = ButtonBit(codedCount);
    if (mHeldButtons & bit) {
        // A press of a button counted as held: its release never came (the window it went to
        // was made anew, a box ate it). The press starts afresh instead of going to the widget
        // that took the button before.
        LetGoOfButtons(mHeldButtons);
    }
    int localX = 0;
    int localY = 0;
    Widget* widget = GetWidgetAt(x, y, &localX, &localY);
    if (mHolder != nullptr) {
        // Another button is still held: the holder takes this press too, at the pointer's
        // place relative to the holder itself.
        widget = mHolder;
        const WidgetPoint origin = widget->GetAbsolutePos();
        localX = x - origin.mX;
        localY = y - origin.mY;
    }
    mHeldButtons |= bit;
    mHolder = widget;
    if (widget != nullptr) {
        if (widget->WantsFocus()) {
            SetFocus(widget);
        }
        widget->mIsDown = true;
        widget->MouseDownEncoded(localX, localY, codedCount);
    }
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int codedCount)
{
    const int32_t bit = ButtonBit(codedCount);
    Widget* holder = mHolder;
    if (holder != nullptr && (mHeldButtons & bit)) {
        mHeldButtons &= ~bit;
        if (mHeldButtons == 0) {
            mHolder = nullptr;
        }
        // Relative to the absolute position, as the drag is: a nested holder gets its own
        // coordinates.
        const WidgetPoint origin = holder->GetAbsolutePos();
        holder->mIsDown = false;
        const uint32_t reports = mPointerReports;
        holder->MouseUpEncoded(x - origin.mX, y - origin.mY, codedCount);
        if (mPointerReports != reports) {
            // The release ran input of its own before it returned (a question asked on a click
            // runs the main loop until it is answered): the pointer is where that input left it,
            // not where this button came up.
            RecheckMouse();
            return true;
        }
    } else {
        mHeldButtons &= ~bit;
    }
    MousePosition(x, y);
    return true;
}

bool WidgetManager::MouseDrag(int x, int y)
{
    ++mPointerReports;
    mMouseInWindow = true;
    mLastMouseX = x;
    mLastMouseY = y;
    if (mOverWidget != nullptr && mOverWidget != mHolder) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if (Widget* holder = mHolder) {
        const WidgetPoint origin = holder->GetAbsolutePos();
        holder->MouseDrag(x - origin.mX, y - origin.mY);
        Widget* widget = GetWidgetAt(x, y, nullptr, nullptr);
        if (widget != nullptr && widget == mHolder) {
            if (mOverWidget == nullptr) {
                mOverWidget = widget;
                EnterWidget(widget);
            }
        } else if (Widget* old = mOverWidget) {
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
    }
    return true;
}

bool WidgetManager::MouseExit(int x, int y)
{
    ++mPointerReports;
    mMouseInWindow = false;
    if (Widget* old = mOverWidget) {
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    return true;
}

void WidgetManager::MouseWheel(int delta)
{
    if (mFocusWidget != nullptr) {
        mFocusWidget->MouseWheel(delta);
    }
}

void WidgetManager::RecheckMouse()
{
    if (mHolder != nullptr) {
        if (mOverWidget != nullptr && GetWidgetAt(mLastMouseX, mLastMouseY, nullptr, nullptr) != mHolder) {
            Widget* old = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
    } else if (mMouseInWindow) {
        MousePosition(mLastMouseX, mLastMouseY);
    }
}

void WidgetManager::ReleaseButtonsUp(int32_t down)
{
    LetGoOfButtons(mHeldButtons & ~down);
}

void WidgetManager::LetGoOfButtons(int32_t bits)
{
    bits &= mHeldButtons;
    if (bits == 0) {
        return;
    }
    Widget* holder = mHolder;
    mHeldButtons &= ~bits;
    if (mHeldButtons == 0) {
        mHolder = nullptr;
    }
    if (holder != nullptr) {
        SendButtonUps(holder, bits);
    }
}

void WidgetManager::ReleaseMouse()
{
    if (mHolder == nullptr || mHeldButtons == 0) {
        return;
    }
    Widget* holder = mHolder;
    const int32_t held = mHeldButtons;
    mHeldButtons = 0;
    mHolder = nullptr;
    SendButtonUps(holder, held);
}

// ---- Keys ------------------------------------------------------------------------------------

bool WidgetManager::KeyChar(char16_t ch)
{
    if (ch == kManagerKeyTab && mKeyDown[kKeyControl]) {
        if (mDefaultTabWidget != nullptr) {
            mDefaultTabWidget->KeyChar(ch);
        }
        return true;
    }
    if (mFocusWidget != nullptr) {
        mFocusWidget->KeyChar(ch);
    }
    return true;
}

bool WidgetManager::KeyDown(int key)
{
    if (key >= 0 && key < kKeyCount) {
        mKeyDown[key] = true;
    }
    if (mFocusWidget != nullptr) {
        mFocusWidget->KeyDown(key);
    }
    return true;
}

bool WidgetManager::KeyUp(int key)
{
    if (key >= 0 && key < kKeyCount) {
        mKeyDown[key] = false;
    }
    if (key == kManagerKeyTab && mKeyDown[kKeyControl]) {
        return true;
    }
    if (mFocusWidget != nullptr) {
        mFocusWidget->KeyUp(key);
    }
    return true;
}

// ---- Focus -----------------------------------------------------------------------------------

void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == mFocusWidget) {
        return;
    }
    if (Widget* old = mFocusWidget) {
        old->LostFocus();
    }
    if (widget != nullptr && widget->mManager == this) {
        mFocusWidget = widget;
        if (mHasFocus) {
            widget->GotFocus();
        }
    } else {
        mFocusWidget = nullptr;
    }
}

void WidgetManager::GotAppFocus()
{
    if (mHasFocus) {
        return;
    }
    mHasFocus = true;
    if (mFocusWidget != nullptr) {
        mFocusWidget->GotFocus();
    }
}

void WidgetManager::LostAppFocus()
{
    if (!mHasFocus) {
        return;
    }
    for (int key = 0; key < kKeyCount; ++key) {
        if (mKeyDown[key]) {
            KeyUp(key);
        }
    }
    mHasFocus = false;
    if (mFocusWidget != nullptr) {
        mFocusWidget->LostFocus();
    }
}

void WidgetManager::ForgetWidget(Widget* widget)
{
    if (widget == nullptr) {
        return;
    }
    if (widget == mOverWidget) {
        mOverWidget = nullptr;
        LeaveWidget(widget);
    }
    if (widget == mHolder) {
        const int32_t held = mHeldButtons;
        mHolder = nullptr;
        mHeldButtons = 0;
        SendButtonUps(widget, held);
    }
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    if (widget == mModalBaseWidget) {
        mModalBaseWidget = nullptr;
    }
}

void WidgetManager::ForgetInModalLayers(Widget* widget)
{
    for (ModalLayer& layer : mModalLayers) {
        if (layer.mPreviousModalBase == widget) {
            layer.mPreviousModalBase = nullptr;
        }
        if (layer.mPreviousFocus == widget) {
            layer.mPreviousFocus = nullptr;
        }
    }
}

// ---- Modal layers ----------------------------------------------------------------------------

void WidgetManager::PushModalLayer(Widget* widget)
{
    PushModalLayerWithFlags(widget, mDefaultBelowModalModifier);
}

void WidgetManager::PushModalLayerWithFlags(Widget* widget, const FlagsModifier& modifier)
{
    mModalLayers.push_back(ModalLayer{widget, mModalBaseWidget, mFocusWidget, mBelowModalModifier});
    SetBaseModal(widget, modifier);
}

void WidgetManager::SetBaseModal(Widget* widget, const FlagsModifier& modifier)
{
    mModalBaseWidget = widget;
    mBelowModalModifier = modifier;
    if (widget == nullptr) {
        return;
    }
    if ((modifier.mRemove & WidgetFlags::kAllowMouse) && mOverWidget != nullptr &&
        IsBelow(mOverWidget, widget)) {
        Widget* old = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(old);
    }
    if ((modifier.mRemove & WidgetFlags::kAllowMouse) && mHolder != nullptr && IsBelow(mHolder, widget)) {
        Widget* holder = mHolder;
        const int32_t held = mHeldButtons;
        mHeldButtons = 0;
        mHolder = nullptr;
        SendButtonUps(holder, held);
    }
    if ((modifier.mRemove & WidgetFlags::kAllowFocus) && mFocusWidget != nullptr &&
        IsBelow(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->LostFocus();
    }
}

void WidgetManager::PopModalLayer(Widget* widget)
{
    bool first = true;
    while (!mModalLayers.empty()) {
        const ModalLayer layer = mModalLayers.back();
        if (first && layer.mWidget != widget) {
            return;
        }
        // Stop after this layer unless its saved modal widget went away meanwhile.
        first = layer.mPreviousModalBase != nullptr || mModalLayers.size() == 1;
        SetBaseModal(layer.mPreviousModalBase, layer.mPreviousBelowModalModifier);
        if (mFocusWidget == nullptr) {
            mFocusWidget = layer.mPreviousFocus;
            if (mFocusWidget != nullptr) {
                mFocusWidget->GotFocus();
            }
        }
        mModalLayers.pop_back();
        if (first) {
            return;
        }
    }
}

void WidgetManager::WithdrawModalLayer(Widget* widget)
{
    if (mModalLayers.empty()) {
        return;
    }
    if (mModalLayers.back().mWidget == widget) {
        PopModalLayer(widget);
        return;
    }
    // The widget's topmost layer below the top one.
    for (size_t index = mModalLayers.size() - 1; index-- > 0;) {
        if (mModalLayers[index].mWidget != widget) {
            continue;
        }
        const ModalLayer gone = mModalLayers[index];
        ModalLayer& above = mModalLayers[index + 1];
        // The layer above saved this widget's state as the one to go back to: it goes back to
        // what was there before this widget's layer instead.
        if (above.mPreviousModalBase == widget) {
            above.mPreviousModalBase = gone.mPreviousModalBase;
            above.mPreviousBelowModalModifier = gone.mPreviousBelowModalModifier;
        }
        if (above.mPreviousFocus == widget) {
            above.mPreviousFocus = gone.mPreviousFocus;
        }
        mModalLayers.erase(mModalLayers.begin() + static_cast<std::ptrdiff_t>(index));
        return;
    }
}

} // namespace Kesto
