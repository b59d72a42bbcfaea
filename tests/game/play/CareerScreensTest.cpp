// The career from the menu book on the sample data, driven like a player drives it: a new
// player opens the career map, plays day 1 and starts it from its briefing.
#include "game/board/KtBoard_Briefing.h"
#include "game/board/KtBoard_CareerMap.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtBoard_LoadScreen.h"
#include "game/board/KtBoard_MainMenu.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtList.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;
using Kesto::Platform::VK_RETURN;

TEST(CareerScreens, ANewPlayerPlaysDayOneFromTheCareerMap)
{
    PlayHarness play;
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    KtEngine3& engine = play.Engine();
    KtBoard_MainMenu& menu = *engine.GetMainMenu();
    auto settle = [&] {
        EXPECT_TRUE(play.Step());
        EXPECT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
        EXPECT_TRUE(play.Steps(40));
    };
    settle();
    play.TypeText(u"Zoe");
    play.PressKey(VK_RETURN);
    settle();

    ASSERT_TRUE(play.PressButton("main_menu", "career"));
    settle();
    KtBoard_Career& map = *engine.GetCareerMap();
    EXPECT_TRUE(map.mVisible);
    EXPECT_FALSE(menu.mVisible);
    EXPECT_EQ(map.GetCafe(), 1);
    EXPECT_EQ(map.GetDay(), 1);
    // The newest day: today's story and picture.
    EXPECT_EQ(engine.GetTextVars()->Get("brief_debrief"), engine.GetLoc()->GetString("breif_qq"));
    EXPECT_EQ(map.GetBriefingImageId(), "briefing_qq");
    EXPECT_TRUE(map.GetCafeTitle(1)->mVisible);
    EXPECT_TRUE(map.GetCafeButton(2)->mVisible);
    EXPECT_TRUE(map.GetCafeButton(2)->mDisabled);
    EXPECT_FALSE(map.GetDayButton(1)->mDisabled);
    EXPECT_TRUE(map.GetDayButton(2)->mDisabled);

    ASSERT_TRUE(play.PressButton("career_map", "play_button"));
    KtBoard_Game3& board = *play.Board();
    ASSERT_TRUE(play.StepUntil([&] { return board.IsPlaying(); }, 300));
    EXPECT_FALSE(map.mVisible);
    EXPECT_EQ(board.GetLevel(), 1);
    EXPECT_FALSE(board.IsSurvival());
    KtBoard_Briefing& briefing = *board.GetBriefing();
    // Day 1 opens with its cutscene; the briefing follows when it closes.
    if (board.IsComixShown())
        board.GetCutscenePlayer()->Close();
    ASSERT_TRUE(play.StepUntil([&] { return briefing.mVisible; }, 50));
    EXPECT_TRUE(play.Steps(40));
    EXPECT_TRUE(briefing.mVisible);
    EXPECT_FALSE(board.CanPlay());
    EXPECT_EQ(engine.GetTextVars()->Get("day"), u"1");
    EXPECT_EQ(engine.GetTextVars()->Get("cafe"), u"1");

    ASSERT_TRUE(play.PressButton("briefing", "start"));
    EXPECT_TRUE(play.StepUntil([&] { return !briefing.mVisible; }, 100));
    EXPECT_TRUE(play.Steps(10));
    EXPECT_TRUE(board.CanPlay());
    EXPECT_TRUE(MatchesGolden(play.Trace().Lines(), "career_day_one.trace"));
}

// The load screen takes the place of the career map: a level started while the map is still up
// hides the map (with its hide effect when it has one).
TEST(CareerScreens, TheLoadScreenHidesTheCareerMap)
{
    PlayHarness play;
    play.Profiles().Load();
    play.Profiles().CreateProfile(u"Ann");
    play.Profiles().Save();
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    KtEngine3& engine = play.Engine();
    KtBoard_MainMenu& menu = *engine.GetMainMenu();
    ASSERT_TRUE(play.Step());
    ASSERT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
    ASSERT_TRUE(play.PressButton("main_menu", "career"));
    ASSERT_TRUE(play.Step());
    ASSERT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
    ASSERT_TRUE(play.Steps(40));
    KtBoard_Career& map = *engine.GetCareerMap();
    ASSERT_TRUE(map.mVisible);

    engine.ShowLoadScreen(1, 1);
    EXPECT_TRUE(engine.GetLoadScreen()->mVisible);
    // The sample map has no hide effect of its own, so it goes at once; one with an effect
    // would run it first.
    EXPECT_TRUE(map.IsHideRunning() || !map.mVisible);
    ASSERT_TRUE(play.StepUntil([&] { return !map.mVisible; }, 300));
    EXPECT_FALSE(map.IsHideRunning());
}

