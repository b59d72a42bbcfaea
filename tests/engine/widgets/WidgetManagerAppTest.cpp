/*
 * Tests the WidgetManager that an application owns and that WidgetManager::OfApp returns: the tie
 * between the two, the cursor it sets and what it asks of the application in a repaint. Small
 * recording classes note the state of the Graphics they are handed, and the tests compare these
 * notes after a series of DrawScreen calls.
 */
#include "engine/graphics/MemoryImage.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace Kesto {
namespace {

using namespace WidgetTesting;

class OverlayApp : public KestoTest::TestApp
{
public:
    using TestApp::TestApp;
    void DrawOverlay(Graphics* g) override { overlayTranslation.push_back(int(g->mTransX)); }
    std::vector<int> overlayTranslation;
};

// Records how the repaint set up the context it was handed.
class StretchProbe : public Widget
{
public:
    // Paints nothing; it adds one entry to each vector per repaint, so the entries stand in the
    // order of the repaints.
    void Draw(Graphics* g) override
    {
        fastStretch.push_back(g->mFastStretch);
        linearBlend.push_back(g->mLinearBlend);
    }
    std::vector<bool> fastStretch;
    std::vector<bool> linearBlend;
};

TEST(WidgetManager, TheApplicationBaseOwnsOneBoundToIt)
{
    KestoTest::FakeServices fakes;
    OverlayApp app(fakes);
    WidgetManager* manager = WidgetManager::OfApp(&app);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->mApp, &app);
    EXPECT_EQ(manager->GetManager(), manager);
    EXPECT_EQ(WidgetManager::OfApp(nullptr), nullptr);
}

TEST(WidgetManager, HandCursorFollowsTheMouse)
{
    KestoTest::FakeServices fakes;
    OverlayApp app(fakes);
    WidgetManager& manager = *WidgetManager::OfApp(&app);
    LoggingWidget button("button", nullptr, {10, 10, 10, 10});
    LoggingWidget plain("plain", nullptr, {30, 10, 10, 10});
    button.mHandCursor = true;
    manager.AddChild(&button);
    manager.AddChild(&plain);
    manager.MouseMove(15, 15);
    EXPECT_EQ(app.GetCursorNumber(), 1);
    manager.MouseMove(35, 15);
    EXPECT_EQ(app.GetCursorNumber(), 0);
    manager.MouseMove(15, 15);
    // The mouse went back over button first, so the cursor was 1 again and the 0 that follows
    // comes from the exit.
    manager.MouseExit(-1, -1);
    EXPECT_EQ(app.GetCursorNumber(), 0);
    // The application's manager outlives the local widgets, so they have to be unhooked.
    manager.RemoveAllChildren();
}

TEST(WidgetManager, RepaintAsksTheApplicationForAccelerationAndItsOverlay)
{
    KestoTest::FakeServices fakes;
    OverlayApp app(fakes);
    KestoTest::FakeDisplay* display = app.InstallDisplay();
    WidgetManager& manager = *WidgetManager::OfApp(&app);
    MemoryImage screen;
    std::vector<uint32_t> pixels(64, 0);
    screen.SetPixels(pixels.data(), 8, 8, true);
    manager.mScreenImage = &screen;
    manager.SetScreenRects(IntRect(2, 0, 4, 8), IntRect(0, 0, 8, 8));
    StretchProbe probe;
    probe.mWidth = probe.mHeight = 4;
    manager.AddChild(&probe);

    EXPECT_TRUE(manager.DrawScreen());
    // Switches the display between two repaints of one probe: without 3D fast stretch is on, with
    // 3D linear blend is. The first repaint cleared the dirty flag, hence MarkDirty.
    display->is3D = true;
    probe.MarkDirty();
    EXPECT_TRUE(manager.DrawScreen());
    EXPECT_EQ(probe.fastStretch, (std::vector<bool>{true, false}));
    EXPECT_EQ(probe.linearBlend, (std::vector<bool>{false, true}));
    // The overlay is drawn after the widgets, in logical coordinates; not when nothing was dirty.
    EXPECT_FALSE(manager.DrawScreen());
    // The logical rectangle starts at x 2, which gives -2.
    EXPECT_EQ(app.overlayTranslation, (std::vector<int>{-2, -2}));
    manager.RemoveAllChildren();
}

} // namespace
} // namespace Kesto
