// No screen ever shows a name left unfilled ("$record_career_name_01"): the text drawers log
// one WARNING line for each such text they are given, and every screen is opened here in its
// states on the sample data (a new and an old player, the default and a full hi-score table,
// every help page, the options, the players, the career map and the survival chooser with every
// cafe open, a lost career day with its pause menu and its debriefing, day 1 won with its
// tutorial to its debriefing, a survival run lost to the hi-scores) with every such line caught.
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/shell/GameLog.h"
#include "game/shell/LocTable.h"
#include "game/ui/KtButton.h"
#include "platform/window/WindowMessages.h"
#include "tests/game/play/harness/GameSessions.h"
#include "tests/game/play/harness/PlayerSteps.h"

#include <gtest/gtest.h>

namespace {

using namespace PlayTest;

// The log's WARNING lines that name an unfilled name, caught while it lives.
class UnfilledNames
{
public:
    UnfilledNames()
    {
        SetLogCapture([this](const std::string& line) {
            if (line.rfind("WARNING: ", 0) == 0 &&
                !UnfilledName(std::u16string(line.begin(), line.end())).empty())
                lines.push_back(line);
        });
    }
    ~UnfilledNames() { SetLogCapture({}); }
    UnfilledNames(const UnfilledNames&) = delete;
    UnfilledNames& operator=(const UnfilledNames&) = delete;

