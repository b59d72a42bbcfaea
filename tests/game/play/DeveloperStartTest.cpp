// The developer start (NoMainMenu with DbgScene): straight into the chosen level, no splash.
// Developer mode comes from the environment when the process starts, so these cases run in their
// own test (PlayHarness.DeveloperStart, with ZAVETTE_DEV=1) and skip themselves otherwise.
#include "engine/diag/DebugSettings.h"
#include "engine/widgets/DebugSettingsView.h"
#include "engine/widgets/PartialRepaints.h"
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtEngine3.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Splash.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/PlayTestSupport.h"
#include "tests/game/play/ScreenAfresh.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace PlayTest;

TEST(DeveloperStart, DayOfTheStartLevelWithinItsCafe)
{
    const struct
    {
        int level;
        int day;
    } cases[] = {{1, 1}, {15, 15}, {16, 1}, {35, 20}, {36, 1}, {59, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(DebugSceneDay(c.level), c.day) << c.level;
}

TEST(DeveloperStart, NoMainMenuStartsTheChosenLevelWithoutTheSplash)
{
    if (!DebugSettings::IsEnabled())
        GTEST_SKIP() << "needs ZAVETTE_DEV=1 at process start";
    const struct
    {
        int level;
        bool survival;
    } cases[] = {{2, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        DeveloperValues values;
        values->noMainMenu = true;
        values->dbgScene = c.level;
        values->infinityGame = c.survival;
        PlayHarness play;
        play.Start();
        KtBoard_Game3* board = play.Board();
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(play.StepUntil([&] { return !board->IsLoading() && board->IsPlaying(); }, 50));
        EXPECT_EQ(board->GetLevel(), c.level);
        EXPECT_EQ(board->IsSurvival(), c.survival);
        EXPECT_FALSE(play.Engine().GetSplash()->mVisible);
        EXPECT_EQ(play.Engine().GetDebugSceneDay(), DebugSceneDay(c.level));
        ASSERT_NE(play.Engine().GetCareerMap(), nullptr);
        EXPECT_EQ(play.Engine().GetCareerMap()->GetDay(), DebugSceneDay(c.level));
    }
}

TEST(DeveloperStart, WithoutNoMainMenuTheSplashShows)
{
    if (!DebugSettings::IsEnabled())
        GTEST_SKIP() << "needs ZAVETTE_DEV=1 at process start";
    DeveloperValues values;
    values->noMainMenu = false;
    PlayHarness play;
    play.Start();
    EXPECT_TRUE(play.Engine().GetSplash()->mVisible);
    EXPECT_FALSE(play.Board()->IsPlaying());
}

// The pixels the last repaint painted.
int64_t PaintedPixels(const Kesto::WidgetManager& manager)
{
    int64_t pixels = 0;
    for (const Kesto::IntRect& area : manager.GetRepaintedAreas())
        pixels += int64_t(area.mWidth) * area.mHeight;
    return pixels;
}

// A developer start into a day costs what the player's way costs: the running day paints only
// what changed, and the pause menu standing over it paints nothing, with the developer overlays
// (the z-lines, a watch value, the option menu and the outlines it switches) painted in the
// same parts, pixel for pixel as the screen drawn afresh.
TEST(DeveloperStart, ADayAndItsPauseMenuPaintOnlyWhatChanges)
{
    if (!DebugSettings::IsEnabled())
        GTEST_SKIP() << "needs ZAVETTE_DEV=1 at process start";
    DeveloperValues values;
    values->noMainMenu = true;
    values->dbgScene = 2;
    values->infinityGame = false;
    PlayOptions options;
    options.drawScreen = true;
    PlayHarness play(options);
    play.Start();
    // The developer fonts the program makes at start in developer mode (the option menu's).
    DebugSettingsView::CreateFonts(&play.Engine());
    struct FontsGo
    {
        ~FontsGo() { DebugSettingsView::FreeFonts(); }
    } fontsGo;
    const bool previous = Kesto::PartialRepaintsOn();
    Kesto::SetPartialRepaints(true);
    KtBoard_Game3& board = *play.Board();
    auto& manager = *Kesto::WidgetManager::OfApp(&play.Engine());
    const int64_t screen = int64_t(play.Screen()->GetWidth()) * play.Screen()->GetHeight();
    KtBoard_Briefing& briefing = *play.Engine().GetBriefing();
    ASSERT_TRUE(play.StepUntil([&] { return board.IsPlaying() && briefing.mVisible; }, 300));
    // The briefing read, its start button is pressed.
    play.Steps(100);
    ASSERT_TRUE(play.PressButton("briefing", "start"));
    ASSERT_TRUE(play.StepUntil([&] { return board.CanPlay(); }, 1000));

    // Customers come in while the mouse crosses the floor: on average a frame paints far less
    // than the screen (drawing the floor whole, every frame paints all of it).
    int64_t painted = 0;
    const int frames = 300;
    for (int i = 0; i < frames; ++i) {
        if (i % 30 == 0)
            play.MoveMouse(100 + 3 * i, 300 + i % 200);
        ASSERT_TRUE(play.Step());
        painted += PaintedPixels(manager);
    }
    EXPECT_LT(painted, screen * frames / 4);
    // The comparison leaves a whole repaint behind: it is done before the next change, so that
    // the change itself is painted in parts.
    auto compare = [&](const std::string& where) {
        ExpectSameAsAfresh(play, where);
        manager.MarkAllDirty();
        play.Steps(2);
    };
    compare("running day");

    // The developer overlays, changed while the day runs, are painted where they change.
    values->drawZOrderLines = true;
    for (int i = 0; i < 6; ++i) {
        board.SetWatchValue("step", "%d", i * 7);
        play.Steps(20);
        compare("z-lines and watch value " + std::to_string(i));
    }
    values->drawZOrderLines = false;
    play.Steps(5);
    compare("z-lines off");

    // The pause menu over the day: once it stands still no frame paints anything.
    play.PressKey(Kesto::Platform::VK_ESCAPE);
    ASSERT_TRUE(play.StepUntil([&] { return !board.CanPlay(); }, 50));
    auto standsStill = [&](const std::string& where) {
        ASSERT_TRUE(play.StepUntil([&] { return manager.GetRepaintedAreas().empty(); }, 300)) << where;
        for (int i = 0; i < 60; ++i) {
            ASSERT_TRUE(play.Step());
            ASSERT_TRUE(manager.GetRepaintedAreas().empty()) << where << ", update " << play.Updates();
        }
        compare(where);
    };
    standsStill("paused");
    // Over the paused day the option menu comes and goes, its cursor moves, and the outlines it
    // switches come and go.
    constexpr int kF1 = 0x70;
    constexpr int kSpace = 0x20;
    constexpr int kDown = 0x28;
    constexpr int kUp = 0x26;
    const struct
    {
        int key;
        const char* where;
    } keys[] = {{kF1, "option menu shown"}, {kDown, "menu cursor down"}, {kUp, "menu cursor up"},
                {kSpace, "outlines on"},    {kSpace, "outlines off"},    {kF1, "option menu hidden"}};
    for (const auto& k : keys) {
        play.PressKey(k.key);
        play.Steps(3);
        compare(k.where);
    }
    EXPECT_FALSE(DebugSettings::Instance().MenuShown());
    standsStill("paused after the option menu");
    Kesto::SetPartialRepaints(previous);
}

} // namespace
