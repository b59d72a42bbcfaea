/*
 * Checks how CursorManager turns the cursor entries of a document into locked textures, selects
 * one by mode and draws it at the mouse. The fixture loads one small document into a manager that
 * works on a test app and a counting texture library, and the tests read the effects on those two.
 * The simple-cursor answer comes from a file-wide flag, which the fixture resets so that tests
 * don't affect one another.
 */
#include "game/ui/CursorManager.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/game/shell/textures/TextureTestSupport.h"

#include <gtest/gtest.h>

using TextureTest::CountingLibrary;

namespace {

bool sSimpleCursor = false;
bool AnswerSimpleCursor()
{
    return sSimpleCursor;
}

class CursorManagerTest : public ::testing::Test
{
protected:
    CursorManagerTest()
    {
        CursorManager::SetSimpleCursorQuery(AnswerSimpleCursor);
        document.load_string(R"(<root>
            <cursors mode="normal" image="arrow" hot_spot_x="1" hot_spot_y="2"/>
            <cursors mode="normal" image="hand"/>
            <cursors mode="active" image="hand"/>
            <cursors mode="nomode"/>
            <cursors image="arrow"/>
            <cursors mode="lost" image="notatexture"/>
          </root>)");
        cursors.Load(document.child("root"));
    }
    ~CursorManagerTest() override
    {
        sSimpleCursor = false;
        CursorManager::SetSimpleCursorQuery(nullptr);
    }

    // Order matters: app uses fakes, and cursors is given pointers to app and the library. Members
    // are destroyed in reverse, so cursors goes while both still exist.
    KestoTest::FakeServices fakes;
    KestoTest::TestApp app{fakes};
    CountingLibrary textures{{"arrow", "hand"}, 4, 3, 0xFFFF0000};
    XmlDocument document;
    CursorManager cursors{&app, &textures.library};
};

} // namespace

TEST_F(CursorManagerTest, LoadsCompleteEntriesAndKeepsTheFirstOfAMode)
{
    // Six entries give two cursors: the second "normal", the one without an image, the one without
    // a mode and the one with an unknown texture are dropped.
    EXPECT_EQ(cursors.Size(), 2u);
    // Both images were locked at load and stay in memory.
    EXPECT_EQ(textures.library.GetHandle("arrow").GetDesc()->lockCount, 1);
    EXPECT_EQ(textures.library.GetHandle("hand").GetDesc()->lockCount, 1);
    cursors.SetCursor("normal");
    ASSERT_NE(cursors.GetCurrent(), nullptr);
    EXPECT_EQ(cursors.GetCurrent()->image.GetDesc(), textures.library.GetHandle("arrow").GetDesc());
}

TEST_F(CursorManagerTest, SetCursorSwitchesTheEnginesCursor)
{
    struct Case
    {
        bool simple;
        const char* mode;
        bool selected;
        const char* currentMode;
        bool custom;
        int number;
    };
    // The rows run in turn on one manager: the fourth refuses "normal" under simple cursors, yet
    // the mode still reads "active" from the third.
    const Case cases[] = {
        {false, "normal", true, "normal", true, 12}, {false, "missing", false, "", false, 0},
        {false, "active", true, "active", true, 12}, {true, "normal", false, "active", false, 0},
        {false, "normal", true, "normal", true, 12},
    };
    for (const Case& c : cases) {
        sSimpleCursor = c.simple;
        cursors.SetCursor(c.mode);
        EXPECT_EQ(cursors.GetCurrent() != nullptr, c.selected) << c.mode;
        EXPECT_EQ(cursors.GetCurrentMode(), c.currentMode) << c.mode;
        EXPECT_EQ(app.mCustomCursorsEnabled, c.custom) << c.mode;
        EXPECT_EQ(app.GetCursorNumber(), c.number) << c.mode;
        EXPECT_EQ(app.mCustomCursors[12], nullptr);
    }
}

TEST_F(CursorManagerTest, DrawsAtTheMouseMinusTheHotSpotWhileEnabled)
{
    Kesto::MemoryImage screen;
    screen.Create(32, 32);
    Kesto::Graphics g(&screen);
    const auto pixel = [&screen](int x, int y) { return screen.GetPixels()[y * 32 + x]; };

    cursors.Draw(g, 10, 10);
    EXPECT_EQ(pixel(9, 8), 0u) << "nothing selected";

    cursors.SetCursor("normal");
    cursors.Disable();
    cursors.Draw(g, 10, 10);
    EXPECT_EQ(pixel(9, 8), 0u) << "disabled";

    cursors.Enable();
    cursors.Draw(g, 10, 10);
    // Opaque red over the empty screen (the blend may leave red one short of 255).
    const auto isRed = [](uint32_t p) {
        return (p & 0xFF00FFFFu) == 0xFF000000u && (p >> 16 & 0xFF) >= 0xFE;
    };
    // With the hot spot (1, 2), a mouse at (10, 10) puts the 4 x 3 image at (9, 8), covering x 9
    // to 12 and y 8 to 10.
    EXPECT_TRUE(isRed(pixel(9, 8)));
    EXPECT_TRUE(isRed(pixel(12, 10)));
    EXPECT_EQ(pixel(8, 8), 0u);
    EXPECT_EQ(pixel(9, 7), 0u);
    EXPECT_EQ(pixel(13, 10), 0u);
    EXPECT_EQ(pixel(12, 11), 0u);
}

TEST_F(CursorManagerTest, ReleasesItsImagesWhenDeleted)
{
    KtImageDesc* arrow = textures.library.GetHandle("arrow").GetDesc();
    {
        // The second manager takes its own lock, and the end of this scope must give back just
        // that one.
        CursorManager other(&app, &textures.library);
        other.Load(document.child("root"));
        EXPECT_EQ(arrow->lockCount, 2);
    }
    EXPECT_EQ(arrow->lockCount, 1);
}
