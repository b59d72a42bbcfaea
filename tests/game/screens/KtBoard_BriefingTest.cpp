// The briefing before a level and the debriefings after it, on small panels beside a small
// career map: cafe and day texts and pictures, the board's pause, the medals in turn, hover
// hints, and where each button leads.
#include "game/screens/KtBoard_Briefing.h"

#include "CareerScreensRig.h"
#include "game/board/KtBoard_Game3.h"
#include "game/effects/EffectDocument.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/shell/GameLog.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtText.h"
#include "game/ui/KtUiServices.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <set>

namespace {

using namespace BoardTest;

// Each case gets a rig of its own, so no text variable or pause is carried from one level to the
// next. The level is placed on the board before Show, and the picture, story, goal, cafe and day
// are read only after it.
TEST(KtBoard_Briefing, CafeDayTextsAndPictureByLevel)
{
    // One level and what its briefing must say. The picture and the two texts are compared as
    // given; cafe and day are numbers here and are turned into text before they are compared with
    // the rig's variables.
    struct Case
    {
        int level;
        bool survival;
        int stage;
        const char* picture;
        const char16_t* story;
        const char16_t* goal;
        int cafe;
        int day;
    };
    // In the career the cafes follow one another with 15, 20 and 24 days. Level 16 is therefore
    // cafe 2 day 1, level 36 is 36 - 35 = day 1 of cafe 3, and level 59 is 59 - 35 = day 24.
    const Case cases[] = {
        {16, false, 1, "briefing_16", u"Second cafe opens", u"Goal", 2, 1},
        // Without its own picture the common one; without its story the story's id.
        {36, false, 1, "briefing_00", u"$breif_text_l36", u"Goal", 3, 1},
        {59, false, 1, "briefing_00", u"$breif_text_l59", u"Goal", 3, 24},
        {1, false, 1, "briefing_00", u"$breif_text_l01", u"Goal", 1, 1},
        // A survival run's cafe and day both come from its level number, whatever its stage.
        {2, true, 3, "ebriefing_02", u"Endless second cafe", u"Endless goal", 2, 2},
        {3, true, 1, "briefing_00", u"$ebreif_text_l03", u"Endless goal", 3, 3},
        {1, true, 2, "briefing_00", u"$ebreif_text_l01", u"Endless goal", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ScreensRig rig;
        rig.board->Place(c.level, c.survival, c.stage);
        KtBoard_Briefing& briefing = *rig.panels.briefing;
        EXPECT_TRUE(briefing.MissingParts().empty());
        briefing.Show();
        EXPECT_EQ(briefing.GetPictureId(), c.picture);
        EXPECT_EQ(rig.Var("level_briefing"), c.story);
        EXPECT_EQ(briefing.GetGoalText()->GetSourceText(), c.goal);
        // The cafes in the table run from 1 to 3, so one digit character is enough.
        const std::u16string cafe(1, char16_t(u'0' + c.cafe));
        // Days below 10 become one digit. The only longer day in the table is 24, which is why it
        // is spelled out; a new case with another two-digit day needs this line changed too.
        const std::u16string day = c.day < 10 ? std::u16string(1, char16_t(u'0' + c.day)) : u"24";
        EXPECT_EQ(rig.Var("cafe"), cafe);
        EXPECT_EQ(rig.Var("currentcafe"), cafe);
        EXPECT_EQ(rig.Var("day"), day);
        EXPECT_EQ(rig.Var("currentday"), day);
    }
}

// The board counts its pauses, so opening and closing must balance: one taken by the first Show,
// one given back by the first close, and no change from a repeated Show or Hide.
TEST(KtBoard_Briefing, HoldsOnePauseWhileOpenAndStartReturnsIt)
{
    ScreensRig rig;
    rig.board->Place(3, false, 1);
    KtBoard_Briefing& briefing = *rig.panels.briefing;
    EXPECT_FALSE(briefing.mVisible);
    briefing.Show();
    EXPECT_TRUE(briefing.mVisible);
    EXPECT_EQ(rig.board->GetPauseCount(), 1);
    // Shown again while open: still one pause.
    briefing.Show();
    EXPECT_EQ(rig.board->GetPauseCount(), 1);
    // The button is pressed by passing its id to OnButton, without any mouse input.
    briefing.OnButton(briefing.GetStart()->GetId());
    EXPECT_FALSE(briefing.mVisible);
    EXPECT_EQ(rig.board->GetPauseCount(), 0);
    // Hidden again (the board's Escape): no pause is given back twice.
    briefing.Hide();
    EXPECT_EQ(rig.board->GetPauseCount(), 0);
}

TEST(KtBoard_Briefing, ReportsTheTextsAndPictureItLacks)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<root><element type="ktdialog" name="briefing_dialog">
      <element type="ktbutton" name="start"/><element type="kttext" name="expert_text"/></element></root>)"));
    // The board and the services are both null, so opening and closing below must also work
    // without a board to pause. Start and expert_text are in the element and so do not appear
    // among the missing parts.
    KtBoard_Briefing briefing(nullptr, nullptr, document.child("root"));
    EXPECT_EQ(briefing.MissingParts(), (std::vector<std::string>{"goal_text", "settings_text", "picture"}));
    // It still opens and closes.
    briefing.Show();
    briefing.OnButton(briefing.GetStart()->GetId());
    EXPECT_FALSE(briefing.mVisible);
}

