// The head-up display on a small "hud" dialog: the clocks by progress with the alarm and
// "closed", the stage clock and its offer, the goal switch and its fallback, lives, splashes,
// the bonus displays, the task icons' cells and packing, the buttons, the HUD's missing parts,
// and that a playing HUD reads no picture.
#include "game/board/KBoard_Hud.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/pak/PakInterface.h"
#include "engine/widgets/WidgetManager.h"
#include "game/board/HudBoardLink.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/TaskCounters.h"
#include "game/board/TaskSheetCells.h"
#include "game/effects/EffectDocument.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtDialog.h"
#include "game/ui/KtTexture.h"
#include "tests/game/shell/LogLines.h"
#include "tests/game/shell/textures/TextureTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kesto::IntRect;

// Pictures: four day clock frames, three stage clock frames, the task sheet (10 number columns)
// and one picture for everything else.
std::vector<std::string> PictureIds(bool clockFrames = true)
{
    // The task sheet and the shared picture are listed in both cases; with clockFrames false the
    // seven clock ids are missing, which is how the "no clock pictures" case gets a HUD whose
    // elements exist but whose clocks have no frames.
    std::vector<std::string> ids = {"achievment", "pic"};
    if (clockFrames)
        for (const char* id : {"hud_watch00", "hud_watch01", "hud_watch02", "hud_watch03", "hud_upgrade_00",
                               "hud_upgrade_01", "hud_upgrade_02"})
            ids.push_back(id);
    return ids;
}

// The attributes go into the tag as written, so a caller passes a whole attribute such as
// visible="0". Leaving the argument out makes the element visible.
std::string Text(const std::string& name, const std::string& attributes = "visible=\"1\"")
{
    return "<element type=\"kttext\" name=\"" + name + "\" x=\"0\" y=\"0\" width=\"20\" height=\"20\" " +
           attributes + "><texture id=\"normal\" texture=\"pic\"/></element>";
}

// Unlike Text, this takes just the value of "visible", "1" or "0". The children are finished XML
// that is nested as it stands, so an empty string makes a dialog without children.
std::string Dialog(const std::string& name, const std::string& children, const std::string& visible = "1")
{
    return "<element type=\"ktdialog\" name=\"" + name +
           "\" x=\"0\" y=\"0\" width=\"100\" height=\"100\" visible=\"" + visible + "\">" + children +
           "</element>";
}

// The XML gives the button no id. Tests that click it look the widget up by name and ask it for
// its id, since that is what OnButton takes.
std::string Button(const std::string& name)
{
    return "<element type=\"ktbutton\" name=\"" + name +
           "\" x=\"0\" y=\"0\" width=\"20\" height=\"20\" visible=\"1\"><texture id=\"normal\" "
           "texture=\"pic\"/></element>";
}

// Builds an icon or its ghost, which have the same structure: a progress text and a number text
// lying on top of each other. The y of 6 differs from the 0 that the packing test expects, so that
// test can tell that the HUD placed the icon itself.
std::string TaskIcon(const std::string& name)
{
    // Both texts start on the cell at (0, 90), 60 by 90. A kind whose counter is not in play must
    // still show exactly this rectangle after a reset.
    const std::string cell =
        "<texture id=\"normal\" texture=\"achievment\" u=\"0\" v=\"90\" width=\"60\" height=\"90\"/>";
    return "<element type=\"ktdialog\" name=\"" + name +
           "\" x=\"0\" y=\"6\" width=\"60\" height=\"90\" visible=\"1\">"
           "<element type=\"kttext\" name=\"achiev_pr\" x=\"0\" y=\"0\" width=\"60\" height=\"90\" "
           "visible=\"1\">" +
           cell +
           "</element><element type=\"kttext\" name=\"achiev_nm\" x=\"0\" y=\"0\" width=\"60\" height=\"90\" "
           "visible=\"1\">" +
           cell + "</element></element>";
}

