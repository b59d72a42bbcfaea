// The career map on a small spread: what the progress opens, the chosen day's texts and
// picture, the medals lined up, reset, the current-day button across cafes and play.
#include "game/screens/KtBoard_CareerMap.h"

#include "CareerScreensRig.h"
#include "game/effects/EffectDocument.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtUiServices.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <pugixml.hpp>

namespace {

using namespace BoardTest;

// One page turn the map asked for. The page is null when the map is left for the main menu, and
// the target is one of the screen constants of KtBoard_MainMenu.
struct Turn
{
    KtDialog* page;
    bool backward;
    int target;
};

// The map on the small spread, with the profile file in memory and its links recorded.
struct CareerRig
{
    // The document, textures, texts and player are all ready before the map is built, since the
    // map takes its parts from the document and works through the services and links given to it.
    explicit CareerRig(int progress = 1)
        : folder(), profiles(std::make_unique<MemoryProfileStorage>()), textures()
    {
        ResetEffectConstants();
        EXPECT_TRUE(document.load_string(CareerXml().c_str()));
        textures.Load(document.child("root"));
        pugi::xml_document texts;
        EXPECT_TRUE(texts.load_string(kTexts));
        loc.LoadFromDocument(texts);
        services.textures = &textures;
        services.loc = &loc;
        services.textVars = &vars;
        // The new player is also the current one, so the progress set next is the one the map
        // reads.
        profiles.CreateProfile(u"Ann");
        profiles.GetProfile().progress = progress;
        KtCareerLinks links;
        links.profiles = &profiles;
        // The request is only recorded and no turn is played. Nothing here ends a turn by itself,
        // so a test that needs the finished spread must make the closing calls, as Open does.
        links.turnPage = [this](KtDialog* page, bool backward, int target) {
            turns.push_back({page, backward, target});
        };
        links.startLevel = [this](int level) { started.push_back(level); };
        links.hideBoard = [this] { ++boardHidden; };
        // The question's key is kept and the reply comes from the answer field, which a test may
        // set right up to the press.
        links.confirm = [this](const std::string& key) {
            questions.push_back(key);
            return answer;
        };
        map = std::make_unique<KtBoard_Career>(nullptr, &services, document.child("root"), std::move(links));
        // Hidden at first, so that it is Show which brings the map up.
        map->SetVisible(false);
    }

    PlayerProfile& Profile() { return profiles.GetProfile(); }
    std::u16string Var(const char* name) { return vars.Get(name); }
    void Press(KtButton* button)
    {
        // A missing button fails the test here instead of being dereferenced. The assertion leaves
        // only this helper, so the calling test runs on.
        ASSERT_NE(button, nullptr);
        map->OnButton(button->GetId());
    }
    // The map shown from the main menu, its turn ended.
    void Open()
    {
        // Show asks for the page turn; the two calls after it do what the end of a turn would do,
        // putting the real spread and the cafe tabs in place. Without them the tabs could not be
        // checked.
        map->Show();
        map->ShowCafePage(false);
        map->ShowCafeTabs();
    }

    DataFolder folder;
    pugi::xml_document document;
    ProfileStore profiles;
    TextureLibrary textures;
    LocTable loc;
    TextVarTable vars;
    KtUiServices services;
    // Declared after the profiles, texts, variables and services it points to, so that it is
    // destroyed before them.
    std::unique_ptr<KtBoard_Career> map;
    std::vector<Turn> turns;
    std::vector<int> started;
    std::vector<std::string> questions;
    int boardHidden = 0;
    // 1 stands for yes and 0 for no, so without a change a reset is refused.
    int answer = 0;
};

TEST(KtBoard_Career, TheSmallSpreadLacksNothing)
{
    CareerRig rig;
    EXPECT_TRUE(rig.map->MissingParts().empty());
}

TEST(KtBoard_Career, ReportsEveryRequiredPartItLacks)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<root><element type="ktdialog" name="career_menu">
      <element type="ktdialog" name="career_dlg"/></element></root>)"));
    // Must exist before the map, which reports its missing parts while it is being built.
    LogCapture log;
    KtBoard_Career map(nullptr, nullptr, document.child("root"));
    // One line at start-up per missing part, naming the screen and the part.
    EXPECT_EQ(log.CountStartingWith("ERROR: career_menu lacks \""), 11);
    // Parts inside a missing page are listed as well as the page itself: left_page is absent, and
    // so are its day_mark and photo_cafe. That makes the eleven lines counted above.
    EXPECT_EQ(map.MissingParts(),
              (std::vector<std::string>{
                  "career_dlg/left_page", "career_dlg/right_page", "career_dlg/left_page/day_mark",
                  "career_dlg/left_page/photo_cafe", "career_dlg/right_page/photo_briefing",
                  "career_dlg_fake", "cafe1_button", "cafe2_button", "cafe3_button", "f_pages", "f_cover"}));
    // Without its parts the map still shows, plays and turns nothing.
    map.Show();
    map.SelectCafe(2);
    map.PlayLevel(3);
    // The chosen day is still worked out with no services, no links and no day buttons: level 3 is
    // day 3 of cafe 1.
    EXPECT_EQ(map.GetDay(), 3);
}