// GetMedal takes the task first and then the medal's form: 0 is the active medal of an earned
// task, 1 the inactive one. Tasks 0 and 3 are done here, so two awards are due and the other three
// tasks keep form 1.
TEST(KtBoard_Debriefing, MedalsComeInTurnAfterTwoSecondsThenEverySecond)
{
    ScreensRig rig;
    rig.Play(5, 6);
    rig.done = {0, 3};
    KtBoard_Debriefing& panel = *rig.panels.debriefing;
    ASSERT_TRUE(panel.AreMedalsReady());
    panel.Show();
    EXPECT_EQ(panel.GetAwardCount(), 2);
    EXPECT_EQ(rig.board->GetPauseCount(), 1);
    // Before the first award all five tasks look undone, the two finished ones included.
    for (int t = 0; t < 5; ++t) {
        EXPECT_FALSE(panel.GetMedal(t, 0)->mVisible);
        EXPECT_TRUE(panel.GetMedal(t, 1)->mVisible);
    }
    // 10 ms steps: nothing before 2 s, the flash medal by then.
    rig.Steps(195, panel);
    EXPECT_EQ(panel.GetAwardsShown(), 0);
    // 195 steps make 1.95 s and these ten bring it to 2.05 s. The 50 ms on either side of the 2 s
    // mark keep the check free of rounding in the summed steps.
    rig.Steps(10, panel);
    EXPECT_EQ(panel.GetAwardsShown(), 1);
    EXPECT_TRUE(panel.GetMedal(0, 0)->mVisible);
    EXPECT_TRUE(panel.GetMedal(0, 2)->mVisible);
    EXPECT_FALSE(panel.GetMedal(3, 0)->mVisible);
    // The match medal one second later; the undone tasks keep their inactive medal.
    rig.Steps(90, panel);
    // 295 steps so far, 2.95 s: still short of the second award at 3 s. The next ten steps cross
    // it.
    EXPECT_EQ(panel.GetAwardsShown(), 1);
    rig.Steps(10, panel);
    EXPECT_EQ(panel.GetAwardsShown(), 2);
    EXPECT_TRUE(panel.GetMedal(3, 0)->mVisible);
    EXPECT_FALSE(panel.GetMedal(1, 0)->mVisible);
    EXPECT_TRUE(panel.GetMedal(1, 1)->mVisible);
    // Three more seconds would be time for three more medals, so this shows that the sequence
    // stops at the two tasks done.
    rig.Steps(300, panel);
    EXPECT_EQ(panel.GetAwardsShown(), 2);

    // Shown again: the sequence starts over.
    panel.Hide();
    EXPECT_EQ(rig.board->GetPauseCount(), 0);
    panel.Show();
    EXPECT_EQ(panel.GetAwardsShown(), 0);
    EXPECT_FALSE(panel.GetMedal(0, 0)->mVisible);
}

