#pragma once
// The check that the screen the main loop painted in parts is the screen drawn afresh.
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/PartialRepaints.h"
#include "engine/widgets/WidgetManager.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <string>

namespace PlayTest {

// The main loop paints only the screen areas that changed while it lives, and as before once it
// has gone, also when the test stops early.
class PartialRepaintsScope
{
public:
    PartialRepaintsScope() : mPrevious(Kesto::PartialRepaintsOn()) { Kesto::SetPartialRepaints(true); }
    ~PartialRepaintsScope() { Kesto::SetPartialRepaints(mPrevious); }
    PartialRepaintsScope(const PartialRepaintsScope&) = delete;
    PartialRepaintsScope& operator=(const PartialRepaintsScope&) = delete;

private:
    bool mPrevious;
};

// A session that draws into its memory screen, started (the splash shows), whose main loop
// paints only the areas that changed.
class PaintingSession
{
public:
    PaintingSession() : mPlay(DrawingOptions()) { mPlay.Start(); }
    PlayHarness& Play() { return mPlay; }

private:
    static PlayOptions DrawingOptions()
    {
        PlayOptions options;
        options.drawScreen = true;
        return options;
    }

    PartialRepaintsScope mPartialRepaints;
    PlayHarness mPlay;
};

// Compares the screen the main loop painted in parts with the tree and overlay drawn afresh on
// a new screen; the next repaint of the loop's screen is then a whole one again.
inline void ExpectSameAsAfresh(PlayHarness& play, const std::string& where)
{
    Kesto::MemoryImage* painted = play.Screen();
    ASSERT_NE(painted, nullptr);
    auto* manager = Kesto::WidgetManager::OfApp(&play.Engine());
    ASSERT_NE(manager, nullptr);
    // The loop may have updated after its last repaint: bring the painted screen up to date
    // the way the loop would, in parts.
    manager->DrawScreen(&play.Engine());
    // The areas that last repaint painted, for the message.
    std::string areas;
    for (const Kesto::IntRect& r : manager->GetRepaintedAreas()) {
        areas.append(" ").append(std::to_string(r.mX)).append(",").append(std::to_string(r.mY));
        areas.append(" ").append(std::to_string(r.mWidth)).append("x").append(std::to_string(r.mHeight));
    }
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
    Kesto::IntRect box;
    uint32_t paintedFirst = 0;
    uint32_t freshFirst = 0;
    for (int i = 0; i < width * painted->GetHeight(); ++i) {
        if ((a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF)) {
            if (differ++ == 0) {
                paintedFirst = a[i];
                freshFirst = b[i];
            }
            box = box.Union(Kesto::IntRect(i % width, i / width, 1, 1));
        }
    }
    EXPECT_EQ(differ, 0) << where << ": within " << box.mX << "," << box.mY << " " << box.mWidth << "x"
                         << box.mHeight << ", the first painted " << std::hex << paintedFirst << ", afresh "
                         << freshFirst << "; last painted:" << areas;
}

} // namespace PlayTest
