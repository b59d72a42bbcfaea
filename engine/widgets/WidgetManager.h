#pragma once
// The root of the widget tree, one per application. Its children are the top-level widgets
// (screens, dialogs, the game board). It runs the per-frame update walk, repaints the dirty
// top-level widgets into the screen image, and routes mouse and keyboard input: it keeps the
// widget under the mouse, the widget holding the mouse buttons, the keyboard focus, the held
// keys, and a stack of modal layers that restrict what the widgets below a modal widget may do.
#include "engine/app/AppWidgetManager.h"
#include "engine/core/Rect.h"
#include "engine/widgets/ModalLayer.h"
#include "engine/widgets/WidgetContainer.h"
#include "engine/widgets/WidgetFlags.h"

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kesto {

class Graphics;
class KestoAppBase;
class MemoryImage;
class Widget;

// Clips the areas to bounds and merges them into a few rectangles that cover them all.
void MergeRepaintAreas(std::vector<IntRect>& areas, const IntRect& bounds);
// The parts of area that lie outside every one of painted, as rectangles that do not overlap.
std::vector<IntRect> UncoveredParts(const IntRect& area, const std::vector<IntRect>& painted);

class WidgetManager : public WidgetContainer, public AppWidgetManager
{
public:
    // app may be null (tests): nothing is then asked of an application.
    explicit WidgetManager(KestoAppBase* app);
    ~WidgetManager() override;

    // The application's widget manager (the base creates one; tests may put in another kind),
    // or null.
    static WidgetManager* OfApp(const KestoAppBase* app);

    // ---- Set-up and frame ----------------------------------------------------------------------
    // logical: where the game's screen lies; window: the window area it is shown in.
    void SetScreenRects(const IntRect& logical, const IntRect& window) override;
    // Window coordinates to logical ones.
    void RemapMouse(int& x, int& y) const;
    // Every widget's update once in tree order; true once anything was marked dirty.
    bool UpdateFrame() override;
    void UpdateFrameFractional(float fraction) override;
    // Repaints the dirty top-level widgets; true when any widget was drawn.
    bool DrawScreen() override { return DrawScreen(mApp); }
    bool DrawScreen(KestoAppBase* app);
    void MarkAllDirty() override
    {
        mRepaintAll = true;
        WidgetContainer::MarkAllDirty();
    }
    // A screen area (destination-image coordinates) to paint again at the next DrawScreen.
    void AddRepaintArea(const IntRect& area);
    // The screen areas the last DrawScreen painted: cleared and drawn again, also where no
    // widget was left to draw (none when nothing was dirty).
    const std::vector<IntRect>& GetRepaintedAreas() const { return mRepaintedAreas; }
    const std::vector<IntRect>* PaintedAreas() const override { return &mRepaintedAreas; }
    // Deletes a widget queued for deferred deletion; its parent let it go before.
    void DeleteWidget(Widget* widget) override;

    // ---- Mouse, in logical coordinates ------------------------------------------------------------
    // codedCount: 1 single left, 2 double left, -1 single right, -2 double right, 3 middle.
    bool MouseMove(int x, int y);
    bool MouseDown(int x, int y, int codedCount);
    bool MouseUp(int x, int y, int codedCount);
    bool MouseDrag(int x, int y);
    // The mouse left the window.
    bool MouseExit(int x, int y);
    void MouseWheel(int delta);
    void MousePosition(int x, int y);
    // The tree changed: the widget under the mouse may be another one now.
    void RecheckMouse();
    // Sends the releases of every held button to the holder and drops it.
    void ReleaseMouse();
    // down: the buttons the system says are down (1 left, 2 right, 4 middle). A button counted
    // as held that is up there lost its release on the way: the holder gets that release now,
    // and is dropped when no button is left held, so the next press goes where it is made.
    void ReleaseButtonsUp(int32_t down);

    // ---- Keys (virtual-key codes) ------------------------------------------------------------------
    bool KeyChar(char16_t ch);
    bool KeyDown(int key);
    bool KeyUp(int key);

    // ---- Focus -------------------------------------------------------------------------------------
    void SetFocus(Widget* widget) override;
    void GotAppFocus();
    void LostAppFocus();
    // A widget goes away or is disabled: it stops being the over widget, the holder, the focus
    // and the modal base widget.
    void ForgetWidget(Widget* widget) override;
    // Clears a departing widget from the saved state of every modal layer.
    void ForgetInModalLayers(Widget* widget);

    // ---- Modal layers ------------------------------------------------------------------------------
    void PushModalLayer(Widget* widget);
    void PushModalLayerWithFlags(Widget* widget, const FlagsModifier& modifier);
    // Pops the top layer when it belongs to widget, then the layers below it whose saved
    // modal widget has gone, until one restores a modal widget or the stack is empty.
    void PopModalLayer(Widget* widget);
    // Takes the widget's own layer away wherever it lies in the stack: on top it is popped as
    // PopModalLayer pops it; below another layer it is taken out and the layer above it restores,
    // when popped, what this one would have restored. A modal widget that goes while a later one
    // is up so leaves no layer behind. Nothing when the widget owns no layer.
    void WithdrawModalLayer(Widget* widget);
    void SetBaseModal(Widget* widget, const FlagsModifier& modifier);
    bool HasModalLayers() const { return !mModalLayers.empty(); }

    // ---- Lookups -----------------------------------------------------------------------------------
    int32_t GetWidgetFlags() const;
    void InitFlagsRecord(WidgetFlagsRecord& record) const;
    Widget* FindWidgetAt(int x, int y, int* localX, int* localY);
    // As FindWidgetAt, but null when the widget found is disabled.
    Widget* GetWidgetAt(int x, int y, int* localX, int* localY);

    // ---- Deferred overlays -------------------------------------------------------------------------
    // Asks for widget's DrawOverlayPriority once the walk passes priority.
    void DeferOverlay(Widget* widget, int32_t priority);
    // Draws the pending overlays whose priority is below limit, lowest first.
    void FlushDeferredOverlays(int32_t limit);

    // ---- Fields ------------------------------------------------------------------------------------
    // Receives Ctrl+Tab as a character.
    Widget* mDefaultTabWidget = nullptr;
    // Valid only while DrawScreen runs.
    Graphics* mCurrentGraphics = nullptr;
    KestoAppBase* mApp = nullptr;
    MemoryImage* mScreenImage = nullptr;
    // Closed when a button goes down outside it.
    Widget* mPopupWidget = nullptr;
    std::vector<std::pair<Widget*, int32_t>> mDeferredOverlays;
    int32_t mPendingOverlayPriority = INT_MAX;
    // Counts the repaints that asked the widgets for changes (DrawScreen); a widget that was
    // not asked at the previous one was hidden and has no valid record of what it drew.
    uint32_t mChangeCheckCount = 0;
    bool mHasFocus = true;
    Widget* mFocusWidget = nullptr;
    // Where the last press went, while a button is held.
    Widget* mHolder = nullptr;
    Widget* mOverWidget = nullptr;
    Widget* mModalBaseWidget = nullptr;
    FlagsModifier mLostFocusModifier;
    FlagsModifier mBelowModalModifier;
    FlagsModifier mDefaultBelowModalModifier{0, WidgetFlags::kAllowMouse | WidgetFlags::kAllowFocus};
    std::vector<ModalLayer> mModalLayers;
    IntRect mLogicalRect;
    IntRect mWindowRect;
    bool mMouseInWindow = false;
    int32_t mLastMouseX = 0;
    int32_t mLastMouseY = 0;
    // Grows with every pointer report (position, drag, exit): tells a release whether input came
    // in while its widget handled it.
    uint32_t mPointerReports = 0;
    // 1 left, 2 right, 4 middle.
    int32_t mHeldButtons = 0;
    bool mKeyDown[255] = {};
    int32_t mDefaultFlags = WidgetFlags::kDefault;

    // ---- Partial repaints --------------------------------------------------------------------------
    // The next repaint paints the whole screen (nothing is known of what it shows).
    bool mRepaintAll = true;
    // Screen areas whose picture is out of date.
    std::vector<IntRect> mRepaintAreas;
    std::vector<IntRect> mRepaintedAreas;
    // The screen image the last repaint drew on.
    MemoryImage* mRepaintedImage = nullptr;
    // What the application's overlay drew at the last repaint.
    IntRect mOverlayArea;
    RepaintWalk mRepaintWalk = RepaintWalk::Full;
    // How many changed nodes the measuring walk is inside of.
    int mChangedDepth = 0;
    // Above zero while the tree marks nodes dirty for its own bookkeeping.
    int mBookkeepingMarks = 0;

private:
    // Sets a screen area (destination-image coordinates, cut to the screen) to black before
    // everything in it is painted again.
    void ClearScreenArea(const IntRect& area);
    // One walk over the top-level widgets; `limit` bounds what Paint draws. True when a
    // widget was drawn.
    bool RepaintWalkOnce(KestoAppBase* app, Graphics& logical, RepaintWalk walk, const IntRect& limit);
    void EnterWidget(Widget* widget);
    void LeaveWidget(Widget* widget);
    void SendButtonUps(Widget* widget, int32_t heldBits);
    // Takes the bits out of the held buttons, sends their releases to the holder and drops the
    // holder when no button is left held.
    void LetGoOfButtons(int32_t bits);
    void ClosePopup();
};

} // namespace Kesto