// Medals are all or nothing: the flash task is done and its own medal exists, yet the lack of the
// match medals alone keeps the whole sequence from running.
TEST(KtBoard_Debriefing, AMissingMedalIsReportedAndNoMedalIsAwarded)
{
    const std::string xml = "<root>" + DebriefingXml("debriefing_dialog", false, false) + "</root>";
    // The capture has to stand before the rig, because the warnings are written while the rig
    // builds its panels.
    LogCapture log;
    ScreensRig rig(xml);
    EXPECT_EQ(
        log.CountStartingWith("WARNING: Can not find element 'achiev_match_active' in debriefing dialog"), 1);
    EXPECT_EQ(
        log.CountStartingWith("WARNING: Can not find element 'achiev_match_inactive' in debriefing dialog"),
        1);
    KtBoard_Debriefing& panel = *rig.panels.debriefing;
    EXPECT_FALSE(panel.AreMedalsReady());
    rig.done = {0};
    panel.Show();
    rig.Steps(300, panel);
    EXPECT_EQ(panel.GetAwardsShown(), 0);
    EXPECT_FALSE(panel.GetMedal(0, 0)->mVisible);
}

TEST(KtBoard_Debriefing, ReportsAMissingMenuButtonAndStillWorks)
{
    std::string xml = DebriefingXml("debriefing_dialog_fail", true);
    // The 11 characters replaced are exactly name="menu". The button stays in the element under
    // another name, so only the lookup by name fails.
    xml.replace(xml.find("name=\"menu\""), 11, "name=\"other\"");
    LogCapture log;
    ScreensRig rig("<root>" + xml + "</root>");
    EXPECT_EQ(log.CountStartingWith("ERROR: debriefing_dialog_fail lacks \"menu\""), 1);
    KtBoard_Debriefing& panel = *rig.panels.failureDebriefing;
    EXPECT_EQ(panel.GetMenu(), nullptr);
    // Level 3 was played with progress 5, so it is an older day, and start on the failure panel
    // goes on to level 4 instead of replaying 3.
    rig.Play(3, 5);
    panel.Show();
    panel.OnButton(panel.GetStart()->GetId());
    EXPECT_EQ(rig.started, std::vector<int>{4});
}

TEST(KtBoard_Debriefing, TheFailureNamesItsCause)
{
    for (const bool vip : {true, false}) {
        ScreensRig rig;
        rig.Play(4, 4);
        // Set before Show, since the text that names the cause is read right after the panel
        // opens.
        rig.vipLost = vip;
        KtBoard_Debriefing& panel = *rig.panels.failureDebriefing;
        panel.Show();
        EXPECT_EQ(panel.GetOutroText()->GetSourceText(), vip ? u"A VIP left" : u"Too little money");
        EXPECT_EQ(rig.Var("cafe"), u"1");
        EXPECT_EQ(rig.Var("day"), u"4");
    }
}

// The active and the inactive medal of a task carry different explanations, and leaving a medal
// sets both labels to a single space, not to an empty text.
TEST(KtBoard_Debriefing, HoveringAMedalExplainsIt)
{
    ScreensRig rig;
    rig.Play(2, 3);
    KtBoard_Debriefing& panel = *rig.panels.debriefing;
    panel.Show();
    KtText* title = panel.GetChild("label_achiev")->AsText();
    KtText* about = panel.GetChild("label_achiev_about")->AsText();
    panel.GetMedal(0, 0)->MouseEnter();
    EXPECT_EQ(title->GetSourceText(), u"Flash");
    EXPECT_EQ(about->GetSourceText(), u"Nobody walked out");
    panel.GetMedal(0, 0)->MouseLeave();
    EXPECT_EQ(title->GetSourceText(), u" ");
    EXPECT_EQ(about->GetSourceText(), u" ");
    panel.GetMedal(0, 1)->MouseEnter();
    EXPECT_EQ(about->GetSourceText(), u"Let nobody walk out");
    // The rig's texts have no entry for this medal, so its text ids show instead, as they do for a
    // story without text.
    panel.GetMedal(4, 1)->MouseEnter();
    EXPECT_EQ(title->GetSourceText(), u"$mn00_achiev_mega");
    EXPECT_EQ(about->GetSourceText(), u"$mn00_achiev_mega_inactive");
}