// Every part the HUD binds; leave: names whose elements are left out.
std::string HudXml(const std::vector<std::string>& leave = {})
{
    // Exact comparison of names: leaving out "achiev_1" does not by itself match "achiev_1_ghost".
    auto has = [&leave](const std::string& name) {
        for (const std::string& left : leave)
            if (left == name)
                return false;
        return true;
    };
    // A part that is left out becomes an empty string, so the concatenations below need no
    // conditions of their own.
    auto text = [&](const std::string& name, const std::string& attributes = "visible=\"1\"") {
        return has(name) ? Text(name, attributes) : std::string();
    };
    // Leaving out a dialog drops its children too, because they exist just inside its string.
    // Leaving out "right_part" therefore also removes "goal_value" and the other goal texts, and
    // the warning has to name them.
    auto dialog = [&](const std::string& name, const std::string& children,
                      const std::string& visible = "1") {
        return has(name) ? Dialog(name, children, visible) : std::string();
    };
    // Element names count the kinds from 1, while GetTaskIcon counts from 0: "achiev_1" is kind 0.
    // The icon and its ghost are left out together under the icon's name.
    std::string tasks;
    for (int kind = 1; kind <= 5; ++kind) {
        const std::string icon = "achiev_" + std::to_string(kind);
        if (has(icon))
            tasks += TaskIcon(icon) + TaskIcon(icon + "_ghost");
    }
    // The four life pictures start hidden, so a visible one was shown by the HUD and not by the
    // data.
    std::string lives;
    for (int n = 0; n < 4; ++n)
        lives += text("life_" + std::to_string(n), "visible=\"0\"");
    // The normal goal parts start visible and those with "expert" in their name hidden:
    // "money_goal_value_ghost" gets 1, "money_expert_value_ghost" gets 0. This matches the state
    // that a career level begins with.
    std::string goals;
    for (const char* part :
         {"goal_value", "expert_value", "goal_bkg", "expert_bkg", "goal_text", "expert_text",
          "money_goal_value", "money_expert_value", "money_goal_value_ghost", "money_expert_value_ghost"})
        goals += text(part, std::string("visible=\"") +
                                (std::string(part).find("expert") == std::string::npos ? "1" : "0") + "\"");
    // The splash is hidden but its title is marked visible, so tests that want to see the title
    // being shown must hide it first.
    std::string splashes;
    for (const char* splash :
         {"goal_splash", "expert_splash", "success_splash", "fail_splash", "surv_end_splash"})
        splashes += dialog(splash, Text("title"), "0");
    // A smile is a one-shot animation of one frame at 10 frames per second, so it runs for 0.1
    // seconds. The happy bonus test relies on that length to see smiles and ghosts end.
    std::string bonus;
    for (const char* name : {"smile01", "smile02", "smile03"})
        bonus +=
            has(name)
                ? "<element type=\"kttext\" name=\"" + std::string(name) +
                      "\" x=\"0\" y=\"0\" width=\"20\" height=\"20\" visible=\"0\"><texture id=\"normal\" "
                      "texture=\"pic\" fps=\"10\" count=\"1\" oneshot=\"1\"/></element>"
                : std::string();
    for (const char* name : {"ghost01", "ghost02", "ghost03", "ghost04", "ghost05"})
        bonus += text(name, "visible=\"0\"");
    std::string xml =
        "<root><element type=\"ktdialog\" name=\"hud\" x=\"0\" y=\"0\" width=\"1024\" height=\"768\">";
    xml += dialog("achievments", tasks);
    // The name "clock" is used twice, here and in the survival part. Leaving it out removes just
    // this day clock; the survival clock below is added regardless.
    xml += dialog("left_part", (has("clock") ? Text("clock") : "") + text("alarm", "visible=\"0\"") +
                                   text("closed", "visible=\"0\""));
    xml += dialog("left_survival_part",
                  Text("clock") + text("upgrade_back", "visible=\"0\"") +
                      (has("upgrade_btn") ? Button("upgrade_btn") : ""),
                  "0");
    xml += dialog("survival_life", lives, "0");
    xml += dialog("right_part", goals);
    xml += has("menu_btn") ? Button("menu_btn") : "";
    xml += dialog("globalclean", text("globalcleaning", "visible=\"0\""), "0");
    xml += dialog("freeze",
                  text("step_1", "visible=\"0\"") + text("step_2", "visible=\"0\"") +
                      text("step_3", "visible=\"0\""),
                  "0");
    xml += bonus + splashes;
    // This panel and "tutorial1" each hold a button called "skip". The two are told apart by their
    // paths, and both must lead to the same call on the link.
    xml += dialog("skip_tutorial_dlg", Button("skip"), "0");
    xml += dialog("tutor_reset_widget", "", "0");
    xml += dialog("tutorial1", Button("skip"), "0") + dialog("tutorial2", "", "0");
    xml += "</element></root>";
    return xml;
}

// Stands in for the board. The HUD reads the game state through the const getters, whose values a
// test sets directly, and its requests to the board are merely counted, so a test can tell one
// call from two.
struct FakeLink : HudBoardLink
{
    int GetMoney() const override { return money; }
    int GetNormalGoal() const override { return goal; }
    float GetStageProgress() const override { return progress; }
    bool IsUpgradeOfferPending() const override { return offer; }
    const TaskCounters* GetTaskCounters() const override { return counters; }
    void ClearGoalReached() override { ++cleared; }
    void ShowEscapeMenu() override { ++escape; }
    void ShowUpgradeShop() override { ++shop; }
    void SkipTutorial() override { ++skip; }

    int money = 0;
    // With a goal of 100, the tests use money of 120 as reached and 99 as fallen below it.
    int goal = 100;
    float progress = 0.0f;
    bool offer = false;
    // Null until a test supplies counters, so the HUD must cope with a level that has no tasks.
    // The link does not own them.
    const TaskCounters* counters = nullptr;
    int cleared = 0;
    int escape = 0;
    int shop = 0;
    int skip = 0;
};

using ShellTest::LogLines;

