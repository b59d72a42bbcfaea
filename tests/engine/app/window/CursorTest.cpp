// Which pointer shows: the numbered system pointers, custom images as colour pointers or drawn
// by the display (number 12 even with custom cursors off), and the arrow whenever the mouse is
// outside the window.
#include "WindowTestSupport.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/window/ColorCursor.h"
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

TEST_F(CursorTest, CustomImagesBecomeColourPointersAndFallBackToTheDisplay)
{
    MemoryImage picture;
    picture.Create(6, 5);
    for (int i = 0; i < 30; ++i)
        picture.GetPixels()[i] = 0xFF00FF00u;
    picture.MarkBitsChanged();
    MemoryImage empty; // nothing the window system could show
    app.mMouseInWindow = true;
    app.EnableCustomCursors(true);
    DDInterface& display = *app.GetDDInterface();

    app.SetCursorImage(0, &picture);
    EXPECT_FALSE(app.IsSystemCursorShown());
    EXPECT_FALSE(app.IsSoftwareCursorShown()) << "the window system moves it";
    EXPECT_EQ(display.GetCursorImage(), nullptr);

    app.SetCursorImage(1, &empty);
    app.SetCursorNumber(1);
    EXPECT_FALSE(app.IsSystemCursorShown());
    EXPECT_TRUE(app.IsSoftwareCursorShown());
    EXPECT_EQ(display.GetCursorImage(), &empty);

    // Back to the picture: the display lets go of its software cursor, and a present follows.
    app.mCursorChanged = false;
    app.SetCursorNumber(0);
    EXPECT_FALSE(app.IsSoftwareCursorShown());
    EXPECT_EQ(display.GetCursorImage(), nullptr);
    EXPECT_TRUE(app.mCursorChanged);

    // A new image for the number replaces its pointer.
    app.SetCursorImage(0, &empty);
    EXPECT_TRUE(app.IsSoftwareCursorShown());
    app.SetCursorImage(0, &picture);
    EXPECT_FALSE(app.IsSoftwareCursorShown());
}

TEST(ColorCursor, HotSpotLiesInThePictureAndEmptyPicturesMakeNone)
{
    VideoScope video;
    ASSERT_TRUE(video.Started());
    const uint32_t pixels[12] = {};
    struct Case
    {
        int hotX, hotY, wantX, wantY;
    };
    const Case cases[] = {{2, 1, 2, 1}, {-5, -1, 0, 0}, {9, 7, 3, 2}};
    for (const Case& c : cases) {
        auto cursor = Kesto::Platform::ColorCursor::Create(pixels, 4, 3, c.hotX, c.hotY);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->GetHotX(), c.wantX);
        EXPECT_EQ(cursor->GetHotY(), c.wantY);
    }
    EXPECT_EQ(Kesto::Platform::ColorCursor::Create(pixels, 0, 3, 0, 0), nullptr);
    EXPECT_EQ(Kesto::Platform::ColorCursor::Create(nullptr, 4, 3, 0, 0), nullptr);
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