TEST(KtBoard_Debriefing, ButtonsLeadToTheNextDayAReplayOrTheMenu)
{
    // The values index the buttons array in the loop below, so both must keep the same order.
    enum Button
    {
        kStart,
        kReplay,
        kMenu,
    };
    // The level just played, the player's progress at that time, and the outcome of one button. An
    // empty started list means that the press itself starts no level, either because the menu
    // follows or because a cutscene comes first.
    struct Case
    {
        const char* name;
        bool failure;
        int level;
        int progress;
        const char* cutscene;
        Button button;
        std::vector<int> started;
        bool menu;
    };
    // On the failure panel start compares level and progress: level 10 with progress 10 is the
    // newest day and is replayed, with progress 12 it leads to 11. Level 59 has no successor, so a
    // win leads to the menu and a failure to a replay.
    const Case cases[] = {
        {"next after 58", false, 58, 59, "", kStart, {59}, false},
        {"the last level leads to the menu", false, 59, 60, "", kStart, {}, true},
        {"replay", false, 10, 11, "", kReplay, {10}, false},
        {"failure replay", true, 10, 10, "", kReplay, {10}, false},
        {"failure start on the newest day replays", true, 10, 10, "", kStart, {10}, false},
        {"failure start on an older day goes on", true, 10, 12, "", kStart, {11}, false},
        {"failure start on the last level replays", true, 59, 59, "", kStart, {59}, false},
        {"menu", false, 10, 11, "", kMenu, {}, true},
        {"failure menu", true, 10, 10, "outro", kMenu, {}, true},
        // The finishing cutscene plays first; the level follows when the player ends.
        {"start with a cutscene", false, 10, 11, "outro", kStart, {}, false},
        {"replay with a cutscene", false, 10, 11, "outro", kReplay, {}, false},
        {"failure skips the cutscene", true, 10, 12, "outro", kStart, {11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreensRig rig;
        rig.Play(c.level, c.progress);
        rig.board->SetFinishCutscene(c.cutscene);
        // The board is made visible first, so that finding it hidden in the menu cases proves
        // something.
        rig.board->SetVisible(true);
        KtBoard_Debriefing& panel =
            *(c.failure ? rig.panels.failureDebriefing : rig.panels.debriefing);
        panel.Show();
        const bool cutscenePath = !c.failure && std::string(c.cutscene) != "";
        // While a finishing cutscene is due the menu button is disabled, so the player can only go
        // on through it. The failure panel ignores the cutscene and leaves the button enabled.
        EXPECT_EQ(panel.GetMenu()->mDisabled, cutscenePath);
        KtButton* buttons[] = {panel.GetStart(), panel.GetReplay(), panel.GetMenu()};
        panel.OnButton(buttons[c.button]->GetId());
        EXPECT_FALSE(panel.mVisible);
        // Whatever button closes the panel, also on the way to a cutscene, the pause taken by Show
        // must be given back.
        EXPECT_EQ(rig.board->GetPauseCount(), 0);
        EXPECT_EQ(rig.started, c.started);
        EXPECT_EQ(rig.menusShown, c.menu ? 1 : 0);
        if (c.menu) {
            EXPECT_FALSE(rig.board->mVisible);
            EXPECT_FALSE(rig.board->IsPlaying());
        }
        // After the last level is won there is no next day to point at, and the map is left with
        // day -1.
        if (c.level == 59 && c.menu) {
            EXPECT_EQ(rig.map->GetDay(), -1);
        }
        if (cutscenePath && c.button != kMenu) {
            EXPECT_EQ(rig.cutscenes, std::vector<std::string>{"outro"});
            // The cutscene player ends: the next level, for start and replay alike; once only.
            panel.ContinueAfterCutscene();
            panel.ContinueAfterCutscene();
            // For the replay case this is level 11 and not the 10 just played. The exact list also
            // fails if the second call starts a level again.
            EXPECT_EQ(rig.started, std::vector<int>{c.level + 1});
        } else {
            EXPECT_TRUE(rig.cutscenes.empty());
        }
    }
}

} // namespace
