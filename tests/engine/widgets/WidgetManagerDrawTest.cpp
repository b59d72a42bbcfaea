/*
 * Checks what WidgetManager::DrawScreen leaves on the screen image and in which order it calls the
 * widgets. The ManagerDraw fixture paints flat colours into a small image and compares it pixel by
 * pixel; tests of partial redraws first draw once, refill the image with S, change one widget and
 * draw again, so pixels still at S were not touched. Other tests cover the locking of a surface,
 * deferred overlays, fractional updates and the deletion of widgets.
 */
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/PartialRepaints.h"
#include "platform/display/DisplayHost.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto {
namespace {

using namespace WidgetTesting;

constexpr uint32_t S = 0xFF777777u; // what the screen held before the repaint
constexpr uint32_t R = 0xFFFF0000u;
constexpr uint32_t G = 0xFF00FF00u;
constexpr uint32_t B = 0xFF0000FFu;
constexpr uint32_t Y = 0xFFFFFF00u;
constexpr uint32_t C = 0xFF00FFFFu;

constexpr int kWidth = 8;
constexpr int kHeight = 4;

// back covers the screen; box holds dot, which reaches past box's right edge; side is apart.
// These repaints draw dirty top-level widgets whole (partial repaints off), over what the
// screen held before.
class ManagerDraw : public testing::Test
{
protected:
    void SetUp() override
    {
        // The setting lives outside the fixture, so its old value is kept and put back in
        // TearDown; otherwise it would carry over into later tests.
        previousPartial = PartialRepaintsOn();
        SetPartialRepaints(false);
        Fill(S);
        manager.mScreenImage = &screen;
        manager.SetScreenRects(IntRect(0, 0, kWidth, kHeight), IntRect(0, 0, kWidth, kHeight));
        back.mFill = ColorRgba(R);
        box.mFill = ColorRgba(G);
        dot.mFill = ColorRgba(B);
        side.mFill = ColorRgba(Y);
        manager.AddChild(&back);
        manager.AddChild(&box);
        box.AddChild(&dot);
        manager.AddChild(&side);
    }
    void TearDown() override
    {
        // The widgets are members declared after manager and are destroyed before it, and dot
        // before box, so each parent lets go of its children first.
        box.RemoveAllChildren();
        manager.RemoveAllChildren();
        SetPartialRepaints(previousPartial);
    }

    // Overwrites the image behind the manager's back: no widget becomes dirty, and a following
    // DrawScreen can still return false.
    void Fill(uint32_t colour)
    {
        std::vector<uint32_t> pixels(size_t(kWidth * kHeight), colour);
        screen.SetPixels(pixels.data(), kWidth, kHeight, true);
    }

    // Compares the screen with rows of pixels and names the first that differs.
    void ExpectScreen(const std::vector<std::vector<uint32_t>>& rows)
    {
        const uint32_t* pixels = screen.GetPixels();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Pixels are stored row by row, so pixel 3,1 is at 1 * 8 + 3 = 11. rows must hold
                // kHeight rows of kWidth values. A mismatch ends this helper but not the test that
                // called it.
                ASSERT_EQ(pixels[size_t(y * kWidth + x)], rows[size_t(y)][size_t(x)])
                    << "pixel " << x << "," << y;
            }
        }
    }

    EventLog log;
    MemoryImage screen;
    WidgetManager manager{nullptr};
    bool previousPartial = false;
    LoggingWidget back{"back", &log, {0, 0, 8, 4}};
    LoggingWidget box{"box", &log, {1, 1, 3, 2}};
    // Starts at screen x 3 (box's 1 plus 2) and would reach x 7, but box ends after x 3 and clips
    // it, so only pixel 3,1 shows dot's colour.
    LoggingWidget dot{"dot", &log, {2, 0, 5, 1}};
    LoggingWidget side{"side", &log, {5, 1, 2, 2}};
};

TEST_F(ManagerDraw, FirstRepaintDrawsEverythingClippedToEachWidget)
{
    EXPECT_TRUE(manager.DrawScreen());
    ExpectScreen({
        {R, R, R, R, R, R, R, R},
        {R, G, G, B, R, Y, Y, R},
        {R, G, G, G, R, Y, Y, R},
        {R, R, R, R, R, R, R, R},
    });
    EXPECT_FALSE(back.mDirty);
    EXPECT_FALSE(dot.mDirty);
}

TEST_F(ManagerDraw, OnlyDirtyTopLevelWidgetsAreRepainted)
{
    manager.DrawScreen();
    Fill(S);
    side.mFill = ColorRgba(C);
    // side is opaque, so back, which lies under it, need not be drawn again and its area keeps S.
    side.MarkDirty();
    EXPECT_TRUE(manager.DrawScreen());
    ExpectScreen({
        {S, S, S, S, S, S, S, S},
        {S, S, S, S, S, C, C, S},
        {S, S, S, S, S, C, C, S},
        {S, S, S, S, S, S, S, S},
    });
}

