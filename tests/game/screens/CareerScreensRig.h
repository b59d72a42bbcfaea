/*
 * Builds career screens from XML text held in memory and wires them to plain recording members, so
 * a test can drive a panel and then read what it asked for. The string helpers assemble one
 * document, which ScreensRig parses and hands to the map and to the board; the board's factory
 * then fills the typed panel pointers. Play sets up the profile, map and board for a level, and
 * Steps advances one panel at a time. Tests steer the debriefings through done and vipLost and
 * read the outcome from started, cutscenes, menusShown and the text variables.
 */
#pragma once
// The career screens' tests: small "cfg\\ui.xml" documents (a whole career map, the briefing
// and both debriefings, a few texts) and a rig with the map, a board placed on a level without
// loading one, its panels built by the application's factory, and every link of the panels
// recorded.
#include "game/app/BoardLevel.h"
#include "game/app/LevelPanelFactory.h"
#include "game/board/KtBoard_Game3.h"
#include "game/effects/EffectDocument.h"
#include "game/screens/GameScreens.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/shell/GameLog.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtUiServices.h"
#include "tests/game/board/DataFolder.h"

#include <pugixml.hpp>
#include <set>
#include <string>

namespace BoardTest {

// Lays 24 days out in four rows of six. Day 8 is named "08" and gets column 7 % 6 = 1 and row 7 /
// 6 = 1, so x is 108 and y is 370. The zero padding is part of the element names, so day 8 is not
// found as "day_button_8".
inline std::string LeftPageDays(bool withButtons)
{
    std::string xml;
    for (int d = 1; d <= 24; ++d) {
        const std::string name = std::string(d < 10 ? "0" : "").append(std::to_string(d));
        const std::string x = std::to_string(40 + (d - 1) % 6 * 68);
        const std::string y = std::to_string(300 + (d - 1) / 6 * 70);
        // Without buttons the page keeps its texts at the same places, which is what the
        // career_dlg_fake copy of the page uses.
        if (withButtons)
            xml += "<element type=\"ktbutton\" name=\"day_button_" + std::string(name) + "\" x=\"" + x +
                   "\" y=\"" + y + "\" width=\"56\" height=\"56\" visible=\"1\"/>";
        xml += "<element type=\"kttext\" name=\"day_text_" + std::string(name) + "\" x=\"" + x + "\" y=\"" +
               y + "\" width=\"56\" height=\"56\" visible=\"1\"/>";
        // The goal and expert marks start hidden, so one that shows in a test was turned on by the
        // code under test.
        xml += "<element type=\"kttext\" name=\"goal_" + std::string(name) + "\" x=\"" + x + "\" y=\"" + y +
               "\" width=\"26\" height=\"26\" visible=\"0\"/>";
        xml += "<element type=\"kttext\" name=\"expert_" + std::string(name) + "\" x=\"" + x + "\" y=\"" + y +
               "\" width=\"26\" height=\"26\" visible=\"0\"/>";
    }
    return xml;
}

// The play and restart buttons share one rectangle and only play starts visible, so a test must
// look at visibility, not position, to tell which is offered.
inline std::string RightPage(bool withButtons)
{
    std::string xml =
        R"(<element type="kttext" name="photo_briefing" x="77" y="86" width="320" height="220" visible="1"/>
        <element type="kttext" name="brief_debrief" x="40" y="432" width="395" height="150" visible="1"/>
        <element type="kttext" name="score_points" x="40" y="312" width="395" height="34" visible="1"/>)";
    const char* medals[] = {"flash", "clean", "expert", "match", "mega"};
    // The x values 500 to 504 lie beyond the 475 wide page this goes into; they only keep the five
    // medals apart from one another.
    for (int i = 0; i < 5; ++i)
        xml += "<element type=\"kttext\" name=\"achiev_" + std::string(medals[i]) + "_active\" x=\"" +
               std::to_string(500 + i) + "\" y=\"7\" width=\"80\" height=\"96\" visible=\"0\"/>";
    if (withButtons)
        xml +=
            R"(<element type="ktbutton" name="play_button" x="147" y="610" width="180" height="52" visible="1"/>
        <element type="ktbutton" name="restart_button" x="147" y="610" width="180" height="52" visible="0"/>)";
    return xml;
}