TEST(KtBoard_Career, TheProgressOpensCafesAndDays)
{
    struct Case
    {
        // The progress is the newest open level, counted from 1 through all the cafes. The last
        // two fields say whether the tabs of cafes 2 and 3 can be pressed.
        int progress;
        int cafe;
        int day;
        int length;
        bool cafe2;
        bool cafe3;
    };
    // The cases sit on the borders between cafes. With 15 and 20 days before cafe 3, progress 35
    // is 35 - 15 = day 20 of cafe 2 and 36 is day 1 of cafe 3. Progress 60 lies beyond the last
    // level and is treated like 59.
    const Case cases[] = {
        {1, 1, 1, 15, false, false},
        {15, 1, 15, 15, false, false},
        {16, 2, 1, 20, true, false},
        {35, 2, 20, 20, true, false},
        {36, 3, 1, 24, true, true},
        {59, 3, 24, 24, true, true},
        // After the last level is won.
        {60, 3, 24, 24, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        CareerRig rig(c.progress);
        rig.Open();
        KtBoard_Career& map = *rig.map;
        EXPECT_EQ(map.GetCafe(), c.cafe);
        EXPECT_EQ(map.GetDay(), c.day);
        // The map opens on the newest day, so the chosen day and the number of open days are the
        // same here.
        EXPECT_EQ(map.GetOpenDays(), c.day);
        EXPECT_EQ(map.GetCafeLength(), c.length);
        EXPECT_FALSE(map.GetCafeButton(1)->mDisabled);
        EXPECT_EQ(map.GetCafeButton(2)->mDisabled, !c.cafe2);
        EXPECT_EQ(map.GetCafeButton(3)->mDisabled, !c.cafe3);
        // The three cafes share one set of 24 day buttons. Buttons past the cafe's length are
        // hidden, and those past the newest day are disabled: in cafe 2 with progress 16, buttons
        // 2 to 20 show but cannot be pressed, and 21 to 24 are hidden.
        for (int d = 1; d <= 24; ++d) {
            SCOPED_TRACE(d);
            EXPECT_EQ(map.GetDayButton(d)->mVisible, d <= c.length);
            EXPECT_EQ(map.GetDayButton(d)->mDisabled, d > c.day);
        }
        // The shown cafe's tab is its title; the others are buttons.
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(map.GetCafeTitle(n)->mVisible, n == c.cafe);
            EXPECT_EQ(map.GetCafeButton(n)->mVisible, n != c.cafe);
        }
        EXPECT_TRUE(map.GetReset()->mVisible);
        EXPECT_TRUE(map.GetCurrentDay()->mVisible);
        // Opening asks for a single forward turn to the career page; the calls that end it ask for
        // no other.
        ASSERT_EQ(rig.turns.size(), 1u);
        EXPECT_EQ(rig.turns[0].page, map.GetPage());
        EXPECT_FALSE(rig.turns[0].backward);
        EXPECT_EQ(rig.turns[0].target, KtBoard_MainMenu::kCareer);
    }
}

TEST(KtBoard_Career, TheNewestDayShowsTodayAndOlderDaysTheirOwnStory)
{
    struct Case
    {
        int day;
        const char16_t* text;
        const char* picture;
    };
    // With progress 3, day 3 is the newest and gets the general text and picture for today, while
    // the days before it look for their own.
    const Case cases[] = {
        {3, u"Today", "briefing_qq"},
        {2, u"Day two", "briefing_02"},
        // No picture of its own: the common one; no text: its id.
        {1, u"$breif_l1", "briefing_00"},
    };
    CareerRig rig(3);
    // Scores are stored from index 0, so this one belongs to level 1.
    rig.profiles.GetProfile().bestScores[0] = 700;
    rig.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        rig.Press(rig.map->GetDayButton(c.day));
        EXPECT_EQ(rig.map->GetDay(), c.day);
        EXPECT_EQ(rig.Var("brief_debrief"), c.text);
        EXPECT_EQ(rig.map->GetBriefingImageId(), c.picture);
        EXPECT_EQ(rig.Var("day"), std::u16string(1, char16_t(u'0' + c.day)));
    }
    // This relies on day 1 being the last case: the score shown is that of the day pressed last.
    EXPECT_EQ(rig.Var("level_score"), u"700");
}