TEST_F(ManagerDraw, ANestedChangeRepaintsItsTopLevelWidget)
{
    manager.DrawScreen();
    Fill(S);
    dot.mFill = ColorRgba(C);
    // box is drawn whole, its own green included, because repaints start at the top-level widget.
    dot.MarkDirty();
    EXPECT_TRUE(manager.DrawScreen());
    ExpectScreen({
        {S, S, S, S, S, S, S, S},
        {S, G, G, C, S, S, S, S},
        {S, G, G, G, S, S, S, S},
        {S, S, S, S, S, S, S, S},
    });
}

TEST_F(ManagerDraw, NothingDirtyDrawsNothing)
{
    manager.DrawScreen();
    Fill(S);
    EXPECT_FALSE(manager.DrawScreen());
    ExpectScreen(std::vector<std::vector<uint32_t>>(kHeight, std::vector<uint32_t>(kWidth, S)));
}

// A screen image in a display surface: counts the locks around each repaint.
class LockingScreen : public DDImage
{
public:
    using DDImage::DDImage;
    // Counts the attempt before giving the result, so a failed lock is counted too. Neither
    // override calls DDImage.
    bool LockSurface() override
    {
        ++locks;
        return lockWorks;
    }
    bool UnlockSurface() override
    {
        ++unlocks;
        return true;
    }

    int locks = 0;
    int unlocks = 0;
    bool lockWorks = true;
};

TEST(WidgetManager, SurfaceScreenIsLockedAroundEveryRepaint)
{
    Platform::FakeDisplayHost host;
    DDInterface display(nullptr, &host);
    LockingScreen screen(&display);
    WidgetManager manager(nullptr);
    manager.mScreenImage = &screen;
    LoggingWidget w("w", nullptr, {0, 0, 4, 4});
    manager.AddChild(&w);
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_FALSE(manager.DrawScreen()); // nothing dirty: locked all the same
    EXPECT_EQ(screen.locks, 2);
    EXPECT_EQ(screen.unlocks, 2);
    // A lock that fails is not undone.
    screen.lockWorks = false;
    manager.DrawScreen();
    EXPECT_EQ(screen.locks, 3);
    EXPECT_EQ(screen.unlocks, 2);
    manager.RemoveChild(&w);
}

TEST_F(ManagerDraw, ASeeThroughWidgetRepaintsWhatLiesBelowIt)
{
    manager.DrawScreen();
    Fill(S);
    // Has to be set before MarkDirty, which reads it: the mark then goes down to back, and back's
    // repaint brings box along, so no S is left.
    side.mHasAlpha = true;
    side.MarkDirty();
    manager.DrawScreen();
    ExpectScreen({
        {R, R, R, R, R, R, R, R},
        {R, G, G, B, R, Y, Y, R},
        {R, G, G, G, R, Y, Y, R},
        {R, R, R, R, R, R, R, R},
    });
}

TEST_F(ManagerDraw, HidingAWidgetShowsWhatLayBelowIt)
{
    manager.DrawScreen();
    // Marks side and what lies below it. No refill here: the yellow pixels of the first repaint
    // must be painted over by back.
    side.SetVisible(false);
    EXPECT_TRUE(side.mDirty);
    manager.DrawScreen();
    ExpectScreen({
        {R, R, R, R, R, R, R, R},
        {R, G, G, B, R, R, R, R},
        {R, G, G, G, R, R, R, R},
        {R, R, R, R, R, R, R, R},
    });
}

TEST_F(ManagerDraw, LogicalOffsetShiftsTheDrawing)
{
    // A logical origin of 1,1 moves drawing by -1,-1. back, 8 by 4, then covers x -1 to 6 and y -1
    // to 2, so the last column and the bottom row keep S.
    manager.SetScreenRects(IntRect(1, 1, 6, 2), IntRect(0, 0, kWidth, kHeight));
    side.SetVisible(false);
    box.SetVisible(false);
    manager.DrawScreen();
    ExpectScreen({
        {R, R, R, R, R, R, R, S},
        {R, R, R, R, R, R, R, S},
        {R, R, R, R, R, R, R, S},
        {S, S, S, S, S, S, S, S},
    });
}

TEST_F(ManagerDraw, BelowTheModalWidgetTheModifierApplies)
{
    // Takes the draw flag from what lies below box. back is therefore not painted, while box, its
    // child dot and side above it are.
    manager.PushModalLayerWithFlags(&box, FlagsModifier{0, WidgetFlags::kDraw});
    manager.DrawScreen();
    ExpectScreen({
        {S, S, S, S, S, S, S, S},
        {S, G, G, B, S, Y, Y, S},
        {S, G, G, G, S, Y, Y, S},
        {S, S, S, S, S, S, S, S},
    });
    manager.PopModalLayer(&box);
}