    std::vector<std::string> lines;
};

// Every screen of the book from the title spread and back: the hi-scores, each help page, the
// options, the players, the career map and the survival chooser.
void OpenEveryBookScreen(Player& player)
{
    PlayHarness& play = player.play;
    player.Press("main_menu", "scores");
    player.Press("hiscores", "close");
    player.Press("main_menu", "help");
    KtBoard_Help& help = *play.Engine().GetHelp();
    for (int page = 0; page < 8; ++page) {
        KtCandyWidget* next = play.FindPart("help", "next_btn");
        if (!next || !next->IsVisibleInTree() || next->mDisabled)
            break;
        player.Press("help", "next_btn");
    }
    EXPECT_TRUE(help.mVisible);
    player.Press("help", "close");
    player.Press("main_menu", "settings");
    player.Press("options", "cancel");
    player.Press("main_menu", "profile_open");
    player.Press("main_menu", "profile_close");
    player.Press("main_menu", "career");
    player.Press("career_map", "back_button");
    player.Press("main_menu", "main_menu_dlg/right_page/survival");
    player.Press("survival", "survival_dlg/right_page/cancel_button");
    EXPECT_TRUE(player.Menu().mVisible);
}

TEST(NoPlaceholders, TheBookForANewPlayerWithTheDefaultHiScores)
{
    UnfilledNames unfilled;
    Player player(PlayOptions{});
    ASSERT_NO_FATAL_FAILURE(FirstStartWithName(player, u"Ann"));
    ASSERT_NO_FATAL_FAILURE(OpenEveryBookScreen(player));
    EXPECT_TRUE(unfilled.lines.empty()) << ::testing::PrintToString(unfilled.lines);
}

TEST(NoPlaceholders, TheBookForAnOldPlayerWithAFullHiScoreTable)
{
    UnfilledNames unfilled;
    Player player(PlayOptions{});
    ProfileStore& profiles = player.play.Profiles();
    profiles.Load();
    profiles.CreateProfile(u"Bo");
    // Ann has played the whole career: every cafe of the career map and of the survival
    // chooser is open to her.
    profiles.CreateProfile(u"Ann", [](PlayerProfile& ann) { ann.FillDebugProgress(); });
    for (int row = 0; row < 20; ++row) {
        profiles.InsertHiScore(false, row % 2 ? u"Ann" : u"Bo", 50000 + row * 100);
        profiles.InsertHiScore(true, row % 2 ? u"Bo" : u"Ann", 20000 + row * 100);
    }
    profiles.Save();
    player.play.Start();
    ASSERT_TRUE(player.play.SkipSplash());
    player.Settle();
    ASSERT_FALSE(player.Menu().GetNamePanel()->mVisible);
    ASSERT_NO_FATAL_FAILURE(OpenEveryBookScreen(player));
    player.Press("main_menu", "career");
    player.Press("career_map", "cafe1_button");
    player.Press("career_map", "cafe2_button");
    player.Press("career_map", "cafe3_button");
    player.Press("career_map", "back_button");
    player.Press("main_menu", "main_menu_dlg/right_page/survival");
    for (const char* cafe : {"cafe2_button", "cafe3_button", "cafe1_button"})
        player.Press("survival", std::string("survival_dlg/left_page/") + cafe);
    player.Press("survival", "survival_dlg/right_page/cancel_button");
    EXPECT_TRUE(player.Menu().mVisible);
    EXPECT_TRUE(unfilled.lines.empty()) << ::testing::PrintToString(unfilled.lines);
}

TEST(NoPlaceholders, ALostCareerDayAndItsDebriefing)
{
    UnfilledNames unfilled;
    Player player(PlayOptions{});
    ASSERT_NO_FATAL_FAILURE(FirstStartWithName(player, u"Ann"));
    player.Press("main_menu", "career");
    ASSERT_NO_FATAL_FAILURE(PlayChosenDay(player, 1));
    // The pause menu with the options and every help page opened from it.
    KtBoard_Game3& board = player.Board();
    player.Key(Kesto::Platform::VK_ESCAPE);
    player.Press("pause_menu", "escape_dlg/right_page/settings");
    player.Press("options", "cancel");
    player.Press("pause_menu", "escape_dlg/right_page/help");
    for (int page = 0; page < 8; ++page) {
        KtCandyWidget* next = player.play.FindPart("help", "next_btn");
        if (!next || !next->IsVisibleInTree() || next->mDisabled)
            break;
        player.Press("help", "next_btn");
    }
    player.Press("help", "close");
    player.Press("pause_menu", "escape_dlg/right_page/resume");
    ASSERT_EQ(board.GetPauseCount(), 0);
    // Nobody is served: the day runs out below its goal.
    ASSERT_TRUE(player.play.StepUntil([&] { return !board.IsPlaying(); }, 60000));
    KtBoard_Debriefing& failure = *player.play.Engine().GetDebriefing(true);
    ASSERT_TRUE(player.play.StepUntil([&] { return failure.mVisible; }, 1000));
    player.Settle();
    EXPECT_TRUE(unfilled.lines.empty()) << ::testing::PrintToString(unfilled.lines);
}

class NoPlaceholdersInASession : public ::testing::TestWithParam<size_t>
{};

TEST_P(NoPlaceholdersInASession, EveryScreenItOpensIsFilled)
{
    const GameSession& session = GameSessions()[GetParam()];
    UnfilledNames unfilled;
    Player player(session.options);
    player.inputOnly = true;
    ASSERT_NO_FATAL_FAILURE(session.play(player, [](const std::string&) {}));
    EXPECT_TRUE(unfilled.lines.empty()) << ::testing::PrintToString(unfilled.lines);
}

// The sessions that open screens the cases above do not: the first day won with its tutorial's
// hints, the shop and the debriefing; a survival run lost to its end splash and the hi-scores.
std::vector<size_t> ScreenSessions()
{
    std::vector<size_t> chosen;
    for (size_t i = 0; i < GameSessions().size(); ++i)
        if (GameSessions()[i].name == "level1_tutorial" || GameSessions()[i].name == "survival_loss")
            chosen.push_back(i);
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(NoPlaceholders, NoPlaceholdersInASession, ::testing::ValuesIn(ScreenSessions()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return GameSessions()[info.param].name;
                         });

// The text drawers' own line: one WARNING naming the first unfilled name, none for money.
TEST(NoPlaceholders, TheDrawersLogOneLineForAnUnfilledName)
{
    struct Case
    {
        std::u16string text;
        std::string name;
    };
    const Case cases[] = {
        {u"$record_career_name_01", "$record_career_name_01"},
        {u"Best takings: $120", ""},
        {u"$", ""},
        {u"Paid $12, then $tip_value and $more", "$tip_value"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        SetLogCapture([&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(WarnUnfilledName(c.text, "the text \"t\""), !c.name.empty());
        SetLogCapture({});
        EXPECT_EQ(UnfilledName(c.text), c.name);
        ASSERT_EQ(lines.size(), c.name.empty() ? 0u : 1u);
        if (!c.name.empty()) {
            EXPECT_EQ(lines[0].rfind("WARNING: ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("\"" + c.name + "\""), std::string::npos) << lines[0];
        }
    }
}

} // namespace
