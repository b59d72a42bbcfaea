// Which pointer shows: the numbered system pointers, custom images as colour pointers or drawn
// by the display (number 12 even with custom cursors off), and the arrow whenever the mouse is
// outside the window.
#include "WindowTestSupport.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/window/ColorCursor.h"
#include "platform/window/SdlWindow.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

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

// The cursor thread sleeps until the pointer moves: each move the main thread publishes
// reaches the display, and shutdown wakes the sleeping thread so that it ends (left asleep, it
// would hold shutdown up for ever).
TEST_F(CursorTest, TheCursorThreadHandsEachMoveToTheDisplayAndEndsAtShutdown)
{
    app.StartCursorThread();
    for (int move = 1; move <= 3; ++move) {
        app.PublishMousePosition(40 * move, 30 * move);
        // However long the thread takes to run.
        while (!app.GetDDInterface()->TakeCursorMoved())
            std::this_thread::yield();
    }
    app.Shutdown();
}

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

// While a demo plays, the recording's pointer is drawn with its custom image wherever the
// recording says; the real pointer is the four-way arrow over the window and the arrow outside,
// and the recording's entering and leaving do not change it.
TEST_F(CursorTest, PlaybackShowsTheRealPointerByWhereItIs)
{
    MemoryImage hand;
    app.SetCursorImage(1, &hand);
    app.mCustomCursorsEnabled = false;
    app.GetDemo().playing = true;
    app.SetCursorNumber(1);

    struct Case
    {
        const char* name;
        bool recordedInWindow;
        bool pointerOverClient;
        Platform::SystemCursor shape;
    };
    const Case cases[] = {
        {"both inside", true, true, Platform::SystemCursor::SizeAll},
        {"the recording left, the pointer is still over the window", false, true, Platform::SystemCursor::SizeAll},
        {"the pointer left, the recording is inside", true, false, Platform::SystemCursor::Arrow},
        {"both outside", false, false, Platform::SystemCursor::Arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.mMouseInWindow = c.recordedInWindow;
        app.mPointerOverClient = c.pointerOverClient;
        app.ApplyCursor();
        EXPECT_EQ(Platform::ShownSystemCursor(), c.shape);
        EXPECT_TRUE(app.IsSoftwareCursorShown()) << "the recording's pointer is drawn with its image";
    }
}

TEST_F(CursorTest, ACrashGivesThePointerBack)
{
    MemoryImage hand;
    app.SetCursorImage(1, &hand);
    app.mMouseInWindow = true;
    app.EnableCustomCursors(true);
    app.SetCursorNumber(1);
    ASSERT_FALSE(app.IsSystemCursorShown());
    app.PrepareForCrash();
    EXPECT_TRUE(app.IsSystemCursorShown());
    EXPECT_FALSE(app.IsSoftwareCursorShown());
    EXPECT_EQ(Platform::ShownSystemCursor(), Platform::SystemCursor::Arrow);
    EXPECT_EQ(app.GetMusicVolume(), 0);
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

// Stands in for the window system's colour pointers: makes them for pictures up to a size,
// and records what was made and shown.
class FakeColorCursor final : public Kesto::Platform::ColorCursor
{
public:
    explicit FakeColorCursor(int* shows) : mShows(shows) {}
    void Show() override { ++*mShows; }

private:
    int* mShows;
};

class ColorCursorApp : public WindowTestApp
{
public:
    using WindowTestApp::WindowTestApp;
    std::unique_ptr<Kesto::Platform::ColorCursor> CreateColorCursor(const uint32_t* argb, int width,
                                                                    int height, int hotX, int hotY) override
    {
        made.push_back({width, height, hotX, hotY});
        if (width > maxSide || height > maxSide)
            return nullptr;
        return std::make_unique<FakeColorCursor>(&shows);
    }
    struct Made
    {
        int width, height, hotX, hotY;
    };
    std::vector<Made> made;
    int shows = 0;
    int maxSide = 32;
};

std::unique_ptr<MemoryImage> Picture(int width, int height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFF00FF00u);
    auto image = std::make_unique<MemoryImage>();
    image->SetPixels(pixels.data(), width, height, true);
    return image;
}

TEST(ColorCursors, CustomImagesBecomeColourPointersAndFallBackToTheDisplay)
{
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    ColorCursorApp app(services.Services(), &host);
    app.mWindowed = true;
    app.CreateMainWindow();
    DDInterface& display = *app.GetDDInterface();
    std::unique_ptr<MemoryImage> picture = Picture(6, 5);
    std::unique_ptr<MemoryImage> large = Picture(40, 40); // more than the window system takes
    app.mMouseInWindow = true;
    app.EnableCustomCursors(true);

    app.SetCursorImage(0, picture.get());
    EXPECT_FALSE(app.IsSystemCursorShown());
    EXPECT_FALSE(app.IsSoftwareCursorShown()) << "the window system moves it";
    EXPECT_EQ(display.GetCursorImage(), nullptr);
    ASSERT_EQ(app.made.size(), 1u);
    // The hot spot is where the display would centre the picture on the pointer.
    EXPECT_EQ(app.made[0].hotX, 3);
    EXPECT_EQ(app.made[0].hotY, 3);
    EXPECT_EQ(app.shows, 1);
    app.ApplyCursor();
    EXPECT_EQ(app.made.size(), 1u) << "made once";
    EXPECT_EQ(app.shows, 2);

    app.SetCursorImage(1, large.get());
    app.SetCursorNumber(1);
    EXPECT_FALSE(app.IsSystemCursorShown());
    EXPECT_TRUE(app.IsSoftwareCursorShown());
    EXPECT_EQ(display.GetCursorImage(), large.get());
    app.ApplyCursor();
    EXPECT_EQ(app.made.size(), 2u) << "a refused picture is not tried again";

    // Back to the picture: the display lets go of its software cursor, and a present follows.
    app.mCursorChanged = false;
    app.SetCursorNumber(0);
    EXPECT_FALSE(app.IsSoftwareCursorShown());
    EXPECT_EQ(display.GetCursorImage(), nullptr);
    EXPECT_TRUE(app.mCursorChanged);

    // A new image for a number replaces its pointer.
    app.SetCursorImage(0, large.get());
    EXPECT_TRUE(app.IsSoftwareCursorShown());
    app.SetCursorImage(0, picture.get());
    EXPECT_FALSE(app.IsSoftwareCursorShown());
    EXPECT_EQ(app.made.size(), 4u);
}

TEST_F(CursorTest, WithoutColourPointersTheDisplayDrawsTheImage)
{
    // SDL's dummy video makes no colour pointers.
    std::unique_ptr<MemoryImage> picture = Picture(6, 5);
    app.mMouseInWindow = true;
    app.EnableCustomCursors(true);
    app.SetCursorImage(0, picture.get());
    EXPECT_TRUE(app.IsSoftwareCursorShown());
    EXPECT_EQ(app.GetDDInterface()->GetCursorImage(), picture.get());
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
    const Case cases[] = {{Kesto::Platform::PointingHandCursor(), 11, 4},
                          {Kesto::Platform::OpenHandCursor(), 15, 10}};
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