TEST(KtBoard_Career, MarksShowGoalOrExpertOnOpenDaysWithAScore)
{
    // Progress 20 is day 5 of cafe 2, so the three days checked below are all open and only score
    // and flag decide their marks.
    CareerRig rig(20);
    PlayerProfile& profile = rig.Profile();
    // The index is the level less one and counts on through the cafes: 15 is level 16, the first
    // day of cafe 2.
    profile.bestScores[15] = 500; // cafe 2, day 1: goal
    profile.bestScores[16] = 900; // day 2: expert
    profile.expert[16] = 1;
    profile.expert[17] = 1; // day 3: expert flag without a score shows nothing
    rig.Open();
    KtDialog* left = dynamic_cast<KtDialog*>(rig.map->GetPage()->GetChild("left_page"));
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->GetChild("goal_01")->mVisible);
    EXPECT_FALSE(left->GetChild("expert_01")->mVisible);
    EXPECT_TRUE(left->GetChild("expert_02")->mVisible);
    EXPECT_FALSE(left->GetChild("goal_02")->mVisible);
    EXPECT_FALSE(left->GetChild("goal_03")->mVisible);
    EXPECT_FALSE(left->GetChild("expert_03")->mVisible);
}

TEST(KtBoard_Career, EarnedMedalsLineUpFromTheLeftAndTheFifthKeepsItsPlace)
{
    struct Case
    {
        // One flag per task, in the order flash, clean, expert, match, mega.
        std::array<uint8_t, 5> flags;
        std::vector<std::pair<const char*, int>> shown; // medal and its x
    };
    // The first four medals close up in steps of 66 from x 60. In the first case clean is not
    // earned, so expert moves up to 126 and match to 192. Mega stands at 504 in a place of its
    // own, whatever the others do.
    const Case cases[] = {
        {{1, 0, 1, 1, 1},
         {{"achiev_flash_active", 60},
          {"achiev_expert_active", 126},
          {"achiev_match_active", 192},
          {"achiev_mega_active", 504}}},
        {{0, 1, 0, 0, 0}, {{"achiev_clean_active", 60}}},
        {{0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        CareerRig rig(5);
        // Index 1 is level 2, the day pressed below.
        rig.Profile().tasks[1] = c.flags;
        rig.Open();
        rig.Press(rig.map->GetDayButton(2));
        KtCandyWidget* right = rig.map->GetPage()->GetChild("right_page");
        for (const char* medal : {"achiev_flash_active", "achiev_clean_active", "achiev_expert_active",
                                  "achiev_match_active", "achiev_mega_active"}) {
            SCOPED_TRACE(medal);
            KtCandyWidget* widget = right->GetChild(medal);
            const auto found = std::find_if(c.shown.begin(), c.shown.end(), [medal](const auto& entry) {
                // Compared as strings, because comparing two character pointers would compare
                // addresses and not names.
                return std::string(entry.first) == medal;
            });
            EXPECT_EQ(widget->mVisible, found != c.shown.end());
            if (found != c.shown.end()) {
                EXPECT_EQ(widget->mX, found->second);
                // Mega also has a height of its own, 7 instead of the row's 353.
                EXPECT_EQ(widget->mY, found->second == 504 ? 7 : 353);
            }
        }
    }
}

TEST(KtBoard_Career, ResetAsksAndOnYesClearsTheCareerAndSavesAtOnce)
{
    for (const int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        CareerRig rig(20);
        rig.Profile().bestScores[2] = 400;
        rig.Open();
        // The stored file is emptied first, so its content tells afterwards whether the reset
        // wrote anything: after a yes it is filled, after a no it is still empty.
        rig.profiles.GetStorage().Write({});
        rig.answer = answer;
        rig.Press(rig.map->GetReset());
        EXPECT_EQ(rig.questions, std::vector<std::string>{"delcareer"});
        const std::optional<std::vector<uint8_t>> file = rig.profiles.GetStorage().Read();
        if (answer == 1) {
            EXPECT_EQ(rig.Profile().progress, 1);
            EXPECT_EQ(rig.Profile().bestScores[2], 0);
            EXPECT_EQ(rig.map->GetCafe(), 1);
            EXPECT_EQ(rig.map->GetDay(), 1);
            EXPECT_TRUE(rig.map->GetCafeButton(2)->mDisabled);
            // Written straight away: the file now holds the cleared record.
            ASSERT_TRUE(file.has_value());
            EXPECT_FALSE(file->empty());
        } else {
            EXPECT_EQ(rig.Profile().progress, 20);
            EXPECT_EQ(rig.Profile().bestScores[2], 400);
            EXPECT_EQ(rig.map->GetCafe(), 2);
            // The refused reset leaves the map where progress 20 had put it, 20 - 15 = day 5 of
            // cafe 2.
            EXPECT_EQ(rig.map->GetDay(), 5);
            ASSERT_TRUE(file.has_value());
            EXPECT_TRUE(file->empty());
        }
    }
}

TEST(KtBoard_Career, CafeTabsTurnOverACopyOfTheSpread)
{
    CareerRig rig(40);
    rig.Open();
    // Drops the turn asked for by Open, so that the next entry is the one from the tab.
    rig.turns.clear();
    rig.Press(rig.map->GetCafeButton(1));
    KtBoard_Career& map = *rig.map;
    EXPECT_EQ(map.GetCafe(), 1);
    // All of cafe 1 is open at progress 40, so its tab chooses the last of its 15 days.
    EXPECT_EQ(map.GetDay(), 15);
    EXPECT_EQ(map.GetCafeImageId(), "cafe_1");
    // The copy lies over the new spread until the turn ends.
    EXPECT_TRUE(map.GetCopyPage()->mVisible);
    ASSERT_EQ(rig.turns.size(), 1u);
    // Going from cafe 3 to a lower cafe turns the page backward.
    EXPECT_TRUE(rig.turns[0].backward);
    // Progress 40 had opened cafe 3 on day 40 - 35 = 5. That day is still in the text while the
    // copy covers the spread, although GetDay already says 15.
    EXPECT_EQ(rig.Var("selectedday"), u"5");
    map.ShowCafePage(false);
    map.ShowCafeTabs();
    EXPECT_FALSE(map.GetCopyPage()->mVisible);
    EXPECT_FALSE(map.GetCafeButton(2)->mDisabled);
    EXPECT_TRUE(map.GetCafeTitle(1)->mVisible);
    EXPECT_FALSE(map.GetCafeTitle(3)->mVisible);
    EXPECT_TRUE(map.GetCafeButton(3)->mVisible);
    // In cafe 1 the days after 15 are hidden, all of them open.
    EXPECT_FALSE(map.GetDayButton(16)->mVisible);
    EXPECT_FALSE(map.GetDayButton(15)->mDisabled);
}

TEST(KtBoard_Career, CurrentDayJumpsBackToTheNewestOpenDay)
{
    struct Case
    {
        const char* name;
        int fromCafe;
        int progress;
        int turns; // a turn only when the cafe changes
        bool backward;
    };
    const Case cases[] = {
        {"same cafe", 2, 20, 0, false},
        {"from an older cafe", 1, 20, 1, false},
        {"from a newer cafe", 3, 20, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Progress 59 opens all three cafes, so each case can first go to its starting cafe; the
        // progress under test is set only after that.
        CareerRig rig(59);
        rig.Open();
        // Cafe 3 is shown already at this progress, and its tab is a title then, not a button.
        if (c.fromCafe != 3)
            rig.Press(rig.map->GetCafeButton(c.fromCafe));
        rig.map->ShowCafePage(false);
        // Day 2 is chosen so that even in the same cafe the current-day button has to move the
        // choice, to day 5.
        rig.Press(rig.map->GetDayButton(2));
        rig.Profile().progress = c.progress;
        rig.turns.clear();
        rig.Press(rig.map->GetCurrentDay());
        EXPECT_EQ(rig.map->GetCafe(), 2);
        EXPECT_EQ(rig.map->GetDay(), 5);
        // The offset is the number of levels before the cafe, so level 20 is 15 + 5.
        EXPECT_EQ(rig.map->GetOffset(), 15);
        ASSERT_EQ(int(rig.turns.size()), c.turns);
        if (c.turns) {
            EXPECT_EQ(rig.turns[0].backward, c.backward);
        }
    }
}

// Reset (after a yes, from cafe 2 back to cafe 1) and the current-day button on the cafe already
// shown turn no page: the shown cafe's title tab stands above the spread, as the end of a turn
// leaves it, instead of vanishing behind the page the map raises, and no other cafe's title
// stays up.
TEST(KtBoard_Career, TheShownCafesTitleStaysOverTheSpreadWithoutATurn)
{
    for (const char* press : {"current day", "reset"}) {
        SCOPED_TRACE(press);
        CareerRig rig(20);
        // Only the reset asks a question; the current-day press does not use the answer.
        rig.answer = 1;
        rig.Open();
        KtCandyWidget* title = rig.map->GetCafeTitle(rig.map->GetCafe());
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(title->mVisible);
        rig.turns.clear();
        rig.Press(std::string(press) == "reset" ? rig.map->GetReset() : rig.map->GetCurrentDay());
        ASSERT_TRUE(rig.turns.empty());
        // Looked up again, because the reset has moved the map from cafe 2 to cafe 1, whose title
        // is another widget.
        title = rig.map->GetCafeTitle(rig.map->GetCafe());
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->mVisible);
        const auto& order = rig.map->GetChildren();
        // The place in the child list stands for the drawing order: a later child lies above an
        // earlier one, so the title must come after the page.
        const auto at = [&](const Kesto::Widget* widget) {
            return std::distance(order.begin(), std::find(order.begin(), order.end(), widget));
        };
        EXPECT_GT(at(title), at(rig.map->GetPage()));
        for (int n = 1; n <= 3; ++n)
            if (n != rig.map->GetCafe()) {
                EXPECT_FALSE(rig.map->GetCafeTitle(n)->IsVisibleInTree()) << n;
                EXPECT_TRUE(rig.map->GetCafeButton(n)->IsVisibleInTree()) << n;
            }
    }
}

TEST(KtBoard_Career, PlayStartsTheChosenLevelAndBackLeavesForTheMenu)
{
    CareerRig rig(20);
    rig.Open();
    rig.Press(rig.map->GetDayButton(3));
    rig.Press(rig.map->GetPlay());
    // Day 3 of cafe 2 is level 15 + 3 = 18.
    EXPECT_EQ(rig.started, std::vector<int>{18});
    EXPECT_FALSE(rig.map->mVisible);
    // A level above the last one starts the last one.
    rig.map->PlayLevel(60);
    // PlayLevel limits the level to 59 but does not hold it to the player's progress, which is
    // only 20 here. The map follows to the cafe and day of the level started.
    EXPECT_EQ(rig.started.back(), 59);
    EXPECT_EQ(rig.map->GetCafe(), 3);
    EXPECT_EQ(rig.map->GetDay(), 24);

    rig.turns.clear();
    // Starting a level has hidden the map, so it is shown again before the back button is pressed.
    rig.map->SetVisible(true);
    rig.Press(rig.map->GetBack());
    EXPECT_EQ(rig.boardHidden, 1);
    ASSERT_EQ(rig.turns.size(), 1u);
    EXPECT_EQ(rig.turns[0].page, nullptr);
    EXPECT_TRUE(rig.turns[0].backward);
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(rig.map->GetCafeButton(n)->mVisible);
}

// The current player changes while the map is up (the main menu has it forget its day): play
// starts the new player's newest day, never a day before the first.
TEST(KtBoard_Career, PlayAfterAChangeOfPlayerStartsThatPlayersNewestDay)
{
    // Ann is on level 18 when the player changes. Had that choice survived, play would start 18
    // for Bo, who has only reached level 5.
    CareerRig rig(20);
    rig.Open();
    rig.Press(rig.map->GetDayButton(3));
    rig.profiles.CreateProfile(u"Bo");
    rig.Profile().progress = 5;
    rig.map->ForgetDay();
    rig.Press(rig.map->GetPlay());
    EXPECT_EQ(rig.started, std::vector<int>{5});
    EXPECT_EQ(rig.map->GetCafe(), 1);
    EXPECT_EQ(rig.map->GetDay(), 5);
}

TEST(KtBoard_Career, ANewResultMarksTheLevelsCafe)
{
    CareerRig rig(3);
    rig.Open();
    rig.map->PlayLevel(3);
    // Progress and score go into the profile before the refresh, as they would after a won level;
    // the refresh then opens day 4 from the new progress.
    rig.Profile().progress = 4;
    rig.Profile().bestScores[2] = 800;
    rig.map->RefreshAfterResult(800, 3);
    // The day just played stays chosen even though a newer one is now open.
    EXPECT_EQ(rig.map->GetDay(), 3);
    EXPECT_EQ(rig.map->GetOpenDays(), 4);
    EXPECT_FALSE(rig.map->GetDayButton(4)->mDisabled);
    EXPECT_EQ(rig.Var("debrief_money"), u"800");
    EXPECT_EQ(rig.map->GetLastScore(), 800);
}

} // namespace