TEST(CareerScreens, TheMapShowsTheNewPlayersDaysAfterEveryChangeOfPlayer)
{
    PlayHarness play;
    ProfileStore& profiles = play.Profiles();
    profiles.Load();
    profiles.CreateProfile(u"Ann", [](PlayerProfile& profile) { profile.progress = 20; });
    profiles.CreateProfile(u"Bo");
    play.Start();
    ASSERT_TRUE(play.SkipSplash());
    KtEngine3& engine = play.Engine();
    KtBoard_MainMenu& menu = *engine.GetMainMenu();
    KtBoard_Career& map = *engine.GetCareerMap();
    auto press = [&](const char* screen, const char* path) {
        ASSERT_TRUE(play.PressButton(screen, path)) << screen << "/" << path;
        EXPECT_TRUE(play.Step());
        EXPECT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
        EXPECT_TRUE(play.Steps(40));
    };
    EXPECT_TRUE(play.Steps(40));
    press("main_menu", "career");
    EXPECT_EQ(map.GetCafe(), 1);
    EXPECT_EQ(map.GetDay(), 1);
    press("career_map", "back_button");
    EXPECT_TRUE(menu.mVisible);

    press("main_menu", "profile_open");
    menu.GetProfileList()->SetSelected(0);
    press("main_menu", "select_profile/left_page/select");
    press("main_menu", "career");
    EXPECT_EQ(map.GetCafe(), 2);
    EXPECT_EQ(map.GetDay(), 5);
    press("career_map", "back_button");

    press("main_menu", "profile_open");
    press("main_menu", "select_profile/left_page/create");
    play.TypeText(u"Cy");
    press("main_menu", "create_profile/create_profile2/create");
    EXPECT_EQ(profiles.GetProfile().GetName(), u"Cy");
    press("main_menu", "profile_close");
    press("main_menu", "career");
    EXPECT_EQ(map.GetCafe(), 1);
    EXPECT_EQ(map.GetDay(), 1);
}

TEST(CareerScreens, ResetAsksAndAYesIsInTheFileAtOnce)
{
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        PlayHarness play;
        ProfileStore& profiles = play.Profiles();
        profiles.Load();
        profiles.CreateProfile(u"Zoe", [](PlayerProfile& profile) {
            profile.progress = 20;
            profile.bestScores[2] = 700;
        });
        play.Start();
        ASSERT_TRUE(play.SkipSplash());
        KtEngine3& engine = play.Engine();
        KtBoard_MainMenu& menu = *engine.GetMainMenu();
        auto settle = [&] {
            EXPECT_TRUE(play.Step());
            EXPECT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
            EXPECT_TRUE(play.Steps(40));
        };
        settle();
        ASSERT_TRUE(play.PressButton("main_menu", "career"));
        settle();
        KtBoard_Career& map = *engine.GetCareerMap();
        EXPECT_EQ(map.GetCafe(), 2);
        EXPECT_EQ(map.GetDay(), 5);
        const std::vector<uint8_t> before = play.ReadPrefDat();

        play.AnswerBoxes({answer});
        ASSERT_TRUE(play.PressButton("career_map", "reset_button"));
        settle();
        EXPECT_EQ(play.PendingAnswers(), 0u);
        ProfileStore reread(std::make_unique<MemoryProfileStorage>());
        static_cast<MemoryProfileStorage&>(reread.GetStorage()).mBytes = play.ReadPrefDat();
        reread.Load();
        if (answer == 1) {
            EXPECT_EQ(reread.GetProfile().progress, 1);
            EXPECT_EQ(reread.GetProfile().bestScores[2], 0);
            EXPECT_EQ(map.GetCafe(), 1);
            EXPECT_EQ(map.GetDay(), 1);
        } else {
            EXPECT_EQ(play.ReadPrefDat(), before);
            EXPECT_EQ(map.GetCafe(), 2);
            EXPECT_EQ(map.GetDay(), 5);
        }
        EXPECT_EQ(reread.GetProfile().GetName(), u"Zoe");
    }
}

} // namespace