// A debriefing panel; withMedals false leaves out the match medals.
inline std::string DebriefingXml(const char* name, bool failure, bool withMedals = true)
{
    // The dialog element opened here is closed by the last literal of the function, so anything
    // added between them becomes its child.
    std::string xml = std::string("<element type=\"ktdialog\" name=\"") + name +
                      "\" x=\"212\" y=\"104\" width=\"600\" height=\"560\">";
    const char* tasks[] = {"flash", "clean", "expert", "match", "mega"};
    for (int t = 0; t < 5; ++t) {
        // Skipping by index leaves a gap instead of moving the rest up: mega stays at 50 + 104 * 4
        // = 466 with or without match at 362.
        if (!withMedals && t == 3)
            continue;
        const std::string x = std::to_string(50 + 104 * t);
        // The three looks of a medal lie on the same rectangle and all start hidden, so which one
        // shows depends wholly on the panel's code.
        for (const char* kind : {"_inactive", "_active", "_active_ghost"})
            xml += "<element type=\"kttext\" name=\"achiev_" + std::string(tasks[t]) + kind + "\" x=\"" + x +
                   "\" y=\"226\" width=\"80\" height=\"96\" visible=\"0\"/>";
    }
    // Only the failure panel has a text for the reason of the loss; the other debriefing has no
    // such element.
    if (failure)
        xml +=
            R"(<element type="kttext" name="level_outro_text" x="40" y="110" width="520" height="60" visible="1"/>)";
    xml += R"(<element type="kttext" name="label_achiev" x="40" y="332" width="520" height="30" visible="1"/>
      <element type="kttext" name="label_achiev_about" x="40" y="364" width="520" height="50" visible="1"/>
      <element type="ktbutton" name="replay" x="20" y="484" width="180" height="52" visible="1"/>
      <element type="ktbutton" name="start" x="210" y="484" width="180" height="52" visible="1"/>
      <element type="ktbutton" name="menu" x="400" y="484" width="180" height="52" visible="1"/>
    </element>)";
    return xml;
}

// A complete element without a root, so it can be appended to a larger document, as CareerXml
// does.
inline const char* const kBriefingXml =
    R"(<element type="ktdialog" name="briefing_dialog" x="212" y="104" width="600" height="560">
    <element type="kttext" name="picture" x="140" y="70" width="320" height="220" visible="1"/>
    <element type="kttext" name="goal_text" x="40" y="404" width="260" height="36" visible="1"/>
    <element type="kttext" name="expert_text" x="300" y="404" width="260" height="36" visible="1"/>
    <element type="kttext" name="settings_text" x="40" y="440" width="520" height="36" visible="1"/>
    <element type="ktbutton" name="start" x="210" y="484" width="180" height="52" visible="1"/>
  </element>)";

