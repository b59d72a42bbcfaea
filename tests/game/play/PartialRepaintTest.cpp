// The main loop paints only the screen areas that changed. In real play (the menu with the
// mouse moving over it, a running level with customers coming and going) the screen it painted
// in parts must equal the whole screen drawn afresh, pixel for pixel.
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtEditWidget.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/ScreenAfresh.h"
#include "tests/game/play/harness/FloorBot.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace PlayTest;

// Through the menu, the career map reached by a page turn, a day with its cutscene, briefing
// and customers, and the pause menu appearing over the running day: after every few updates
// the screen the loop painted in parts is the screen drawn afresh.
TEST(WidgetManagerPlay, PartialRepaintsMatchAFreshDrawing)
{
    PlayOptions options;
    options.drawScreen = true;
    PlayHarness play(options);
    play.Profiles().Load();
    play.Profiles().CreateProfile(u"Ann");
    play.Profiles().Save();
    play.Start();
    const PartialRepaintsScope partialRepaints;
    ASSERT_TRUE(play.SkipSplash());
    KtEngine3& engine = play.Engine();
    KtBoard_MainMenu& menu = *engine.GetMainMenu();
    // The menu turning in, then the mouse wandering over its buttons (hover looks and the
    // cursor).
    for (int i = 0; i < 12 && menu.IsTurning(); ++i) {
        play.Steps(5);
        ExpectSameAsAfresh(play, "menu turning in, update " + std::to_string(play.Updates()));
    }
    ASSERT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
    for (int i = 0; i < 6; ++i) {
        play.MoveMouse(600 + 40 * i, 150 + 70 * i);
        play.Steps(25);
        ExpectSameAsAfresh(play, "menu, move " + std::to_string(i));
    }
    // A page turn to the career map, looked at while it turns.
    ASSERT_TRUE(play.PressButton("main_menu", "career"));
    ASSERT_TRUE(play.Step());
    for (int i = 0; i < 40 && menu.IsTurning(); ++i) {
        play.Steps(3);
        ExpectSameAsAfresh(play, "page turn, update " + std::to_string(play.Updates()));
    }
    ASSERT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
    KtBoard_Career& map = *engine.GetCareerMap();
    ASSERT_TRUE(map.mVisible);
    for (int i = 0; i < 6; ++i) {
        play.MoveMouse(120 + 130 * i, 200 + 60 * i);
        play.Steps(20);
        ExpectSameAsAfresh(play, "career map, move " + std::to_string(i));
    }
    // Day 1: its cutscene, the briefing box, then the running day.
    ASSERT_TRUE(play.PressButton("career_map", "play_button"));
    KtBoard_Game3& board = *play.Board();
    ASSERT_TRUE(play.StepUntil([&] { return board.IsPlaying(); }, 300));
    ExpectSameAsAfresh(play, "day 1 loaded");
    if (board.IsComixShown()) {
        play.Steps(20);
        ExpectSameAsAfresh(play, "cutscene");
        board.GetCutscenePlayer()->Close();
    }
    KtBoard_Briefing& briefing = *play.Engine().GetBriefing();
    ASSERT_TRUE(play.StepUntil([&] { return briefing.mVisible; }, 50));
    for (int i = 0; i < 8; ++i) {
        play.Steps(6);
        ExpectSameAsAfresh(play, "briefing, update " + std::to_string(play.Updates()));
    }
    ASSERT_TRUE(play.PressButton("briefing", "start"));
    ASSERT_TRUE(play.StepUntil([&] { return board.CanPlay(); }, 200));
    // Customers walk in, wait, order; the mouse crosses the floor.
    for (int i = 0; i < 8; ++i) {
        play.MoveMouse(100 + 50 * i, 300 + 20 * (i % 5));
        play.Steps(60);
        ExpectSameAsAfresh(play, "day 1, update " + std::to_string(play.Updates()));
    }
    // A busy day: the heroine takes orders and serves, the cooks work (steam over the tables),
    // guests walk, eat and pay (coins), tokens come onto the belt and slide along it.
    auto* manager = Kesto::WidgetManager::OfApp(&play.Engine());
    ASSERT_NE(manager, nullptr);
    FloorBot bot(play);
    for (int i = 0; i < 24 && board.IsPlaying(); ++i) {
        ASSERT_TRUE(bot.PlayFor(i % 2 ? 140 : 61));
        ExpectSameAsAfresh(play, "serving, update " + std::to_string(play.Updates()));
    }
    EXPECT_GT(bot.Served(), 0);
    // The pause menu appears over the day and goes again.
    play.PressKey(Kesto::Platform::VK_ESCAPE);
    for (int i = 0; i < 10; ++i) {
        play.Steps(4);
        ExpectSameAsAfresh(play, "pause menu, update " + std::to_string(play.Updates()));
    }
    // Once the menu stands still over the paused day, no frame paints anything.
    ASSERT_TRUE(play.StepUntil([&] { return manager->GetRepaintedAreas().empty(); }, 300));
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(play.Step());
        ASSERT_TRUE(manager->GetRepaintedAreas().empty()) << "paused, update " << play.Updates();
    }
    ExpectSameAsAfresh(play, "paused, update " + std::to_string(play.Updates()));
    play.PressKey(Kesto::Platform::VK_ESCAPE);
    for (int i = 0; i < 6; ++i) {
        play.Steps(10);
        ExpectSameAsAfresh(play, "after the pause menu, update " + std::to_string(play.Updates()));
    }
    for (int i = 0; i < 6 && board.IsPlaying(); ++i) {
        ASSERT_TRUE(bot.PlayFor(53));
        ExpectSameAsAfresh(play, "serving again, update " + std::to_string(play.Updates()));
    }
}