TEST_F(ManagerDraw, DrawingDoesNotLeakContextChangesToChildren)
{
    // box's Draw changes the colour; dot draws with its own.
    box.mFill = ColorRgba(G);
    dot.mFill = ColorRgba(0, 0, 0, 0);
    dot.mFillTransparent = false;
    // Fills without setting a colour first, so the pixel shows which colour the context held on
    // arrival. Its one pixel lies at dot's corner, 3,1 on the screen.
    struct Painter : LoggingWidget
    {
        using LoggingWidget::LoggingWidget;
        void Draw(Graphics* g) override { g->FillRect(0, 0, mWidth, mHeight); }
    } plain("plain", nullptr, {0, 0, 1, 1});
    dot.AddChild(&plain);
    manager.DrawScreen();
    // plain fills with the context's colour as handed down: the default black, not box's green.
    EXPECT_EQ(screen.GetPixels()[size_t(1 * kWidth + 3)], 0xFF000000u);
    dot.RemoveChild(&plain);
}

// ---- Deferred overlays and update -------------------------------------------------------------

class OverlayWidget : public LoggingWidget
{
public:
    using LoggingWidget::LoggingWidget;
    // Logs the call and queues one overlay per entry of mDefer, repeated priorities included. It
    // needs a log, and a manager, which it has once it is in the tree.
    void Draw(Graphics* g) override
    {
        mLog->push_back(mName + " Draw");
        for (int priority : mDefer) {
            mManager->DeferOverlay(this, priority);
        }
    }
    void DrawOverlayPriority(Graphics* g, int priority) override
    {
        mLog->push_back(mName + " Overlay " + std::to_string(priority));
    }
    std::vector<int> mDefer;
};

// Queued overlays wait until a widget of higher priority is about to draw, or until the end of the
// repaint. low queues 20, 5 and 5; inner has priority 10, so both 5s run before it and 20 stays.
// high then queues 7, and at the end the lower number goes first: 7, then 20, although 20 was
// queued earlier.
TEST(WidgetManager, DeferredOverlaysDrawInPriorityOrder)
{
    EventLog log;
    MemoryImage screen;
    std::vector<uint32_t> pixels(16, 0);
    screen.SetPixels(pixels.data(), 4, 4, true);
    WidgetManager manager(nullptr);
    manager.mScreenImage = &screen;
    manager.SetScreenRects(IntRect(0, 0, 4, 4), IntRect(0, 0, 4, 4));
    OverlayWidget low("low", &log, {0, 0, 4, 4});
    OverlayWidget inner("inner", &log, {0, 0, 2, 2});
    OverlayWidget high("high", &log, {0, 0, 4, 4});
    low.mDefer = {20, 5, 5};
    inner.mPriority = 10;
    high.mDefer = {7};
    manager.AddChild(&low);
    low.AddChild(&inner);
    manager.AddChild(&high);
    manager.DrawScreen();
    EXPECT_EQ(log, (EventLog{"low Draw", "low Overlay 5", "low Overlay 5", "inner Draw", "high Draw",
                             "high Overlay 7", "low Overlay 20"}));
    // The repaint leaves no state behind: the queue is empty and the pending priority is back at
    // its highest value, with nothing waiting.
    EXPECT_TRUE(manager.mDeferredOverlays.empty());
    EXPECT_EQ(manager.mPendingOverlayPriority, INT_MAX);
    EXPECT_EQ(manager.mCurrentGraphics, nullptr);
    low.RemoveAllChildren();
    manager.RemoveAllChildren();
}

TEST(WidgetManager, FractionalUpdateLeavesTheFrameCountAlone)
{
    struct Fractional : Widget
    {
        void UpdateFractional(float fraction) override { seen.push_back(fraction); }
        std::vector<float> seen;
    } w;
    WidgetManager manager(nullptr);
    manager.AddChild(&w);
    // Both fractions are exact in binary, so the vectors can be compared for equality.
    manager.UpdateFrameFractional(0.25f);
    manager.UpdateFrameFractional(0.5f);
    EXPECT_EQ(w.seen, (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(manager.mUpdateCount, 0);
    manager.RemoveChild(&w);
}

TEST(WidgetManager, DeletesAQueuedWidget)
{
    WidgetManager manager(nullptr);
    auto* widget = new LoggingWidget("gone", nullptr);
    manager.AddChild(widget);
    manager.RemoveChild(widget);
    // Deletes through the AppWidgetManager interface, after the widget has left the tree. From
    // here on the manager is in charge of the object, and the test must not delete it as well.
    AppWidgetManager& seam = manager;
    seam.DeleteWidget(widget); // the sanitizer reports a leak or a double free
    SUCCEED();
}

} // namespace
} // namespace Kesto
