// Which pointer shows: the numbered system pointers, custom images drawn by the display (number
// 12 even with custom cursors off), and the arrow whenever the mouse is outside the window.
#include "WindowTestSupport.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/window/SdlWindow.h"

#include <gtest/gtest.h>

namespace KestoWindowTest {
namespace {

class CursorTest : public ::testing::Test
{
protected:
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    WindowTestApp app{services.Services(), &host};

    void SetUp() override
    {
        ASSERT_TRUE(video.Started());
        app.mWindowed = true;
        app.CreateMainWindow();
        ASSERT_NE(app.GetDDInterface(), nullptr);
    }
};

TEST_F(CursorTest, CustomImagesApplyAsTheTableSays)
{
    MemoryImage hand;
    MemoryImage beam;
    MemoryImage none;
    app.SetCursorImage(1, &hand);
    app.SetCursorImage(3, &beam);
    app.SetCursorImage(12, &none);
    app.mMouseInWindow = true;

    struct Case
    {
        const char* name;
        int number;
        bool customEnabled;
        bool systemShown;
    };
    const Case cases[] = {
        {"hand image with custom cursors on", 1, true, false},
        {"hand image with custom cursors off", 1, false, true},
        {"I-beam image with custom cursors off shows the I-beam", 3, false, true},
        {"number 12 uses its image even with custom cursors off", 12, false, false},
        {"a number without an image", 5, true, true},
        {"a number beyond the table", 40, true, true},
    };
    for (const Case& c : cases) {
        app.mCustomCursorsEnabled = c.customEnabled;
        app.SetCursorNumber(c.number);
        EXPECT_EQ(app.IsSystemCursorShown(), c.systemShown) << c.name;
    }
}

TEST_F(CursorTest, ChangingTheDrawnImageAsksForAPresent)
{
    MemoryImage image;
    app.mMouseInWindow = true;
    app.EnableCustomCursors(true);
    app.mCursorChanged = false;
    app.SetCursorImage(0, &image);
    EXPECT_TRUE(app.mCursorChanged);
    app.mCursorChanged = false;
    app.ApplyCursor();
    EXPECT_FALSE(app.mCursorChanged);
    // Back to a system pointer: the display drops the image, which is a change too.
    app.SetCursorImage(0, nullptr);
    EXPECT_TRUE(app.mCursorChanged);
}

TEST_F(CursorTest, OutsideTheWindowTheArrowShows)
{
    MemoryImage image;
    app.EnableCustomCursors(true);
    app.SetCursorImage(0, &image);
    app.mMouseInWindow = false;
    app.ApplyCursor();
    EXPECT_TRUE(app.IsSystemCursorShown());
    app.mMouseInWindow = true;
    app.ApplyCursor();
    EXPECT_FALSE(app.IsSystemCursorShown());
}

TEST_F(CursorTest, NumbersAbove12AreIgnored)
{
    MemoryImage image;
    app.EnableCustomCursors(true);
    app.mMouseInWindow = true;
    app.SetCursorImage(13, &image);
    app.SetCursorNumber(13);
    EXPECT_TRUE(app.IsSystemCursorShown());
}

TEST(HandCursors, HotSpotsLieOnTheOutlineOrInside)
{
    struct Case
    {
        const Kesto::Platform::MonochromeCursor& cursor;
        int hotX;
        int hotY;
    };
    const Case cases[] = {{Kesto::Platform::PointingHandCursor(), 11, 4}, {Kesto::Platform::OpenHandCursor(), 15, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.cursor.hotX, c.hotX);
        EXPECT_EQ(c.cursor.hotY, c.hotY);
        // The hot spot is a drawn (not transparent) pixel, so the click point is visible.
        const int byte = c.hotY * 4 + c.hotX / 8;
        const int bit = 0x80 >> (c.hotX % 8);
        EXPECT_EQ(c.cursor.andPlane[byte] & bit, 0) << c.hotX << "," << c.hotY;
    }
}

} // namespace
} // namespace KestoWindowTest
