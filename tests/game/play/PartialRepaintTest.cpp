// The main loop paints only the screen areas that changed. In real play (the menu with the
// mouse moving over it, a running level with customers coming and going) the screen it painted
// in parts must equal the whole screen drawn afresh, pixel for pixel.
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/PartialRepaints.h"
#include "engine/widgets/WidgetManager.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace PlayTest;

// Compares the screen the main loop painted in parts with the tree and overlay drawn afresh on
// a new screen; the next repaint of the loop's screen is then a whole one again.
void ExpectSameAsAfresh(PlayHarness& play, const std::string& where)
{
    Kesto::MemoryImage* painted = play.Screen();
    ASSERT_NE(painted, nullptr);
    auto* manager = Kesto::WidgetManager::OfApp(&play.Engine());
    ASSERT_NE(manager, nullptr);
    // The loop may have updated after its last repaint: bring the painted screen up to date
    // the way the loop would, in parts.
    manager->DrawScreen(&play.Engine());
    Kesto::MemoryImage fresh;
    fresh.Create(painted->GetWidth(), painted->GetHeight());
    manager->mScreenImage = &fresh;
    manager->MarkAllDirty();
    manager->DrawScreen(&play.Engine());
    manager->mScreenImage = painted;
    const uint32_t* a = painted->GetPixels();
    const uint32_t* b = fresh.GetPixels();
    const int width = painted->GetWidth();
    int differ = 0;
    int firstX = -1;
    int firstY = -1;
    for (int i = 0; i < width * painted->GetHeight(); ++i) {
        if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF) && differ++ == 0) {
            firstX = i % width;
            firstY = i / width;
        }
    }
    EXPECT_EQ(differ, 0) << where << ": the first at " << firstX << "," << firstY;
}

// Off until partial repaints are switched on: a filtered stretch clipped at an area's edge
// still differs from the whole stretch in a few edge pixels (the HUD's bars, the menu buttons).
TEST(WidgetManagerPlay, DISABLED_PartialRepaintsMatchAFreshDrawing)
{
    PlayOptions options;
    options.drawScreen = true;
    PlayHarness play(options);
    play.Start();
    Kesto::SetPartialRepaints(true);
    ASSERT_TRUE(play.SkipSplash());
    // The menu, the mouse wandering over its buttons (hover looks and the cursor).
    for (int i = 0; i < 6; ++i) {
        play.MoveMouse(600 + 40 * i, 150 + 70 * i);
        play.Steps(25);
        ExpectSameAsAfresh(play, "menu, move " + std::to_string(i));
    }
    // A running level: customers walk in, wait, order; the mouse crosses the floor.
    ASSERT_TRUE(play.StartLevel(1));
    for (int i = 0; i < 16; ++i) {
        play.MoveMouse(100 + 50 * i, 300 + 20 * (i % 5));
        play.Steps(60);
        ExpectSameAsAfresh(play, "level, update " + std::to_string(play.Updates()));
    }
    Kesto::SetPartialRepaints(false);
}

} // namespace
