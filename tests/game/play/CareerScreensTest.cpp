// The career from the menu book on the sample data, driven like a player drives it: a new
// player opens the career map, plays day 1 and starts it from its briefing; a newcomer's first
// result enters the hi-scores.
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_LoadScreen.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/KtBoard_SurvivalChooser.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtList.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/GoldenTrace.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace PlayTest;
using Kesto::Platform::VK_ESCAPE;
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
    KtBoard_Briefing& briefing = *play.Engine().GetBriefing();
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

// Play clicked on the map while a page still turns to it: from the title page, or to another
// cafe's spread with its tab. The day starts, and the end of the turn leaves the map hidden
// behind the day, so that leaving the day leads to the title page. The turn's end still tidies
// the map: the copy of the old spread that a cafe tab's turn lies over goes, so that the next
// turn to the map shows no old spread over the book.
TEST(CareerScreens, PlayWhileAPageTurnsToTheMapLeavesNeitherMapNorOldSpreadBehindTheDay)
{
    const struct
    {
        const char* name;
        // The player's newest day: from 16 on, the map opens on cafe 2.
        int progress;
        // The cafe whose tab turns the page; 0: the turn from the title page.
        int cafeTab;
        int level;
    } cases[] = {
        {"the turn from the title page", 3, 0, 3},
        {"cafe 1's tab on cafe 2's spread", 16, 1, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlayHarness play;
        play.Profiles().Load();
        play.Profiles().CreateProfile(u"Ann", [&](PlayerProfile& profile) { profile.progress = c.progress; });
        play.Start();
        ASSERT_TRUE(play.SkipSplash());
        KtEngine3& engine = play.Engine();
        KtBoard_MainMenu& menu = *engine.GetMainMenu();
        KtBoard_Career& map = *engine.GetCareerMap();
        KtCandyWidget& oldSpread = *map.GetChild("career_dlg_fake");
        KtBoard_Game3& board = *play.Board();
        const auto settle = [&] {
            ASSERT_TRUE(play.Step());
            ASSERT_TRUE(play.StepUntil([&] { return !menu.IsTurning(); }, 300));
            ASSERT_TRUE(play.Steps(40));
        };
        ASSERT_NO_FATAL_FAILURE(settle());

        ASSERT_TRUE(play.PressButton("main_menu", "career"));
        if (c.cafeTab > 0) {
            ASSERT_NO_FATAL_FAILURE(settle());
            ASSERT_TRUE(play.PressButton("career_map", "cafe" + std::to_string(c.cafeTab) + "_button"));
        }
        ASSERT_TRUE(play.StepUntil([&] { return menu.IsTurning(); }, 10));
        // Half a second into the turn of 0.7 s the play button shows on the growing page.
        ASSERT_TRUE(play.Steps(50));
        ASSERT_TRUE(menu.IsTurning());
        ASSERT_TRUE(play.PressButton("career_map", "play_button"));
        ASSERT_TRUE(play.StepUntil([&] { return board.IsPlaying(); }, 300));
        EXPECT_EQ(board.GetLevel(), c.level);
        ASSERT_TRUE(play.StepUntil([&] { return !menu.IsTurning() && !board.IsLoading(); }, 300));
        EXPECT_FALSE(map.mVisible);
        EXPECT_FALSE(menu.mVisible);

        // The briefing's Escape, then the pause menu's quit answered yes.
        KtBoard_Briefing& briefing = *engine.GetBriefing();
        ASSERT_TRUE(play.StepUntil([&] { return briefing.mVisible; }, 300));
        ASSERT_TRUE(play.Steps(40));
        play.PressKey(VK_ESCAPE);
        ASSERT_TRUE(play.StepUntil([&] { return !briefing.mVisible; }, 100));
        ASSERT_TRUE(play.Steps(40));
        play.PressKey(VK_ESCAPE);
        ASSERT_TRUE(play.StepUntil([&] { return engine.GetPauseMenu()->mVisible; }, 100));
        ASSERT_TRUE(play.Steps(40));
        play.AnswerBoxes({1});
        ASSERT_TRUE(play.PressButton("pause_menu", "escape_dlg/right_page/quit"));
        ASSERT_TRUE(play.StepUntil([&] { return !board.IsPlaying(); }, 300));
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(play.PendingAnswers(), 0u);
        EXPECT_TRUE(menu.mVisible);
        EXPECT_TRUE(menu.GetBook()->IsVisibleInTree());
        EXPECT_FALSE(map.mVisible);

        // The map again: its spread grows over the title page, with no old spread under it and
        // no cafe tab beside it before the turn's end.
        ASSERT_TRUE(play.PressButton("main_menu", "career"));
        ASSERT_TRUE(play.StepUntil([&] { return menu.IsTurning(); }, 10));
        for (int update = 0; menu.IsTurning() && update < 300; ++update) {
            ASSERT_FALSE(oldSpread.IsVisibleInTree())
                << "the old spread shows " << update << " updates into the turn";
            for (int cafe = 1; cafe <= 3; ++cafe) {
                ASSERT_FALSE(map.GetCafeButton(cafe)->IsVisibleInTree()) << cafe << ", update " << update;
                ASSERT_FALSE(map.GetCafeTitle(cafe)->IsVisibleInTree()) << cafe << ", update " << update;
            }
            ASSERT_TRUE(play.Step());
        }
        EXPECT_TRUE(map.mVisible);
        EXPECT_FALSE(oldSpread.IsVisibleInTree());
    }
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

// A newcomer's first result, as a new player of the sample data earns it: a career day started
// from the career map, or a survival run of cafe 1 from the chooser, that ends with the money
// given (from the day's goal or the first stage's target) and goes through the game's own end
// of the level.
struct FirstResult
{
    const char* name;
    bool survival;
    int (*money)(int target);
    bool placed;
};

void PrintTo(const FirstResult& result, std::ostream* out)
{
    *out << result.name;
}

class CareerRecord : public testing::TestWithParam<FirstResult>
{};

// The hi-score tables of a new profile hold the data's default rows. The smallest won first day
// (its takings exactly the goal) places in the career table, and a first survival run that
// reached the first stage's target places in the survival table; a lost day enters nothing, and
// a run ended below the first target stays below the table.
TEST_P(CareerRecord, ANewcomersFirstResultPlacesOnceItIsAWinOrAFirstStage)
{
    const FirstResult& result = GetParam();
    Player player(PlayOptions{});
    PlayHarness& play = player.play;
    ASSERT_NO_FATAL_FAILURE(FirstStartWithName(player, u"Zoe"));
    KtBoard_Game3& board = player.Board();
    if (result.survival) {
        player.Press("main_menu", "main_menu_dlg/right_page/survival");
        player.Press("survival", "survival_dlg/right_page/play_button");
        ASSERT_TRUE(play.StepUntil([&] { return !board.IsLoading() && board.IsPlaying(); }, 300));
        ASSERT_TRUE(board.IsSurvival());
        ASSERT_NO_FATAL_FAILURE(EnterTheLevel(player));
    } else {
        player.Press("main_menu", "career");
        ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, 1));
    }
    ASSERT_EQ(board.GetMoney(), 0);
    const int target = result.survival ? board.GetClientFlow().GetTarget() : board.GetGoals().normalGoal;
    ASSERT_GT(target, 0);
    const int money = result.money(target);
    board.AddMoney(money);
    ASSERT_EQ(board.GetMoney(), money);
    // A won newest day offers an upgrade: the notice is acknowledged and the shop's first offer
    // taken, after which the day's result is recorded.
    if (!result.survival && money >= target)
        play.AnswerBoxes({1});
    board.FinishLevel();
    KtEngine3& engine = play.Engine();
    KtBoard_Upgrade& shop = *engine.GetUpgradeShop();
    const auto recorded = [&] {
        return result.survival ? engine.GetHiScores()->mVisible || engine.GetSurvivalChooser()->mVisible
                               : board.GetDebriefing()->mVisible || board.GetFailureDebriefing()->mVisible;
    };
    ASSERT_TRUE(play.StepUntil([&] { return shop.mVisible || recorded(); }, 3000));
    if (shop.mVisible) {
        player.Settle();
        player.Press("shop", "upgrade_dialog/upgrade");
    }
    ASSERT_TRUE(play.StepUntil(recorded, 1000));

    const HiScoreTable& table = play.Profiles().GetHiScoreTable(result.survival);
    // Every row is taken (by the data's defaults or the newcomer): in a table with empty rows any
    // score would place.
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](const HiScoreRow& entry) { return entry.score > 0; }));
    const auto row = std::find_if(table.begin(), table.end(),
                                  [](const HiScoreRow& entry) { return NameToString(entry.name) == u"Zoe"; });
    if (result.placed) {
        ASSERT_NE(row, table.end()) << "$" << money;
        EXPECT_EQ(row->score, money);
    } else {
        EXPECT_EQ(row, table.end()) << "$" << money << " at row " << (row - table.begin());
    }
    if (result.survival) {
        // A placed run shows the hi-scores, one below them the chooser.
        EXPECT_EQ(engine.GetHiScores()->mVisible, result.placed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Newcomer, CareerRecord,
    testing::Values(FirstResult{"TheSmallestWonFirstDay", false, [](int goal) { return goal; }, true},
                    FirstResult{"AFirstDayADollarShort", false, [](int goal) { return goal - 1; }, false},
                    FirstResult{"AFirstRunToTheFirstStage", true, [](int target) { return target; }, true},
                    FirstResult{"AFirstRunHalfWayToTheFirstStage", true, [](int target) { return target / 2; },
                                false}),
    [](const testing::TestParamInfo<FirstResult>& info) { return info.param.name; });

} // namespace
