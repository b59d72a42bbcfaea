// The main loop tells the display which parts of the screen it repainted since the last
// present, so the display need not compare the whole frame to find them; after drawing it
// cannot account for (the first frame, a new display) it tells nothing.
#include "WindowTestSupport.h"
#include "engine/widgets/WidgetManager.h"

#include <gtest/gtest.h>
#include <vector>

namespace KestoWindowTest {
namespace {

constexpr int kAppWidth = 64;
constexpr int kAppHeight = 48;

class SmallApp : public WindowTestApp
{
public:
    SmallApp(const AppServices& services, FakeDisplayHost* host) : WindowTestApp(services, host)
    {
        mWidth = kAppWidth;
        mHeight = kAppHeight;
        mWindowed = true;
        mTest3D = false;
        mAuto3D = false;
    }
};

// Whether every pixel of inner lies in one of the areas.
bool Covered(const std::vector<Platform::SurfaceRect>& areas, const IntRect& inner)
{
    for (int y = inner.mY; y < inner.mY + inner.mHeight; ++y) {
        for (int x = inner.mX; x < inner.mX + inner.mWidth; ++x) {
            bool in = false;
            for (const Platform::SurfaceRect& area : areas) {
                in = in || (x >= area.left && x < area.right && y >= area.top && y < area.bottom);
            }
            if (!in) {
                return false;
            }
        }
    }
    return true;
}

TEST(MainLoop, TellsTheDisplayWhatItRepaintedSinceTheLastPresent)
{
    VideoScope video;
    ASSERT_TRUE(video.Started());
    TestServices services;
    FakeDisplayHost host;
    SmallApp app(services.Services(), &host);
    app.CreateMainWindow();
    SolidWidget back(IntRect(4, 4, 40, 30), ColorRgba(200, 40, 40, 255));
    SolidWidget front(IntRect(20, 16, 30, 24), ColorRgba(40, 40, 200, 255));
    WidgetManager* manager = WidgetManager::OfApp(&app);
    manager->AddChild(&back);
    manager->AddChild(&front);

    // The first frame: nothing is known of what the window showed before.
    ASSERT_TRUE(app.DrawDirtyStuff());
    ASSERT_EQ(host.presents.size(), 1u);
    EXPECT_FALSE(host.presents.back().changedTold);

    // One widget repainted: the present names its area and nothing far from it.
    front.MarkDirty();
    services.clock.Advance(20);
    ASSERT_TRUE(app.DrawDirtyStuff());
    ASSERT_EQ(host.presents.size(), 2u);
    ASSERT_TRUE(host.presents.back().changedTold);
    EXPECT_TRUE(Covered(host.presents.back().changed, IntRect(20, 16, 30, 24)));
    EXPECT_FALSE(Covered(host.presents.back().changed, IntRect(4, 4, 1, 1)));

    // A widget hidden: where it was is cleared and drawn again, and told.
    front.SetVisible(false);
    services.clock.Advance(20);
    ASSERT_TRUE(app.DrawDirtyStuff());
    ASSERT_EQ(host.presents.size(), 3u);
    ASSERT_TRUE(host.presents.back().changedTold);
    EXPECT_TRUE(Covered(host.presents.back().changed, IntRect(20, 16, 30, 24)));

    // A new display holds nothing of the old picture: the next present tells nothing.
    app.ReapplyScreenMode();
    services.clock.Advance(20);
    ASSERT_TRUE(app.DrawDirtyStuff());
    EXPECT_FALSE(host.presents.back().changedTold);
    manager->RemoveAllChildren();
}

} // namespace
} // namespace KestoWindowTest