// The career map, the briefing and both debriefings in one document.
inline std::string CareerXml()
{
    // The literals here are fragments that leave elements open for the helpers to fill, so their
    // order is also the nesting. Two pages of 475 make up the 950 of career_dlg. The six texture
    // ids share two image files, so a test has to tell pictures apart by id.
    std::string xml = R"(<root>
  <texture id="briefing_00" file="images\a.png"/>
  <texture id="briefing_qq" file="images\b.png"/>
  <texture id="briefing_02" file="images\b.png"/>
  <texture id="cafe_2" file="images\a.png"/>
  <texture id="briefing_16" file="images\b.png"/>
  <texture id="ebriefing_02" file="images\b.png"/>
  <element type="ktdialog" name="career_menu" x="0" y="0" width="1024" height="768">
    <element type="kttext" name="pages" x="37" y="744" width="950" height="12" visible="1"/>
    <element type="ktdialog" name="career_dlg" x="37" y="20" width="950" height="727" visible="1">
      <element type="ktdialog" name="left_page" x="0" y="0" width="475" height="727" visible="1">
        <element type="kttext" name="photo_cafe" x="77" y="62" width="320" height="220" visible="1"/>)";
    xml += LeftPageDays(true);
    xml += R"(<element type="kttext" name="day_mark" x="30" y="282" width="80" height="80" visible="1"/>
        <element type="ktbutton" name="back_button" x="40" y="640" width="150" height="46" visible="1"/>
      </element>
      <element type="ktdialog" name="right_page" x="475" y="0" width="475" height="727" visible="1">)";
    xml += RightPage(true);
    xml += R"(</element>
    </element>
    <element type="ktdialog" name="career_dlg_fake" x="37" y="20" width="950" height="727" visible="0">
      <element type="ktdialog" name="left_page" x="0" y="0" width="475" height="727" visible="1">
        <element type="kttext" name="photo_cafe" x="77" y="62" width="320" height="220" visible="1"/>)";
    // The second copy repeats the page and text names but has no buttons, so a name such as
    // day_button_01 or play_button occurs once in the document. Texts such as day_text_01 occur
    // twice and have to be looked up under the right dialog.
    xml += LeftPageDays(false);
    xml += R"(<element type="kttext" name="day_mark" x="30" y="282" width="80" height="80" visible="1"/>
      </element>
      <element type="ktdialog" name="right_page" x="475" y="0" width="475" height="727" visible="1">)";
    xml += RightPage(false);
    xml += R"(</element>
    </element>
    <element type="ktbutton" name="cafe1_button" x="241" y="0" width="170" height="52" visible="0"/>
    <element type="kttext" name="cafe1_text_big" x="231" y="0" width="190" height="64" visible="0"/>
    <element type="ktbutton" name="cafe2_button" x="427" y="0" width="170" height="52" visible="0"/>
    <element type="kttext" name="cafe2_text_big" x="417" y="0" width="190" height="64" visible="0"/>
    <element type="ktbutton" name="cafe3_button" x="613" y="0" width="170" height="52" visible="0"/>
    <element type="kttext" name="cafe3_text_big" x="603" y="0" width="190" height="64" visible="0"/>
    <element type="ktbutton" name="current_day" x="233" y="660" width="150" height="46" visible="0"/>
    <element type="ktbutton" name="reset_button" x="389" y="660" width="110" height="46" visible="0"/>
    <element type="kttext" name="f_pages" x="0" y="35" width="220" height="692" visible="0"/>
    <element type="kttext" name="f_cover" x="496" y="20" width="32" height="727" visible="0"/>
  </element>)";
    // career_menu is closed by now, so the briefing and the debriefings become its siblings
    // directly under the root.
    xml += kBriefingXml;
    xml += DebriefingXml("debriefing_dialog", false);
    xml += DebriefingXml("debriefing_dialog_fail", true);
    xml += "</root>";
    return xml;
}

// The whole content of the rig's text table: an id that is not listed here has no entry in it, so
// a test of another level's text must add one.
inline const char* const kTexts = R"(<root>
  <loc id="breif_qq" text="Today"/>
  <loc id="breif_l2" text="Day two"/>
  <loc id="mn04_goal" text="Goal"/>
  <loc id="mn04_endless_goal" text="Endless goal"/>
  <loc id="breif_text_l16" text="Second cafe opens"/>
  <loc id="ebreif_text_l02" text="Endless second cafe"/>
  <loc id="mn00_achiev_flash" text="Flash"/>
  <loc id="mn00_achiev_flash_active" text="Nobody walked out"/>
  <loc id="mn00_achiev_flash_inactive" text="Let nobody walk out"/>
  <loc id="mn00_debrief_fail_vip" text="A VIP left"/>
  <loc id="mn00_debrief_fail_goal" text="Too little money"/>
</root>)";