// The name prompt of a first start: its field's caret blinks, and the player types. Only the
// field is painted again, when its caret flips or its text changes, and nothing in between;
// what was painted is the screen drawn afresh.
TEST(WidgetManagerPlay, TheNamePromptPaintsOnlyWhatItsFieldChanges)
{
    PaintingSession session;
    PlayHarness& play = session.Play();
    ASSERT_TRUE(play.SkipSplash());
    KtBoard_MainMenu& menu = *play.Engine().GetMainMenu();
    auto* manager = Kesto::WidgetManager::OfApp(&play.Engine());
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(play.StepUntil([&] { return menu.GetNamePanel()->mVisible && !menu.IsTurning(); }, 600));
    // The prompt's own show effect done: a frame that paints nothing.
    ASSERT_TRUE(play.StepUntil([&] { return manager->GetRepaintedAreas().empty(); }, 300));
    KtEditWidget& field = *menu.GetNameField();
    const Kesto::WidgetPoint at = field.GetAbsolutePos();
    const Kesto::IntRect fieldRect(at.mX, at.mY, field.mWidth, field.mHeight);
    for (const char16_t* typed : {u"", u"Bo", u"b"}) {
        play.TypeText(typed);
        int paints = 0;
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(play.Step());
            for (const Kesto::IntRect& area : manager->GetRepaintedAreas()) {
                ++paints;
                EXPECT_EQ(area.Union(fieldRect), fieldRect)
                    << "painted " << area.mX << "," << area.mY << " " << area.mWidth << "x" << area.mHeight;
            }
        }
        // The caret flips every 41 updates: 4 or 5 flips in 200 (and the typing).
        EXPECT_GE(paints, 4);
        EXPECT_LE(paints, 7);
        ExpectSameAsAfresh(play, "name prompt, update " + std::to_string(play.Updates()));
        // The comparison leaves a whole repaint to come.
        ASSERT_TRUE(play.Step());
    }
    EXPECT_EQ(field.GetText(), u"Bob");
}

} // namespace