// A HUD built from the XML over counting pictures, in a widget manager, shown and playing.
struct HudRig
{
    // The loader, the services and the document must be ready before the HUD is constructed,
    // because the constructor binds its parts and looks up the clock pictures.
    explicit HudRig(const std::string& xml = HudXml(), bool clockFrames = true)
        : pictures(PictureIds(clockFrames))
    {
        // Makes blank pictures in memory and counts the loads, so no files are needed. The lambda
        // keeps a pointer to this rig, which therefore has to stay at its address.
        pictures.library.SetLoader([this](const std::string& path) -> std::unique_ptr<Kesto::MemoryImage> {
            ++pictures.loads;
            const bool sheet = path.find("achievment") != std::string::npos;
            auto image = std::make_unique<Kesto::MemoryImage>();
            // The sheet is 600 by 810, which is ten columns of 60 by nine rows of 90, so row 8 is
            // the last. Other pictures are 72 by 72, the size that the day clock test expects as
            // the clock's source rectangle.
            image->Create(sheet ? 600 : 72, sheet ? 810 : 72);
            image->MarkBitsChanged();
            return image;
        });
        manager.SetScreenRects(IntRect(0, 0, 1024, 768), IntRect(0, 0, 1024, 768));
        services.widgets = &manager;
        services.textures = &pictures.library;
        document.load_string(xml.c_str());
        hud = std::make_unique<KBoard_Hud>(nullptr, &services, document.child("root"), &link);
        // The manager gets a plain pointer while the rig keeps ownership through the unique_ptr.
        // The destructor has to undo this in the right order.
        manager.AddChild(hud.get());
        GameClock::Reset();
        // frameTime is global: one step of the clock is 10 ms, so 100 steps make a second in the
        // tests below. The destructor puts it back to 0 for the tests that follow.
        frameTime = 0.01f;
    }
    ~HudRig()
    {
        // The HUD must leave the manager before it is destroyed, or the manager would be left with
        // a pointer to a dead widget.
        manager.RemoveAllChildren();
        hud.reset();
        frameTime = 0.0f;
        GameClock::Reset();
    }
    // Level start: reset and shown.
    void Start(bool survival)
    {
        hud->Reset(survival);
        hud->SetVisible(true);
    }
    // One 10 ms step of game time and the widgets' update.
    void Step(int steps = 1)
    {
        // The clock moves first, so the widgets updated in the same step already see the new time.
        // After n steps the HUD has been updated at n different times, 10 ms apart.
        for (int i = 0; i < steps; ++i) {
            GameClock::Advance();
            manager.UpdateFrame();
        }
    }
    // Draws every visible widget of the tree into the screen image.
    void Draw(Kesto::Widget* widget)
    {
        // A hidden widget cuts off its whole subtree, even where children have their own flag set.
        if (!widget->mVisible)
            return;
        widget->Draw(&graphics);
        for (Kesto::Widget* child : widget->GetChildren())
            Draw(child);
    }
    bool Visible(const std::string& path) const
    {
        // A widget that does not exist counts as hidden, and just the widget's own flag is read,
        // not those of its parents. "goal_splash/title" can thus be visible while "goal_splash" is
        // hidden.
        const KtCandyWidget* widget = Find(path);
        return widget && widget->mVisible;
    }
    // "a/b": child b of child a.
    KtCandyWidget* Find(const std::string& path) const
    {
        // Walks down one name at a time from the HUD. For "left_part/clock" the first slash is at
        // 9, so "left_part" is looked up, the start moves to 10, and "clock" is the last name. A
        // missing child ends the walk with null.
        KtCandyWidget* widget = hud.get();
        size_t start = 0;
        while (widget && start <= path.size()) {
            const size_t slash = path.find('/', start);
            widget = widget->GetChild(
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        return widget;
    }
    // The descriptor of the picture a widget's first texture shows.
    const KtImageDesc* Picture(const KtCandyWidget* widget) const
    {
        // Tests compare the returned pointers, so two widgets match when they use the same
        // descriptor, not merely similar pictures. Null means no widget, no texture or no frames.
        const KtTexture* texture = widget ? widget->GetTexture(0) : nullptr;
        return texture && !texture->GetFrames().empty() ? texture->GetFrames()[0].GetDesc() : nullptr;
    }
    IntRect Cell(const KtCandyWidget* widget) const
    {
        // Gives an empty rectangle when the widget or its texture is missing, so a comparison
        // fails instead of crashing.
        const KtTexture* texture = widget ? widget->GetTexture(0) : nullptr;
        return texture ? texture->GetSourceRect() : IntRect();
    }

    // The order of these members matters: the library, manager, services, document and link are
    // declared before the HUD that uses them, so they exist when it is built and outlive it.
    TextureTest::CountingLibrary pictures;
    Kesto::WidgetManager manager{nullptr};
    KtUiServices services;
    XmlDocument document;
    FakeLink link;
    Kesto::MemoryImage screen;
    // The screen image is sized inside the initializer because the graphics object needs its
    // target at construction. This works because screen is declared above it and so is already
    // constructed.
    Kesto::Graphics graphics{[this] {
        screen.Create(1024, 768);
        return &screen;
    }()};
    std::unique_ptr<KBoard_Hud> hud;
};

TEST(KBoard_Hud, TheDayClockShowsTheFrameOfTheProgressAndRingsOnceAtTheLast)
{
    HudRig rig;
    rig.Start(false);
    // Held by reference and compared with the clock's picture by descriptor, which shows which
    // frame is on display and not just which index the HUD reports.
    const std::vector<KtImageHandle>& frames = rig.hud->GetDayClockFrames();
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_EQ(rig.hud->GetStageClockFrames().size(), 3u);
    KtCandyWidget* clock = rig.hud->GetDayClock();
    struct Case
    {
        float progress;
        int frame;
        bool alarm;
        bool closed;
    };
    // Four frames: the frame is the whole part of 3 x progress; the last one rings once.
    const Case cases[] = {
        {0.0f, 0, false, false},   {0.33f, 0, false, false}, {0.34f, 1, false, false},
        {0.999f, 2, false, false}, {1.0f, 3, true, true},    {0.5f, 1, false, true},
        {1.0f, 3, false, true},    {7.0f, 3, false, true},   {-1.0f, 0, false, true},
    };
    // The cases run on one HUD and build on each other. 3 x 0.33 is 0.99, so frame 0; 3 x 0.34 is
    // 1.02, so frame 1; 7 and -1 are held to frames 3 and 0. After the first 1.0, "closed" stays
    // on, and a second 1.0 does not bring the alarm back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        rig.link.progress = c.progress;
        rig.Step();
        EXPECT_EQ(rig.hud->GetLastClockFrame(), c.frame);
        EXPECT_EQ(rig.Picture(clock), frames[size_t(c.frame)].GetDesc());
        EXPECT_EQ(rig.Cell(clock), IntRect(0, 0, 72, 72));
        EXPECT_EQ(rig.Visible("left_part/alarm"), c.alarm);
        EXPECT_EQ(rig.Visible("left_part/closed"), c.closed);
    }
    // The next level rings again.
    rig.hud->Reset(false);
    // The reset alone must rearm the alarm: nothing else changed since the cases above, where a
    // repeated 1.0 stayed silent.
    rig.link.progress = 1.0f;
    rig.Step();
    EXPECT_TRUE(rig.Visible("left_part/alarm"));
}

TEST(KBoard_Hud, TheStageClockHidesWhileAnOfferWaits)
{
    HudRig rig;
    rig.Start(true);
    KtCandyWidget* clock = rig.hud->GetStageClock();
    EXPECT_TRUE(rig.Visible("left_survival_part"));
    EXPECT_TRUE(rig.Visible("survival_life"));
    EXPECT_FALSE(rig.Visible("achievments"));
    // With three frames, 2 x 0.5 is 1, so the middle frame shows.
    rig.link.progress = 0.5f;
    rig.Step();
    EXPECT_EQ(rig.hud->GetLastClockFrame(), 1);
    EXPECT_EQ(rig.Picture(clock), rig.hud->GetStageClockFrames()[1].GetDesc());
    EXPECT_TRUE(clock->mVisible);

    rig.link.offer = true;
    rig.link.progress = 1.0f;
    rig.Step();
    EXPECT_FALSE(clock->mVisible);
    // The frame number stays at 1 although the progress is already 1.0. That lets the HUD see a
    // change to frame 2 once the offer is gone, and the change is what shows the clock again.
    EXPECT_EQ(rig.hud->GetLastClockFrame(), 1);

    // Taken to the shop: the clock comes back at the next frame change.
    rig.link.offer = false;
    rig.Step();
    EXPECT_TRUE(clock->mVisible);
    EXPECT_EQ(rig.Picture(clock), rig.hud->GetStageClockFrames()[2].GetDesc());
    // Survival never rings the day's alarm.
    EXPECT_FALSE(rig.Visible("left_part/alarm"));
}

// The board announces the goal through ShowGoalSplash, which also swaps the five normal parts for
// the five expert ones. The way back is found by the HUD itself in its update, by comparing the
// link's money with the goal.
TEST(KBoard_Hud, TheGoalSplashSwitchesToTheExpertGoalAndFallingMoneySwitchesBack)
{
    const std::vector<std::string> normal = {"goal_bkg", "goal_value", "goal_text", "money_goal_value",
                                             "money_goal_value_ghost"};
    const std::vector<std::string> expert = {"expert_bkg", "expert_value", "expert_text",
                                             "money_expert_value", "money_expert_value_ghost"};
    auto shows = [](HudRig& rig, const std::vector<std::string>& parts, bool visible) {
        for (const std::string& part : parts)
            EXPECT_EQ(rig.Visible("right_part/" + part), visible) << part;
    };
    HudRig rig;
    rig.Start(false);
    shows(rig, normal, true);
    shows(rig, expert, false);

    rig.link.money = 120;
    rig.hud->ShowGoalSplash();
    EXPECT_TRUE(rig.Visible("goal_splash"));
    EXPECT_TRUE(rig.Visible("goal_splash/title"));
    shows(rig, normal, false);
    shows(rig, expert, true);
    // Money stays above the goal here, so updates alone must not swap the parts back or call the
    // link.
    rig.Step(3);
    shows(rig, expert, true);
    EXPECT_EQ(rig.link.cleared, 0);

    rig.link.money = 99;
    rig.Step();
    shows(rig, normal, true);
    shows(rig, expert, false);
    // The HUD tells the board to forget the reached goal, so that it can be announced again. The
    // further step below checks that this is sent once at the switch and not on each update while
    // money is low.
    EXPECT_EQ(rig.link.cleared, 1);
    rig.Step();
    EXPECT_EQ(rig.link.cleared, 1);

    // Survival keeps its one goal display.
    rig.hud->Reset(true);
    // Money is still 99 from above, but in survival the splash must leave the normal parts on and
    // never bring up the expert ones.
    rig.hud->ShowGoalSplash();
    shows(rig, normal, true);
    shows(rig, expert, false);
}

TEST(KBoard_Hud, LivesShowOnePictureAtATime)
{
    HudRig rig;
    rig.Start(true);
    // Character n stands for "life_n", so three lives read "0001" and none "1000". Two pictures
    // shown together would appear as two ones.
    auto shown = [&rig] {
        std::string lives;
        for (int n = 0; n < 4; ++n)
            lives += rig.Visible("survival_life/life_" + std::to_string(n)) ? '1' : '0';
        return lives;
    };
    // Zero lives has a picture of its own. The values -1 and 4 are outside the four pictures and
    // leave the last valid one, "1000", in place; the following 3 shows that the display still
    // works afterwards.
    const std::pair<int, std::string> steps[] = {
        {3, "0001"}, {2, "0010"}, {1, "0100"}, {0, "1000"}, {-1, "1000"}, {4, "1000"}, {3, "0001"},
    };
    for (const auto& [lives, pictures] : steps) {
        rig.hud->SetLives(lives);
        EXPECT_EQ(shown(), pictures) << lives;
    }
    EXPECT_EQ(rig.hud->GetCurrentLife(), 3);
    // Hiding the transient parts also sets the life count back to 0, so a count from the finished
    // level is not carried on.
    rig.hud->HideTransientParts();
    EXPECT_EQ(rig.hud->GetCurrentLife(), 0);
}

TEST(KBoard_Hud, SplashesShowWithTheirChildrenAndGoWhenPlayStops)
{
    HudRig rig;
    rig.Start(false);
    const KBoard_Hud::Splash splashes[] = {KBoard_Hud::kGoalSplash, KBoard_Hud::kExpertSplash,
                                           KBoard_Hud::kSuccessSplash, KBoard_Hud::kFailSplash,
                                           KBoard_Hud::kSurvivalEndSplash};
    const char* names[] = {"goal_splash", "expert_splash", "success_splash", "fail_splash",
                           "surv_end_splash"};
    for (int i = 0; i < 5; ++i) {
        // The title is hidden first because the data marks it visible. Without this the check
        // below would pass even if ShowSplash showed the dialog alone.
        rig.hud->GetSplash(splashes[i])->GetChild("title")->SetVisible(false);
        rig.hud->ShowSplash(splashes[i]);
        EXPECT_TRUE(rig.Visible(names[i]));
        EXPECT_TRUE(rig.Visible(std::string(names[i]) + "/title"));
    }
    rig.hud->ShowHint("tutorial2", true);
    rig.hud->ShowUpgradeButton(true);
    rig.hud->HideTransientParts();
    // The titles are checked as well as their splashes, since Visible reads a widget's own flag
    // and a hidden parent would not reveal a title left on.
    for (const char* name : names) {
        EXPECT_FALSE(rig.Visible(name)) << name;
        EXPECT_FALSE(rig.Visible(std::string(name) + "/title")) << name;
    }
    for (const char* part : {"left_part", "left_survival_part", "right_part", "survival_life", "tutorial2",
                             "left_survival_part/upgrade_btn", "left_survival_part/upgrade_back",
                             "right_part/goal_value", "right_part/money_goal_value"})
        EXPECT_FALSE(rig.Visible(part)) << part;

    // The next level's reset hides the splashes again and brings the parts of its mode back.
    rig.hud->ShowSplash(KBoard_Hud::kFailSplash);
    // A splash shown after play stopped must not survive into the next level, so the reset has to
    // hide it without another HideTransientParts.
    rig.hud->Reset(false);
    EXPECT_FALSE(rig.Visible("fail_splash"));
    for (const char* part : {"left_part", "right_part", "right_part/goal_value", "achievments"})
        EXPECT_TRUE(rig.Visible(part)) << part;
    EXPECT_FALSE(rig.Visible("left_survival_part"));
}

TEST(KBoard_Hud, HintsShowAndHideByNameAndTheButtonsReachTheBoard)
{
    HudRig rig;
    rig.Start(false);
    // Just "tutorial1" and "tutorial2" are hints. "skip_tutorial_dlg" and "tutor_reset_widget"
    // also belong to the tutorial but are not in the list.
    ASSERT_EQ(rig.hud->GetHints().size(), 2u);
    EXPECT_EQ(rig.hud->GetHints()[0]->GetName(), "tutorial1");
    rig.hud->ShowHint("tutorial1", true);
    // A name without an element is ignored, and the hint already on display stays.
    rig.hud->ShowHint("tutorial9", true);
    EXPECT_TRUE(rig.Visible("tutorial1"));
    rig.hud->ShowHint("tutorial1", false);
    EXPECT_FALSE(rig.Visible("tutorial1"));

    // Skips the mouse handling and passes the button's id straight to the HUD. The cast is
    // unchecked, so the path must name an existing "ktbutton".
    auto click = [&rig](const std::string& path) {
        rig.hud->OnButton(static_cast<KtButton*>(rig.Find(path))->GetId());
    };
    click("menu_btn");
    click("left_survival_part/upgrade_btn");
    click("skip_tutorial_dlg/skip");
    click("tutorial1/skip");
    EXPECT_EQ(rig.link.escape, 1);
    EXPECT_EQ(rig.link.shop, 1);
    // Both skip buttons were clicked, one in the panel and one in the hint, and each must count.
    EXPECT_EQ(rig.link.skip, 2);
    rig.hud->OnButton(123456);
    // An id that belongs to no button reaches nothing: the sum stays at 1 + 1 + 2.
    EXPECT_EQ(rig.link.escape + rig.link.shop + rig.link.skip, 4);
}

TEST(KBoard_Hud, TheFreezeDisplayLastsItsGameTimeAndCleaningShowsItsChildren)
{
    HudRig rig;
    rig.Start(false);
    rig.hud->ShowCleaningBonus();
    EXPECT_TRUE(rig.Visible("globalclean"));
    EXPECT_TRUE(rig.Visible("globalclean/globalcleaning"));
    EXPECT_FLOAT_EQ(rig.Find("globalclean/globalcleaning")->GetScale(), 5.12f);
    // The freeze steps have their scale before any freeze was shown, so it does not depend on
    // ShowFreeze.
    EXPECT_FLOAT_EQ(rig.Find("freeze/step_2")->GetScale(), 5.12f);

    rig.hud->ShowFreeze(0.5f);
    EXPECT_TRUE(rig.Visible("freeze"));
    EXPECT_TRUE(rig.Visible("freeze/step_3"));
    // 49 steps are 0.49 seconds, just inside the 0.5, and two more make 0.51, just past it. The
    // check leaves out the 50th step, where summed floats can land on either side of the limit.
    rig.Step(49);
    EXPECT_TRUE(rig.Visible("freeze"));
    rig.Step(2);
    EXPECT_FALSE(rig.Visible("freeze"));
    EXPECT_FALSE(rig.Visible("freeze/step_1"));
    // Game time stands still while the board cannot play, and so does the freeze.
    rig.hud->ShowFreeze(0.05f);
    // With a frame time of 0 the clock's advance adds nothing, so 20 widget updates pass without
    // using up the 0.05 seconds. A display that counted updates would be gone by now.
    frameTime = 0.0f;
    rig.Step(20);
    EXPECT_TRUE(rig.Visible("freeze"));
}

TEST(KBoard_Hud, AHappyBonusShowsTheGhostsAndTheSmilesAfterTheDelay)
{
    HudRig rig;
    rig.Start(false);
    rig.hud->ShowHappyBonus();
    for (const char* ghost : {"ghost01", "ghost05"})
        EXPECT_TRUE(rig.Visible(ghost));
    EXPECT_FLOAT_EQ(rig.hud->GetSmileTimer(), 0.4f);
    // 0.3 of the 0.4 seconds pass before the second bonus. Had the delay not restarted, the smiles
    // would appear about 0.1 seconds later, well inside the 40 steps that follow.
    rig.Step(30);
    // A second bonus restarts the delay.
    rig.hud->ShowHappyBonus();
    rig.Step(40);
    // After 40 steps the smiles are still hidden and one more step shows them. Changes to how the
    // timer is compared or reduced would shift this boundary.
    EXPECT_FALSE(rig.Visible("smile01"));
    rig.Step(1);
    EXPECT_TRUE(rig.Visible("smile01"));
    EXPECT_TRUE(rig.Visible("smile03"));
    EXPECT_TRUE(rig.Visible("ghost03"));
    EXPECT_FLOAT_EQ(rig.hud->GetSmileTimer(), 0.0f);
    // The one-frame smiles end after a frame time; smiles and ghosts go together.
    rig.Step(15);
    EXPECT_FALSE(rig.Visible("smile02"));
    EXPECT_FALSE(rig.Visible("ghost03"));
}

TEST(KBoard_Hud, TaskIconsPackToTheRightAndShowTheCellsOfTheirCounters)
{
    HudRig rig;
    TaskCounters counters;
    XmlDocument level;
    // A count of 0 means the level does not ask for that task, so "happy" and "speed" get no icon.
    // The 12 is more than the sheet has number columns.
    level.load_string(R"(<level><achparams coin="3" happy="0" clean="12" speed="0" ice="1"/></level>)");
    counters.Load(level.child("level"));
    // The counters must be linked before Start, because the reset inside it decides which icons
    // show and where.
    rig.link.counters = &counters;
    rig.Start(false);

    // Kinds 0, 2 and 4 show; packed right from Match3PosX in slots 60 pixels wide.
    const int x0 = int(Match3PosX);
    const struct
    {
        bool visible;
        int x;
    } layout[] = {{true, x0 + 120}, {false, 0}, {true, x0 + 180}, {false, 0}, {true, x0 + 240}};
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE(kind);
        const TaskIconSlot& slot = rig.hud->GetTaskIcon(kind);
        EXPECT_EQ(slot.icon->mVisible, layout[kind].visible);
        // The ghosts stay hidden at level start even for shown kinds, but they are already moved
        // to their icon's place.
        EXPECT_FALSE(slot.ghost->mVisible);
        if (layout[kind].visible) {
            EXPECT_EQ(slot.icon->mX, layout[kind].x);
            EXPECT_EQ(slot.ghost->mX, layout[kind].x);
            EXPECT_EQ(slot.icon->mY, 0);
        }
    }