// Collects the log lines of the test.
class LogCapture
{
public:
    // The callback holds this object's address, so the capture has to stay where it was built
    // until its destructor removes the callback. The destructor installs an empty callback, not
    // the one set before, so two captures should not overlap.
    LogCapture()
    {
        SetLogCapture([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { SetLogCapture({}); }
    int CountStartingWith(const std::string& prefix) const
    {
        int count = 0;
        // Searching backwards from position 0 can match only at the start of the line, so a prefix
        // found further along does not count.
        for (const std::string& line : lines)
            count += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
    std::vector<std::string> lines;
};

// A board placed on a level without loading one.
class PlacedBoard : public KtBoard_Game3
{
public:
    using KtBoard_Game3::KtBoard_Game3;
    // Writes just these three fields and loads nothing, so floor items and other level data stay
    // as the constructor left them.
    void Place(int level, bool survival, int stage)
    {
        mLevelNumber = level;
        mSurvival = survival;
        mStage = stage;
    }
    // This and SetMoney put a value straight into the board, so a test can reach a debriefing case
    // without playing for it.
    void SetFinishCutscene(const std::string& name) { mOnFinishComix = name; }
    void SetMoney(int money) { mMoney = money; }
};

// Members are built in the order of declaration and destroyed in reverse, and that order matters:
// the board and the map go before the services, tables and document they were given. Several
// callbacks hold the rig's address, so it must stay in place while its panels live.
struct ScreensRig
{
    // A test may pass its own document, but it must still give the factory both debriefings, since
    // the loop at the end uses both panels without a null check.
    explicit ScreensRig(const std::string& xml = CareerXml())
        : profiles(std::make_unique<MemoryProfileStorage>())
    {
        ResetEffectConstants();
        // A parse error is reported but does not stop the constructor, so later failures in the
        // same test may only follow from this one. The document keeps its own copy of the text, so
        // a temporary string will do.
        EXPECT_TRUE(document.load_string(xml.c_str()));
        textures.Load(document.child("root"));
        // This document ends with the constructor, unlike the layout document, which is a member
        // because the map and the board are handed its root.
        pugi::xml_document texts;
        EXPECT_TRUE(texts.load_string(kTexts));
        loc.LoadFromDocument(texts);
        // The pointers are set before the map and the board are made, as both receive the services
        // in their constructors.
        services.textures = &textures;
        services.loc = &loc;
        services.textVars = &vars;
        // Play writes its progress into this profile, so it has to exist before any level is
        // played.
        profiles.CreateProfile(u"Ann");
        KtCareerLinks links;
        links.profiles = &profiles;
        // Page turns do nothing here, and a level start is only written down, so no level loads
        // when the map asks for one.
        links.turnPage = [](KtDialog*, bool, int) {};
        links.startLevel = [this](int level) { started.push_back(level); };
        map = std::make_unique<KtBoard_Career>(nullptr, &services, document.child("root"), std::move(links));
        // Building the board runs the factory, which fills panels; the debriefing pointers used
        // below are not ready before this line.
        board = std::make_unique<PlacedBoard>(&services, document.child("root"), &panelFactory);
        board->SetProfiles(&profiles);
        // Both debriefings get the same links, which read done and vipLost at the moment of the
        // call, so a test may change them after the rig is built.
        for (const bool failure : {false, true}) {
            KtDebriefingLinks& debrief = (failure ? panels.failureDebriefing : panels.debriefing)->Links();
            debrief.taskDone = [this](int task) { return done.count(task) != 0; };
            debrief.vipLost = [this] { return vipLost; };
            debrief.playCutscene = [this](const std::string& name) { cutscenes.push_back(name); };
        }
    }

    // The pause menu the factory made lies outside the board, which owns the other panels.
    ~ScreensRig() { delete panels.pauseMenu; }

    // The level as the career map started it, the board on it.
    void Play(int level, int progress)
    {
        // Progress is set first so that the map already sees it when PlayLevel runs.
        profiles.GetProfile().progress = progress;
        map->PlayLevel(level);
        // The board is placed as a normal level at stage 1; a test of endless play calls Place
        // again with its own values.
        board->Place(level, false, 1);
        // Drops any start that PlayLevel itself recorded, so started afterwards holds only what
        // the tested panel asks for.
        started.clear();
    }
    std::u16string Var(const char* name) { return vars.Get(name); }
    // Updates this panel alone: the board, the map and the other panels do not advance unless they
    // are stepped too.
    void Steps(int count, KtCandyWidget& panel)
    {
        for (int i = 0; i < count; ++i)
            panel.Update();
    }

    // Declared first, so it is there before the other members are built and goes after them.
    DataFolder folder;
    pugi::xml_document document;
    ProfileStore profiles;
    TextureLibrary textures;
    LocTable loc;
    TextVarTable vars;
    KtUiServices services;
    std::unique_ptr<KtBoard_Career> map;
    // The board's panels, typed (the board owns them).
    GameScreens panels;
    int menusShown = 0;
    BoardLevel level;
    // This is built before the constructor body makes the map, so the map is fetched through a
    // callback at the time of use; a pointer taken here would still be null. The panels and the
    // level are passed from members declared above, which must stay above.
    LevelPanelFactory panelFactory{panels, level, nullptr, [this] { return map.get(); }, [this] { ++menusShown; }};
    std::unique_ptr<PlacedBoard> board;
    // Levels in the order the map asked to start them, since the last Play.
    std::vector<int> started;
    std::vector<std::string> cutscenes;
    // Task numbers the debriefings are told are done; a number not in the set is answered with
    // false, so an empty set means no task was done.
    std::set<int> done;
    bool vipLost = false;
};

} // namespace BoardTest