    using TaskSheetCells::CellRect;
    struct Case
    {
        int countDown; // kind counted down before the check, -1 none
        int kind;
        IntRect progress;
        IntRect number;
    };
    // The rows share the counters and build on each other: kind 0 goes 3, 2, 1, 0. The number cell
    // is column count - 1 in row 1, so 3 gives (2, 1); a count of 0 moves to column 0 of row 8.
    // The progress cell keeps the kind as its column and changes its row from 7 when full to 2
    // when done.
    const Case cases[] = {
        {-1, 0, CellRect(0, 7), CellRect(2, 1)},
        // A count beyond the sheet's ten numbers shows the last number cell.
        {-1, 2, CellRect(2, 7), CellRect(9, 1)},
        {-1, 4, CellRect(4, 7), CellRect(0, 1)},
        // 3 -> 2: 10 / 3 rounds to 3, the progress row is 5.
        {0, 0, CellRect(0, 5), CellRect(1, 1)},
        {0, 0, CellRect(0, 4), CellRect(0, 1)},
        {0, 0, CellRect(0, 2), CellRect(0, 8)},
        {4, 4, CellRect(4, 2), CellRect(0, 8)},
        {2, 2, CellRect(2, 7), CellRect(9, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (c.countDown >= 0) {
            counters.CountDown(c.countDown);
            // No step runs in between, so this call alone must bring the cells up to date. Icon
            // and ghost are checked together because both show the same counter.
            rig.hud->UpdateTaskIcons();
        }
        const TaskIconSlot& slot = rig.hud->GetTaskIcon(c.kind);
        EXPECT_EQ(rig.Cell(slot.iconProgress), c.progress);
        EXPECT_EQ(rig.Cell(slot.ghostProgress), c.progress);
        EXPECT_EQ(rig.Cell(slot.iconNumber), c.number);
        EXPECT_EQ(rig.Cell(slot.ghostNumber), c.number);
    }
    // A kind without a counter keeps the cells the data gave it.
    EXPECT_EQ(rig.Cell(rig.hud->GetTaskIcon(1).iconNumber), IntRect(0, 90, 60, 90));
}

TEST(TaskSheetCells, ProgressRowsAndNumberCells)
{
    struct Case
    {
        int remaining;
        int loaded;
        int row;
    };
    // Row 7 means nothing done yet and row 2 finished. More remaining than loaded, as in 5 of 3,
    // still gives 7. Negative remaining, and a loaded count of 0 or less, give 2, so no division
    // by zero may happen.
    const Case rows[] = {{0, 1, 2}, {1, 1, 7}, {3, 3, 7},  {2, 3, 5}, {1, 3, 4},  {1, 2, 5},
                         {1, 4, 3}, {5, 3, 7}, {-2, 3, 2}, {1, 0, 2}, {1, -4, 2}, {1, 10, 3}};
    for (const Case& c : rows)
        EXPECT_EQ(TaskSheetCells::ProgressRow(c.remaining, c.loaded), c.row)
            << c.remaining << "/" << c.loaded;
    // Count 4 takes the fourth column, x = 3 x 60 = 180. Count 11 is held to the tenth, x = 540,
    // and count 0 uses row 8, y = 8 x 90 = 720. A sheet with no columns falls back to column 0
    // instead of a negative one.
    EXPECT_EQ(TaskSheetCells::NumberCellRect(4, 10), IntRect(180, 90, 60, 90));
    EXPECT_EQ(TaskSheetCells::NumberCellRect(11, 10), IntRect(540, 90, 60, 90));
    EXPECT_EQ(TaskSheetCells::NumberCellRect(0, 10), IntRect(0, 720, 60, 90));
    EXPECT_EQ(TaskSheetCells::NumberCellRect(3, 0), IntRect(0, 90, 60, 90));
}

// The HUD collects whatever it could not bind and logs it in one line at construction. After that,
// its calls must tolerate the null parts in both modes.
TEST(KBoard_Hud, MissingPartsAreNamedOnceAndSkipped)
{
    struct Case
    {
        const char* what;
        std::string xml;
        bool clockFrames;
        int warnings;
        std::vector<std::string> named;
    };
    // A "hud" element without any children is accepted silently, but a document without the
    // element gives one warning. In the other incomplete cases the count stays 1 however many
    // parts are gone, since they share a line.
    const Case cases[] = {
        {"complete", HudXml(), true, 0, {}},
        {"empty stand-in", "<root><element type=\"ktdialog\" name=\"hud\"/></root>", true, 0, {}},
        {"no hud element", "<root/>", true, 1, {}},
        {"no right part",
         HudXml({"right_part"}),
         true,
         1,
         {"\"right_part\"", "\"goal_value\"", "\"expert_text\""}},
        {"no side parts",
         HudXml({"left_part", "left_survival_part", "survival_life"}),
         true,
         1,
         {"\"left_part\"", "\"alarm\"", "\"left_part/clock\"", "\"upgrade_btn\"", "\"life_3\""}},
        {"no bonus parts",
         HudXml({"globalclean", "freeze", "smile01", "smile02", "smile03", "ghost01"}),
         true,
         1,
         {"\"globalclean\"", "\"freeze\""}},
        {"no task icons",
         HudXml({"achiev_1", "achiev_2", "achiev_3", "achiev_4", "achiev_5"}),
         true,
         1,
         {"\"achiev_1\"", "\"achiev_5_ghost/achiev_pr\""}},
        {"no task panel",
         HudXml({"achievments", "clock", "alarm"}),
         true,
         1,
         {"\"achievments\"", "\"alarm\""}},
        {"no clock pictures", HudXml(), false, 1, {"\"picture hud_watch00\"", "\"picture hud_upgrade_00\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must be created before the rig, because the warning is written while the HUD is being
        // constructed.
        LogLines log;
        HudRig rig(c.xml, c.clockFrames);
        EXPECT_EQ(log.Count("WARNING: ") + log.Count("ERROR: "), c.warnings);
        for (const std::string& name : c.named) {
            ASSERT_FALSE(log.lines.empty());
            EXPECT_NE(log.lines.back().find(name), std::string::npos) << name << " in " << log.lines.back();
        }
        TaskCounters counters;
        XmlDocument level;
        level.load_string(R"(<level><achparams coin="2" happy="1" clean="0" speed="4" ice="1"/></level>)");
        counters.Load(level.child("level"));
        rig.link.counters = &counters;
        const KtCandyWidget* clock = rig.hud->GetDayClock();
        // The picture that the XML gave the clock, remembered before anything runs. Without clock
        // frames the HUD must leave it alone in both modes.
        const KtImageDesc* dataPicture = rig.Picture(clock);
        // Everything the board and the tutorial call, in both modes.
        for (bool survival : {false, true}) {
            // Both modes run on the same HUD, so a reset after a full round is covered too. The
            // link keeps its pending offer from the career round, which means the survival round
            // begins with an offer waiting.
            rig.Start(survival);
            rig.hud->SetLives(3);
            rig.hud->SetLives(1);
            rig.hud->ShowGoalSplash();
            rig.hud->ShowExpertSplash();
            rig.hud->ShowSplash(KBoard_Hud::kFailSplash);
            rig.hud->ShowCleaningBonus();
            rig.hud->ShowFreeze(0.02f);
            rig.hud->ShowHappyBonus();
            rig.hud->ShowUpgradeButton(true);
            rig.hud->ShowHint("tutorial1", true);
            rig.hud->ShowTutorialPanel(true);
            rig.hud->RaiseHints();
            counters.CountDown(0);
            rig.hud->UpdateTaskIcons();
            rig.link.progress = 1.0f;
            // 0.8 seconds outlast the freeze of 0.02 and the smile delay of 0.4 plus the 0.1 of
            // the animation, so the code that ends these displays also runs with its parts
            // missing.
            rig.Step(80);
            rig.link.offer = true;
            rig.link.progress = 0.5f;
            rig.Step();
            rig.hud->OnButton(0);
            rig.hud->HideTransientParts();
            rig.hud->SetVisible(false);
        }
        // The day clock can be null in the cases that leave it out, so the pointer is tested
        // before its picture is compared.
        if (!c.clockFrames && clock) {
            EXPECT_EQ(rig.Picture(clock), dataPicture);
        }
    }
}

TEST(KBoard_Hud, APlayingHudReadsNoPicture)
{
    HudRig rig;
    TaskCounters counters;
    XmlDocument level;
    level.load_string(R"(<level><achparams coin="3" happy="2" clean="1" speed="1" ice="1"/></level>)");
    counters.Load(level.child("level"));
    rig.link.counters = &counters;
    for (bool survival : {false, true}) {
        SCOPED_TRACE(survival);
        rig.Start(survival);
        const std::vector<KtImageHandle>& frames =
            survival ? rig.hud->GetStageClockFrames() : rig.hud->GetDayClockFrames();
        // The frames of the current mode are locked while the HUD is shown. That keeps them
        // loaded, so a change of frame in the middle of play needs no read.
        for (const KtImageHandle& frame : frames)
            EXPECT_TRUE(frame.IsLocked());
        // The first step and draw may still load pictures that are read on first use. The count is
        // taken after them, so what follows must get by with what is already in memory.
        rig.Step();
        rig.Draw(rig.hud.get());
        const int loads = rig.pictures.loads;
        // Progress runs from 0 to 1 in steps of 0.01 and so passes each clock frame. At every
        // twentieth step, task icons, bonus and lives change as well, so their pictures are drawn
        // under the same condition.
        for (int step = 0; step <= 100; ++step) {
            rig.link.progress = float(step) / 100.0f;
            if (step % 20 == 0) {
                counters.CountDown(step / 20);
                rig.hud->UpdateTaskIcons();
                rig.hud->ShowHappyBonus();
                rig.hud->SetLives(step / 40);
            }
            rig.Step();
            rig.Draw(rig.hud.get());
        }
        EXPECT_EQ(rig.pictures.loads, loads);
        // Shows that the run really went through the clock and the load count did not stay the
        // same because nothing changed: the last frame is 3 in career and 2 in survival.
        EXPECT_EQ(rig.hud->GetLastClockFrame(), int(frames.size()) - 1);
        rig.hud->SetVisible(false);
        // Hiding the HUD gives the locks up, so the pictures do not stay pinned in memory outside
        // play.
        for (const KtImageHandle& frame : frames)
            EXPECT_FALSE(frame.IsLocked());
    }
}

TEST(KtBoard_Game3, TheBoardOwnsTheHudAndTheMoneyBringsTheGoalSplashes)
{
    TextureTest::CountingLibrary pictures(PictureIds());
    KtUiServices services;
    services.textures = &pictures.library;
    XmlDocument ui;
    ui.load_string(HudXml().c_str());
    {
        // The board creates the HUD from the XML and registers it as its child "hud". It lives in
        // this inner scope so that the state after its destruction can be checked at the end.
        KtBoard_Game3 board(&services, ui.child("root"));
        KBoard_Hud* hud = board.GetHudDialog();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(board.GetChild("hud"), hud);
        // The free function counts the tutorial dialogs from 1 and finds them through the living
        // HUD. 0 and 3 lie outside the two hints of this data and give null.
        EXPECT_EQ(GetHudTutorialDialog(1), hud->GetHint("tutorial1"));
        EXPECT_EQ(GetHudTutorialDialog(2), hud->GetHint("tutorial2"));
        EXPECT_EQ(GetHudTutorialDialog(0), nullptr);
        EXPECT_EQ(GetHudTutorialDialog(3), nullptr);
        // The developer's widget nudger reaches the task icons by 1-based index.
        EXPECT_EQ(board.GetHudAchievementIcon(1), hud->GetTaskIcon(0).icon);
        EXPECT_EQ(board.GetHudAchievementIcon(5), hud->GetTaskIcon(4).icon);
        EXPECT_EQ(board.GetHudAchievementIcon(0), nullptr);
        EXPECT_EQ(board.GetHudAchievementIcon(6), nullptr);

        // Goals 0 and 0: the first change announces the goal, the next the expert goal.
        board.AddMoney(5);
        EXPECT_TRUE(hud->GetSplash(KBoard_Hud::kGoalSplash)->mVisible);
        // The expert text proves that the goal announcement also switched the goal display, and
        // the expert splash must still wait for the next change of money.
        EXPECT_TRUE(hud->GetChild("right_part")->GetChild("expert_text")->mVisible);
        EXPECT_FALSE(hud->GetSplash(KBoard_Hud::kExpertSplash)->mVisible);
        board.AddMoney(5);
        EXPECT_TRUE(hud->GetSplash(KBoard_Hud::kExpertSplash)->mVisible);

        // The chain bonuses reach the HUD without other targets.
        board.GetBonusTargets().ShowCleaningBonus();
        EXPECT_TRUE(hud->GetChild("globalclean")->mVisible);

        // The skip button skips the tutorial, which hides its hints and panel on the HUD.
        hud->ShowHint("tutorial1", true);
        hud->ShowTutorialPanel(true);
        // The click goes through the HUD to the board's real skip, not a fake link, and comes back
        // as the hint and panel being hidden.
        hud->OnButton(static_cast<KtButton*>(hud->GetTutorialPanel()->GetChild("skip"))->GetId());
        EXPECT_FALSE(hud->GetHint("tutorial1")->mVisible);
        EXPECT_FALSE(hud->GetTutorialPanel()->mVisible);

        // The menu button opens the pause menu the application hands the board (the board only
        // shows it: any dialog will do).
        KtDialog menu(nullptr, &services);
        board.SetEscapeMenu(&menu);
        // Hidden first, so that the visibility checked after the click can come from nothing but
        // the click.
        board.GetEscapeMenu()->SetVisible(false);
        hud->OnButton(static_cast<KtButton*>(hud->GetChild("menu_btn"))->GetId());
        EXPECT_TRUE(board.GetEscapeMenu()->mVisible);
        board.GetEscapeMenu()->SetVisible(false);

        // The goal splash is still up from the first AddMoney. Stopping must hide the splash
        // itself and not just the HUD around it.
        board.OnStopPlaying();
        EXPECT_FALSE(hud->mVisible);
        EXPECT_FALSE(hud->GetSplash(KBoard_Hud::kGoalSplash)->mVisible);
    }
    // The board and its HUD are gone, so the lookup must give null and not a pointer to a
    // destroyed dialog.
    EXPECT_EQ(GetHudTutorialDialog(1), nullptr);
}

TEST(KBoard_Hud, TheSampleHudBindsEveryPartAndEveryClockPicture)
{
    PakInterface pak;
    // The pak lies beside the program. It has to be added before XmlOpen, which reads the
    // interface description out of it.
    ASSERT_TRUE(pak.AddPakFile((std::filesystem::path(ZAVETTE_PROGRAM).parent_path() / "data.pak").string()));
    const std::unique_ptr<XmlDocument> ui = XmlOpen("cfg\\ui.xml");
    ASSERT_TRUE(ui);
    TextureLibrary textures;
    textures.Load(ui->child("root"));
    KtUiServices services;
    services.textures = &textures;
    // Starts after the textures are loaded, so that just the HUD's own messages are counted.
    LogLines log;
    // Built without a link: binding the parts must work before there is a board to ask. The link
    // is set further down, before the reset that reads the counters.
    KBoard_Hud hud(nullptr, &services, ui->child("root"));
    EXPECT_EQ(hud.MissingParts(), std::vector<std::string>());
    EXPECT_EQ(log.Count("WARNING: ") + log.Count("ERROR: "), 0);
    // The number of day clock frames is fixed, while the stage clock and the hints have just a
    // lower limit, so data may add to those without breaking the test.
    EXPECT_EQ(hud.GetDayClockFrames().size(), 12u);
    EXPECT_GE(hud.GetStageClockFrames().size(), 2u);
    EXPECT_GE(hud.GetHints().size(), 30u);
    for (int n = 0; n < 3; ++n)
        EXPECT_NE(hud.GetTaskIcon(n).icon, nullptr);
    // The task sheet has a number cell for every count a level asks.
    TaskCounters counters;
    XmlDocument level;
    level.load_string(R"(<level><achparams coin="9" happy="1" clean="1" speed="1" ice="1"/></level>)");
    counters.Load(level.child("level"));
    FakeLink link;
    link.counters = &counters;
    hud.SetLink(&link);
    hud.Reset(false);
    // A count of 9 needs the ninth number column, which is column 8 of row 1. On a sheet with
    // fewer columns the cell would be held to an earlier one and this would fail.
    EXPECT_EQ(hud.GetTaskIcon(0).iconNumber->GetTexture(0)->GetSourceRect(), TaskSheetCells::CellRect(8, 1));
}

// The sample HUD in each mode shows the panels of that mode alone: the career's day panel drawn
// under the survival panel would show through its translucent plate.
TEST(KBoard_Hud, TheSampleHudShowsOnlyThePanelsOfItsMode)
{
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile((std::filesystem::path(ZAVETTE_PROGRAM).parent_path() / "data.pak").string()));
    const std::unique_ptr<XmlDocument> ui = XmlOpen("cfg\\ui.xml");
    ASSERT_TRUE(ui);
    TextureLibrary textures;
    textures.Load(ui->child("root"));
    KtUiServices services;
    services.textures = &textures;
    for (bool survival : {true, false}) {
        SCOPED_TRACE(survival ? "survival" : "career");
        // A new HUD for each mode, so the visibility comes from this one reset and not from what
        // the previous mode left behind.
        KBoard_Hud hud(nullptr, &services, ui->child("root"));
        FakeLink link;
        hud.SetLink(&link);
        hud.Reset(survival);
        const std::string career[] = {"left_part", "achievments"};
        const std::string own[] = {"left_survival_part", "survival_life"};
        // Each panel is checked in both modes, once as shown and once as hidden. The "right_part"
        // with the goals belongs to both and must be visible either way.
        for (const std::string& name : career)
            EXPECT_EQ(hud.GetChild(name)->mVisible, !survival) << name;
        for (const std::string& name : own)
            EXPECT_EQ(hud.GetChild(name)->mVisible, survival) << name;
        EXPECT_TRUE(hud.GetChild("right_part")->mVisible);
    }
}

} // namespace
